/*
 * Posts each report of a task as a block on the queue and, after an ending report, may release the
 * wrapped feedback. Blocks look the feedback up when they run, not when they are posted, so a
 * setFeedback in between takes effect and a dropped feedback is skipped. The ending calls share
 * one path: fetch the feedback, call it, then cleanUpOnDone.
 */
#include "Y4Marketing/Classes/Utils/task/Y4QueueTaskFeedbackWrapper.h"

#include <stdexcept>

std::shared_ptr<Y4QueueTaskFeedbackWrapper>
Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(std::shared_ptr<Y4TaskFeedback> feedback,
                                                            std::shared_ptr<pf::DispatchQueue> queue) {
    // PassKey is private, so although make_shared needs a public constructor, outside code cannot
    // name the key; shared ownership is what shared_from_this relies on.
    return std::make_shared<Y4QueueTaskFeedbackWrapper>(PassKey{}, std::move(feedback), std::move(queue));
}

std::shared_ptr<Y4QueueTaskFeedbackWrapper>
Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(std::shared_ptr<Y4TaskFeedback> feedback,
                                                            pf::DispatchQueue& processQueue) {
    // The queue lives for the process: share it without owning it.
    return wrapperWithTaskFeedbackAndQueue(std::move(feedback),
                                           std::shared_ptr<pf::DispatchQueue>(std::shared_ptr<void>(), &processQueue));
}

Y4QueueTaskFeedbackWrapper::Y4QueueTaskFeedbackWrapper(PassKey, std::shared_ptr<Y4TaskFeedback> feedback,
                                                       std::shared_ptr<pf::DispatchQueue> queue)
    : m_feedback(std::move(feedback)), m_queue(std::move(queue)) {
    if (!m_feedback)
        throw std::invalid_argument("feedback is nil");
    if (!m_queue)
        throw std::invalid_argument("queue is nil");
}

void Y4QueueTaskFeedbackWrapper::onStart() {
    // The lock is held during the whole start call, so a clean-up on another thread waits until it
    // has returned.
    m_queue->async([self = shared_from_this()] {
        std::lock_guard lock(self->m_lock);
        if (self->m_feedback)
            self->m_feedback->onStart();
    });
}

void Y4QueueTaskFeedbackWrapper::onCancel() {
    m_queue->async([self = shared_from_this()] {
        // feedback() returns its own reference and releases the lock, so the wrapped call runs
        // unlocked and its target stays alive.
        if (auto fb = self->feedback())
            fb->onCancel();
        self->cleanUpOnDone();
    });
}

void Y4QueueTaskFeedbackWrapper::onFinish(const std::any& result) {
    m_queue->async([self = shared_from_this(), result] {
        if (auto fb = self->feedback())
            fb->onFinish(result);
        self->cleanUpOnDone();
    });
}

void Y4QueueTaskFeedbackWrapper::onError(const pf::Error& error) {
    m_queue->async([self = shared_from_this(), error] {
        if (auto fb = self->feedback())
            fb->onError(error);
        self->cleanUpOnDone();
    });
}

void Y4QueueTaskFeedbackWrapper::cleanUpOnDone() {
    if (!m_shouldCleanUpWhenDone)
        return;
    // Declared outside the locked block so that the last reference, and with it the feedback's
    // destructor, goes only after the lock is released.
    std::shared_ptr<Y4TaskFeedback> dropped;
    {
        std::lock_guard lock(m_lock);
        // A feedback that does not answer cleanUpOnDone is kept, even with the flag on. The
        // recursive lock lets the feedback call back into this wrapper on the same thread.
        if (m_feedback && m_feedback->respondsToCleanUpOnDone()) {
            m_feedback->cleanUpOnDone();
            dropped = std::move(m_feedback);
        }
    }
}

std::shared_ptr<Y4TaskFeedback> Y4QueueTaskFeedbackWrapper::feedback() const {
    std::lock_guard lock(m_lock);
    return m_feedback;
}

void Y4QueueTaskFeedbackWrapper::setFeedback(std::shared_ptr<Y4TaskFeedback> feedback) {
    std::lock_guard lock(m_lock);
    m_feedback = std::move(feedback);
}

/*
 * Turns each feedback call into a task on a stored dispatch queue, which passes it to the wrapped
 * feedback there. The factory picks the queue once, and the event methods differ in what they
 * carry along.
 */
#include "PlumoSdk/Common/Task/PlumoQueueTaskFeedbackWrapper.h"

#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

std::shared_ptr<PlumoQueueTaskFeedbackWrapper>
PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    if (!feedback)
        return nullptr;
    // The constructor is private and so out of reach of std::make_shared, hence the plain new.
    return std::shared_ptr<PlumoQueueTaskFeedbackWrapper>(
        new PlumoQueueTaskFeedbackWrapper(std::move(feedback), PlumoOperationQueue::currentQueue()));
}

PlumoQueueTaskFeedbackWrapper::PlumoQueueTaskFeedbackWrapper(std::shared_ptr<PlumoTaskFeedback> feedback,
                                                             std::shared_ptr<pf::DispatchQueue> queue)
    : m_feedback(std::move(feedback)), m_queue(std::move(queue)) {}

PlumoQueueTaskFeedbackWrapper::~PlumoQueueTaskFeedbackWrapper() {
    PlumoLogger::logDealloc("PlumoQueueTaskFeedbackWrapper", this);
}

void PlumoQueueTaskFeedbackWrapper::onStart() {
    // m_feedback is read when the task runs, not when it is posted, so setFeedback also redirects
    // calls still waiting in the queue.
    m_queue->async([self = shared_from_this()] { self->m_feedback->onStart(); });
}
void PlumoQueueTaskFeedbackWrapper::onCancel() {
    m_queue->async([self = shared_from_this()] { self->m_feedback->onCancel(); });
}
void PlumoQueueTaskFeedbackWrapper::onResults(const std::any& results) {
    // The results are captured by copy, since the caller's reference may be gone by the time the
    // queue runs the task.
    m_queue->async([self = shared_from_this(), results] { self->m_feedback->onResults(results); });
}
void PlumoQueueTaskFeedbackWrapper::onFinish(const std::any& result) {
    m_queue->async([self = shared_from_this(), result] { self->m_feedback->onFinish(result); });
}
void PlumoQueueTaskFeedbackWrapper::onError(const pf::Error& error) {
    m_queue->async([self = shared_from_this(), error] { self->m_feedback->onError(error); });
}

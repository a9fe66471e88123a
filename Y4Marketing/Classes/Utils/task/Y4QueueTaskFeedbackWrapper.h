#pragma once
// Moves every call of a wrapped task feedback onto one dispatch queue, so the wrapped feedback
// sees the task's calls in order, one at a time on a serial queue. Each call returns at once; the
// queued work keeps the wrapper, the wrapped feedback and the argument alive until it has run.
// With shouldCleanUpWhenDone, the wrapped feedback is cleaned up and dropped after an ending
// call. The wrapper is shared (always made through wrapperWithTaskFeedbackAndQueue); its lock
// guards the start call and the clean-up against each other.
#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/Core/DispatchQueue.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

class Y4QueueTaskFeedbackWrapper : public Y4TaskFeedback,
                                   public std::enable_shared_from_this<Y4QueueTaskFeedbackWrapper> {
    struct PassKey {};

public:
    // A null feedback throws std::invalid_argument("feedback is nil"); a null queue, "queue is nil".
    static std::shared_ptr<Y4QueueTaskFeedbackWrapper>
    wrapperWithTaskFeedbackAndQueue(std::shared_ptr<Y4TaskFeedback> feedback, std::shared_ptr<pf::DispatchQueue> queue);
    // For the process-long queues (main, global).
    static std::shared_ptr<Y4QueueTaskFeedbackWrapper>
    wrapperWithTaskFeedbackAndQueue(std::shared_ptr<Y4TaskFeedback> feedback, pf::DispatchQueue& processQueue);

    Y4QueueTaskFeedbackWrapper(PassKey, std::shared_ptr<Y4TaskFeedback> feedback,
                               std::shared_ptr<pf::DispatchQueue> queue);

    void onStart() override;
    void onCancel() override;
    void onFinish(const std::any& result) override;
    void onError(const pf::Error& error) override;
    // No progress: a task that asks first sends none through a wrapper.
    bool respondsToOnProgressChange() const override { return false; }
    bool respondsToCleanUpOnDone() const override { return true; }
    void cleanUpOnDone() override;

    std::shared_ptr<Y4TaskFeedback> feedback() const;
    void setFeedback(std::shared_ptr<Y4TaskFeedback> feedback);
    const std::shared_ptr<pf::DispatchQueue>& queue() const { return m_queue; }
    bool shouldCleanUpWhenDone() const { return m_shouldCleanUpWhenDone; }
    void setShouldCleanUpWhenDone(bool on) { m_shouldCleanUpWhenDone = on; }

private:
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<Y4TaskFeedback> m_feedback;
    const std::shared_ptr<pf::DispatchQueue> m_queue;
    std::atomic<bool> m_shouldCleanUpWhenDone{false};
};

#pragma once
// Re-posts every call of a task feedback to the queue that was current when the wrapper was made,
// so a worker's callbacks reach the caller on the caller's own queue, in the order made. Each call
// returns at once; the posted work keeps the wrapper and the argument alive until it has run. Make
// it on the thread whose queue is to hear the callbacks. Shared object.
#include <memory>

#include "Platform/Core/DispatchQueue.h"
#include "PlumoSdk/Common/Task/PlumoTaskFeedback.h"

class PlumoQueueTaskFeedbackWrapper : public PlumoTaskFeedback,
                                      public std::enable_shared_from_this<PlumoQueueTaskFeedbackWrapper> {
public:
    // Null for a null feedback. The only way to make a wrapper: each call posts the wrapper itself
    // as a shared owner of the work.
    static std::shared_ptr<PlumoQueueTaskFeedbackWrapper>
    wrapperWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback);
    ~PlumoQueueTaskFeedbackWrapper() override;
    PlumoQueueTaskFeedbackWrapper(const PlumoQueueTaskFeedbackWrapper&) = delete;
    PlumoQueueTaskFeedbackWrapper& operator=(const PlumoQueueTaskFeedbackWrapper&) = delete;

    void onStart() override;
    void onCancel() override;
    void onResults(const std::any& results) override;
    void onFinish(const std::any& result) override;
    void onError(const pf::Error& error) override;

    std::shared_ptr<PlumoTaskFeedback> feedback() const { return m_feedback; }
    void setFeedback(std::shared_ptr<PlumoTaskFeedback> v) { m_feedback = std::move(v); }
    const std::shared_ptr<pf::DispatchQueue>& queue() const { return m_queue; }

private:
    PlumoQueueTaskFeedbackWrapper(std::shared_ptr<PlumoTaskFeedback> feedback,
                                  std::shared_ptr<pf::DispatchQueue> queue);

    std::shared_ptr<PlumoTaskFeedback> m_feedback;
    std::shared_ptr<pf::DispatchQueue> m_queue;
};

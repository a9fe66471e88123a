#pragma once
// A diagnostic image flow whose sign-in and publishing stay open until cancelled; cancelling
// completes the step as a success. Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"

class Y4TestSharingFlow : public Y4AbstractImageSharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4TestSharingFlow, Y4AbstractImageSharingFlow)
    bool shouldAuthorize() const override { return true; }
    bool shouldShowAuthorizingView() const override { return true; }
    bool canCancelAuthorization() const override { return true; }
    bool canCancelPublishing() const override { return true; }
    void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                const std::shared_ptr<Y4ViewController>& controller) override;
    void cancelAuthorizing() override;
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    void cancelPublishing() override;

private:
    std::shared_ptr<Y4TaskFeedback> m_authTaskFeedback;
    std::shared_ptr<Y4TaskFeedback> m_pubTaskFeedback;
};

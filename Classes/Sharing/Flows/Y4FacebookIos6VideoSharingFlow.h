#pragma once
// "FB" through the device's own Facebook account: access to the account in two steps (first the
// basic permission, then publishing), then the video goes up as a multipart upload with the
// account's token; the posted video's link is offered for sharing afterwards. Shared object owned
// by the sharing screen; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"
#include "Classes/Sharing/Online/Y4FacebookVideoPostHelper.h"
#include "Classes/Sharing/Online/Y4Ios6AccountHelper.h"

class Y4FacebookIos6VideoSharingFlow : public Y4AbstractVideoSharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4FacebookIos6VideoSharingFlow, Y4AbstractVideoSharingFlow)
    bool isAvailable() const override { return m_accountHelper->available(); }
    bool shouldAuthorize() const override { return true; }
    bool shouldShowAuthorizingView() const override { return true; }
    void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                const std::shared_ptr<Y4ViewController>& controller) override;
    bool shouldEditMessage() const override { return true; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    bool canCancelPublishing() const override { return true; }
    void cancelPublishing() override;
    bool shouldOpenLinkSharing() const override { return true; }
    std::optional<std::string> shareLink() const override { return m_shareLink; }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;

    const std::shared_ptr<Y4Ios6AccountHelper>& accountHelper() const { return m_accountHelper; }
    const std::shared_ptr<Y4FacebookVideoPostHelper>& postHelper() const { return m_postHelper; }

private:
    std::optional<std::string> m_shareLink;
    std::shared_ptr<Y4Ios6AccountHelper> m_accountHelper = std::make_shared<Y4Ios6AccountHelper>(1);
    std::shared_ptr<Y4FacebookVideoPostHelper> m_postHelper;
};

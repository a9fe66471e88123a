#pragma once
// The "FB" flows over the social network's client library: a video upload, a link post and an
// image post. Each signs in through the app's single-sign-on manager (which may leave the app and
// resume this flow from its remembered class), checks the publish permission with the server
// before posting, and posts through a Y4FacebookSdkPostHelper. Shared objects owned by the
// sharing screen; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4AbstractTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"
#include "Classes/Sharing/Online/Y4FacebookSdkPostHelper.h"

class Y4FacebookSsoManager;

// What the three flows share: availability, sign-in and the publish's bookkeeping.
template <class Base> class Y4FacebookClientFlow : public Base {
public:
    explicit Y4FacebookClientFlow(std::shared_ptr<Y4FacebookSsoManager> manager) : m_manager(std::move(manager)) {}
    bool isAvailable() const override;
    bool shouldAuthorize() const override;
    bool shouldSaveData() const override { return shouldAuthorize(); }
    void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                const std::shared_ptr<Y4ViewController>& controller) override;
    // A login in the desktop's browser waits on the authorizing view, whose close button ends it.
    bool shouldShowAuthorizingView() const override;
    bool canCancelAuthorization() const override { return shouldShowAuthorizingView(); }
    void cancelAuthorizing() override;
    bool canCancelPublishing() const override { return true; }

    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager() const { return m_manager; }
    const std::shared_ptr<Y4TaskFeedback>& publishingTaskFeedback() const { return m_publishingTaskFeedback; }
    const std::shared_ptr<Y4FacebookSdkPostHelper>& postHelper() const { return m_postHelper; }

protected:
    std::shared_ptr<Y4FacebookSdkSessionManager> session() const;
    // Takes the feedback and ends it outside the flow's state.
    std::shared_ptr<Y4TaskFeedback> takeFeedback() { return std::move(m_publishingTaskFeedback); }
    // The link and image publish: start, the permission check (its error ends the publish), then a
    // new post helper for `post`. `alive` is the flow itself, so a flow that went posts nothing.
    void publishAfterPermissionCheck(const std::shared_ptr<Y4TaskFeedback>& feedback, std::weak_ptr<const void> alive,
                                     std::function<void(Y4FacebookSdkPostHelper&)> post);
    // Cancels a permission check still running and ends its publish as cancelled; false when none runs.
    bool cancelPermissionCheck();
    void passProgress(float progress);
    void endPublish(const std::function<void(Y4TaskFeedback&)>& end) {
        if (auto f = takeFeedback())
            end(*f);
    }

    std::shared_ptr<Y4FacebookSsoManager> m_manager;
    std::shared_ptr<Y4TaskFeedback> m_publishingTaskFeedback;
    std::shared_ptr<Y4FacebookSdkPostHelper> m_postHelper;
    std::shared_ptr<Y4TaskFeedback> m_checkingFeedback; // a link or image publish waiting for its check
};

class Y4FacebookVideoSharingFlow : public Y4FacebookClientFlow<Y4AbstractVideoSharingFlow>,
                                   public Y4FacebookSdkPostHelperVideoDelegate {
public:
    using Y4FacebookClientFlow::Y4FacebookClientFlow;
    Y4_SHARING_FLOW_CLASS(Y4FacebookVideoSharingFlow, Y4FacebookClientFlow<Y4AbstractVideoSharingFlow>)
    bool shouldEditMessage() const override { return true; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    void cancelPublishing() override;
    bool shouldOpenLinkSharing() const override { return true; }
    std::optional<std::string> shareLink() const override { return m_shareLink; }
    std::optional<std::string> messagePlaceholder() const override { return m_placeholder; }
    bool answersMessagePlaceholder() const override { return true; }
    void setMessagePlaceholder(std::optional<std::string> p) { m_placeholder = std::move(p); }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;

    void facebookPostVideoProgress(float progress) override;
    void facebookPostVideoCanceled() override;
    void facebookPostVideoFinished(const std::string& videoUrl) override;
    void facebookPostVideoFailed(const pf::Error& error) override;

private:
    std::optional<std::string> m_shareLink;
    std::optional<std::string> m_placeholder;
};

class Y4FacebookTextSharingFlow : public Y4FacebookClientFlow<Y4AbstractTextSharingFlow>,
                                  public Y4FacebookSdkPostHelperTextDelegate,
                                  public std::enable_shared_from_this<Y4FacebookTextSharingFlow> {
public:
    using Y4FacebookClientFlow::Y4FacebookClientFlow;
    Y4_SHARING_FLOW_CLASS(Y4FacebookTextSharingFlow, Y4FacebookClientFlow<Y4AbstractTextSharingFlow>)
    bool shouldEditMessage() const override { return true; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    void cancelPublishing() override;
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;

    void facebookPostTextProgress(float progress) override;
    void facebookPostTextCanceled() override;
    void facebookPostTextFinished() override;
    void facebookPostTextFailed(const pf::Error& error) override;

    std::string linkName, linkDescription;
    std::optional<std::string> linkPictureUrl;
};

class Y4FacebookImageSharingFlow : public Y4FacebookClientFlow<Y4AbstractImageSharingFlow>,
                                   public Y4FacebookSdkPostHelperImageDelegate,
                                   public std::enable_shared_from_this<Y4FacebookImageSharingFlow> {
public:
    using Y4FacebookClientFlow::Y4FacebookClientFlow;
    Y4_SHARING_FLOW_CLASS(Y4FacebookImageSharingFlow, Y4FacebookClientFlow<Y4AbstractImageSharingFlow>)
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    void cancelPublishing() override;

    void facebookPostImageProgress(float progress) override;
    void facebookPostImageCanceled() override;
    void facebookPostImageFinished() override;
    void facebookPostImageFailed(const pf::Error& error) override;
};

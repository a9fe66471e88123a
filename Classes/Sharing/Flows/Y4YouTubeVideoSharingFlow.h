#pragma once
// The "YT" flow: signs the user in to the video service (unless a token is still valid), checks
// that the account has a linked channel, uploads the exported recording with its title,
// description, keywords and category, and keeps the watch link and thumbnail for link sharing
// afterwards (also across an app switch, through the saved flow data). Each sign-in, check and
// upload ends its feedback exactly once. Shared object owned by the sharing screen; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"
#include "Classes/Sharing/Online/Y4YouTubeUploader.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Services/SignIn.h"

class Y4YouTubeSessionManager;
class Y4YouTubeVideoGaeReporter;

class Y4YouTubeVideoSharingFlow : public Y4AbstractVideoSharingFlow,
                                  public Y4YouTubeUploaderDelegate,
                                  public pf::SignInUIDelegate {
public:
    static constexpr const char* kErrorDomain = "Y4YouTube6VideoSharingFlowErrorDomain";
    static constexpr int kErrorNotLinked = 2001;
    static constexpr const char* kSignInErrorDomain = "Could not sign in!";

    // Makes the sign-in manager (which starts a silent sign-in).
    Y4YouTubeVideoSharingFlow();

    Y4_SHARING_FLOW_CLASS(Y4YouTubeVideoSharingFlow, Y4AbstractVideoSharingFlow)
    bool shouldAuthorize() const override;
    bool shouldShowAuthorizingView() const override { return true; }
    // A sign-in in the desktop's browser can be ended from the authorizing view.
    bool canCancelAuthorization() const override { return pf::SignIn::sharedInstance().browserSignIn(); }
    void cancelAuthorizing() override { pf::SignIn::sharedInstance().cancelSignIn(); }
    void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                const std::shared_ptr<Y4ViewController>& controller) override;
    bool shouldEditMessage() const override { return true; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    bool canCancelPublishing() const override { return true; }
    void cancelPublishing() override;
    bool shouldOpenLinkSharing() const override { return true; }
    std::optional<std::string> shareLink() const override { return m_shareLink; }
    std::optional<std::string> videoThumbnailUrl() const override { return m_videoThumbnailUrl; }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;

    const std::string& keywords() const { return m_keywords; }
    void setKeywords(const std::string& k) { m_keywords = k; }
    const std::string& category() const { return m_category; }
    void setCategory(const std::string& c) { m_category = c; }
    const std::shared_ptr<Y4YouTubeVideoGaeReporter>& gaeReporter() const { return m_gaeReporter; }
    void setGaeReporter(std::shared_ptr<Y4YouTubeVideoGaeReporter> r) { m_gaeReporter = std::move(r); }
    const std::shared_ptr<Y4YouTubeSessionManager>& sessionManager() const { return m_sessionManager; }
    const std::shared_ptr<Y4YouTubeUploader>& uploader() const { return m_uploader; }

    // The channel test; the feedback ends with onFinish (linked) or onError (2001 when not linked).
    void testUserAccountIfUnlinked(const std::shared_ptr<Y4TaskFeedback>& feedback);
    // Ends the interactive sign-in by the manager's status.
    void signInComplete();

    // The uploader's reports.
    void youTubeUploadStarted() override;
    void youTubeUploadProgress(float progress) override;
    void youTubeUploadCanceled() override;
    void youTubeUploadFinishedThumbnailUrl(const std::string& videoUrl,
                                           const std::optional<std::string>& thumbnailUrl) override;
    void youTubeUploadError(const pf::Error& error) override;

    // The sign-in library's pages.
    void signInPresentViewController(const std::shared_ptr<pf::ViewController>& controller) override;
    void signInDismissViewController(const std::shared_ptr<pf::ViewController>& controller) override;

private:
    std::shared_ptr<Y4YouTubeVideoSharingFlow> self();
    void endUpload();

    std::shared_ptr<Y4YouTubeSessionManager> m_sessionManager;
    std::shared_ptr<Y4ViewController> m_viewController;
    std::shared_ptr<Y4TaskFeedback> m_loginFeedback;
    std::shared_ptr<Y4YouTubeUploader> m_uploader;
    std::shared_ptr<Y4TaskFeedback> m_uploadFeedback;
    std::optional<std::string> m_shareLink;
    std::optional<std::string> m_videoThumbnailUrl;
    std::string m_keywords;
    std::string m_category;
    std::shared_ptr<Y4YouTubeVideoGaeReporter> m_gaeReporter;
    pf::Subscription m_signInObserver;
};

/*
 * Signs in to YouTube and uploads the exported video, reporting both steps through the caller's
 * feedbacks. Authorizing runs the full sign-in, whose end arrives as a notification, or, when no
 * login is needed, only tests whether the account is linked. Publishing gives the file to a new
 * uploader that calls back on this flow as its delegate. The flow hands out shared pointers to
 * itself, so it must be owned by a shared_ptr.
 */
#include "Classes/Sharing/Flows/Y4YouTubeVideoSharingFlow.h"

#include <any>

#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"
#include "Classes/Sharing/Online/Y4YouTubeUnlinkedAccountTester.h"
#include "Classes/Sharing/Online/Y4YouTubeVideoGaeReporter.h"
#include "Classes/Sharing/Y4YouTubeSessionManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

Y4YouTubeVideoSharingFlow::Y4YouTubeVideoSharingFlow() : m_sessionManager(Y4YouTubeSessionManager::create()) {}

std::shared_ptr<Y4YouTubeVideoSharingFlow> Y4YouTubeVideoSharingFlow::self() {
    return std::static_pointer_cast<Y4YouTubeVideoSharingFlow>(shared_from_this());
}

bool Y4YouTubeVideoSharingFlow::shouldAuthorize() const {
    return m_sessionManager->needToLogin() || m_sessionManager->needToRefreshToken() ||
           m_sessionManager->needToLinkAccount();
}

void Y4YouTubeVideoSharingFlow::authorizeWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& controller) {
    // shouldAuthorize is also true when only a token refresh or an account link is needed. Those
    // cases skip the sign-in screen and go straight to the account test.
    if (!m_sessionManager->needToLogin()) {
        testUserAccountIfUnlinked(feedback);
        return;
    }
    Y4YouTubeSessionData::instance().clearNow();
    m_loginFeedback = feedback;
    feedback->onStart();
    m_viewController = controller;
    // Clears the outcome of an earlier attempt, which signInComplete would otherwise read as this
    // one's. If the status is still 0 at the end, its default branch reports an error.
    m_sessionManager->setLastLoginStatus(0);
    m_sessionManager->setLastLoginError(std::nullopt);
    auto& signIn = pf::SignIn::sharedInstance();
    signIn.setUiDelegate(std::static_pointer_cast<pf::SignInUIDelegate>(self()));
    // Observing starts before signIn, so a quick answer is not missed, and an observer still in
    // place is not doubled.
    if (!m_signInObserver)
        m_signInObserver =
            pf::NotificationCenter::defaultCenter().observe(Y4YouTubeSessionManager::kSignInDoneNotification, nullptr,
                                                            [this](const pf::Notification&) { signInComplete(); });
    signIn.signIn();
}

void Y4YouTubeVideoSharingFlow::signInComplete() {
    // Keeps the flow alive to the end of the call, since the feedback may release its last owner.
    auto hold = self();
    m_signInObserver.cancel();
    auto feedback = std::move(m_loginFeedback);
    m_viewController.reset();
    if (!feedback)
        return;
    switch (m_sessionManager->lastLoginStatus()) {
    case 1:
        feedback->onFinish(std::any());
        break;
    case 2:
        feedback->onCancel();
        break;
    case 3:
        feedback->onError(m_sessionManager->lastLoginError().value_or(pf::Error{kSignInErrorDomain, 0, ""}));
        break;
    default:
        feedback->onError(pf::Error{kSignInErrorDomain, 0, kSignInErrorDomain});
        break;
    }
}

// Passes cancel and error through unchanged and translates only the finished result. The blocks
// capture the feedback and the session manager but not the flow, so they can run after the flow is
// gone.
void Y4YouTubeVideoSharingFlow::testUserAccountIfUnlinked(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    auto manager = m_sessionManager;
    auto block = std::make_shared<Y4BlockTaskFeedback>(
        [] {}, [feedback] { feedback->onCancel(); },
        [feedback, manager](const std::any& result) {
            // Only a bool holding true means not linked. False, an empty result or another type
            // yields no such answer and counts as linked.
            const bool* notLinked = std::any_cast<bool>(&result);
            if (notLinked && *notLinked) {
                // The logout comes before the report, so a retry started from onError meets the
                // logged-out session.
                Y4YouTubeSessionManager::logout();
                feedback->onError(
                    pf::Error{kErrorDomain, kErrorNotLinked, "This account has no YouTube channel to publish on"});
            } else {
                manager->setAccountLinked();
                feedback->onFinish(std::any());
            }
        },
        [feedback](const pf::Error& error) { feedback->onError(error); });
    std::make_shared<Y4YouTubeUnlinkedAccountTester>()->testUserAccount(block);
}

void Y4YouTubeVideoSharingFlow::publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                                     const std::shared_ptr<Y4ViewController>&) {
    // Stored before the upload begins, so a delegate call made during the call below already finds
    // it.
    m_uploadFeedback = feedback;
    m_uploader = Y4YouTubeUploader::create();
    m_uploader->setGaeReporter(m_gaeReporter);
    m_uploader->uploadVideoWithTitleDescriptionKeywordsCategoryAndDelegate(
        shareFile(), videoTitle().value_or(std::string()), message(), m_keywords, m_category, self());
}

void Y4YouTubeVideoSharingFlow::cancelPublishing() {
    // The local copy keeps the uploader alive while it cancels, because youTubeUploadCanceled
    // drops the member through endUpload. The cancel is reported by that callback, not here.
    if (auto uploader = m_uploader)
        uploader->cancel();
}

// Callers copy the feedback first, since this drops it.
void Y4YouTubeVideoSharingFlow::endUpload() {
    m_uploadFeedback.reset();
    m_uploader.reset();
}

void Y4YouTubeVideoSharingFlow::youTubeUploadStarted() {
    if (auto f = m_uploadFeedback)
        f->onStart();
}

void Y4YouTubeVideoSharingFlow::youTubeUploadProgress(float progress) {
    if (auto f = m_uploadFeedback; f && f->respondsToOnProgressChange())
        f->onProgressChange(progress);
}

void Y4YouTubeVideoSharingFlow::youTubeUploadCanceled() {
    // All three end callbacks keep this order: hold the flow, copy the feedback, clear the upload,
    // then report. Clearing after the report would wipe an upload the feedback had just started.
    auto hold = self();
    auto f = m_uploadFeedback;
    endUpload();
    if (f)
        f->onCancel();
}

void Y4YouTubeVideoSharingFlow::youTubeUploadFinishedThumbnailUrl(const std::string& videoUrl,
                                                                  const std::optional<std::string>& thumbnailUrl) {
    auto hold = self();
    // Set before the report, so code run by onFinish sees the new link. A cancelled or failed
    // upload leaves the earlier values in place.
    m_shareLink = videoUrl;
    m_videoThumbnailUrl = thumbnailUrl;
    auto f = m_uploadFeedback;
    endUpload();
    if (f)
        f->onFinish(videoUrl);
}

void Y4YouTubeVideoSharingFlow::youTubeUploadError(const pf::Error& error) {
    auto hold = self();
    auto f = m_uploadFeedback;
    endUpload();
    if (f)
        f->onError(error);
}

void Y4YouTubeVideoSharingFlow::signInPresentViewController(const std::shared_ptr<pf::ViewController>& controller) {
    // The screen is kept only from authorizing until signInComplete, so a request outside that
    // time is ignored.
    if (m_viewController)
        m_viewController->presentViewController(controller, true);
}

void Y4YouTubeVideoSharingFlow::signInDismissViewController(const std::shared_ptr<pf::ViewController>& controller) {
    // Asks the sign-in page itself to close, which still works after signInComplete has released
    // the presenting screen.
    if (controller)
        controller->dismissViewControllerAnimated(true);
}

void Y4YouTubeVideoSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractVideoSharingFlow::saveDataToDictionary(dictionary);
    // An absent text is passed on as no value, not as an empty string, so the two stay distinct.
    auto text = [](const std::optional<std::string>& s) {
        return s ? std::optional<pf::Plist>(pf::Plist(*s)) : std::nullopt;
    };
    savePropertyForKeyToDictionary(text(m_shareLink), "shareLink", dictionary);
    savePropertyForKeyToDictionary(text(m_videoThumbnailUrl), "videoThumbnailUrl", dictionary);
}

void Y4YouTubeVideoSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractVideoSharingFlow::restoreDataFromDictionary(dictionary);
    // Both fields are overwritten with what the record gives, so values from before the restore do
    // not survive.
    m_shareLink = loadStringForKey("shareLink", dictionary);
    m_videoThumbnailUrl = loadStringForKey("videoThumbnailUrl", dictionary);
}

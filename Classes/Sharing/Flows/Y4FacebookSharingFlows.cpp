/*
 * Signs in, checks the publish permission and posts for the video, link and image flows. The link
 * and image flows go through publishAfterPermissionCheck, where the feedback waits in
 * m_checkingFeedback and moves to m_publishingTaskFeedback once the check has passed. The video
 * flow runs its own check and keeps its feedback in m_publishingTaskFeedback from the start. The
 * post helper gets the flow as a weak delegate, and its callbacks end the publish by taking the
 * feedback out of the field, so a later end finds nothing to report.
 */
#include "Classes/Sharing/Flows/Y4FacebookSharingFlows.h"

#include <any>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Y4FacebookSdkSessionManager.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Services/SocialGraph.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

// ---- Shared ----------------------------------------------------------------------------------------

template <class Base> std::shared_ptr<Y4FacebookSdkSessionManager> Y4FacebookClientFlow<Base>::session() const {
    // Null without a manager, so each caller tests the result before using it.
    return m_manager ? m_manager->sessionManager() : nullptr;
}

// Either way in is enough: the installed app, or a browser sign-in that has been set up.
template <class Base> bool Y4FacebookClientFlow<Base>::isAvailable() const {
    return Y4FacebookSdkSessionManager::isFacebookAppInstalled() || Y4SharingConfig::facebookBrowserSignInSetUp();
}

template <class Base> bool Y4FacebookClientFlow<Base>::shouldShowAuthorizingView() const {
    return pf::SocialGraph::browserLogin();
}

template <class Base> void Y4FacebookClientFlow<Base>::cancelAuthorizing() {
    pf::SocialLoginManager::cancelLogIn();
}

template <class Base> bool Y4FacebookClientFlow<Base>::shouldAuthorize() const {
    auto s = session();
    // All three must hold to skip the sign-in: a valid session that lacks the publish permission
    // still gives true, as does a missing manager. shouldSaveData returns this same answer, so the
    // flow asks to be saved exactly when a sign-in is due.
    return !(s && s->isSessionValid() && s->hasPublishPermission());
}

template <class Base>
void Y4FacebookClientFlow<Base>::authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                                        const std::shared_ptr<Y4ViewController>&) {
    // Comes before the manager test, so the error below also follows a start.
    feedback->onStart();
    if (!m_manager) {
        feedback->onError(
            Y4FacebookSdkSessionManager::error(Y4FacebookSdkSessionManager::kLoginFailed, "Login failed."));
        return;
    }
    // Remembered so the sharing screen can resume this flow if the sign-in leaves the app.
    m_manager->saveLastFlowClass(this->className());
    m_manager->authorizeOutside(feedback);
}

// The field that holds the feedback tells the phase: m_checkingFeedback while the server is being
// asked, m_publishingTaskFeedback once a helper exists. cancelPublishing in the link and image
// flows relies on this to choose between stopping the check and stopping the post.
template <class Base>
void Y4FacebookClientFlow<Base>::publishAfterPermissionCheck(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                             std::weak_ptr<const void> alive,
                                                             std::function<void(Y4FacebookSdkPostHelper&)> post) {
    feedback->onStart();
    auto s = session();
    if (!s) {
        feedback->onError(
            Y4FacebookSdkSessionManager::error(Y4FacebookSdkSessionManager::kLoginFailed, "Login failed."));
        return;
    }
    m_checkingFeedback = feedback;
    s->checkForPublishPermissionOnFBAndPublish(
        [this, alive, s, feedback, post = std::move(post)](const std::optional<pf::Error>& error) {
            auto keep = alive.lock();
            if (!keep)
                return;
            // The check is over whether it passed or failed. Clearing the field before reporting
            // makes a cancelPermissionCheck called from the feedback return false.
            m_checkingFeedback.reset();
            if (error) {
                feedback->onError(*error);
                return;
            }
            // Feedback and helper are both in place before `post` runs, so a delegate callback
            // that arrives during the call finds a publish to end.
            m_publishingTaskFeedback = feedback;
            m_postHelper = Y4FacebookSdkPostHelper::initWithFacebookSdkSessionHelper(s);
            post(*m_postHelper);
        });
}

template <class Base> bool Y4FacebookClientFlow<Base>::cancelPermissionCheck() {
    // Moving the feedback out leaves the field null, so a second call returns false and does not
    // report the cancel again.
    auto feedback = std::move(m_checkingFeedback);
    if (!feedback)
        return false;
    if (auto s = session())
        s->cancelPermissionRequestConnection();
    feedback->onCancel();
    return true;
}

template <class Base> void Y4FacebookClientFlow<Base>::passProgress(float progress) {
    // The local copy keeps the feedback alive even if its callback ends the publish. Progress that
    // arrives after the end finds a null field and is dropped.
    if (auto f = m_publishingTaskFeedback; f && f->respondsToOnProgressChange())
        f->onProgressChange(progress);
}

// The template's members are defined in this file, so other files can link only against the bases
// instantiated here; a flow over another base needs a line of its own.
template class Y4FacebookClientFlow<Y4AbstractVideoSharingFlow>;
template class Y4FacebookClientFlow<Y4AbstractTextSharingFlow>;
template class Y4FacebookClientFlow<Y4AbstractImageSharingFlow>;

namespace {
// Keeps an absent string absent instead of turning it into an empty one.
std::optional<pf::Plist> text(const std::optional<std::string>& s) {
    return s ? std::optional<pf::Plist>(pf::Plist(*s)) : std::nullopt;
}
} // namespace

// ---- Video ---------------------------------------------------------------------------------------

void Y4FacebookVideoSharingFlow::publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                                      const std::shared_ptr<Y4ViewController>&) {
    feedback->onStart();
    // Stored at once, unlike in publishAfterPermissionCheck, so a missing session or a failed
    // check can end the publish through facebookPostVideoFailed like any upload error.
    m_publishingTaskFeedback = feedback;
    auto s = session();
    if (!s) {
        facebookPostVideoFailed(
            Y4FacebookSdkSessionManager::error(Y4FacebookSdkSessionManager::kLoginFailed, "Login failed."));
        return;
    }
    // shared_from_this() comes from the abstract video flow and gives its type, hence the cast.
    // The weak pointer lets the flow go while the check is pending, and then nothing is posted.
    std::weak_ptr<Y4FacebookVideoSharingFlow> weak =
        std::static_pointer_cast<Y4FacebookVideoSharingFlow>(shared_from_this());
    s->checkForPublishPermissionOnFBAndPublish([weak, s](const std::optional<pf::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error) {
            me->facebookPostVideoFailed(*error);
            return;
        }
        me->m_postHelper = Y4FacebookSdkPostHelper::initWithFacebookSdkSessionHelper(s);
        me->m_postHelper->postVideoWithTitleDescriptionAndDelegate(me->shareFile(), me->videoTitle().value_or(""),
                                                                   me->message(), weak);
    });
}

void Y4FacebookVideoSharingFlow::cancelPublishing() {
    // With a helper the upload has been handed over, and the delegate callbacks end the publish.
    // The copy keeps the helper alive when such a callback resets m_postHelper during
    // cancelPosting.
    if (auto helper = m_postHelper) {
        helper->cancelPosting();
        return;
    }
    if (auto s = session())
        s->cancelPermissionRequestConnection();
    // No helper yet means the publish is at most at its check, so the flow reports the cancel
    // itself. If no publish is running, there is no feedback and nothing is reported.
    facebookPostVideoCanceled();
}

void Y4FacebookVideoSharingFlow::facebookPostVideoProgress(float progress) {
    passProgress(progress);
}

void Y4FacebookVideoSharingFlow::facebookPostVideoCanceled() {
    // Resetting the helper or calling the feedback may drop the last outside reference to the
    // flow; this one keeps it valid to the end of the method.
    auto hold = shared_from_this();
    // Both fields are emptied before onCancel runs, so a listener that starts a new publish from
    // it keeps its new feedback.
    auto f = takeFeedback();
    m_postHelper.reset();
    if (f)
        f->onCancel();
}

void Y4FacebookVideoSharingFlow::facebookPostVideoFinished(const std::string& videoUrl) {
    auto hold = shared_from_this();
    // Set before onFinish, so shareLink() already gives the new address inside the callback.
    m_shareLink = videoUrl;
    auto f = takeFeedback();
    m_postHelper.reset();
    if (f)
        f->onFinish(videoUrl);
}

// Also the end for a missing session or a failed check, when no helper was made for this publish.
void Y4FacebookVideoSharingFlow::facebookPostVideoFailed(const pf::Error& error) {
    auto hold = shared_from_this();
    auto f = takeFeedback();
    m_postHelper.reset();
    if (f)
        f->onError(error);
}

void Y4FacebookVideoSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractVideoSharingFlow::saveDataToDictionary(dictionary);
    savePropertyForKeyToDictionary(text(m_shareLink), "shareLink", dictionary);
}

void Y4FacebookVideoSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractVideoSharingFlow::restoreDataFromDictionary(dictionary);
    // Overwrites the link even when none was saved.
    m_shareLink = loadStringForKey("shareLink", dictionary);
}

// ---- Link ----------------------------------------------------------------------------------------

void Y4FacebookTextSharingFlow::publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                                     const std::shared_ptr<Y4ViewController>&) {
    std::weak_ptr<Y4FacebookTextSharingFlow> weak = shared_from_this();
    // Using `this` is sound here because publishAfterPermissionCheck locks the weak pointer before
    // it calls the closure. The message and link are read at that point, after the check, so a
    // change made while it runs is still posted.
    publishAfterPermissionCheck(feedback, weak, [this, weak](Y4FacebookSdkPostHelper& helper) {
        helper.postTextWithLinkLinkNameLinkDescriptionLinkPictureUrlAndDelegate(message(), shareLink(), linkName,
                                                                                linkDescription, linkPictureUrl, weak);
    });
}

void Y4FacebookTextSharingFlow::cancelPublishing() {
    // A cancel during the check must not let the post go out once the check answers.
    if (cancelPermissionCheck())
        return;
    if (auto helper = m_postHelper)
        helper->cancelPosting();
}

void Y4FacebookTextSharingFlow::facebookPostTextProgress(float progress) {
    passProgress(progress);
}

void Y4FacebookTextSharingFlow::facebookPostTextCanceled() {
    // endPublish moves the feedback out before calling the closure, so a second closing callback
    // does nothing.
    endPublish([](Y4TaskFeedback& f) { f.onCancel(); });
}

void Y4FacebookTextSharingFlow::facebookPostTextFinished() {
    // A link post has no result to hand over, so the finish carries an empty value, where the
    // video flow passes its address.
    endPublish([](Y4TaskFeedback& f) { f.onFinish(std::any()); });
}

void Y4FacebookTextSharingFlow::facebookPostTextFailed(const pf::Error& error) {
    // Capturing the error by reference is enough, since endPublish runs the closure before it
    // returns.
    endPublish([&error](Y4TaskFeedback& f) { f.onError(error); });
}

void Y4FacebookTextSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractTextSharingFlow::saveDataToDictionary(dictionary);
    savePropertyForKeyToDictionary(pf::Plist(linkName), "linkName", dictionary);
    savePropertyForKeyToDictionary(pf::Plist(linkDescription), "linkDescription", dictionary);
    savePropertyForKeyToDictionary(text(linkPictureUrl), "linkPictureUrl", dictionary);
}

void Y4FacebookTextSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractTextSharingFlow::restoreDataFromDictionary(dictionary);
    // Missing keys reset the fields and do not keep the old values: the two strings become empty,
    // the picture address unset.
    linkName = loadStringForKey("linkName", dictionary).value_or(std::string());
    linkDescription = loadStringForKey("linkDescription", dictionary).value_or(std::string());
    linkPictureUrl = loadStringForKey("linkPictureUrl", dictionary);
}

// ---- Image ---------------------------------------------------------------------------------------

void Y4FacebookImageSharingFlow::publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                                      const std::shared_ptr<Y4ViewController>&) {
    std::weak_ptr<Y4FacebookImageSharingFlow> weak = shared_from_this();
    // The file path and message are read only once the check has passed, as in the link flow.
    publishAfterPermissionCheck(feedback, weak, [this, weak](Y4FacebookSdkPostHelper& helper) {
        helper.postImageWithMessageAndDelegate(shareFile(), message(), weak);
    });
}

void Y4FacebookImageSharingFlow::cancelPublishing() {
    // The check has to be asked first: endPublish leaves m_postHelper set, so during a second
    // publish's check that field still holds the previous post's helper.
    if (cancelPermissionCheck())
        return;
    if (auto helper = m_postHelper)
        helper->cancelPosting();
}

void Y4FacebookImageSharingFlow::facebookPostImageProgress(float progress) {
    passProgress(progress);
}

void Y4FacebookImageSharingFlow::facebookPostImageCanceled() {
    endPublish([](Y4TaskFeedback& f) { f.onCancel(); });
}

void Y4FacebookImageSharingFlow::facebookPostImageFinished() {
    // The finish carries an empty value here too, so a listener must not expect a link from an
    // image post.
    endPublish([](Y4TaskFeedback& f) { f.onFinish(std::any()); });
}

void Y4FacebookImageSharingFlow::facebookPostImageFailed(const pf::Error& error) {
    endPublish([&error](Y4TaskFeedback& f) { f.onError(error); });
}

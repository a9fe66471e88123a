/*
 * Signs in with the device's account and uploads the video, wrapping the caller's feedback in
 * block feedbacks that add steps of their own. Authorizing chains two access requests, the second
 * started by the first one's finish. Publishing uses the first account's token and keeps the
 * upload's helper in m_postHelper, so that cancelPublishing can reach it until the upload ends.
 * The link of a finished upload goes to m_shareLink, which is saved and restored with the flow.
 */
#include "Classes/Sharing/Flows/Y4FacebookIos6VideoSharingFlow.h"

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

void Y4FacebookIos6VideoSharingFlow::authorizeWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    const std::string appId = Y4SharingConfig::facebookAppId();
    auto helper = m_accountHelper;
    // Start, cancel and error pass straight through, but the finish does not: it begins the second
    // request, which gets the caller's feedback directly. The first grant alone therefore never
    // finishes the authorization.
    auto basic = std::make_shared<Y4BlockTaskFeedback>(
        [feedback] { feedback->onStart(); }, [feedback] { feedback->onCancel(); },
        [feedback, helper, appId](const std::any&) {
            // Publishing is asked for only once the basic access is granted.
            helper->requestAccessWithOptionsAndFeedback({{Y4Ios6AccountHelper::kAppIdKey, appId},
                                                         {Y4Ios6AccountHelper::kPermissionsKey, {"publish_actions"}},
                                                         {Y4Ios6AccountHelper::kAudienceKey, "friends"}},
                                                        feedback);
        },
        [feedback](const pf::Error& e) { feedback->onError(e); });
    m_accountHelper->requestAccessWithOptionsAndFeedback(
        {{Y4Ios6AccountHelper::kAppIdKey, appId}, {Y4Ios6AccountHelper::kPermissionsKey, {"email"}}}, basic);
}

void Y4FacebookIos6VideoSharingFlow::publishWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    const auto accounts = m_accountHelper->accounts();
    // The order of the tests matters, since front() on an empty vector is undefined.
    if (accounts.empty() || accounts.front().oauthToken.empty()) {
        // Without the account's token nothing can go up; say so instead of uploading unsigned.
        feedback->onStart();
        feedback->onError(pf::Error{Y4Ios6AccountHelper::kErrorDomain, 1, "No Facebook account on this device"});
        return;
    }
    // The callbacks hold the flow weakly, because the flow owns the helper that is given them; a
    // strong capture could make a cycle that keeps both alive.
    std::weak_ptr<Y4AbstractVideoSharingFlow> weak = shared_from_this();
    auto clear = [weak] {
        if (auto me = std::static_pointer_cast<Y4FacebookIos6VideoSharingFlow>(weak.lock()))
            me->m_postHelper.reset();
    };
    // Stored before the post begins, so cancelPublishing can reach it and an upload that ends at
    // once still has a field to clear.
    m_postHelper = Y4FacebookVideoPostHelper::create();
    m_postHelper->postVideoWithTitleDescriptionAccessTokenAndFeedback(
        shareFile(), videoTitle().value_or(std::string()), message(), accounts.front().oauthToken,
        std::make_shared<Y4BlockProgressTaskFeedback>(
            [feedback] { feedback->onStart(); },
            [feedback](float p) {
                if (feedback->respondsToOnProgressChange())
                    feedback->onProgressChange(p);
            },
            [feedback, clear] {
                feedback->onCancel();
                clear();
            },
            [feedback, weak, clear](const std::any& result) {
                // The pointer form of any_cast gives null for a result of another type instead of
                // throwing; the earlier link is then kept.
                const auto* link = std::any_cast<std::string>(&result);
                // The link is set before onFinish, so a listener that asks for shareLink() in its
                // callback already gets the new one.
                if (auto me = std::static_pointer_cast<Y4FacebookIos6VideoSharingFlow>(weak.lock()); me && link)
                    me->m_shareLink = *link;
                feedback->onFinish(result);
                clear();
            },
            [feedback, clear](const pf::Error& e) {
                feedback->onError(e);
                clear();
            }));
}

void Y4FacebookIos6VideoSharingFlow::cancelPublishing() {
    // The local copy keeps the helper alive if the cancel callback resets m_postHelper while
    // cancel() is still running. With no upload there is nothing to do.
    if (auto helper = m_postHelper)
        helper->cancel();
}

void Y4FacebookIos6VideoSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractVideoSharingFlow::saveDataToDictionary(dictionary);
    savePropertyForKeyToDictionary(m_shareLink ? std::optional<pf::Plist>(pf::Plist(*m_shareLink)) : std::nullopt,
                                   "shareLink", dictionary);
}

void Y4FacebookIos6VideoSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractVideoSharingFlow::restoreDataFromDictionary(dictionary);
    m_shareLink = loadStringForKey("shareLink", dictionary);
}

/*
 * Keeps the client library set up and answers whether the user may publish. The access token is
 * not stored here but read from the library on each question, so a sign-in or sign-out shows at
 * once. The constructor sets the application id and makes the login manager, which sign-in and
 * sign-out both need. Publishing is cleared in steps, first against the local token and then by a
 * request to the server.
 */
#include "Classes/Sharing/Y4FacebookSdkSessionManager.h"

#include <any>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

namespace {
// Goes through the application delegate because this class holds no link to its owner. Clearing
// also removes the name from the user defaults.
void clearAppLastFlowClass() {
    if (auto delegate = MurrelAppDelegate::getDelegate(); delegate && delegate->facebookSsoManager())
        delegate->facebookSsoManager()->clearLastFlowClass();
}
} // namespace

pf::Error Y4FacebookSdkSessionManager::error(int code, const std::string& message) {
    // The code alone does not tell every failure apart: kPermissionNotGranted is used both for a
    // missing permission and for a reply that could not be read.
    const std::string text = pf::localizedString(message);
    return pf::Error{text, code, text};
}

Y4FacebookSdkSessionManager::Y4FacebookSdkSessionManager() {
    createNewSession();
}

Y4FacebookSdkSessionManager::~Y4FacebookSdkSessionManager() {
    cancelPermissionRequestConnection();
}

// Signs nobody in: it applies the current settings and returns the token the library already has,
// if any. It can be called again, and the login manager is then kept.
std::optional<pf::SocialAccessToken> Y4FacebookSdkSessionManager::createNewSession() {
    const bool browser = Y4SharingConfig::facebookSignsInWithBrowser();
    pf::SocialGraph::setBrowserLogin(browser);
    pf::SocialGraph::setAppID(browser ? Y4SharingConfig::facebookDesktopAppId() : Y4SharingConfig::facebookAppId());
    if (!m_loginManager)
        m_loginManager = std::make_shared<pf::SocialLoginManager>();
    return fbSession();
}

std::optional<pf::SocialAccessToken> Y4FacebookSdkSessionManager::fbSession() const {
    return pf::SocialGraph::currentAccessToken();
}

bool Y4FacebookSdkSessionManager::isFacebookAppInstalled() {
    return pf::Application::shared().canOpenURL("fb://");
}

bool Y4FacebookSdkSessionManager::isSessionValid() const {
    const auto token = fbSession();
    // A token without an expiry date counts as not valid, as does one that expires at this very
    // moment.
    return token && token->expirationDate && *token->expirationDate > pf::Date::now();
}

bool Y4FacebookSdkSessionManager::hasPublishPermission() const {
    const auto token = fbSession();
    return token && token->hasGranted(kPublishPermission);
}

void Y4FacebookSdkSessionManager::checkForPublishPermissionOnFBAndPublish(
    std::function<void(const std::optional<pf::Error>&)> completion) {
    auto done = [completion](const std::optional<pf::Error>& e) {
        if (completion)
            completion(e);
    };
    // The two local checks save a request when the answer is already no. In these cases the
    // completion runs before this method returns.
    if (!isSessionValid()) {
        done(error(kLoginFailed, "Login failed."));
        return;
    }
    if (!hasPublishPermission()) {
        done(error(kPermissionNotGranted, "Publish permission not granted."));
        return;
    }
    m_fbPermissionRequestConnection = pf::SocialGraph::startGraphRequest(
        "me/permissions", {}, "GET",
        [this, done](pf::GraphRequestConnection&, const nlohmann::json& result, const std::optional<pf::Error>& e) {
            // Dropped before the completion runs, so a new check started from there keeps its own
            // connection.
            m_fbPermissionRequestConnection.reset();
            if (e) {
                done(e);
                return;
            }
            if (!result.is_object() || !result.contains("data")) {
                done(error(kPermissionNotGranted, "Could not check permissions."));
                return;
            }
            nlohmann::json list = result["data"];
            // A single object is wrapped in an array, so the loop below handles both shapes.
            if (!list.is_array())
                list = nlohmann::json::array({list});
            for (const auto& entry : list) {
                // An entry without the key yields null and is skipped. The object test comes first
                // because value() throws on other JSON types.
                if (!entry.is_object() || entry.value("permission", nlohmann::json()) != kPublishPermission)
                    continue;
                if (entry.value("status", nlohmann::json()) == "granted") {
                    done(std::nullopt);
                    return;
                }
                break;
            }
            // Reached when the server lists the permission with another status, such as
            // "declined", or not at all. The local token claimed the permission, so it is dropped;
            // request errors and unreadable replies above leave the user signed in.
            logout();
            done(error(kPermissionNotGranted, "Publish permission not granted."));
        });
}

void Y4FacebookSdkSessionManager::cancelPermissionRequestConnection() {
    // The field is emptied before the cancel, so a second call finds nothing to do.
    if (auto c = std::move(m_fbPermissionRequestConnection))
        c->cancel();
}

void Y4FacebookSdkSessionManager::authorizeOutside(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    createNewSession(); // an identifier the user set since the start counts
    // The old token goes before the new sign-in. This needs the login manager, which the call
    // above makes if there is none.
    logout();
    m_loginManager->logInWithPublishPermissions(
        {kPublishPermission}, [feedback](const pf::SocialLoginResult& result, const std::optional<pf::Error>& e) {
            if (e) {
                // Cleared before the feedback is told, so a flow class saved from the feedback's
                // handler is not wiped.
                clearAppLastFlowClass();
                if (feedback)
                    feedback->onError(*e);
            } else if (result.isCancelled) {
                if (feedback)
                    feedback->onCancel();
            } else {
                clearAppLastFlowClass();
                if (feedback)
                    feedback->onFinish(std::any());
            }
        });
}

void Y4FacebookSdkSessionManager::logout() {
    m_loginManager->logOut();
}

bool Y4FacebookSdkSessionManager::handleUrlLaunchOptions(const std::optional<std::string>&,
                                                         const nlohmann::json& launchOptions) {
    // The URL is not used; the answer comes from the launch options alone.
    return pf::SocialGraph::applicationDidFinishLaunchingWithOptions(launchOptions);
}

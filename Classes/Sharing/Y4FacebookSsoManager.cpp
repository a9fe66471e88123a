/*
 * Remembers which sharing flow was waiting while the user signed in, even if the app is restarted
 * in between. Before the app is left, a flow's class name is saved to a field and to the user
 * defaults. At launch the URL and options are examined: a sign-on return loads the saved names
 * back into the fields, and another launch drops the waiting flow's name. The sign-in itself is
 * passed on to the session manager made in the constructor.
 */
#include "Classes/Sharing/Y4FacebookSsoManager.h"

#include <algorithm>
#include <cctype>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Y4FacebookSdkSessionManager.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/SocialAccounts.h"

namespace {

// The sharing flow classes a stored name may name; any other name loads as none.
std::optional<std::string> facebookSsoManagerFlowClassNamed(const std::optional<std::string>& name) {
    // Saving does not check names against this list, only loading does. A flow class that is
    // missing here, or was renamed, is therefore stored but comes back as none.
    static const char* const kNames[] = {"Y4AbstractSharingFlow",
                                         "Y4AbstractImageSharingFlow",
                                         "Y4AbstractTextSharingFlow",
                                         "Y4AbstractVideoSharingFlow",
                                         "Y4PhotosImageSharingFlow",
                                         "Y4PhotosVideoSharingFlow",
                                         "Y4MailImageSharingFlow",
                                         "Y4MailTextSharingFlow",
                                         "Y4MailVideoSharingFlow",
                                         "Y4FacebookImageSharingFlow",
                                         "Y4FacebookTextSharingFlow",
                                         "Y4FacebookVideoSharingFlow",
                                         "Y4FacebookIos6ImageSharingFlow",
                                         "Y4FacebookIos6TextSharingFlow",
                                         "Y4FacebookIos6VideoSharingFlow",
                                         "Y4TwitterIos5ImageSharingFlow",
                                         "Y4TwitterIos5TextSharingFlow",
                                         "Y4TwitterIos6ImageSharingFlow",
                                         "Y4TwitterIos6TextSharingFlow",
                                         "Y4SinaWeiboImageSharingFlow",
                                         "Y4SinaWeiboTextSharingFlow",
                                         "Y4YouTubeVideoSharingFlow",
                                         "Y4TestSharingFlow"};
    if (name && std::find(std::begin(kNames), std::end(kNames), *name) != std::end(kNames))
        return name;
    return std::nullopt;
}

} // namespace

// Making the session manager also sets the client library's application id, so the library is
// configured as soon as this object exists.
Y4FacebookSsoManager::Y4FacebookSsoManager() : m_sessionManager(std::make_shared<Y4FacebookSdkSessionManager>()) {}

bool Y4FacebookSsoManager::isFacebookSupported() {
    // Either way of signing in is enough: the accounts file on the device or a configured browser
    // sign-in.
    return pf::fileExists(pf::SocialAccounts::filePath()) || Y4SharingConfig::facebookBrowserSignInSetUp();
}

void Y4FacebookSsoManager::authorizeOutside(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    // Posted while the old token is still in place, since the session manager signs out before it
    // asks for a new one.
    pf::NotificationCenter::defaultCenter().post(kSingleSignOnRestartNotification);
    m_sessionManager->authorizeOutside(feedback);
}

// None removes the key instead of storing an empty name, so a later load finds nothing.
void Y4FacebookSsoManager::saveLastFlowClass(const std::optional<std::string>& flowClass) {
    m_lastFlowClass = flowClass;
    auto& defaults = pf::UserDefaults::standard();
    if (flowClass)
        defaults.setString(kLastFlowClassKey, *flowClass);
    else
        defaults.removeObjectForKey(kLastFlowClassKey);
    // Written out at once because the app may be left, and ended, during the sign-in.
    defaults.synchronize();
}

std::optional<std::string> Y4FacebookSsoManager::loadLastFlowClass() const {
    // Reads the store and leaves the field alone; the launch check below copies the result into
    // it.
    return facebookSsoManagerFlowClassNamed(pf::UserDefaults::standard().stringForKey(kLastFlowClassKey));
}

std::optional<std::string> Y4FacebookSsoManager::loadLastLinkFlowClass() const {
    return facebookSsoManagerFlowClassNamed(pf::UserDefaults::standard().stringForKey(kLastLinkFlowClassKey));
}

bool Y4FacebookSsoManager::isSignOnReturnUrl(const std::string& url) {
    std::string lower(url);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto sep = lower.find("://");
    // rfind with position 0 tests for a prefix without searching the rest of the string.
    if (lower.rfind("fb", 0) != 0 || sep == std::string::npos)
        return false;
    return lower.compare(sep + 3, 9, "authorize") == 0;
}

bool Y4FacebookSsoManager::determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(
    const std::optional<std::string>& url, const nlohmann::json& launchOptions) {
    // The session manager is asked first on every launch, so the library sees the launch options
    // even when the URL alone would settle the answer. The URL test runs only if the library says
    // no.
    m_signOnReturn = m_sessionManager->handleUrlLaunchOptions(url, launchOptions) || (url && isSignOnReturnUrl(*url));
    if (m_signOnReturn) {
        m_lastFlowClass = loadLastFlowClass();
        m_lastLinkFlowClass = loadLastLinkFlowClass();
    } else {
        // This clears the stored name too, so a flow left over from an abandoned sign-in is not
        // resumed at a later launch.
        clearLastFlowClass();
    }
    return m_signOnReturn;
}

// Unlike an ordinary launch, this drops the link flow's class as well. The login manager must
// exist, since the sign-out goes through it.
void Y4FacebookSsoManager::clearSessionData() {
    m_sessionManager->logout();
    clearLastFlowClass();
    clearLastLinkFlowClass();
    m_signOnReturn = false;
}

void Y4FacebookSsoManager::clearLastFlowClass() {
    saveLastFlowClass(std::nullopt);
}

void Y4FacebookSsoManager::clearLastLinkFlowClass() {
    saveLastLinkFlowClass(std::nullopt);
}

// Works like saveLastFlowClass but under its own key, so a waiting link flow and a waiting sharing
// flow do not overwrite each other.
void Y4FacebookSsoManager::saveLastLinkFlowClass(const std::optional<std::string>& flowClass) {
    m_lastLinkFlowClass = flowClass;
    auto& defaults = pf::UserDefaults::standard();
    if (flowClass)
        defaults.setString(kLastLinkFlowClassKey, *flowClass);
    else
        defaults.removeObjectForKey(kLastLinkFlowClassKey);
    defaults.synchronize();
}

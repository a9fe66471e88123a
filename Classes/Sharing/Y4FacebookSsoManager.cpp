#include "Classes/Sharing/Y4FacebookSsoManager.h"

#include <algorithm>
#include <cctype>

#include "Classes/Sharing/Y4FacebookSdkSessionManager.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/SocialAccounts.h"

Y4FacebookSsoManager::Y4FacebookSsoManager() : m_sessionManager(std::make_shared<Y4FacebookSdkSessionManager>()) {}

bool Y4FacebookSsoManager::isFacebookSupported() {
    return pf::fileExists(pf::SocialAccounts::filePath());
}

void Y4FacebookSsoManager::authorizeOutside(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    pf::NotificationCenter::defaultCenter().post(kSingleSignOnRestartNotification);
    m_sessionManager->authorizeOutside(feedback);
}

void Y4FacebookSsoManager::saveLastFlowClass(const std::optional<std::string>& flowClass) {
    m_lastFlowClass = flowClass;
    auto& defaults = pf::UserDefaults::standard();
    if (flowClass)
        defaults.setString(kLastFlowClassKey, *flowClass);
    else
        defaults.removeObjectForKey(kLastFlowClassKey);
    defaults.synchronize();
}

std::optional<std::string> Y4FacebookSsoManager::loadLastFlowClass() const {
    return pf::UserDefaults::standard().stringForKey(kLastFlowClassKey);
}

bool Y4FacebookSsoManager::isSignOnReturnUrl(const std::string& url) {
    std::string lower(url);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto sep = lower.find("://");
    if (lower.rfind("fb", 0) != 0 || sep == std::string::npos)
        return false;
    return lower.compare(sep + 3, 9, "authorize") == 0;
}

bool Y4FacebookSsoManager::determineIfComingFromFacebookAndLoadSessionDataLaunchOptions(
    const std::optional<std::string>& url, const nlohmann::json& launchOptions) {
    m_signOnReturn = m_sessionManager->handleUrlLaunchOptions(url, launchOptions) || (url && isSignOnReturnUrl(*url));
    if (m_signOnReturn) {
        auto& defaults = pf::UserDefaults::standard();
        m_lastFlowClass = defaults.stringForKey(kLastFlowClassKey);
        m_lastLinkFlowClass = defaults.stringForKey(kLastLinkFlowClassKey);
    } else {
        clearLastFlowClass();
    }
    return m_signOnReturn;
}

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

void Y4FacebookSsoManager::saveLastLinkFlowClass(const std::optional<std::string>& flowClass) {
    m_lastLinkFlowClass = flowClass;
    auto& defaults = pf::UserDefaults::standard();
    if (flowClass)
        defaults.setString(kLastLinkFlowClassKey, *flowClass);
    else
        defaults.removeObjectForKey(kLastLinkFlowClassKey);
    defaults.synchronize();
}

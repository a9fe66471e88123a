#include "Classes/Sharing/Y4FacebookSsoManager.h"

#include <algorithm>
#include <cctype>

#include "Platform/Core/UserDefaults.h"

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
    const std::optional<std::string>& url, const nlohmann::json&) {
    m_signOnReturn = url && isSignOnReturnUrl(*url);
    if (m_signOnReturn) {
        auto& defaults = pf::UserDefaults::standard();
        m_lastFlowClass = defaults.stringForKey(kLastFlowClassKey);
        m_lastLinkFlowClass = defaults.stringForKey(kLastLinkFlowClassKey);
    } else {
        clearLastFlowClass();
        clearLastLinkFlowClass();
    }
    return m_signOnReturn;
}

void Y4FacebookSsoManager::clearSessionData() {
    clearLastFlowClass();
    clearLastLinkFlowClass();
    m_signOnReturn = false;
}

void Y4FacebookSsoManager::clearLastFlowClass() {
    m_lastFlowClass.reset();
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObjectForKey(kLastFlowClassKey);
    defaults.synchronize();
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

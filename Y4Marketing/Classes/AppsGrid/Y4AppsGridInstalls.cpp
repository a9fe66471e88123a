/*
 * Finds out which of the declared app schemes the device can open and keeps the result in a cache.
 * The declared list is narrowed to the relevant schemes, each is probed through the application,
 * and the outcome replaces the cache as a whole. Both lists end up containing this app's own
 * scheme. The mutex guards only the cached list, not the probing.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridInstalls.h"

#include <algorithm>

#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"

namespace {
// Adds the scheme only when it is missing, so an app that declares or detects itself is not listed
// twice.
void appendOwnScheme(Y4AppsGridInstalls::SchemeList& schemes) {
    const std::string own = Y4AppsGridItem::getAppURLScheme();
    if (std::find(schemes.begin(), schemes.end(), own) == schemes.end())
        schemes.push_back(own);
}
} // namespace

std::shared_ptr<Y4AppsGridInstalls> Y4AppsGridInstalls::sharedInstalls() {
    static std::shared_ptr<Y4AppsGridInstalls> installs = std::make_shared<Y4AppsGridInstalls>();
    return installs;
}

Y4AppsGridInstalls::SchemeList Y4AppsGridInstalls::getAllKnownY4AppsFromInfoPlist() {
    SchemeList schemes;
    const auto info = pf::Sandbox::infoDictionary();
    if (info && (*info)["LSApplicationQueriesSchemes"].isArray()) {
        const auto& declared = (*info)["LSApplicationQueriesSchemes"].asArray();
        schemes.reserve(declared.size() / 2 + 5);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        for (const pf::Plist& s : declared)
            if (s.isString() && (s.asString().rfind("y4", 0) == 0 || s.asString() == "fb"))
                schemes.push_back(s.asString());
    }
    appendOwnScheme(schemes);
    return schemes;
}

Y4AppsGridInstalls::SchemeList Y4AppsGridInstalls::getInstalledAppsForSchemes(const SchemeList& schemes) {
    SchemeList installed;
    installed.reserve(10);
    for (const auto& scheme : schemes)
        if (pf::Application::shared().canOpenURL(scheme + "://"))
            installed.push_back(scheme);
    appendOwnScheme(installed);
    return installed;
}

void Y4AppsGridInstalls::updateInstalledApps() {
    setInstalledAppsCache(getInstalledAppsForSchemes(getAllKnownY4AppsFromInfoPlist()));
}

Y4AppsGridInstalls::SchemeList Y4AppsGridInstalls::getInstalledAppsArray() {
    // A refresh always stores at least this app's own scheme, so an empty cache means it has not
    // been filled yet or was set to empty.
    if (installedAppsCache().empty())
        updateInstalledApps();
    return installedAppsCache();
}

// Returns a copy made under the lock, so callers can walk it while another thread replaces the
// cache.
Y4AppsGridInstalls::SchemeList Y4AppsGridInstalls::installedAppsCache() const {
    std::lock_guard lock(m_mutex);
    return m_installedAppsCache;
}

void Y4AppsGridInstalls::setInstalledAppsCache(const SchemeList& schemes) {
    std::lock_guard lock(m_mutex);
    m_installedAppsCache = schemes;
}

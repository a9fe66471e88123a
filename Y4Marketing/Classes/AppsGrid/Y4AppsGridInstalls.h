#pragma once
// The URL schemes of the maker's apps that this app declares (the bundle's
// "LSApplicationQueriesSchemes") and which of them the device can open. The grid request body
// refreshes the cache; the ad layer reads it. One shared instance for the process; main thread (the
// cache itself may be read from any thread).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Y4AppsGridInstalls {
public:
    using SchemeList = std::vector<std::string>;

    static std::shared_ptr<Y4AppsGridInstalls> sharedInstalls();
    // Every declared scheme that begins with "y4" or equals "fb", then this app's own scheme.
    static SchemeList getAllKnownY4AppsFromInfoPlist();
    // The schemes whose "<scheme>://" URL the device can open, then this app's own scheme.
    static SchemeList getInstalledAppsForSchemes(const SchemeList& schemes);

    void updateInstalledApps();
    // The cache, filled first when empty.
    SchemeList getInstalledAppsArray();
    SchemeList installedAppsCache() const;
    void setInstalledAppsCache(const SchemeList& schemes);

private:
    mutable std::mutex m_mutex;
    SchemeList m_installedAppsCache;
};

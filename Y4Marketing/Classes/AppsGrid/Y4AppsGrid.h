#pragma once
// Entry point only, until the server configuration client is built: the shared instance and the two
// members the host-fallback ping reads (the refresh interval and the ping's query parameters), with no
// behaviour of their own. Main thread.
#include <memory>

#include <nlohmann/json_fwd.hpp>

class Y4AppsGrid {
public:
    virtual ~Y4AppsGrid() = default;

    static std::shared_ptr<Y4AppsGrid> sharedAppsGrid(); // a plain instance when none is installed
    static bool hasSharedAppsGrid();
    static void setSharedAppsGrid(std::shared_ptr<Y4AppsGrid> grid);

    // "appname", "v", "dm" and "uid" of the host-fallback ping.
    static nlohmann::json genericProxyPingParams();

    // Age in seconds after which the cached grid is due again (the app sets 86400).
    double appsGridRefreshInterval() const { return m_appsGridRefreshInterval; }
    void setAppsGridRefreshInterval(double seconds) { m_appsGridRefreshInterval = seconds; }

private:
    double m_appsGridRefreshInterval = 0;
};

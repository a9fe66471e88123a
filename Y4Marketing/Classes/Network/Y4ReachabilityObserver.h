#pragma once
// The shared observer of the device's internet reachability: whether the device is online, on Wi-Fi,
// and whether the connection meets a requirement. Created on first use (the launch sequence creates
// it), it starts the platform's reachability notifier and lives for the process. Main thread.
#include <memory>
#include <string>

#include "Platform/Net/Reachability.h"

class Y4ReachabilityObserver {
public:
    static std::shared_ptr<Y4ReachabilityObserver> sharedObserver();

    // 0 not reachable, 1 Wi-Fi, 2 cellular; read afresh on every call.
    pf::NetworkStatus currentReachabilityStatus() const;
    bool hasInternetReachability() const;
    bool hasWifiInternetReachability() const;
    // "none" is always met, "wifi" only on Wi-Fi, any other requirement by any connection (letter case
    // does not matter).
    bool hasRequiredConnectivity(const std::string& requirement) const;

    // The status last told by the monitor's change notices.
    pf::NetworkStatus lastNoticedStatus() const { return m_status; }

private:
    Y4ReachabilityObserver();
    pf::Reachability& m_reachability;
    pf::NetworkStatus m_status = pf::NetworkStatus::NotReachable;
    pf::Subscription m_changes;
};

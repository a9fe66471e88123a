/*
 * Answers connectivity questions from the platform's reachability monitor. The yes-or-no methods
 * go through currentReachabilityStatus(), which asks the monitor each time, while m_status merely
 * records change notices for lastNoticedStatus().
 */
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"

#include <algorithm>
#include <cctype>

#include "Platform/Core/Log.h"

std::shared_ptr<Y4ReachabilityObserver> Y4ReachabilityObserver::sharedObserver() {
    static std::shared_ptr<Y4ReachabilityObserver> observer(new Y4ReachabilityObserver());
    return observer;
}

Y4ReachabilityObserver::Y4ReachabilityObserver() : m_reachability(pf::Reachability::internet()) {
    // Read before observing, so lastNoticedStatus() has a real value before the first notice. If
    // the notifier fails to start, direct status queries are still made as usual.
    m_status = m_reachability.currentStatus();
    m_changes = m_reachability.observeChanges([this](pf::NetworkStatus status) { m_status = status; });
    if (!m_reachability.startNotifier())
        pf::Log::warning("Y4ReachabilityObserver: network changes cannot be watched");
}

pf::NetworkStatus Y4ReachabilityObserver::currentReachabilityStatus() const {
    return m_reachability.currentStatus();
}

bool Y4ReachabilityObserver::hasInternetReachability() const {
    return currentReachabilityStatus() != pf::NetworkStatus::NotReachable;
}

bool Y4ReachabilityObserver::hasWifiInternetReachability() const {
    return currentReachabilityStatus() == pf::NetworkStatus::ReachableViaWiFi;
}

bool Y4ReachabilityObserver::hasRequiredConnectivity(const std::string& requirement) const {
    std::string r = requirement;
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (r == "none")
        return true;
    if (r == "wifi")
        return hasWifiInternetReachability();
    // An empty or unknown requirement ends here too, so it needs some connection rather than none.
    return hasInternetReachability();
}

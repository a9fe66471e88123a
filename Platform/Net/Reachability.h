#pragma once
// Internet reachability of the device: not reachable, over Wi-Fi or over the cellular network, read
// from the system's network interfaces. While the notifier runs, a background thread waits for the
// kernel's link and address changes; change notices reach handlers (and the notification
// kReachabilityChangedNotification) on the main run loop. Tests install a stand-in status instead.
// One shared instance per process; queries are safe from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/Core/Thread.h"

namespace pf {

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Posted on the default notification center with the Reachability object as sender.
inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;      // administratively up
    bool running = false; // has a carrier
    bool loopback = false;
    bool hasRoutableAddress = false; // an IPv4 address or an IPv6 address that is not link-local
};

class Reachability {
public:
    using Handler = std::function<void(NetworkStatus)>;
    using Token = std::uint64_t;

    static Reachability& internet();

    NetworkStatus currentStatus() const;
    // Main thread: handler(status) on every change, on the main run loop, while the subscription
    // lasts.
    [[nodiscard]] Subscription observeChanges(Handler handler);

    // Starts watching the system (idempotent); false when the system cannot be watched.
    bool startNotifier();
    void stopNotifier();
    bool isNotifierRunning() const;

    // Tests: answer this status instead of the system's (none: the system again); a change is noticed
    // like a real one.
    static void setStandIn(std::optional<NetworkStatus> status);

    // Wi-Fi when any usable non-loopback interface is not a cellular one, cellular when only cellular
    // ones (wwan*, ppp*, rmnet*) are usable, else not reachable. Usable: up, running, routable address.
    static NetworkStatus statusForInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces);
    static std::vector<NetworkInterfaceInfo> systemInterfaces();

    ~Reachability();

private:
    Reachability() = default;
    NetworkStatus readStatus() const;
    void noticeChange(); // any thread: re-read and tell handlers on the main loop when changed
    void watch(int netlinkFd, int stopFd);

    mutable std::mutex m_mutex;
    std::optional<NetworkStatus> m_standIn;
    std::optional<NetworkStatus> m_lastNoticed;
    std::map<Token, std::shared_ptr<Handler>> m_handlers;
    Token m_nextToken = 1;
    Thread m_watcher;
    int m_stopFd = -1;
    // While the watcher runs, the kernel tells it of every change, so the status read since the last
    // change is still true: queries answer it without reading every interface again.
    mutable std::optional<NetworkStatus> m_watchedStatus;
    std::uint64_t m_changeCount = 0; // changes seen by the watcher
};

} // namespace pf

#include "Platform/Net/Reachability.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {

bool isCellularName(const std::string& name) {
    // Calling rfind with position 0 tests only the start of the name: "wwp0s20" matches "wwp",
    // while "eth0" matches none.
    for (const char* prefix : {"wwan", "ppp", "rmnet", "wwp"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

Reachability& Reachability::internet() {
    // Lives for the process: its watcher thread may post while the process exits.
    static Reachability* shared = new Reachability();
    return *shared;
}

Reachability::~Reachability() {
    stopNotifier();
}

// The first usable non-cellular interface decides at once, so a wired one such as eth0 also counts
// as Wi-Fi. A cellular one is only remembered, because a later entry may outrank it: lo, wwan0,
// eth0, with the last two usable, skips lo, notes wwan0 and returns ReachableViaWiFi. An empty
// list gives NotReachable.
NetworkStatus Reachability::statusForInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces) {
    bool cellular = false;
    for (const auto& i : interfaces) {
        if (i.loopback || !i.up || !i.running || !i.hasRoutableAddress)
            continue;
        if (!isCellularName(i.name))
            return NetworkStatus::ReachableViaWiFi;
        cellular = true;
    }
    return cellular ? NetworkStatus::ReachableViaWWAN : NetworkStatus::NotReachable;
}

std::vector<NetworkInterfaceInfo> Reachability::systemInterfaces() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        // getifaddrs lists an interface once per address, so entries of one name are merged into
        // one record. The pointer is looked up afresh for each entry because push_back may move
        // the vector's elements.
        NetworkInterfaceInfo* info = nullptr;
        for (auto& o : out)
            if (o.name == a->ifa_name)
                info = &o;
        if (!info) {
            out.push_back({});
            info = &out.back();
            info->name = a->ifa_name;
        }
        info->up = info->up || (a->ifa_flags & IFF_UP);
        info->running = info->running || (a->ifa_flags & IFF_RUNNING);
        info->loopback = info->loopback || (a->ifa_flags & IFF_LOOPBACK);
        // An entry may carry no address at all; its flags still count.
        if (a->ifa_addr) {
            if (a->ifa_addr->sa_family == AF_INET) {
                info->hasRoutableAddress = true;
            } else if (a->ifa_addr->sa_family == AF_INET6) {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
                if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr))
                    info->hasRoutableAddress = true;
            }
        }
    }
    freeifaddrs(list);
    return out;
}

NetworkStatus Reachability::readStatus() const {
    bool watched = false;
    std::uint64_t changesBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_standIn)
            return *m_standIn;
        if (m_watchedStatus)
            return *m_watchedStatus;
        watched = m_watcher.joinable();
        // Taken before the slow read, which runs without the lock. If the count is 4 here and a
        // change makes it 5 during the read, the result is returned but not cached, since it may
        // already be out of date.
        changesBefore = m_changeCount;
    }
    const NetworkStatus status = statusForInterfaces(systemInterfaces());
    std::lock_guard lock(m_mutex);
    // Kept only when the watcher was already listening before the read and saw no change since.
    if (watched && m_watcher.joinable() && m_changeCount == changesBefore)
        m_watchedStatus = status;
    return status;
}

NetworkStatus Reachability::currentStatus() const {
    return readStatus();
}

Subscription Reachability::observeChanges(Handler handler) {
    // Read before locking, as readStatus() takes the same mutex. It becomes the baseline only when
    // none exists, so a new subscriber is not told of the status that already held.
    const NetworkStatus now = readStatus();
    std::lock_guard lock(m_mutex);
    if (!m_lastNoticed)
        m_lastNoticed = now;
    const Token t = m_nextToken++;
    m_handlers.emplace(t, std::make_shared<Handler>(std::move(handler)));
    // The shared instance lives for the process, so the handle may call it whenever it goes.
    return Subscription(
        [this, t] {
            std::lock_guard lock(m_mutex);
            m_handlers.erase(t);
        },
        [this, t] {
            std::lock_guard lock(m_mutex);
            return m_handlers.count(t) != 0;
        });
}

void Reachability::setStandIn(std::optional<NetworkStatus> status) {
    Reachability& r = internet();
    const NetworkStatus before = r.readStatus();
    {
        std::lock_guard lock(r.m_mutex);
        if (!r.m_lastNoticed)
            r.m_lastNoticed = before;
        r.m_standIn = status;
    }
    r.noticeChange();
}

// The status is read when the posted block runs, not when it is posted. Several notices in a row
// thus collapse: the first block stores the new status and later ones find it equal and return.
void Reachability::noticeChange() {
    RunLoop::main().post([this] {
        const NetworkStatus now = readStatus();
        // Handlers are copied out and called after the lock is released, so one may subscribe,
        // unsubscribe or query the status without deadlocking. The shared pointers keep a handler
        // alive even if it is erased meanwhile.
        std::vector<std::shared_ptr<Handler>> handlers;
        {
            std::lock_guard lock(m_mutex);
            if (m_lastNoticed == now)
                return;
            m_lastNoticed = now;
            for (const auto& [token, h] : m_handlers)
                handlers.push_back(h);
        }
        for (const auto& h : handlers)
            (*h)(now);
        NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, this);
    });
}

bool Reachability::startNotifier() {
    const NetworkStatus now = readStatus();
    std::lock_guard lock(m_mutex);
    if (m_watcher.joinable())
        return true;
    // Non-blocking, so that the drain loop in watch() ends once the queue is empty; a blocking
    // recv would leave it deaf to stopFd.
    int nl = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (nl < 0)
        return false;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(nl, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(nl);
        return false;
    }
    int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        ::close(nl);
        return false;
    }
    if (!m_lastNoticed)
        m_lastNoticed = now;
    m_stopFd = stopFd;
    // The socket is already bound, so changes queue in it until the thread first polls. The thread
    // closes nl itself, while stopFd stays with stopNotifier().
    m_watcher = Thread([this, nl, stopFd] { watch(nl, stopFd); });
    return true;
}

void Reachability::stopNotifier() {
    // The thread is moved out under the lock and joined outside it: watch() takes m_mutex too, so
    // joining while holding it could deadlock. A second call finds m_watcher empty and returns.
    Thread watcher;
    int stopFd;
    {
        std::lock_guard lock(m_mutex);
        if (!m_watcher.joinable())
            return;
        watcher = std::move(m_watcher);
        stopFd = m_stopFd;
        m_stopFd = -1;
        m_watchedStatus.reset();
        ++m_changeCount; // a read begun before now may predate the next watcher
    }
    // An eventfd takes an 8-byte count; a non-zero one makes stopFd readable and wakes the poll in
    // watch(). The descriptor is closed only after the join, so the thread never polls a closed
    // one.
    std::uint64_t one = 1;
    (void)!::write(stopFd, &one, sizeof one);
    watcher.join();
    ::close(stopFd);
}

bool Reachability::isNotifierRunning() const {
    std::lock_guard lock(m_mutex);
    return m_watcher.joinable();
}

void Reachability::watch(int netlinkFd, int stopFd) {
    char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{netlinkFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before the netlink socket, so a stop request wins over queued changes.
        if (fds[1].revents)
            break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
        bool changed = false;
        // Drain every queued message; one re-read covers the whole burst.
        for (;;) {
            ssize_t got = ::recv(netlinkFd, buffer, sizeof buffer, 0);
            if (got > 0 || (got < 0 && errno == ENOBUFS)) { // an overrun lost messages: re-read anyway
                changed = true;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        if (changed) {
            {
                // The cache must be dropped before noticeChange(), or the posted read could return
                // the old status and see no change. Raising the count also stops a read already
                // under way from caching its result.
                std::lock_guard lock(m_mutex);
                m_watchedStatus.reset();
                ++m_changeCount;
            }
            noticeChange();
        }
    }
    ::close(netlinkFd);
}

} // namespace pf

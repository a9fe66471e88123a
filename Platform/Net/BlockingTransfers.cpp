#include "Platform/Net/BlockingTransfers.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "Platform/Core/ExitHooks.h"

namespace pf {

namespace {
// Never destroyed: a transfer left behind may still end while the process exits.
struct BlockingTransfersState {
    std::mutex mutex;
    std::condition_variable idle;
    std::set<curl_socket_t> sockets;
    int active = 0;
    // Set under the mutex; read without it by every transfer's frequent progress calls.
    std::atomic<bool> cancelled{false};
};

BlockingTransfersState& blockingTransfers() {
    static auto* state = new BlockingTransfersState;
    return *state;
}

// A transfer past its own bounds still ends by them; this only ends it sooner, at the process's end.
constexpr double kBlockingTransfersExitWait = 2.0;

curl_socket_t blockingTransfersOpenSocket(void*, curlsocktype, curl_sockaddr* address) {
    auto& s = blockingTransfers();
    std::lock_guard lock(s.mutex);
    if (s.cancelled)
        return CURL_SOCKET_BAD;
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd != CURL_SOCKET_BAD)
        s.sockets.insert(fd);
    return fd;
}

int blockingTransfersCloseSocket(void*, curl_socket_t fd) {
    auto& s = blockingTransfers();
    {
        std::lock_guard lock(s.mutex);
        s.sockets.erase(fd);
    }
    return ::close(fd);
}

// Also ends a transfer that has no socket yet (a name being resolved).
int blockingTransfersProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return blockingTransfersCancelled() ? 1 : 0;
}
} // namespace

bool beginBlockingTransfer(CURL* easy) {
    static std::once_flag hook;
    std::call_once(hook, [] { addExitHook([] { cancelBlockingTransfers(kBlockingTransfersExitWait); }); });
    auto& s = blockingTransfers();
    {
        std::lock_guard lock(s.mutex);
        if (s.cancelled)
            return false;
        ++s.active;
    }
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, blockingTransfersOpenSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, blockingTransfersCloseSocket);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, blockingTransfersProgress);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // An ended transfer leaves a name lookup in progress to finish on its own thread, rather than
    // waiting for the system resolver's time-outs, which may add up to minutes.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    return true;
}

void endBlockingTransfer() {
    auto& s = blockingTransfers();
    {
        std::lock_guard lock(s.mutex);
        --s.active;
    }
    s.idle.notify_all();
}

void cancelBlockingTransfers(double seconds) {
    auto& s = blockingTransfers();
    std::unique_lock lock(s.mutex);
    s.cancelled = true;
    // Shut, not closed: each descriptor stays its transfer's own until the library closes it.
    for (const curl_socket_t fd : s.sockets)
        ::shutdown(fd, SHUT_RDWR);
    s.idle.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return s.active == 0; });
}

int blockingTransfersInFlight() {
    auto& s = blockingTransfers();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.active);
}

bool blockingTransfersCancelled() {
    return blockingTransfers().cancelled.load();
}

} // namespace pf

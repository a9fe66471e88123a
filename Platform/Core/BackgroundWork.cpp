#include "Platform/Core/BackgroundWork.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {
std::atomic<std::int64_t> g_pending{0};
// Live for the process, never destroyed: a detached task may end while the program exits.
std::mutex& g_idleMutex = *new std::mutex;
std::condition_variable& g_idleChanged = *new std::condition_variable;
} // namespace

void BackgroundWork::begin() {
    g_pending.fetch_add(1);
}

void BackgroundWork::end() {
    // A runner waiting on the main loop for the last task hears of it at once.
    const auto left = g_pending.fetch_sub(1) - 1;
    { std::lock_guard lock(g_idleMutex); }
    g_idleChanged.notify_all(); // also a waiter for fewer than a given count
    if (left == 0)
        RunLoop::main().wake();
}

bool BackgroundWork::waitUntilAtMost(std::int64_t count, double seconds) {
    std::unique_lock lock(g_idleMutex);
    return g_idleChanged.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [count] { return g_pending.load() <= count; });
}

std::int64_t BackgroundWork::pending() {
    return g_pending.load();
}

} // namespace pf

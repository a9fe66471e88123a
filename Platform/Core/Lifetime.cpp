/*
 * The owner and its guarded callbacks share one State, which stays allocated as long as any of
 * them holds it, so a callback can still read the flag after the owner is gone. The destructor
 * only clears that flag. A guarded callback calls enter() before its own function. The check
 * switch and the failure handler are global and apply to every Lifetime.
 */
#include "Platform/Core/Lifetime.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "Platform/Core/Log.h"

namespace pf {

namespace {
#ifdef NDEBUG
std::atomic<bool> g_lifetimeThreadChecks{false};
#else
std::atomic<bool> g_lifetimeThreadChecks{true};
#endif
std::mutex g_lifetimeFailureMutex;
Lifetime::ThreadCheckFailure g_lifetimeFailure;

void lifetimeThreadCheckFailed(std::thread::id expected, std::thread::id actual) {
    Lifetime::ThreadCheckFailure handler;
    {
        // Copied under the lock but called after its release, so a handler may itself install
        // another without deadlocking.
        std::lock_guard lock(g_lifetimeFailureMutex);
        handler = g_lifetimeFailure;
    }
    if (handler) {
        handler(expected, actual);
        return;
    }
    std::ostringstream text;
    text << "a guarded callback ran on thread " << actual << ", its owner lives on thread " << expected;
    Log::error(text.str());
    std::abort();
}
} // namespace

Lifetime::Lifetime() : m_state(std::make_shared<State>()) {
    m_state->thread = std::this_thread::get_id();
}

Lifetime::~Lifetime() {
    m_state->alive.store(false, std::memory_order_release);
}

bool Lifetime::State::enter() const {
    if (g_lifetimeThreadChecks.load(std::memory_order_relaxed)) {
        const auto here = std::this_thread::get_id();
        if (here != thread)
            lifetimeThreadCheckFailed(thread, here);
    }
    // A failure handler that returns does not stop the callback: this flag alone decides.
    return alive.load(std::memory_order_acquire);
}

void Lifetime::setThreadChecks(bool on) {
    g_lifetimeThreadChecks.store(on, std::memory_order_relaxed);
}

bool Lifetime::threadChecks() {
    return g_lifetimeThreadChecks.load(std::memory_order_relaxed);
}

void Lifetime::setThreadCheckFailureHandler(ThreadCheckFailure handler) {
    std::lock_guard lock(g_lifetimeFailureMutex);
    g_lifetimeFailure = std::move(handler);
}

} // namespace pf

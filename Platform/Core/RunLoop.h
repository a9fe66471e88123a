#pragma once
// The main run loop: posted tasks, timers and delayed calls, all run on the main thread.
// Any thread may post, schedule or cancel; only the main thread runs the loop, so every callback
// runs there. Under a ManualClock, runFor() moves virtual time forward and fires due timers in
// time order.
//
// Delays and repeats are best held as subscriptions (after(), every()): the timer ends with its
// handle, so an owner that keeps the handle as a member cannot be called after it has gone. The
// target-keyed delayed calls (performAfterDelay) are built on the same handles; the loop holds
// those until they fire or their target cancels them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Core/Clock.h"
#include "Platform/Core/SlowBuild.h"
#include "Platform/Core/Subscription.h"

namespace pf {

class ManualClock;

class RunLoop {
public:
    using TimerId = std::uint64_t;

    static RunLoop& main();
    // Tests: a fresh loop state (no tasks, no timers) on a new manual clock, owned by the calling thread.
    static ManualClock& resetMainForTests(double start = ManualClock::kDefaultStart);
    // The app: the system clock, owned by the calling thread.
    static void resetMainWithSystemClock();
    // Scripted runs on virtual time: a fresh loop state on a new manual clock, owned by the calling thread.
    static ManualClock& resetMainWithManualClock(double start);

    const Clock& clock() const;
    double now() const;               // any thread, also while a test installs a new clock
    ManualClock* manualClock() const; // null under the system clock
    bool isMainThread() const { return std::this_thread::get_id() == m_owner.load(); }

    // From any thread: run fn on the main thread at the next turn of the loop.
    void post(std::function<void()> fn);
    // From any thread: run fn on the main thread and wait for it (runs inline on the main thread).
    // A task the loop drops unrun (a reset, or after close()) returns without running fn.
    void postAndWait(std::function<void()> fn);
    // The app's end: the loop runs no more, so the tasks posted until now are dropped unrun, and so is
    // every later one, letting go a worker that waits for one. A reset opens the loop again.
    void close();

    // From any thread: fn on the main thread after delay seconds (from the loop's clock now);
    // repeating when repeatInterval > 0. Returns an id for cancel() (any thread).
    TimerId schedule(double delay, std::function<void()> fn, double repeatInterval = 0);
    // The same, ended by the handle: once it is destroyed or cancelled, fn never runs again.
    [[nodiscard]] Subscription after(double delay, std::function<void()> fn);
    // fn every interval seconds, the first time after firstDelay (negative: after one interval).
    [[nodiscard]] Subscription every(double interval, std::function<void()> fn, double firstDelay = -1);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;
    double fireTime(TimerId id) const; // 0 when not scheduled

    // Delayed calls with a target and an operation name, cancellable by target (and operation).
    TimerId performAfterDelay(const void* target, const std::string& operation, double delay, std::function<void()> fn);
    void cancelPreviousPerformRequests(const void* target);
    void cancelPreviousPerformRequests(const void* target, const std::string& operation);

    // Runs posted tasks and due timers once; returns how many callbacks ran.
    int runOnce();
    // Manual clock: advance virtual time by seconds, firing every due timer in order (and the
    // tasks they post). System clock: run for that many real seconds.
    void runFor(double seconds);
    // Runs until pred() holds, waiting for posts from other threads (real time, bounded by
    // realTimeout seconds; virtual timers do not advance). Returns pred(). The default bound is a
    // test's wait for a state, so it takes the build's slowness: a slow build fails on the state,
    // not on the clock.
    bool runUntil(const std::function<bool()>& pred, double realTimeout = 10.0 * kSlowBuildFactor);
    // Runs until stop() (the app's loop under the system clock).
    void run();
    void stop();
    // Time of the earliest timer, or a negative number when none is scheduled.
    double nextFireTime() const;
    // Wakes a blocked run()/runUntil() (used by backends that feed the loop from outside).
    void wake();
    // A backend that waits on its own event queue (a desktop window) hears of every post and
    // wake, on the posting thread; an empty function removes it.
    void setWakeHandler(std::function<void()> handler);

private:
    RunLoop();
    struct TimerEntry {
        double fire;
        double interval;
        std::function<void()> fn;
        // A repeating timer's beat n falls at origin + n * interval, worked out afresh each beat: a sum of
        // intervals would drift by a rounding every beat at the clock's magnitude.
        double origin = 0;
        double beat = 0;
    };
    // A delayed call waiting for its target's cancel or its time; the handle ends its timer.
    struct PerformRequest {
        const void* target;
        std::string operation;
        Subscription subscription;
    };
    Subscription subscriptionFor(TimerId id);
    void cancelPerformRequests(const std::function<bool(const PerformRequest&)>& match);
    bool runOnePosted();
    bool fireOneDueTimer(double upTo);
    void waitForWork(double maxSeconds);

    mutable std::mutex m_clockMutex; // guards m_clock's replacement against readers off the main thread
    std::shared_ptr<Clock> m_clock;
    std::atomic<std::thread::id> m_owner; // read from any thread
    mutable std::recursive_mutex m_timerMutex;
    std::map<TimerId, TimerEntry> m_timers;
    std::map<TimerId, PerformRequest> m_performRequests; // under m_timerMutex
    TimerId m_nextId = 1;
    std::mutex m_postMutex;
    std::condition_variable m_postCv;
    std::deque<std::function<void()>> m_posted;
    bool m_stop = false;
    bool m_closed = false; // under m_postMutex
    bool m_woken = false;
    std::uint64_t m_generation = 0;
    std::shared_ptr<std::function<void()>> m_wakeHandler; // under m_postMutex
};

// A timer object for code that keeps and invalidates its timers (main thread only).
class Timer : public std::enable_shared_from_this<Timer> {
public:
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void(Timer&)> fn);
    ~Timer();
    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }
    double fireDate() const;
    void fire(); // runs the callback now; a one-shot timer is then invalid

private:
    Timer() = default;
    RunLoop::TimerId m_id = 0;
    double m_interval = 0;
    bool m_repeats = false;
    bool m_valid = false;
    std::function<void(Timer&)> m_fn;
};

} // namespace pf

/*
 * Runs posted tasks and timed callbacks on one owner thread, against either the system clock or a
 * manual clock that tests can jump forward. Other threads hand work in through post or schedule,
 * which wake the loop; the run methods drain the queue, fire due timers and sleep until the next
 * one. The timer lock may be held while the clock or post lock is taken, so the reverse order
 * would risk deadlock. Tasks and timer callbacks run with no loop lock held. Timer objects sit on
 * top: the scheduled entry keeps them alive, and they drop their callback once that entry is gone.
 */
#include "Platform/Core/RunLoop.h"

#include <chrono>
#include <cmath>
#include <future>
#include <limits>

namespace pf {

namespace {
RunLoop* g_main = nullptr;
std::mutex g_mainMutex;
} // namespace

RunLoop::RunLoop() : m_clock(std::make_shared<SystemClock>()), m_owner(std::this_thread::get_id()) {}

// The thread whose call creates the loop becomes its owner, so the first call belongs on the main
// thread; either reset moves ownership to its caller.
RunLoop& RunLoop::main() {
    std::lock_guard lock(g_mainMutex);
    if (!g_main)
        g_main = new RunLoop(); // lives for the process: background threads may post at exit
    return *g_main;
}

ManualClock& RunLoop::resetMainForTests(double start) {
    return resetMainWithManualClock(start);
}

// Makes the loop as good as new: pending timers, requests and tasks are dropped, the stop and
// closed flags cleared. The returned clock is owned by the loop and stays valid until the next
// reset replaces it.
ManualClock& RunLoop::resetMainWithManualClock(double start) {
    RunLoop& loop = main();
    auto clock = std::make_shared<ManualClock>(start);
    // Dropped work is destroyed outside the locks: what it holds may post or schedule as it goes.
    decltype(loop.m_timers) timers;
    decltype(loop.m_performRequests) requests;
    decltype(loop.m_posted) posted;
    {
        std::lock_guard lock(loop.m_timerMutex);
        // The id counter is not restarted, so a handle kept from before the reset cannot cancel a
        // timer made after it.
        timers.swap(loop.m_timers);
        requests.swap(loop.m_performRequests);
        std::lock_guard clockLock(loop.m_clockMutex);
        loop.m_clock = clock;
        loop.m_owner = std::this_thread::get_id();
    }
    {
        std::lock_guard lock(loop.m_postMutex);
        posted.swap(loop.m_posted);
        loop.m_stop = false;
        loop.m_closed = false;
        ++loop.m_generation;
    }
    return *clock;
}

// Unlike the manual reset, tasks already posted stay queued and the stop flag is left as it is.
void RunLoop::resetMainWithSystemClock() {
    RunLoop& loop = main();
    // Declared before the lock so that they are destroyed after it is released: locals go in
    // reverse order.
    decltype(loop.m_timers) timers;
    decltype(loop.m_performRequests) requests;
    std::lock_guard lock(loop.m_timerMutex);
    timers.swap(loop.m_timers);
    requests.swap(loop.m_performRequests);
    {
        std::lock_guard clockLock(loop.m_clockMutex);
        loop.m_clock = std::make_shared<SystemClock>();
    }
    loop.m_owner = std::this_thread::get_id();
    std::lock_guard postLock(loop.m_postMutex);
    loop.m_closed = false;
}

// Null while the system clock is in use, which is how the run methods choose between jumping time
// and really waiting.
ManualClock* RunLoop::manualClock() const {
    std::lock_guard lock(m_clockMutex);
    return dynamic_cast<ManualClock*>(m_clock.get());
}

const Clock& RunLoop::clock() const {
    std::lock_guard lock(m_clockMutex);
    return *m_clock;
}

double RunLoop::now() const {
    std::lock_guard lock(m_clockMutex);
    return m_clock->now();
}

void RunLoop::post(std::function<void()> fn) {
    std::shared_ptr<std::function<void()>> handler;
    {
        std::lock_guard lock(m_postMutex);
        // Once closed, the task is dropped as the call returns, outside the lock: it may post as it goes.
        if (m_closed)
            return;
        m_posted.push_back(std::move(fn));
        // A shared copy lets the handler run outside the lock, even if setWakeHandler replaces it
        // meanwhile.
        handler = m_wakeHandler;
    }
    m_postCv.notify_all();
    if (handler)
        (*handler)();
}

// On the main thread the function runs in place, since waiting there for a task only that thread
// can run would deadlock.
void RunLoop::postAndWait(std::function<void()> fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    // Only the task holds the promise: a task the loop drops (a reset) releases the caller unrun.
    auto done = std::make_shared<std::promise<void>>();
    auto fut = done->get_future();
    post([fn = std::move(fn), done = std::move(done)] {
        fn();
        done->set_value();
    });
    // Dropping the task destroys the promise, which also makes the future ready. wait() does not
    // throw then, as get() would, so the caller cannot tell a dropped task from one that ran.
    fut.wait();
}

// Only posted tasks are affected: timers stay registered. Either reset opens the loop again.
void RunLoop::close() {
    decltype(m_posted) dropped;
    {
        std::lock_guard lock(m_postMutex);
        m_closed = true;
        dropped.swap(m_posted);
    }
    // Destroyed outside the lock: what a task holds may post as it goes.
}

void RunLoop::wake() {
    std::shared_ptr<std::function<void()>> handler;
    {
        std::lock_guard lock(m_postMutex);
        // The flag remembers a wake that comes before the loop starts waiting; a notification
        // alone would be lost.
        m_woken = true;
        handler = m_wakeHandler;
    }
    m_postCv.notify_all();
    if (handler)
        (*handler)();
}

void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(m_postMutex);
    m_wakeHandler = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
}

RunLoop::TimerId RunLoop::schedule(double delay, std::function<void()> fn, double repeatInterval) {
    TimerId id;
    {
        std::lock_guard lock(m_timerMutex);
        id = m_nextId++;
        // A negative delay counts as zero. The first fire time is also stored as the origin from
        // which a repeating timer counts its beats.
        const double fire = now() + (delay > 0 ? delay : 0);
        m_timers.emplace(id, TimerEntry{fire, repeatInterval, std::move(fn), fire, 0});
    }
    // The owner thread works out the next fire time before it sleeps, but another thread's timer
    // may be due sooner than the wait already under way.
    if (!isMainThread())
        wake();
    return id;
}

void RunLoop::cancel(TimerId id) {
    std::function<void()> doomed; // destroyed outside the lock: it may own objects that cancel timers
    std::lock_guard lock(m_timerMutex);
    auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        doomed = std::move(it->second.fn);
        m_timers.erase(it);
    }
    auto request = m_performRequests.find(id);
    if (request != m_performRequests.end()) {
        request->second.subscription.release(); // its timer is the one just cancelled
        m_performRequests.erase(request);
    }
}

bool RunLoop::isScheduled(TimerId id) const {
    std::lock_guard lock(m_timerMutex);
    return m_timers.count(id) != 0;
}

double RunLoop::fireTime(TimerId id) const {
    std::lock_guard lock(m_timerMutex);
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.fire;
}

Subscription RunLoop::subscriptionFor(TimerId id) {
    // The main loop lives for the process, so the handle may outlive anything.
    return Subscription([this, id] { cancel(id); }, [this, id] { return isScheduled(id); });
}

Subscription RunLoop::after(double delay, std::function<void()> fn) {
    return subscriptionFor(schedule(delay, std::move(fn)));
}

// A negative firstDelay means one full interval, while 0 makes the first call due at once. An
// interval of 0 or less gives a single call.
Subscription RunLoop::every(double interval, std::function<void()> fn, double firstDelay) {
    return subscriptionFor(schedule(firstDelay < 0 ? interval : firstDelay, std::move(fn), interval));
}

RunLoop::TimerId RunLoop::performAfterDelay(const void* target, const std::string& operation, double delay,
                                            std::function<void()> fn) {
    // Held across the registration so the call cannot fire (on the main thread) before its
    // request is recorded.
    std::lock_guard lock(m_timerMutex);
    // The id is known only after schedule returns, yet the callback needs it to find its own
    // request, so both share this box. Taking the timer lock here and again inside schedule needs
    // a recursive mutex.
    auto idp = std::make_shared<TimerId>(0);
    const TimerId id = schedule(delay, [this, idp, fn = std::move(fn)] {
        {
            std::lock_guard lock(m_timerMutex);
            auto it = m_performRequests.find(*idp);
            if (it != m_performRequests.end()) {
                it->second.subscription.release(); // spent: its timer is gone
                m_performRequests.erase(it);
            }
        }
        // The request is already removed, so the function may register the same target and
        // operation again without its own spent entry being matched.
        fn();
    });
    *idp = id;
    m_performRequests.emplace(id, PerformRequest{target, operation, subscriptionFor(id)});
    return id;
}

void RunLoop::cancelPerformRequests(const std::function<bool(const PerformRequest&)>& match) {
    // Ended outside the lock: a cancelled call's captures may schedule or cancel as they go.
    std::vector<Subscription> doomed;
    {
        std::lock_guard lock(m_timerMutex);
        for (auto it = m_performRequests.begin(); it != m_performRequests.end();) {
            // The predicate runs under the timer lock, so it should only look at the request.
            if (match(it->second)) {
                doomed.push_back(std::move(it->second.subscription));
                it = m_performRequests.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// The target is compared by address and not dereferenced here. A null target matches nothing, so
// requests made with one are cancelled by id.
void RunLoop::cancelPreviousPerformRequests(const void* target) {
    if (!target)
        return;
    cancelPerformRequests([target](const PerformRequest& r) { return r.target == target; });
}

void RunLoop::cancelPreviousPerformRequests(const void* target, const std::string& operation) {
    if (!target)
        return;
    cancelPerformRequests([&](const PerformRequest& r) { return r.target == target && r.operation == operation; });
}

double RunLoop::nextFireTime() const {
    std::lock_guard lock(m_timerMutex);
    // -1 stands for no timer, and callers test for a negative result, so clock times must not be
    // negative.
    double best = -1;
    for (const auto& [id, t] : m_timers)
        if (best < 0 || t.fire < best)
            best = t.fire;
    return best;
}

bool RunLoop::runOnePosted() {
    std::function<void()> fn;
    {
        std::lock_guard lock(m_postMutex);
        if (m_posted.empty())
            return false;
        fn = std::move(m_posted.front());
        m_posted.pop_front();
    }
    fn();
    return true;
}

// Fires at most one timer, the earliest due by upTo, and answers whether it did. Callers loop, so
// each callback's changes to the timers are seen before the next is picked.
bool RunLoop::fireOneDueTimer(double upTo) {
    std::function<void()> fn;
    {
        std::lock_guard lock(m_timerMutex);
        auto best = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.fire <= upTo && (best == m_timers.end() || it->second.fire < best->second.fire))
                best = it;
        if (best == m_timers.end())
            return false;
        if (best->second.interval > 0) {
            // Copied, not moved: the entry is needed for later beats, and the callback may cancel
            // its own timer while running.
            fn = best->second.fn;
            // A late repeating timer skips the beats it missed instead of firing in a burst.
            TimerEntry& timer = best->second;
            // Beats are multiples counted from the origin, so rounding errors do not add up. With
            // origin 10, interval 1 and the time at 13.5, beat 1 gives 11; the step adds ceil(2.5)
            // = 3, and beat 4 fires at 14.
            double beat = timer.beat + 1;
            double next = timer.origin + beat * timer.interval;
            const double t = now();
            if (next <= t) {
                // The small addition pushes an exact hit past the present: at time 13 in that
                // example, 2 becomes 3 and the next beat is 14, not 13.
                beat += std::ceil((t - next) / timer.interval + 1e-9);
                next = timer.origin + beat * timer.interval;
            }
            if (next <= t) { // an interval below the clock's resolution here: the beats start afresh
                timer.origin = t;
                beat = 1;
                next = t + timer.interval;
            }
            timer.beat = beat;
            timer.fire = next;
        } else {
            // Removed before the call, so the callback sees its timer as no longer scheduled and
            // cancelling it does nothing.
            fn = std::move(best->second.fn);
            m_timers.erase(best);
        }
    }
    fn();
    return true;
}

int RunLoop::runOnce() {
    int ran = 0;
    size_t pending;
    {
        std::lock_guard lock(m_postMutex);
        pending = m_posted.size();
    }
    // Only the tasks present now: a task that posts again runs at the next turn.
    for (size_t i = 0; i < pending && runOnePosted(); ++i)
        ++ran;
    // Read once, so timers that fall due while callbacks run wait for the next turn. Under a
    // manual clock, a zero-delay timer set by a callback still fires in this one.
    const double t = now();
    while (fireOneDueTimer(t))
        ++ran;
    return ran;
}

void RunLoop::waitForWork(double maxSeconds) {
    std::unique_lock lock(m_postMutex);
    if (!m_posted.empty() || m_woken || m_stop) {
        m_woken = false;
        return;
    }
    if (maxSeconds <= 0)
        return;
    // Capped at an hour; the run methods call this in a loop, so a longer wait simply goes round
    // again. The predicate also absorbs spurious wakeups.
    m_postCv.wait_for(lock, std::chrono::duration<double>(std::min(maxSeconds, 3600.0)),
                      [&] { return !m_posted.empty() || m_woken || m_stop; });
    m_woken = false;
}

// With a manual clock no real time passes: the clock jumps from one fire time to the next. From 0,
// runFor(10) with a 3-second repeating timer fires at 3, 6 and 9, then leaves the clock at 10.
void RunLoop::runFor(double seconds) {
    if (ManualClock* mc = manualClock()) {
        const double target = now() + seconds;
        for (;;) {
            while (runOnePosted()) {
            }
            double fire = nextFireTime();
            if (fire < 0 || fire > target)
                break;
            // An overdue timer fires at the present time; the clock is not moved back to meet it.
            if (fire > mc->now())
                mc->set(fire);
            fireOneDueTimer(mc->now());
        }
        mc->set(target);
        while (runOnePosted()) {
        }
        return;
    }
    const double end = now() + seconds;
    while (!m_stop) {
        runOnce();
        const double t = now();
        if (t >= end)
            break;
        double wait = end - t;
        double fire = nextFireTime();
        if (fire >= 0)
            wait = std::min(wait, std::max(0.0, fire - t));
        waitForWork(wait);
    }
}

// The timeout is real time even under a manual clock, which is not advanced here: only timers
// already due by it fire.
bool RunLoop::runUntil(const std::function<bool()>& pred, double realTimeout) {
    using steady = std::chrono::steady_clock;
    const auto deadline =
        steady::now() + std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(realTimeout));
    for (;;) {
        runOnce();
        if (pred())
            return true;
        const auto left = std::chrono::duration<double>(deadline - steady::now()).count();
        if (left <= 0)
            return pred();
        double wait = left;
        if (!manualClock()) {
            double fire = nextFireTime();
            if (fire >= 0)
                wait = std::min(wait, std::max(0.0, fire - now()));
        }
        // The short cap has the predicate checked again about every 0.05 seconds, as what it tests
        // may change without waking the loop.
        waitForWork(std::min(wait, 0.05));
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(m_postMutex);
        // A stop() made before run() is forgotten here.
        m_stop = false;
    }
    for (;;) {
        {
            std::lock_guard lock(m_postMutex);
            if (m_stop)
                break;
        }
        runOnce();
        double wait = 1.0;
        double fire = nextFireTime();
        if (fire >= 0)
            wait = std::max(0.0, fire - now());
        if (manualClock() && fire >= 0) {
            // A manual clock skips straight to the next timer instead of sleeping, and max keeps
            // it from going backwards.
            manualClock()->set(std::max(now(), fire));
            wait = 0;
        }
        waitForWork(wait);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(m_postMutex);
        m_stop = true;
    }
    m_postCv.notify_all();
}

// --- Timer

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void(Timer&)> fn) {
    std::shared_ptr<Timer> t(new Timer());
    // The loop reads a zero interval as a single call, so a repeating timer with an interval of 0
    // or less is given 0.0001 seconds below.
    t->m_interval = interval;
    t->m_repeats = repeats;
    t->m_fn = std::move(fn);
    t->m_valid = true;
    // When the loop's last copy of the entry goes (cancelled, fired once, or the loop was reset),
    // the timer can never fire again: what its callback holds is let go, often the timer's owner.
    struct Unscheduled {
        std::weak_ptr<Timer> timer;
        ~Unscheduled() {
            if (auto t = timer.lock()) {
                t->m_valid = false;
                // Moved to a local so that the callback's captures are destroyed while the timer
                // is still held and already marked invalid; they may call back into it.
                auto doomed = std::move(t->m_fn);
                t->m_fn = nullptr;
            }
        }
    };
    auto gone = std::make_shared<Unscheduled>();
    gone->timer = t;
    // The loop keeps the timer alive while it is scheduled, as a scheduled timer is retained by its loop.
    t->m_id = RunLoop::main().schedule(
        interval,
        [t, gone] {
            if (!t->m_valid)
                return;
            t->fire();
        },
        repeats ? (interval > 0 ? interval : 0.0001) : 0);
    return t;
}

Timer::~Timer() = default;

void Timer::invalidate() {
    if (!m_valid)
        return;
    m_valid = false;
    // Cancelling drops the loop's reference, which may be the last one, so the timer holds itself
    // until the call ends.
    auto keep = shared_from_this();
    RunLoop::main().cancel(m_id);
}

double Timer::fireDate() const {
    return m_valid ? RunLoop::main().fireTime(m_id) : 0;
}

// Also works when called by hand: a one-shot timer then loses its scheduled firing, while a
// repeating one keeps its beats.
void Timer::fire() {
    if (!m_valid)
        return;
    auto keep = shared_from_this();
    // A copy, because invalidating may clear m_fn before or during the call.
    auto fn = m_fn;
    if (!m_repeats)
        invalidate();
    if (fn)
        fn(*this);
}

} // namespace pf

#include "Platform/Core/DispatchQueue.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {

class MainQueue : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("main") {}
    void async(std::function<void()> fn) override { RunLoop::main().post(std::move(fn)); }
};

// Joins the threads handed to it, one at a time, on a thread of its own. A thread that has left its
// loop still runs its libraries' per-thread clean-up (the TLS library's among them), which must be over
// before exit frees those libraries, but which may take its time or wait for other threads: so no start
// waits for it, and exit waits for it only within its bound. Lives for the process, and its thread,
// started with the first thread handed over, never ends: a thread left behind still ends through it.
class EndedThreadJoiner {
public:
    static EndedThreadJoiner& shared() {
        static auto* joiner = new EndedThreadJoiner();
        return *joiner;
    }

    void hand(std::thread thread) {
        std::lock_guard lock(m_mutex);
        m_ended.push_back(std::move(thread));
        if (!m_started) {
            std::thread([this] { joinLoop(); }).detach();
            m_started = true;
        }
        m_changed.notify_all();
    }

    // Until every thread handed over has been joined (but the caller, when exit runs in its own
    // clean-up), or until `until`. Past it those not joined are left behind: the one the joiner waits
    // for, which no later wait waits for again, and those queued after it, detached.
    void waitForAll(std::chrono::steady_clock::time_point until) {
        const auto self = std::this_thread::get_id();
        std::unique_lock lock(m_mutex);
        const auto done = [&] {
            return (m_joining == std::thread::id() || m_joining == self) &&
                   std::all_of(m_ended.begin(), m_ended.end(),
                               [&](const std::thread& thread) { return thread.get_id() == self; });
        };
        const auto stuck = [&] { return m_joining != std::thread::id() && m_joining == m_leftBehind; };
        if (m_changed.wait_until(lock, until, [&] { return done() || stuck(); }) && done())
            return;
        if (!stuck())
            m_leftBehind = m_joining;
        for (auto& thread : m_ended)
            thread.detach();
        m_ended.clear();
    }

private:
    void joinLoop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_ended.empty(); });
            auto thread = std::move(m_ended.front());
            m_ended.pop_front();
            m_joining = thread.get_id();
            lock.unlock();
            thread.join();
            lock.lock();
            // Its number may go to a new thread now.
            if (m_leftBehind == m_joining)
                m_leftBehind = {};
            m_joining = {};
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::thread> m_ended;
    std::thread::id m_joining;
    std::thread::id m_leftBehind;
    bool m_started = false;
};

std::chrono::steady_clock::time_point dispatchQueueExitWaitEnd(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// A fixed pool of workers. At exit the pool stops before the statics its tasks may use are torn down:
// tasks not begun are dropped, running ones finish (within a bound, so a task stuck waiting for the
// main thread cannot hold the exit up for ever) and their threads are joined, their clean-up within the
// same bound; a worker still in its task past it is left behind, detached.
class ConcurrentQueue : public DispatchQueue {
public:
    ConcurrentQueue(std::string label, int workers) : DispatchQueue(std::move(label)) {
        m_live = workers;
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    void async(std::function<void()> fn) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            BackgroundWork::begin();
            m_tasks.push_back(std::move(fn));
        }
        m_cv.notify_one();
    }
    void stop(double seconds) {
        std::deque<std::function<void()>> dropped;
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_tasks);
        m_cv.notify_all();
        // A task that calls exit() waits for every worker but its own.
        const int own = t_concurrentQueueWorkerOf == this ? 1 : 0;
        const auto until = dispatchQueueExitWaitEnd(seconds);
        m_done.wait_until(lock, until, [&] { return m_live <= own; });
        // Only a worker that has left its loop goes to the joiner: one still in its task past the bound
        // would hold the joiner, and every thread that ends after it, for good.
        std::vector<std::thread> ended;
        for (auto& thread : m_threads) {
            if (m_left.count(thread.get_id()))
                ended.push_back(std::move(thread));
            else
                thread.detach();
        }
        m_threads.clear();
        lock.unlock();
        for (auto& thread : ended)
            EndedThreadJoiner::shared().hand(std::move(thread));
        EndedThreadJoiner::shared().waitForAll(until);
        for (std::size_t i = 0; i < dropped.size(); ++i)
            BackgroundWork::end();
    }

private:
    void loop() {
        t_concurrentQueueWorkerOf = this;
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return !m_tasks.empty() || m_stopping; });
                if (m_stopping)
                    break;
                fn = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            fn();
            fn = nullptr; // what the task holds goes before it counts as done
            BackgroundWork::end();
        }
        std::lock_guard lock(m_mutex);
        --m_live;
        m_left.insert(std::this_thread::get_id());
        m_done.notify_all();
    }
    static thread_local ConcurrentQueue* t_concurrentQueueWorkerOf;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    int m_live = 0;
    std::set<std::thread::id> m_left; // workers past their loop
    std::vector<std::thread> m_threads;
};

thread_local ConcurrentQueue* ConcurrentQueue::t_concurrentQueueWorkerOf = nullptr;

ConcurrentQueue* g_globalQueues[4] = {};
std::mutex& g_globalQueuesMutex = *new std::mutex; // used at exit: never destroyed

// How long exit waits for a running global task before it leaves it behind.
constexpr double kGlobalQueueExitWait = 5;

void stopGlobalQueuesAtExit() {
    std::vector<ConcurrentQueue*> queues;
    {
        // Not held while waiting: a running task may still ask for a queue.
        std::lock_guard lock(g_globalQueuesMutex);
        for (auto* queue : g_globalQueues)
            if (queue)
                queues.push_back(queue);
    }
    for (auto* queue : queues)
        queue->stop(kGlobalQueueExitWait);
}

} // namespace

void DispatchQueue::asyncAfter(double delay, std::function<void()> fn) {
    RunLoop::main().schedule(delay, [this, fn = std::move(fn)]() mutable { async(std::move(fn)); });
}

DispatchQueue& DispatchQueue::main() {
    static MainQueue* q = new MainQueue();
    return *q;
}

DispatchQueue& DispatchQueue::global(QueuePriority priority) {
    std::lock_guard lock(g_globalQueuesMutex);
    const int i = static_cast<int>(priority);
    if (!g_globalQueues[i]) {
        // Registered once the first queue exists, so the stop runs before the statics made until then
        // are destroyed; the queues themselves live for the process.
        static const bool s_stopAtExitRegistered = std::atexit(stopGlobalQueuesAtExit) == 0;
        (void)s_stopAtExitRegistered;
        const int n = std::max(2u, std::thread::hardware_concurrency());
        static const char* names[] = {"global.background", "global.low", "global.default", "global.high"};
        g_globalQueues[i] = new ConcurrentQueue(names[i], n);
    }
    return *g_globalQueues[i];
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(const std::string& label) {
    return std::make_shared<SerialQueue>(label);
}

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;     // a task or a stop
    std::condition_variable finished; // the worker has left
    std::deque<std::function<void()>> tasks;
    bool stopping = false; // the owner has gone: the queued tasks still run
    bool closed = false;   // exit: the tasks not begun are dropped and no more are taken
    bool done = false;
};

namespace {

// The threads of runOnNewThread and of the serial queues. Exit waits for their running tasks before
// the statics made until the first of them started are destroyed, and for their joins (the joiner's,
// as each leaves its loop). Lives for the process: a thread left behind after the bound still ends
// through it.
struct DispatchQueueThreads {
    std::mutex mutex;
    std::condition_variable ended;
    bool exiting = false;
    int live = 0;
    std::vector<std::shared_ptr<SerialQueue::State>> serialQueues;
    std::map<std::thread::id, std::thread> running;
};

DispatchQueueThreads& dispatchQueueThreads() {
    static auto* threads = new DispatchQueueThreads();
    return *threads;
}

thread_local const SerialQueue::State* t_serialQueueStateOf = nullptr;

// How long exit waits for the running tasks of these threads before it leaves them behind.
constexpr double kDispatchQueueThreadsExitWait = 5;

void closeSerialQueue(SerialQueue::State& state) {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state.mutex);
        state.closed = true;
        dropped.swap(state.tasks);
    }
    state.wake.notify_all();
    const auto count = dropped.size();
    dropped.clear(); // outside the lock: what a task holds may post or queue as it goes
    for (std::size_t i = 0; i < count; ++i)
        BackgroundWork::end();
}

void stopDispatchQueueThreadsAtExit() {
    auto& threads = dispatchQueueThreads();
    std::vector<std::shared_ptr<SerialQueue::State>> queues;
    {
        std::lock_guard lock(threads.mutex);
        threads.exiting = true;
        queues = threads.serialQueues;
    }
    for (auto& queue : queues)
        closeSerialQueue(*queue);
    queues.clear();
    const auto until = dispatchQueueExitWaitEnd(kDispatchQueueThreadsExitWait);
    {
        std::unique_lock lock(threads.mutex);
        // A task that calls exit() waits for every thread but its own.
        const int own = threads.running.count(std::this_thread::get_id()) ? 1 : 0;
        threads.ended.wait_until(lock, until, [&] { return threads.live <= own; });
    }
    // Those still running or still in their clean-up past the bound stay behind, never joined.
    EndedThreadJoiner::shared().waitForAll(until);
}

// Starts a thread on fn, counted (with its serial queue) until dispatchQueueThreadEnded; false once
// exit has begun.
bool startDispatchQueueThread(const std::shared_ptr<SerialQueue::State>& serialQueue, std::function<void()> fn) {
    // Registered when the first thread starts, so the wait runs before the statics made until then go.
    static const bool s_stopAtExitRegistered = std::atexit(stopDispatchQueueThreadsAtExit) == 0;
    (void)s_stopAtExitRegistered;
    auto& threads = dispatchQueueThreads();
    {
        std::lock_guard lock(threads.mutex);
        if (threads.exiting)
            return false;
        // Started under the lock, so that its end always finds it among the running.
        std::thread thread(std::move(fn));
        const auto id = thread.get_id();
        threads.running.emplace(id, std::move(thread));
        ++threads.live;
        if (serialQueue)
            threads.serialQueues.push_back(serialQueue);
    }
    return true;
}

// The thread's last step of its own: from here on only its end remains, which a join waits for.
void dispatchQueueThreadEnded(const SerialQueue::State* serialQueue) {
    auto& threads = dispatchQueueThreads();
    {
        std::lock_guard lock(threads.mutex);
        --threads.live;
        if (serialQueue)
            std::erase_if(threads.serialQueues, [&](const auto& queue) { return queue.get() == serialQueue; });
        // Handed over under the lock, so that exit, once the count is down, finds it with the joiner.
        if (const auto it = threads.running.find(std::this_thread::get_id()); it != threads.running.end()) {
            EndedThreadJoiner::shared().hand(std::move(it->second));
            threads.running.erase(it);
        }
    }
    threads.ended.notify_all();
}

void serialQueueLoop(const std::shared_ptr<SerialQueue::State>& state) {
    t_serialQueueStateOf = state.get();
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return !state->tasks.empty() || state->stopping || state->closed; });
            if (state->tasks.empty())
                break;
            fn = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        fn();
        fn = nullptr;
        BackgroundWork::end();
    }
    dispatchQueueThreadEnded(state.get());
    {
        std::lock_guard lock(state->mutex);
        state->done = true;
    }
    state->finished.notify_all();
}

} // namespace

SerialQueue::SerialQueue(std::string label) : DispatchQueue(std::move(label)), m_state(std::make_shared<State>()) {
    if (!startDispatchQueueThread(m_state, [state = m_state] { serialQueueLoop(state); })) {
        m_state->closed = true;
        m_state->done = true;
    }
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (isCurrent())
        return; // the worker leaves once the task that dropped its queue returns
    // Once exit has closed the queue it has had its wait; a task still running then is left behind.
    std::unique_lock lock(m_state->mutex);
    m_state->finished.wait(lock, [&] { return m_state->done || m_state->closed; });
}

bool SerialQueue::isCurrent() const {
    return t_serialQueueStateOf == m_state.get();
}

void SerialQueue::async(std::function<void()> fn) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->closed)
            return;
        BackgroundWork::begin();
        m_state->tasks.push_back(std::move(fn));
    }
    m_state->wake.notify_one();
}

void SerialQueue::sync(std::function<void()> fn) {
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto waiter = std::make_shared<Waiter>();
    // Released when the task has run, or when exit drops it unrun.
    std::shared_ptr<void> release(nullptr, [waiter](void*) {
        std::lock_guard lock(waiter->mutex);
        waiter->done = true;
        waiter->cv.notify_all();
    });
    async([&fn, release = std::move(release)] { fn(); });
    std::unique_lock lock(waiter->mutex);
    waiter->cv.wait(lock, [&] { return waiter->done; });
}

void runOnNewThread(std::function<void()> fn, double priority) {
    BackgroundWork::begin();
    const bool started = startDispatchQueueThread(nullptr, [fn = std::move(fn), priority]() mutable {
        // Map the 0..1 thread priority onto nice values; lowering needs no privilege.
        if (priority < 0.5)
            setpriority(PRIO_PROCESS, 0, static_cast<int>((0.5 - priority) * 20));
        fn();
        fn = nullptr;
        BackgroundWork::end();
        dispatchQueueThreadEnded(nullptr);
    });
    if (!started)
        BackgroundWork::end();
}

} // namespace pf

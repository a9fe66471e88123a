#include "Platform/Core/DispatchQueue.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {

class MainQueue : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("main") {}
    void async(std::function<void()> fn) override { RunLoop::main().post(std::move(fn)); }
};

// A fixed pool of workers. At exit the pool stops before the statics its tasks may use are torn down:
// tasks not begun are dropped, running ones finish (within a bound, so a task stuck waiting for the
// main thread cannot hold the exit up for ever) and their threads are joined.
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
        const bool finished =
            m_done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_live <= own; });
        lock.unlock();
        for (auto& thread : m_threads) {
            if (finished && thread.get_id() != std::this_thread::get_id())
                thread.join();
            else
                thread.detach();
        }
        m_threads.clear();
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
        m_done.notify_all();
    }
    static thread_local ConcurrentQueue* t_concurrentQueueWorkerOf;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    int m_live = 0;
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
// the statics made until the first of them started are destroyed, and joins the threads: one that has
// left its loop still runs the libraries' per-thread clean-up (the TLS library's among them), which
// must be over before exit frees those libraries. Lives for the process: a thread left behind after the
// bound still ends through it.
struct DispatchQueueThreads {
    std::mutex mutex;
    std::condition_variable ended;
    bool exiting = false;
    int live = 0;
    std::vector<std::shared_ptr<SerialQueue::State>> serialQueues;
    std::map<std::thread::id, std::thread> running;
    std::vector<std::thread> finished; // left their loop, not joined yet: the next start or exit joins them
};

DispatchQueueThreads& dispatchQueueThreads() {
    static auto* threads = new DispatchQueueThreads();
    return *threads;
}

thread_local bool t_dispatchQueueThread = false;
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

// Joins the threads that have left their loop; a thread among them that calls this from its own end
// (a clean-up that starts a thread or exits) is left where it was.
void joinEndedDispatchQueueThreads(DispatchQueueThreads& threads) {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(threads.mutex);
        ended.swap(threads.finished);
        const auto self = std::find_if(ended.begin(), ended.end(),
                                       [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
        if (self != ended.end()) {
            threads.finished.push_back(std::move(*self));
            ended.erase(self);
        }
    }
    for (auto& thread : ended)
        thread.join();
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
    // A task that calls exit() waits for every thread but its own.
    const int own = t_dispatchQueueThread ? 1 : 0;
    {
        std::unique_lock lock(threads.mutex);
        threads.ended.wait_for(lock, std::chrono::duration<double>(kDispatchQueueThreadsExitWait),
                               [&] { return threads.live <= own; });
    }
    // Those still running past the bound stay behind, never joined.
    joinEndedDispatchQueueThreads(threads);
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
    joinEndedDispatchQueueThreads(threads);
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
        if (const auto it = threads.running.find(std::this_thread::get_id()); it != threads.running.end()) {
            threads.finished.push_back(std::move(it->second));
            threads.running.erase(it);
        }
    }
    threads.ended.notify_all();
}

void serialQueueLoop(const std::shared_ptr<SerialQueue::State>& state) {
    t_dispatchQueueThread = true;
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
        t_dispatchQueueThread = true;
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

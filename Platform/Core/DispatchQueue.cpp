#include "Platform/Core/DispatchQueue.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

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

SerialQueue::SerialQueue(std::string label) : DispatchQueue(std::move(label)), m_thread([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) {
        if (isCurrent())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void SerialQueue::async(std::function<void()> fn) {
    BackgroundWork::begin();
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(fn));
    }
    m_cv.notify_one();
}

void SerialQueue::sync(std::function<void()> fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    async([&] {
        fn();
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

void SerialQueue::loop() {
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return !m_tasks.empty() || m_stopping; });
            if (m_tasks.empty())
                return;
            fn = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        fn();
        fn = nullptr;
        BackgroundWork::end();
    }
}

void runOnNewThread(std::function<void()> fn, double priority) {
    BackgroundWork::begin();
    std::thread([fn = std::move(fn), priority]() mutable {
        // Map the 0..1 thread priority onto nice values; lowering needs no privilege.
        if (priority < 0.5)
            setpriority(PRIO_PROCESS, 0, static_cast<int>((0.5 - priority) * 20));
        fn();
        fn = nullptr;
        BackgroundWork::end();
    }).detach();
}

} // namespace pf

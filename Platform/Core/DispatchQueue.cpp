#include "Platform/Core/DispatchQueue.h"

#include <sys/resource.h>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {

class MainQueue : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("main") {}
    void async(std::function<void()> fn) override { RunLoop::main().post(std::move(fn)); }
};

// A fixed pool of detached workers that live for the process.
class ConcurrentQueue : public DispatchQueue {
public:
    ConcurrentQueue(std::string label, int workers) : DispatchQueue(std::move(label)) {
        for (int i = 0; i < workers; ++i)
            std::thread([this] { loop(); }).detach();
    }
    void async(std::function<void()> fn) override {
        BackgroundWork::begin();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(fn));
        }
        m_cv.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return !m_tasks.empty(); });
                fn = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            fn();
            fn = nullptr; // what the task holds goes before it counts as done
            BackgroundWork::end();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace

void DispatchQueue::asyncAfter(double delay, std::function<void()> fn) {
    RunLoop::main().schedule(delay, [this, fn = std::move(fn)]() mutable { async(std::move(fn)); });
}

DispatchQueue& DispatchQueue::main() {
    static MainQueue* q = new MainQueue();
    return *q;
}

DispatchQueue& DispatchQueue::global(QueuePriority priority) {
    static ConcurrentQueue* queues[4] = {};
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const int i = static_cast<int>(priority);
    if (!queues[i]) {
        const int n = std::max(2u, std::thread::hardware_concurrency());
        static const char* names[] = {"global.background", "global.low", "global.default", "global.high"};
        queues[i] = new ConcurrentQueue(names[i], n);
    }
    return *queues[i];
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

#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"

struct PlumoOperationQueue::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::condition_variable idleCv;
    std::deque<std::function<void()>> operations;
    int running = 0;
    int threads = 0;
    int maxConcurrent = 1;
    bool suspended = false;
    bool stopping = false;
    std::weak_ptr<PlumoOperationQueue> owner;
};

namespace {
thread_local std::weak_ptr<PlumoOperationQueue> t_current;
// The queue state whose worker this thread is (the queue itself may be going already).
thread_local const PlumoOperationQueue::State* t_currentState = nullptr;
constexpr int kPlumoOperationQueueStopWait = 5;

void workerLoop(std::shared_ptr<PlumoOperationQueue::State> state) {
    t_currentState = state.get();
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->cv.wait(lock, [&] { return state->stopping || (!state->suspended && !state->operations.empty()); });
        if (state->stopping)
            break;
        auto fn = std::move(state->operations.front());
        state->operations.pop_front();
        ++state->running;
        t_current = state->owner;
        lock.unlock();
        fn();
        fn = nullptr;
        pf::BackgroundWork::end();
        lock.lock();
        t_current.reset();
        --state->running;
        state->idleCv.notify_all();
    }
    --state->threads;
    state->idleCv.notify_all();
}
} // namespace

std::shared_ptr<PlumoOperationQueue> PlumoOperationQueue::make(const std::string& name, int maxConcurrent) {
    auto q = std::make_shared<PlumoOperationQueue>(PassKey{}, name, maxConcurrent);
    q->m_state->owner = q;
    return q;
}

PlumoOperationQueue::PlumoOperationQueue(PassKey, const std::string& name, int maxConcurrent)
    : pf::DispatchQueue(name), m_state(std::make_shared<State>()) {
    m_state->maxConcurrent = maxConcurrent < 1 ? 1 : maxConcurrent;
}

PlumoOperationQueue::~PlumoOperationQueue() {
    shutdown();
}

void PlumoOperationQueue::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->operations);
    }
    m_state->cv.notify_all();
    for (size_t i = 0; i < dropped.size(); ++i)
        pf::BackgroundWork::end();
    dropped.clear();
    // Threads hold the state, not the queue, and leave once their operation ends. Off the queue's own
    // threads, wait for that (bounded: an operation stuck waiting for the main thread is left behind),
    // so nothing of the queue still runs once its owner is gone, at exit as well.
    const int own = t_currentState == m_state.get() ? 1 : 0;
    std::unique_lock lock(m_state->mutex);
    m_state->idleCv.wait_for(lock, std::chrono::seconds(kPlumoOperationQueueStopWait),
                             [&] { return m_state->threads <= own; });
}

void PlumoOperationQueue::addOperation(std::function<void()> fn) {
    bool spawn = false;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        pf::BackgroundWork::begin();
        m_state->operations.push_back(std::move(fn));
        if (m_state->threads < m_state->maxConcurrent) {
            ++m_state->threads;
            spawn = true;
        }
    }
    if (spawn)
        std::thread(workerLoop, m_state).detach();
    m_state->cv.notify_one();
}

void PlumoOperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->suspended = suspended;
    }
    m_state->cv.notify_all();
}

bool PlumoOperationQueue::isSuspended() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->suspended;
}

bool PlumoOperationQueue::isShutDown() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->stopping;
}

void PlumoOperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(m_state->mutex);
    m_state->idleCv.wait(lock,
                         [&] { return m_state->running == 0 && (m_state->operations.empty() || m_state->suspended); });
}

std::shared_ptr<pf::DispatchQueue> PlumoOperationQueue::currentQueue() {
    if (auto q = t_current.lock())
        return q;
    if (pf::RunLoop::main().isMainThread())
        return std::shared_ptr<pf::DispatchQueue>(std::shared_ptr<void>(), &pf::DispatchQueue::main());
    return std::shared_ptr<pf::DispatchQueue>(std::shared_ptr<void>(), &pf::DispatchQueue::global());
}

#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/RunLoop.h"
#include "PlumoSdk/Common/Core/PlumoSdkShutdown.h"

struct PlumoOperationQueue::Operation {
    std::function<void()> run;
    std::function<void()> ifDropped;
    bool runAtShutdown = false;
};

struct PlumoOperationQueue::State {
    ~State() {
        // Only left behind: a worker past the stop's bound, or the last holder being a worker itself.
        for (auto& worker : workers)
            if (worker.joinable())
                worker.detach();
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::condition_variable idleCv;
    // Once stopping, only operations run at shutdown are left here.
    std::deque<PlumoOperationQueue::Operation> operations;
    int running = 0;
    int threads = 0;
    int joining = 0; // threads a stop has taken to join and not joined yet
    int maxConcurrent = 1;
    bool suspended = false;
    bool stopping = false;
    std::weak_ptr<PlumoOperationQueue> owner;
    // Joined by the stop: a thread that has left its loop still runs the libraries' per-thread
    // clean-up (the TLS library's among them), which must be over before the process frees them.
    std::vector<std::thread> workers;
};

namespace {
thread_local std::weak_ptr<PlumoOperationQueue> t_current;
// The queue state whose worker this thread is (the queue itself may be going already).
thread_local const PlumoOperationQueue::State* t_currentState = nullptr;
constexpr int kPlumoOperationQueueStopWait = 5;
// Every queue's state while its queue lives, for shutdownAll. Never destroyed: the exit hook that
// calls shutdownAll may run after the statics made since its handler was registered have gone.
std::mutex& g_plumoQueuesMutex = *new std::mutex;
auto& g_plumoQueues = *new std::vector<std::weak_ptr<PlumoOperationQueue::State>>;

void workerLoop(std::shared_ptr<PlumoOperationQueue::State> state) {
    t_currentState = state.get();
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->cv.wait(lock, [&] { return state->stopping || (!state->suspended && !state->operations.empty()); });
        if (state->operations.empty())
            break; // stopping, and nothing left that must run
        auto fn = std::move(state->operations.front().run);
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
    // Before any of the SDK's threads starts, so that nothing of the SDK outlives the process's end.
    PlumoSdkShutdown::installExitHook();
    auto q = std::make_shared<PlumoOperationQueue>(PassKey{}, name, maxConcurrent);
    q->m_state->owner = q;
    std::lock_guard lock(g_plumoQueuesMutex);
    std::erase_if(g_plumoQueues, [](const auto& state) { return state.expired(); });
    g_plumoQueues.push_back(q->m_state);
    return q;
}

void PlumoOperationQueue::shutdownAll() {
    std::vector<std::shared_ptr<State>> states;
    {
        std::lock_guard lock(g_plumoQueuesMutex);
        for (const auto& state : g_plumoQueues)
            if (auto live = state.lock())
                states.push_back(std::move(live));
    }
    // All are told first, so that their running operations end side by side, within one wait.
    for (const auto& state : states)
        stopState(*state);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kPlumoOperationQueueStopWait);
    for (const auto& state : states)
        waitForThreads(*state, until);
}

PlumoOperationQueue::PlumoOperationQueue(PassKey, const std::string& name, int maxConcurrent)
    : pf::DispatchQueue(name), m_state(std::make_shared<State>()) {
    m_state->maxConcurrent = maxConcurrent < 1 ? 1 : maxConcurrent;
}

PlumoOperationQueue::~PlumoOperationQueue() {
    shutdown();
}

void PlumoOperationQueue::shutdown() {
    stopState(*m_state);
    waitForThreads(*m_state, std::chrono::steady_clock::now() + std::chrono::seconds(kPlumoOperationQueueStopWait));
}

void PlumoOperationQueue::stopState(State& state) {
    std::deque<Operation> dropped;
    {
        std::lock_guard lock(state.mutex);
        state.stopping = true;
        std::deque<Operation> kept;
        for (auto& operation : state.operations)
            (operation.runAtShutdown ? kept : dropped).push_back(std::move(operation));
        state.operations = std::move(kept);
    }
    state.cv.notify_all();
    for (auto& operation : dropped) {
        if (operation.ifDropped)
            operation.ifDropped();
        pf::BackgroundWork::end();
    }
}

void PlumoOperationQueue::waitForThreads(State& state, std::chrono::steady_clock::time_point until) {
    // Threads hold the state, not the queue, and leave once their operation ends. Off the queue's own
    // threads, wait for that (bounded: an operation stuck waiting for the main thread is left behind),
    // then join them, so nothing of the queue still runs once its owner is gone, at exit as well.
    const int own = t_currentState == &state ? 1 : 0;
    std::vector<std::thread> ended;
    {
        std::unique_lock lock(state.mutex);
        if (!state.idleCv.wait_until(lock, until, [&] { return state.threads <= own; }))
            return;
        const auto self = std::this_thread::get_id();
        std::vector<std::thread> kept;
        for (auto& worker : state.workers)
            (worker.get_id() == self ? kept : ended).push_back(std::move(worker));
        state.workers = std::move(kept);
        state.joining += static_cast<int>(ended.size());
    }
    for (auto& worker : ended)
        worker.join();
    std::unique_lock lock(state.mutex);
    state.joining -= static_cast<int>(ended.size());
    state.idleCv.notify_all();
    // A stop beside another one (the process's end and an owner's) returns once the other's joins are done.
    state.idleCv.wait_until(lock, until, [&] { return state.joining == 0; });
}

void PlumoOperationQueue::addOperation(std::function<void()> fn, std::function<void()> ifDropped) {
    add(Operation{std::move(fn), std::move(ifDropped), false});
}

void PlumoOperationQueue::addOperationRunAtShutdown(std::function<void()> fn) {
    add(Operation{std::move(fn), nullptr, true});
}

void PlumoOperationQueue::add(Operation operation) {
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->stopping) {
            lock.unlock();
            if (operation.ifDropped)
                operation.ifDropped();
            return;
        }
        pf::BackgroundWork::begin();
        m_state->operations.push_back(std::move(operation));
        // Started under the lock, so that a stop always finds the thread it has to join.
        if (m_state->threads < m_state->maxConcurrent) {
            m_state->workers.emplace_back(workerLoop, m_state);
            ++m_state->threads;
        }
    }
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

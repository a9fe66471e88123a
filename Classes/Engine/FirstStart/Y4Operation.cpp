/*
 * Carries one start-up task from start() to a single end notice. start() either ends the task on
 * the caller's thread or hands main() to a new one; main() reduces executeTask() to success or
 * failure, and completeOperation() tells the observer. The flags are atomics, while the strings
 * and the observer share one mutex. The dependency list has no lock, so it must be complete before
 * the task is queued.
 */
#include "Classes/Engine/FirstStart/Y4Operation.h"

#include <chrono>
#include <exception>
#include <thread>

#include "Classes/Engine/Y4StorageUtil.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"

Y4Operation::Y4Operation(std::string name, float jobWeight) : m_opName(std::move(name)), m_jobWeight(jobWeight) {}

std::string Y4Operation::addonStoregePath(const std::string& name) {
    return Y4StorageUtil::storegePath(name);
}

std::string Y4Operation::failureReason() const {
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_failureReason;
}

void Y4Operation::setFailureReason(const std::string& reason) {
    std::lock_guard<std::mutex> lock(m_nameMutex);
    m_failureReason = reason;
}

std::string Y4Operation::opName() const {
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_opName;
}

void Y4Operation::setOpName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_nameMutex);
    m_opName = name;
}

void Y4Operation::setObserver(std::weak_ptr<Y4OperationObserver> observer) {
    std::lock_guard<std::mutex> lock(m_nameMutex);
    m_observer = std::move(observer);
}

// Hands out a strong reference, so the observer outlives the callback, which runs after the lock
// is released.
std::shared_ptr<Y4OperationObserver> Y4Operation::observer() const {
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_observer.lock();
}

void Y4Operation::addDependency(const std::shared_ptr<Y4Operation>& operation) {
    // A task that depended on itself would never become ready.
    if (operation && operation.get() != this)
        m_dependencies.push_back(operation);
}

bool Y4Operation::isReady() const {
    for (const auto& d : m_dependencies)
        if (!d->isFinished())
            return false;
    return true;
}

void Y4Operation::start() {
    pf::Log::debug("start");
    bool dependencyFailed = false;
    // A dependency still running counts as failed here, so call this only once isReady() holds.
    for (const auto& d : m_dependencies)
        if (!d->succeded())
            dependencyFailed = true;
    if (m_cancelled || dependencyFailed) {
        completeOperation(false);
        return;
    }
    m_executing = true;
    // The thread's own reference keeps the task alive until main() returns.
    auto self = shared_from_this();
    pf::runOnNewThread([self] { self->main(); });
}

void Y4Operation::main() {
    pf::Log::debug("main - " + opName());
    bool ok = false;
    // A task that throws must still end as finished, or the preparation would wait forever.
    try {
        // Catches a cancel that arrived while the thread was starting.
        ok = !m_cancelled && executeTask();
    } catch (const std::exception& e) {
        pf::Log::debug("task " + opName() + " failed: " + e.what());
        ok = false;
    } catch (...) {
        ok = false;
    }
    completeOperation(ok);
}

bool Y4Operation::executeTask() {
    // Default work: 50 sleeps of 100 ms, about 5 seconds, with a cancel noticed within one sleep.
    for (int i = 0; i < 50 && !m_cancelled; ++i) {
        pf::Log::debug(opName() + " " + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void Y4Operation::updateProgress(float p) {
    m_progress = p;
    if (auto o = observer())
        o->operationProgressChanged(*this);
}

void Y4Operation::completeOperation(bool ok) {
    // Only the first call gets past this, so the end is reported once.
    if (m_finished.exchange(true))
        return;
    m_succeded = ok;
    m_executing = false;
    if (auto o = observer())
        o->operationFinished(*this);
}

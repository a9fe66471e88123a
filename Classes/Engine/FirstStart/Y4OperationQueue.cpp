/*
 * Starts operations as their dependencies finish and drops them once they end. The queue observes
 * what it is given, so each end returns through operationFinished(), which removes the operation
 * and looks for newly ready ones. Handlers and start() run with m_mutex released, because they may
 * re-enter the queue.
 */
#include "Classes/Engine/FirstStart/Y4OperationQueue.h"

#include <algorithm>

// Does not wait for operations running on their own threads.
void Y4OperationQueue::addOperationsWaitUntilFinished(const std::vector<std::shared_ptr<Y4Operation>>& operations) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& op : operations) {
            // Needs the queue to be held by a shared_ptr; otherwise no notice would arrive.
            op->setObserver(weak_from_this());
            m_operations.push_back(op);
        }
    }
    operationsChanged();
    startReady();
}

void Y4OperationQueue::operationsChanged() {
    std::function<void(std::size_t)> handler;
    std::size_t remaining = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = m_changedHandler;
        remaining = m_operations.size();
    }
    if (handler)
        handler(remaining);
}

std::vector<std::shared_ptr<Y4Operation>> Y4OperationQueue::operations() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_operations;
}

void Y4OperationQueue::cancelAllOperations() {
    for (const auto& op : operations())
        op->cancel();
}

void Y4OperationQueue::endAllOperations() {
    for (const auto& op : operations())
        op->end();
}

void Y4OperationQueue::startReady() {
    std::vector<std::shared_ptr<Y4Operation>> toStart;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& op : m_operations)
            if (!op->isExecuting() && !op->isFinished() && op->isReady() &&
                std::find(m_starting.begin(), m_starting.end(), op) == m_starting.end()) {
                // If A and B finish together and both threads find C ready, only the first to mark
                // it starts it.
                m_starting.push_back(op);
                toStart.push_back(op);
            }
    }
    // A cancelled operation finishes inside start() and locks m_mutex again through
    // operationFinished().
    for (const auto& op : toStart)
        op->start();
}

void Y4OperationQueue::operationProgressChanged(Y4Operation& operation) {
    if (m_progressHandler)
        m_progressHandler(operation);
}

void Y4OperationQueue::operationFinished(Y4Operation& operation) {
    auto keep = operation.shared_from_this();
    if (m_finishedHandler)
        m_finishedHandler(operation);
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase(m_operations, keep);
        std::erase(m_starting, keep);
        // Read under the same lock as the removal, so of two last operations ending together only
        // one sees an empty list.
        empty = m_operations.empty();
    }
    operationsChanged();
    if (empty) {
        if (m_emptyHandler)
            m_emptyHandler();
        return;
    }
    // Failed dependencies count as finished too, so their dependents still start, fail and leave
    // the queue.
    startReady();
}

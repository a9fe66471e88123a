#pragma once
// A named queue of Y4Operations: each ready operation starts on a thread of its own, an operation
// with dependencies starts once they have all finished. Tells its listener when the last
// operation has finished (on that operation's thread). Owned by the first-start screen; any thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Engine/FirstStart/Y4Operation.h"

class Y4OperationQueue : public Y4OperationObserver, public std::enable_shared_from_this<Y4OperationQueue> {
public:
    explicit Y4OperationQueue(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    // Handlers run on the thread of the operation concerned; set them before adding operations.
    using OperationHandler = std::function<void(Y4Operation&)>;
    void setProgressHandler(OperationHandler handler) { m_progressHandler = std::move(handler); }
    void setFinishedHandler(OperationHandler handler) { m_finishedHandler = std::move(handler); }
    void setOperationsEmptyHandler(std::function<void()> handler) { m_emptyHandler = std::move(handler); }
    // Told the number of operations still queued whenever operations are added or one finishes
    // (on the thread that changed them).
    void setOperationsChangedHandler(std::function<void(std::size_t)> handler) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changedHandler = std::move(handler);
    }

    void addOperationsWaitUntilFinished(const std::vector<std::shared_ptr<Y4Operation>>& operations);
    std::vector<std::shared_ptr<Y4Operation>> operations() const;
    void cancelAllOperations();
    // The app is ending: every operation is ended (Y4Operation::end).
    void endAllOperations();

    void operationProgressChanged(Y4Operation& operation) override;
    void operationFinished(Y4Operation& operation) override;

private:
    void startReady();
    void operationsChanged();

    std::string m_name;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Y4Operation>> m_operations; // not yet finished
    std::vector<std::shared_ptr<Y4Operation>> m_starting;
    std::function<void()> m_emptyHandler;
    std::function<void(std::size_t)> m_changedHandler;
    OperationHandler m_progressHandler;
    OperationHandler m_finishedHandler;
};

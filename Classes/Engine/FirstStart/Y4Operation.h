#pragma once
// One task of the first-start preparation: a name, a weight in the overall progress, a progress
// (0 to 1) and whether it succeeded. Owned by its queue and by whoever created it (shared_ptr).
// start() runs executeTask() on a thread of its own; the observer hears of progress and of the
// end on that thread. Every run ends as finished, with or without success: a cancelled task, a
// task whose dependency failed and a task whose executeTask throws all finish without success.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Y4Operation;

class Y4OperationObserver {
public:
    virtual ~Y4OperationObserver() = default;
    virtual void operationProgressChanged(Y4Operation& /*operation*/) {}
    virtual void operationFinished(Y4Operation& /*operation*/) {}
};

class Y4Operation : public std::enable_shared_from_this<Y4Operation> {
public:
    explicit Y4Operation(std::string name, float jobWeight = 1.0f);
    virtual ~Y4Operation() = default;
    Y4Operation(const Y4Operation&) = delete;
    Y4Operation& operator=(const Y4Operation&) = delete;

    // The name under the storage folder (the documents folder: do-not-back-up is always supported).
    static std::string addonStoregePath(const std::string& name);

    void start();
    // Called off: a task not yet begun finishes without running; one running may read it as it goes.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // The app is ending: called off, and the frames' work stops too, which another task's failure
    // lets finish (what it makes stays for the next start).
    void end() {
        m_ending = true;
        m_cancelled = true;
    }
    bool isEnding() const { return m_ending; }
    bool isConcurrent() const { return true; }
    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }
    bool succeded() const { return m_succeded; }
    float progress() const { return m_progress; }
    float jobWeight() const { return m_jobWeight; }
    std::string opName() const;
    void setOpName(const std::string& name);

    // Why a task failed, as one line a user can act on (what, where, what it needs); empty when the
    // task knows no more than that it failed.
    std::string failureReason() const;

    void addDependency(const std::shared_ptr<Y4Operation>& operation);
    const std::vector<std::shared_ptr<Y4Operation>>& dependencies() const { return m_dependencies; }
    // Ready when every dependency has finished (with or without success).
    bool isReady() const;

    // Not owned: a notice to an observer that has gone is dropped.
    void setObserver(std::weak_ptr<Y4OperationObserver> observer);

protected:
    // Runs on the task's own thread; true for success.
    virtual bool executeTask();
    void updateProgress(float p);
    void setFailureReason(const std::string& reason);
    // Set by end(), for work that reads it as it goes.
    const std::atomic<bool>* endFlag() const { return &m_ending; }

private:
    void main();
    void completeOperation(bool ok);

    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_ending{false};
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_succeded{false};
    mutable std::mutex m_nameMutex;
    std::string m_opName;
    std::string m_failureReason; // under m_nameMutex
    float m_jobWeight;
    std::vector<std::shared_ptr<Y4Operation>> m_dependencies;
    std::shared_ptr<Y4OperationObserver> observer() const;
    std::weak_ptr<Y4OperationObserver> m_observer; // under m_nameMutex
};

#pragma once
// An operation queue of the SDK: runs its operations in the order they were added, at most
// maxConcurrent at a time, on threads of its own, and can be suspended (operations not begun by
// then never run). While an operation runs, currentQueue() on its thread answers this queue, so
// feedback wrappers made there deliver back to it. Operations are counted as background work.
// A shutdown drops what has not begun, telling each dropped operation's `ifDropped` so, except the
// writes added to run at shutdown, which its threads still run, in order, within the shutdown's wait.
// Shared object; add from any thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Core/DispatchQueue.h"

class PlumoOperationQueue : public pf::DispatchQueue, public std::enable_shared_from_this<PlumoOperationQueue> {
    struct PassKey {};

public:
    static std::shared_ptr<PlumoOperationQueue> make(const std::string& name, int maxConcurrent = 1);
    PlumoOperationQueue(PassKey, const std::string& name, int maxConcurrent);
    ~PlumoOperationQueue() override; // drops operations not begun; waits for running ones off their threads

    void async(std::function<void()> fn) override { addOperation(std::move(fn)); }
    // `ifDropped` runs in its place, on the thread that stops the queue (or adds after it stopped),
    // when the operation never runs.
    void addOperation(std::function<void()> fn, std::function<void()> ifDropped = nullptr);
    // Runs even when a shutdown begins before it does (a write whose loss would lose the user's data);
    // suspension holds it only until then.
    void addOperationRunAtShutdown(std::function<void()> fn);
    void setSuspended(bool suspended);
    bool isSuspended() const;
    // For good: what has not begun is dropped (but for the operations run at shutdown), and so is
    // everything added later; waits, bounded, for the threads to end.
    void shutdown();
    // shutdown() of every queue there is (the SDK's end).
    static void shutdownAll();
    // True once shutdown() has begun: an operation waiting on something gives up.
    bool isShutDown() const;
    // Waits until nothing is queued or running (never call it from the queue itself).
    void waitUntilAllOperationsAreFinished();

    // The queue the calling code runs on: an SDK queue, else the main queue on the main thread,
    // else the default global queue.
    static std::shared_ptr<pf::DispatchQueue> currentQueue();

    struct State;
    struct Operation;

private:
    void add(Operation operation);
    static void stopState(State& state);
    static void waitForThreads(State& state, std::chrono::steady_clock::time_point until);

    std::shared_ptr<State> m_state;
};

#pragma once
// Work queues: the main queue (the main run loop), global concurrent queues by priority and
// serial queues. Background queues run on threads of their own. The global queues live for the
// process; at exit they drop the tasks not begun and join their workers once the running tasks end,
// before the statics made until their first use are destroyed. Serial queues still alive at exit and
// threads of runOnNewThread are held the same way: exit drops their tasks not begun, waits for the
// running ones (bounded, so a task stuck waiting for the main thread cannot hold the exit up for ever)
// and, within the same bound, for the joins of the threads that have ended, whose libraries'
// per-thread clean-up may still be running: a thread of their own joins each as it leaves its loop, so
// starting a thread never waits for another's clean-up.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pf {

enum class QueuePriority { Background, Low, Default, High };

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> fn) = 0;
    void asyncAfter(double delay, std::function<void()> fn); // timer on the main loop, then async
    const std::string& label() const { return m_label; }

    static DispatchQueue& main();
    static DispatchQueue& global(QueuePriority priority = QueuePriority::Default);
    static std::shared_ptr<DispatchQueue> serial(const std::string& label);

protected:
    explicit DispatchQueue(std::string label) : m_label(std::move(label)) {}
    std::string m_label;
};

// Runs tasks one at a time, in order, on one worker thread that lives while the queue does. The
// worker holds the queue's state, not the queue, so exit can stop it whoever owns the queue.
class SerialQueue : public DispatchQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;                       // finishes queued tasks first (off the queue's own thread)
    void async(std::function<void()> fn) override; // dropped once exit has stopped the queue
    void sync(std::function<void()> fn);           // waits for fn; must not be called from the queue itself
    bool isCurrent() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Starts a background thread (the "new thread at priority p" of the audio and zip work). Once exit
// has begun nothing new starts: fn is dropped unrun.
void runOnNewThread(std::function<void()> fn, double priority = 0.5);

} // namespace pf

#pragma once
// Work queues: the main queue (the main run loop), global concurrent queues by priority and
// serial queues. Background queues run on threads of their own. The global queues live for the
// process; at exit they drop the tasks not begun and join their workers once the running tasks end,
// before the statics made until their first use are destroyed.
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

// Runs tasks one at a time, in order, on one worker thread that lives while the queue does.
class SerialQueue : public DispatchQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override; // finishes queued tasks first
    void async(std::function<void()> fn) override;
    void sync(std::function<void()> fn); // waits for fn; must not be called from the queue itself
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void loop();
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

// Starts a detached background thread (the "new thread at priority p" of the audio and zip work).
void runOnNewThread(std::function<void()> fn, double priority = 0.5);

} // namespace pf

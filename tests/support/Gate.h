#pragma once
// A gate a test holds other threads at: they wait() until the test open()s it or lets one through.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace corvo::test {

// Waiters (server handlers, thread bodies) wait() until the test open()s the gate (or releases one
// waiter at a time).
class Gate {
public:
    void wait() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_open || m_passes > 0; });
        if (!m_open)
            --m_passes;
        --m_waiting;
    }
    // A peer's own pace in real time (a host that trickles): waits up to `seconds` and answers
    // whether the gate opened meanwhile, as it does when the server stops.
    bool openedWithin(double seconds) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_open; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void releaseOne() {
        std::lock_guard lock(m_mutex);
        ++m_passes;
        m_cv.notify_all();
    }
    int waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    int m_passes = 0;
    int m_waiting = 0;
};

} // namespace corvo::test

#pragma once
// A thread handle like std::thread's that can start on a spare thread parked ahead of time.
// glibc holds its thread-storage lock for the whole time dlopen loads and relocates a library, and
// every thread start takes that lock: a thread started on the main thread while the HTTP library
// and its two dozen dependencies open elsewhere waits for all of it (milliseconds on a warm disk,
// far more on a cold one). Whoever starts such an opening parks spares first; the next starts take
// them and do not wait.
#include <functional>
#include <memory>
#include <thread>

namespace pf {

class Thread {
public:
    Thread() = default;
    // Runs body on a parked spare when there is one, else on a new thread.
    explicit Thread(std::function<void()> body);
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // As std::thread: a handle still joinable when destroyed ends the process.
    ~Thread();

    bool joinable() const { return m_slot != nullptr; }
    std::thread::id get_id() const { return m_id; }
    // Waits for body to return and the thread to end.
    void join();
    void detach();

    struct Slot;

private:
    std::shared_ptr<Slot> m_slot;
    std::thread::id m_id;
};

// Starts threads until count spares wait for work (never more than count).
void parkSpareThreads(int count);
// How many spares wait now.
int parkedSpareThreads();

// Runs work on `threads` threads at once (at least one): the calling thread and helpers it joins before
// it returns. For work that takes its items from a shared counter.
void runOnThreads(std::size_t threads, const std::function<void()>& work);

} // namespace pf

#pragma once
// A process-wide count of background tasks that have been handed to a queue or a new thread and
// have not finished yet (global and serial queues, runOnNewThread), and of HTTP transfers from their
// start until their answer has been handled. A runner on virtual time reads it to let the app's
// background work finish before app time moves on, so a scripted run does the same thing however fast
// the machine and the network are. Long-lived threads of their own (audio queues, watchers) are not
// counted. Thread-safe.
#include <cstdint>

namespace pf {

class BackgroundWork {
public:
    // A task is counted from its hand-over until it returns; the end wakes the main run loop.
    static void begin();
    static void end();
    static std::int64_t pending();
    static bool isIdle() { return pending() == 0; }
    // Blocks until no task is pending or seconds (real time) have passed; true when idle.
    static bool waitUntilIdle(double seconds) { return waitUntilAtMost(0, seconds); }
    // Blocks until at most count tasks are pending or seconds (real time) have passed; true when so.
    static bool waitUntilAtMost(std::int64_t count, double seconds);

    // Counts one task for the life of the object.
    class Scope {
    public:
        Scope() { begin(); }
        // Takes over a count begun before this thread existed (at the hand-over) and ends it.
        struct Begun {};
        explicit Scope(Begun) {}
        ~Scope() { end(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace pf

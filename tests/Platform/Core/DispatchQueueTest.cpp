#include "Platform/Core/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "Platform/Core/BackgroundWork.h"

namespace {

// A static of the program: destroyed at exit, it says so.
struct DispatchQueueTestWitness {
    std::atomic<bool> alive{true};
    ~DispatchQueueTestWitness() { alive = false; }
};

std::atomic<bool> g_dispatchQueueTestExiting{false};
std::atomic<bool> g_dispatchQueueTestTaskDone{false};

// Destroyed last of the child's statics, it gives a task left running the time to see them go.
struct DispatchQueueTestLastOut {
    ~DispatchQueueTestLastOut() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!g_dispatchQueueTestTaskDone && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
};

// The program quits while a global task runs; the task goes on once exit is under way, watches a
// static made before the queue for a while and ends its count. Exit waits for the task before it
// destroys that static, so the child exits 0 (a crash, a sanitizer report or the task seeing the static
// go fail it).
TEST(DispatchQueueTest, ExitWaitsForTheRunningGlobalTask) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own: queues and all start fresh
    EXPECT_EXIT(
        {
            static DispatchQueueTestLastOut s_lastOut;
            static DispatchQueueTestWitness s_witness;
            std::atomic<bool> started{false};
            pf::DispatchQueue::global().async([&started] {
                started = true;
                while (!g_dispatchQueueTestExiting)
                    std::this_thread::yield();
                // Statics go within microseconds of exit's start when nothing holds them back.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                while (std::chrono::steady_clock::now() < until)
                    if (!s_witness.alive)
                        _exit(3);
                g_dispatchQueueTestTaskDone = true;
            });
            while (!started)
                std::this_thread::yield();
            // Registered after the queue's own stop, so it runs first: the task resumes as exit begins.
            std::atexit([] { g_dispatchQueueTestExiting = true; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

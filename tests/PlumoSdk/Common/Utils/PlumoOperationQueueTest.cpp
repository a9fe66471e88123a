#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// A library's per-thread clean-up (TLS's error and random state among them) runs as the thread ends,
// after the queue's own loop has returned. A stop that goes on before it has finished lets the
// process free that library under it: the SDK's image downloads end their threads this way at exit.
std::atomic<bool> g_plumoOperationQueueTestStepDone{false};

// Destroyed at the child's exit, it says so.
struct PlumoOperationQueueTestWitness {
    std::atomic<bool> alive{true};
    ~PlumoOperationQueueTestWitness() { alive = false; }
};
PlumoOperationQueueTestWitness* g_plumoOperationQueueTestWitness = nullptr;

// The clean-up a worker's thread runs as it ends: it takes a while, and in a child at exit it watches
// a static that exit destroys once the SDK's queues have stopped.
struct PlumoOperationQueueTestThreadEnd {
    bool armed = false;
    ~PlumoOperationQueueTestThreadEnd() {
        if (!armed)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            if (g_plumoOperationQueueTestWitness && !g_plumoOperationQueueTestWitness->alive)
                _exit(3);
        g_plumoOperationQueueTestStepDone = true;
    }
};
thread_local PlumoOperationQueueTestThreadEnd t_plumoOperationQueueTestThreadEnd;

// Destroyed last of the child's statics: a thread left running gets the time to see the others go.
struct PlumoOperationQueueTestLastOut {
    ~PlumoOperationQueueTestLastOut() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!g_plumoOperationQueueTestStepDone && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
};

TEST(PlumoOperationQueueTest, AShutDownQueueHasNoThreadLeftNotEvenOneStillEnding) {
    g_plumoOperationQueueTestStepDone = false;
    auto queue = PlumoOperationQueue::make("ThreadEnd", 2);
    queue->addOperation([] { t_plumoOperationQueueTestThreadEnd.armed = true; });
    queue->waitUntilAllOperationsAreFinished();
    queue.reset();
    EXPECT_TRUE(g_plumoOperationQueueTestStepDone);
}

TEST(PlumoOperationQueueTest, ExitGoesOnOnlyOnceTheQueuesThreadsHaveEnded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own: the SDK's queues start fresh
    EXPECT_EXIT(
        {
            static PlumoOperationQueueTestLastOut s_lastOut;
            static PlumoOperationQueueTestWitness s_witness;
            g_plumoOperationQueueTestWitness = &s_witness;
            // Never destroyed, as the shared image cache keeps its queue.
            static auto* s_queue = new std::shared_ptr<PlumoOperationQueue>(PlumoOperationQueue::make("Exit"));
            (*s_queue)->addOperation([] { t_plumoOperationQueueTestThreadEnd.armed = true; });
            (*s_queue)->waitUntilAllOperationsAreFinished();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

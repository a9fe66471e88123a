#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"
#include "support/SlowBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2) * corvo::test::kSlowBuildFactor;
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

// A shutdown drops what has not begun and tells each dropped operation so, once; the writes meant to
// run at shutdown still run, in order, even on a suspended queue; an operation added after the
// shutdown never runs and is told so at once.
TEST(PlumoOperationQueueTest, AShutdownTellsWhatItDropsAndStillRunsTheWritesMeantToRunAtShutdown) {
    auto queue = PlumoOperationQueue::make("Shutdown");
    queue->setSuspended(true);
    // Written by the stopping thread (dropped) and the queue's thread (ran); read once it has been joined.
    std::vector<std::string> ran, dropped;
    std::mutex mutex;
    const auto note = [&](std::vector<std::string>& into, const std::string& what) {
        return [&, what] {
            std::lock_guard lock(mutex);
            into.push_back(what);
        };
    };
    queue->addOperation(note(ran, "fetch"), note(dropped, "fetch"));
    queue->addOperationRunAtShutdown(note(ran, "save 1"));
    queue->addOperation(note(ran, "event"));
    queue->addOperation(note(ran, "claim"), note(dropped, "claim"));
    queue->addOperationRunAtShutdown(note(ran, "save 2"));
    queue->shutdown();
    EXPECT_EQ(ran, (std::vector<std::string>{"save 1", "save 2"}));
    EXPECT_EQ(dropped, (std::vector<std::string>{"fetch", "claim"}));
    queue->addOperation(note(ran, "late"), note(dropped, "late"));
    queue->addOperationRunAtShutdown(note(ran, "late save"));
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(dropped, (std::vector<std::string>{"fetch", "claim", "late"}));
}

} // namespace

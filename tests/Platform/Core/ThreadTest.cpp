/*
 * Exercises a thread handle whose body may run on a thread parked beforehand. The count of parked
 * spares outlives a single handle, so the tests that depend on it set or drain it first. Gates and
 * joins, not sleeps, order a body against its test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Platform/Core/Thread.h"
#include "support/Gate.h"

using corvo::test::Gate;

TEST(ThreadTest, AStartTakesAParkedSpareAndJoinWaitsForTheBody) {
    pf::parkSpareThreads(2);
    pf::parkSpareThreads(2); // never more than asked
    ASSERT_EQ(pf::parkedSpareThreads(), 2);
    Gate gate;
    // Plain variables will do here: the test reads them only after join, which has to order the
    // body's writes before those reads.
    bool done = false;
    std::thread::id ranOn;
    pf::Thread thread([&] {
        ranOn = std::this_thread::get_id();
        gate.wait();
        done = true;
    });
    EXPECT_EQ(pf::parkedSpareThreads(), 1);
    const std::thread::id id = thread.get_id();
    EXPECT_NE(id, std::thread::id());
    EXPECT_NE(id, std::this_thread::get_id());
    gate.open();
    thread.join();
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(done);
    EXPECT_EQ(ranOn, id);
}

TEST(ThreadTest, WithoutSparesANewThreadRunsAndAMovedHandleCarriesIt) {
    pf::parkSpareThreads(1);
    pf::Thread first([] {}); // takes whatever spare is left
    first.join();
    // Each start uses up a parked spare, so this ends at zero and the next handle must get a new
    // thread.
    while (pf::parkedSpareThreads() > 0)
        pf::Thread([] {}).join();
    std::atomic<int> runs{0};
    pf::Thread fresh([&] { ++runs; });
    pf::Thread moved(std::move(fresh));
    EXPECT_FALSE(fresh.joinable());
    EXPECT_EQ(fresh.get_id(), std::thread::id());
    moved.join();
    EXPECT_EQ(runs, 1);

    // Shared: a detached body may still be leaving when the test ends.
    auto gate = std::make_shared<Gate>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    pf::Thread detached([gate, ran] {
        *ran = true;
        // Opened last, so that once the test's wait returns the flag is already set.
        gate->open();
    });
    detached.detach();
    EXPECT_FALSE(detached.joinable());
    gate->wait();
    EXPECT_TRUE(*ran);
}

namespace {
std::atomic<bool> g_threadTestEndDone{false};

// The clean-up a thread runs as it ends, after its body (as TLS libraries free their per-thread state);
// it takes a while.
struct ThreadTestThreadEnd {
    bool armed = false;
    ~ThreadTestThreadEnd() {
        if (!armed)
            return;
        // The 100 ms hold the thread's end open long enough that a join returning right after the
        // body would find the flag still false.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        g_threadTestEndDone = true;
    }
};
// Built per thread on first use: arming it in the body also makes its destructor run when that
// thread ends.
thread_local ThreadTestThreadEnd t_threadTestThreadEnd;
} // namespace

TEST(ThreadTest, JoinWaitsForTheThreadsOwnEndAfterItsBody) {
    g_threadTestEndDone = false;
    pf::Thread thread([] { t_threadTestThreadEnd.armed = true; });
    thread.join();
    EXPECT_TRUE(g_threadTestEndDone);
}

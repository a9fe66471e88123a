#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/RunLoop.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using pf::RunLoop;

class RunLoopTest : public corvo::test::TestEnv {};

TEST_F(RunLoopTest, RunForFiresDueTimersInTimeOrderOnVirtualTime) {
    auto& loop = RunLoop::main();
    std::vector<std::pair<int, double>> fired;
    const double t0 = loop.now();
    loop.schedule(0.3, [&] { fired.push_back({3, loop.now() - t0}); });
    loop.schedule(0.1, [&] { fired.push_back({1, loop.now() - t0}); });
    loop.schedule(0.2, [&] {
        fired.push_back({2, loop.now() - t0});
        loop.schedule(0.05, [&] { fired.push_back({25, loop.now() - t0}); });
    });
    loop.schedule(5.0, [&] { fired.push_back({9, 0}); });
    runFor(1.0);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_NEAR(fired[0].second, 0.1, 1e-6);
    EXPECT_EQ(fired[1].first, 2);
    EXPECT_EQ(fired[2].first, 25);
    EXPECT_NEAR(fired[2].second, 0.25, 1e-6);
    EXPECT_EQ(fired[3].first, 3);
    EXPECT_NEAR(loop.now() - t0, 1.0, 1e-6);
}

TEST_F(RunLoopTest, RepeatingTimerAndCancel) {
    auto& loop = RunLoop::main();
    int count = 0;
    auto id = loop.schedule(
        0.1, [&] { ++count; }, 0.1);
    runFor(0.55);
    EXPECT_EQ(count, 5);
    loop.cancel(id);
    runFor(1.0);
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(loop.isScheduled(id));
}

TEST_F(RunLoopTest, LateRepeatingTimerSkipsMissedBeats) {
    auto& loop = RunLoop::main();
    int count = 0;
    loop.schedule(
        0.1, [&] { ++count; }, 0.1);
    clock().advance(1.0); // the loop did not turn for a second
    loop.runOnce();
    EXPECT_EQ(count, 1);
    runFor(0.1);
    EXPECT_EQ(count, 2);
}

// A repeating timer's beats fall where their number says, however many came before: a video player's
// 30 beats a second land on its frames' times at the tenth second as at the first, so the picture of a
// whole second is that second's, not the one before (a sum of intervals would drift by a rounding a beat,
// at the clock's magnitude a microsecond within two seconds).
TEST_F(RunLoopTest, ARepeatingTimersBeatsDoNotDrift) {
    auto& loop = RunLoop::main();
    const double interval = 1.0 / 30, t0 = loop.now();
    std::vector<double> beats;
    loop.schedule(
        interval, [&] { beats.push_back(loop.now() - t0); }, interval);
    runFor(10);
    ASSERT_EQ(beats.size(), 300u);
    for (std::size_t k = 0; k < beats.size(); ++k)
        ASSERT_NEAR(beats[k], double(k + 1) * interval, 2e-7) << "beat " << k + 1;
}

TEST_F(RunLoopTest, PerformRequestsCancelByTargetAndOperation) {
    auto& loop = RunLoop::main();
    int a = 0, b = 0, other = 0;
    int target, target2;
    loop.performAfterDelay(&target, "a", 1, [&] { ++a; });
    loop.performAfterDelay(&target, "b", 1, [&] { ++b; });
    loop.performAfterDelay(&target2, "a", 1, [&] { ++other; });
    loop.cancelPreviousPerformRequests(&target, "a");
    runFor(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(other, 1);
    loop.performAfterDelay(&target, "a", 1, [&] { ++a; });
    loop.performAfterDelay(&target, "b", 1, [&] { ++b; });
    loop.cancelPreviousPerformRequests(&target);
    runFor(2);
    EXPECT_EQ(a + b, 1);
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheMainThread) {
    auto& loop = RunLoop::main();
    std::atomic<int> ranOnMain{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 25; ++k)
                loop.post([&] { ranOnMain += loop.isMainThread() ? 1 : 0; });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(loop.runUntil([&] { return ranOnMain == 100; }));
}

// A worker waiting on the main thread must not wait forever for a task the loop dropped.
TEST_F(RunLoopTest, PostAndWaitReturnsWhenTheLoopDropsItsTask) {
    auto& loop = RunLoop::main();
    std::atomic<bool> posted{false}, ran{false};
    std::promise<void> returnedPromise;
    auto returnedFuture = returnedPromise.get_future();
    loop.setWakeHandler([&] { posted = true; });
    std::thread worker([&] {
        loop.postAndWait([&] { ran = true; });
        returnedPromise.set_value();
    });
    while (!posted)
        std::this_thread::yield();
    loop.setWakeHandler({});
    RunLoop::resetMainForTests();
    const bool returned =
        returnedFuture.wait_for(std::chrono::seconds(10) * corvo::test::kSlowBuildFactor) == std::future_status::ready;
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran.load());
    if (returned)
        worker.join();
    else
        worker.detach(); // still waiting: the fault this test is about
}

// At the app's end the loop runs no more: a worker waiting on it is let go, and so is one that waits
// later, its task dropped as every later post is.
TEST_F(RunLoopTest, AClosedLoopLetsItsWaitersGoAndDropsLaterTasks) {
    auto& loop = RunLoop::main();
    std::atomic<bool> posted{false}, ran{false};
    loop.setWakeHandler([&] { posted = true; });
    std::vector<std::future<void>> waits;
    waits.push_back(std::async(std::launch::async, [&] { loop.postAndWait([&] { ran = true; }); }));
    while (!posted)
        std::this_thread::yield();
    loop.setWakeHandler({});
    loop.close();
    waits.push_back(std::async(std::launch::async, [&] { loop.postAndWait([&] { ran = true; }); }));
    bool returned = true;
    for (auto& wait : waits)
        returned =
            wait.wait_for(std::chrono::seconds(10) * corvo::test::kSlowBuildFactor) == std::future_status::ready &&
            returned;
    if (!returned)
        RunLoop::resetMainForTests(); // lets them go, so the test ends
    EXPECT_TRUE(returned);
    loop.post([&] { ran = true; });
    EXPECT_EQ(loop.runOnce(), 0);
    EXPECT_FALSE(ran.load());
}

TEST_F(RunLoopTest, TimerObjectInvalidateAndOneShot) {
    int fired = 0;
    auto t = pf::Timer::scheduled(0.5, false, [&](pf::Timer&) { ++fired; });
    EXPECT_TRUE(t->isValid());
    runFor(0.6);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t->isValid());
    auto r = pf::Timer::scheduled(0.1, true, [&](pf::Timer& self) {
        if (++fired == 4)
            self.invalidate();
    });
    runFor(1.0);
    EXPECT_EQ(fired, 4);
    EXPECT_FALSE(r->isValid());
}

// An owner that keeps its repeating timer, whose callback keeps the owner (as animations do):
// once the loop lets go of the timer, the pair must not keep each other alive.
TEST_F(RunLoopTest, ATimerTheLoopDropsLetsGoOfWhatItsCallbackHolds) {
    struct Owner {
        std::shared_ptr<pf::Timer> timer;
    };
    for (const bool byReset : {false, true}) {
        std::weak_ptr<Owner> gone;
        {
            auto owner = std::make_shared<Owner>();
            owner->timer = pf::Timer::scheduled(0.1, true, [owner](pf::Timer&) {});
            gone = owner;
        }
        runFor(0.3);
        ASSERT_FALSE(gone.expired()) << "a scheduled timer keeps its callback";
        if (byReset)
            RunLoop::resetMainForTests();
        else
            gone.lock()->timer->invalidate();
        EXPECT_TRUE(gone.expired());
    }
}

TEST_F(RunLoopTest, QueuesRunWorkAndReportOnMain) {
    auto q = pf::DispatchQueue::serial("test");
    std::vector<int> order;
    std::atomic<bool> done{false};
    for (int i = 0; i < 10; ++i)
        q->async([&, i] { order.push_back(i); });
    q->async([&] { pf::DispatchQueue::main().async([&] { done = true; }); });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    std::atomic<int> sum{0};
    for (int i = 1; i <= 10; ++i)
        pf::DispatchQueue::global(pf::QueuePriority::Low).async([&, i] { sum += i; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return sum == 55; }));
}

// A worker reads the clock and the device facts while the main thread installs new ones, as a test's
// teardown does: every read answers one whole, valid set.
TEST_F(RunLoopTest, ClockAndDeviceFactsReadFromAnyThreadWhileTheyAreReplaced) {
    const auto tablet = pf::Device::factsFor(pf::DeviceProfile::Tablet);
    const auto phone = pf::Device::factsFor(pf::DeviceProfile::Phone);
    RunLoop::resetMainWithManualClock(1000);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    auto reader = std::async(std::launch::async, [&] {
        while (!stop) {
            const double t = RunLoop::main().now();
            if (t != 1000 && t != 2000)
                ++torn;
            const auto& facts = pf::Device::current();
            if (!(facts == tablet) && !(facts == phone))
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        RunLoop::resetMainWithManualClock(i % 2 ? 1000 : 2000);
        pf::Device::setProfile(i % 2 ? pf::DeviceProfile::Phone : pf::DeviceProfile::Tablet);
    }
    stop = true;
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(60) * corvo::test::kSlowBuildFactor), std::future_status::ready);
    EXPECT_EQ(torn, 0);
}

// The teardown lets the work a test started finish before it resets the clock: the task still sees
// the test's own time, and nothing is left running.
TEST_F(RunLoopTest, TeardownWaitsForTheTestsBackgroundWork) {
    clock().set(5000);
    std::atomic<bool> started{false};
    std::atomic<double> seen{0};
    pf::DispatchQueue::global().async([&] {
        started = true;
        // Busy for a moment of real time, as a request in flight is.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = RunLoop::main().now();
    });
    while (!started)
        std::this_thread::yield();
    TearDown();
    EXPECT_EQ(seen, 5000);
    EXPECT_TRUE(pf::BackgroundWork::isIdle());
    SetUp();
}

/*
 * Checks that a callback tied to an owner, a handle or a name stops running once that is gone or
 * cancelled, and on which thread it runs. The tests register work with the main run loop or the
 * default notification center, then let the loop's time pass with runFor, so delayed work fires
 * inside that call and not before. Callbacks write to plain locals without locks; this holds
 * because each worker thread is joined before the main thread looks at the results.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PendingCalls.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "support/TestEnv.h"

namespace {

class LifetimeTest : public corvo::test::TestEnv {
protected:
    // The check setting and its handler are static and would carry over into the next test. The
    // handler is cleared because a test's handler refers to locals that are gone by now.
    void TearDown() override {
        pf::Lifetime::setThreadCheckFailureHandler({});
        pf::Lifetime::setThreadChecks(m_checksWere);
        TestEnv::TearDown();
    }
    // Read while the fixture is constructed, before a test body can change the setting.
    bool m_checksWere = pf::Lifetime::threadChecks();
};

// An owner whose timer captures raw this; its lifetime is its last member.
struct LifetimeOwner {
    explicit LifetimeOwner(std::vector<std::string>& log) : log(log) {
        // Inside the lambda a bare log would name the constructor's parameter, which is not
        // captured, so the member is reached through this.
        pf::RunLoop::main().schedule(0.5, lifetime.guard([this] { this->log.push_back(name); }));
    }
    std::vector<std::string>& log;
    std::string name = "owner";
    // Members are destroyed in reverse order, so the lifetime ends before name, which the guarded
    // callback reads.
    pf::Lifetime lifetime;
};

TEST_F(LifetimeTest, AGuardedCallbackRunsWhileItsOwnerLivesAndNeverAfter) {
    std::vector<std::string> log;
    auto kept = std::make_unique<LifetimeOwner>(log);
    auto gone = std::make_unique<LifetimeOwner>(log);
    // Renamed so that a late run would show up in the log as "gone" and not pass for the kept
    // owner's entry.
    gone->name = "gone";
    gone.reset();
    runFor(1);
    EXPECT_EQ(log, std::vector<std::string>{"owner"});
}

TEST_F(LifetimeTest, AGuardedCallbackPassesItsArgumentsAndResult) {
    auto owner = std::make_unique<pf::Lifetime>();
    auto twice = owner->guard([](int v) { return v * 2; });
    auto named = owner->guard([](const std::string& s) { return std::optional<std::string>(s + "!"); });
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(named("hi"), std::optional<std::string>("hi!"));
    // The guarded functions outlive their owner and stay callable. From here on they skip the
    // wrapped code, so 21 gives 0 and no longer 42.
    owner.reset();
    EXPECT_EQ(twice(21), 0) << "gone: the result's default";
    EXPECT_EQ(named("hi"), std::nullopt);
}

TEST_F(LifetimeTest, ChecksTheThreadACallbackRunsOnWhenAsked) {
    pf::Lifetime::setThreadChecks(true);
    std::vector<std::thread::id> wrong;
    // This handler returns after noting the thread, and the callback then still runs: a mismatch
    // is reported, not blocked.
    pf::Lifetime::setThreadCheckFailureHandler(
        [&](std::thread::id expected, std::thread::id actual) {
            EXPECT_NE(expected, actual);
            wrong.push_back(actual);
        });
    pf::Lifetime lifetime;
    int runs = 0;
    auto fn = lifetime.guard([&] { ++runs; });
    fn();
    EXPECT_TRUE(wrong.empty());
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        fn();
    }).join();
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_EQ(wrong[0], worker);

    // The worker has already ended; its id alone serves as the expected thread, and the main
    // thread's id differs from it.
    lifetime.moveToThread(worker);
    fn(); // the main thread is now the wrong one
    EXPECT_EQ(wrong.size(), 2u);

    pf::Lifetime::setThreadChecks(false);
    std::thread([&] { fn(); }).join();
    EXPECT_EQ(wrong.size(), 2u);
    // Main, worker, main after the move, and a worker with checks off: four runs, of which the
    // middle two were reported.
    EXPECT_EQ(runs, 4);
}

// ---- Subscriptions

class SubscriptionTest : public corvo::test::TestEnv {};

TEST_F(SubscriptionTest, AHandleCancelsOnceWhenDestroyedResetOrReassignedButNotWhenReleased) {
    int cancels = 0;
    auto make = [&] { return pf::Subscription([&] { ++cancels; }); };
    {
        auto s = make();
        EXPECT_TRUE(s.isActive());
        // Moving hands over the duty to cancel. Both handles end with this block, yet the count
        // rises only by one.
        auto moved = std::move(s);
        EXPECT_FALSE(s.isActive());
        EXPECT_EQ(cancels, 0);
    }
    EXPECT_EQ(cancels, 1);
    auto s = make();
    s = make(); // the first goes
    EXPECT_EQ(cancels, 2);
    s.cancel();
    s.cancel();
    EXPECT_EQ(cancels, 3);
    EXPECT_FALSE(s);
    {
        auto free = make();
        // A released handle no longer cancels, so the count stays at 3 after the block.
        free.release();
    }
    EXPECT_EQ(cancels, 3);
}

TEST_F(SubscriptionTest, ASetCancelsItsMembersNewestFirstAndDropsSpentOnes) {
    std::vector<int> order;
    bool spent = false;
    {
        pf::Subscriptions set;
        set += pf::Subscription([&] { order.push_back(1); });
        set += pf::Subscription([&] { order.push_back(2); });
        // The second function tells whether the subscription is still live. The set's size goes by
        // it, so the count falls from 3 to 2 as soon as the flag changes.
        set += pf::Subscription([&] { order.push_back(3); }, [&] { return !spent; });
        EXPECT_EQ(set.size(), 3u);
        spent = true;
        EXPECT_EQ(set.size(), 2u);
        set += pf::Subscription([&] { order.push_back(4); });
    }
    // The spent one was dropped (and told) when the fourth came.
    EXPECT_EQ(order, (std::vector<int>{3, 4, 2, 1}));
}

TEST_F(SubscriptionTest, RunLoopDelaysAndRepeatsEndWithTheirHandles) {
    auto& loop = pf::RunLoop::main();
    int once = 0, repeats = 0, dropped = 0;
    auto a = loop.after(0.5, [&] { ++once; });
    auto r = loop.every(1, [&] { ++repeats; });
    {
        // The handle goes at the end of this block, before the loop has run, so its delay never
        // fires.
        auto d = loop.after(0.5, [&] { ++dropped; });
    }
    runFor(0.6);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(a.isActive()) << "a fired delay is spent";
    EXPECT_EQ(dropped, 0);
    // 3.1 seconds have now passed in all, which gives repeats at 1, 2 and 3.
    runFor(2.5);
    EXPECT_EQ(repeats, 3);
    r.cancel();
    runFor(3);
    EXPECT_EQ(repeats, 3);
}

TEST_F(SubscriptionTest, TargetKeyedDelaysKeepTheirCancelsAndFreeWhatTheyHold) {
    auto& loop = pf::RunLoop::main();
    int target = 0, other = 0;
    std::vector<std::string> fired;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    // The lambda holds its own copy of the shared pointer. After held.reset() below, that copy is
    // the last owner, so the weak pointer shows when the loop destroys the callback.
    loop.performAfterDelay(&target, "a", 1, [&, held] { fired.push_back("a"); });
    loop.performAfterDelay(&target, "b", 1, [&] { fired.push_back("b"); });
    loop.performAfterDelay(&other, "a", 1, [&] { fired.push_back("other"); });
    const auto c = loop.performAfterDelay(&target, "c", 1, [&] { fired.push_back("c"); });
    held.reset();
    // Target and name must both match: "b" of the same target and "a" of the other one still fire.
    loop.cancelPreviousPerformRequests(&target, "a");
    EXPECT_TRUE(watch.expired()) << "a cancelled call lets go of its captures at once";
    loop.cancel(c);
    runFor(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "other"}));
    loop.performAfterDelay(&target, "d", 1, [&] { fired.push_back("d"); });
    // Without a name, what is pending for the target is cancelled, so "d" adds nothing to the two
    // entries.
    loop.cancelPreviousPerformRequests(&target);
    runFor(2);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(SubscriptionTest, NamedCallsCancelByNameAndGoWithTheirOwner) {
    std::vector<std::string> fired;
    {
        pf::PendingCalls calls;
        calls.later("poll", 1, [&] { fired.push_back("poll 1"); });
        // A second call under the same name does not replace the first; both are pending, and one
        // cancel removes both.
        calls.later("poll", 2, [&] { fired.push_back("poll 2"); });
        calls.later("report", 1, [&] {
            fired.push_back("report");
            calls.cancel("report"); // from within its own call
        });
        // Still pending when calls is destroyed at 1.5 seconds. The long run after the block shows
        // that it went with its owner.
        calls.later("late", 5, [&] { fired.push_back("late"); });
        EXPECT_EQ(calls.pending("poll"), 2u);
        calls.cancel("poll");
        EXPECT_EQ(calls.pending("poll"), 0u);
        runFor(1.5);
        EXPECT_EQ(calls.pending("report"), 0u);
    }
    runFor(10);
    EXPECT_EQ(fired, std::vector<std::string>{"report"});
}

// Any thread may schedule; the callback runs on the main thread.
TEST_F(SubscriptionTest, ScheduleFromAWorkerFiresOnTheMainThread) {
    auto& loop = pf::RunLoop::main();
    std::thread::id ranOn;
    // The join comes before the loop runs, so the schedule is in place, and ranOn is written and
    // read on the main thread only.
    std::thread([&] { loop.schedule(0.2, [&] { ranOn = std::this_thread::get_id(); }); }).join();
    runFor(0.5);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(SubscriptionTest, ObserversHearOnTheThreadTheyChoseUntilTheirHandleGoes) {
    auto& center = pf::NotificationCenter::defaultCenter();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> heard;
    std::thread::id postingHeardOn, mainHeardOn;
    auto posting = center.observe("LifetimeTestPing", nullptr, [&](const pf::Notification& n) {
        postingHeardOn = std::this_thread::get_id();
        heard.push_back("posting " + n.userInfo().value("v", std::string()));
    });
    auto onMain = center.observe(
        "LifetimeTestPing", nullptr,
        [&](const pf::Notification& n) {
            mainHeardOn = std::this_thread::get_id();
            heard.push_back("main " + n.userInfo().value("v", std::string()));
        },
        pf::NotificationCenter::Delivery::MainThread);
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        center.post("LifetimeTestPing", nullptr, nlohmann::json{{"v", "1"}});
    }).join();
    // The observer without a delivery choice has heard it on the worker, inside post. The
    // main-thread one waits for the loop to run.
    EXPECT_EQ(heard, std::vector<std::string>{"posting 1"});
    EXPECT_EQ(postingHeardOn, worker);
    runFor(0.01);
    EXPECT_EQ(heard, (std::vector<std::string>{"posting 1", "main 1"}));
    EXPECT_EQ(mainHeardOn, mainThread);

    // Posted from the main thread, both hear it at once.
    center.post("LifetimeTestPing", nullptr, nlohmann::json{{"v", "2"}});
    EXPECT_EQ(heard.size(), 4u);

    // A hop still on its way when the handle goes is not delivered.
    std::thread([&] { center.post("LifetimeTestPing", nullptr, nlohmann::json{{"v", "3"}}); }).join();
    // "posting 3" was heard during the post, but the main-thread delivery is still queued.
    // Cancelling before the loop runs drops it, so the total is 2 + 2 + 1 = 5.
    onMain.cancel();
    posting.cancel();
    runFor(0.01);
    center.post("LifetimeTestPing");
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard.back(), "posting 3");
}

TEST_F(SubscriptionTest, RemovingObserversByPointerLeavesHandlesAlone) {
    auto& center = pf::NotificationCenter::defaultCenter();
    int byHandle = 0, byPointer = 0;
    auto s = center.observe("LifetimeTestPong", nullptr, [&](const pf::Notification&) { ++byHandle; });
    center.addObserver(nullptr, "LifetimeTestPong", nullptr, [&](const pf::Notification&) { ++byPointer; });
    // Null is a key like another for addObserver, so this removes that registration. The one made
    // by observe has no pointer either, but belongs to its handle and stays.
    center.removeObserver(nullptr);
    center.post("LifetimeTestPong");
    EXPECT_EQ(byHandle, 1);
    EXPECT_EQ(byPointer, 0);
}

} // namespace

/*
 * Tests the wrapper that puts feedback calls on a dispatch queue instead of making them at once.
 * Most tests use the main queue, whose work waits until drainMain runs the loop, so the state
 * before and after delivery can both be checked. One test uses a separate serial queue and waits
 * for it with an empty sync. The rest concerns ownership: with clean-up switched on, an ending
 * call empties the wrapped feedback and makes the wrapper let go of it, provided the feedback
 * supports clean-up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"
#include "Y4Marketing/Classes/Utils/task/Y4QueueTaskFeedbackWrapper.h"
#include "support/TestEnv.h"

namespace {

// A feedback that does not answer the optional clean-up.
class PlainFeedback : public Y4TaskFeedback {
public:
    void onStart() override { ++starts; }
    void onCancel() override {}
    void onFinish(const std::any&) override { ++finishes; }
    void onError(const pf::Error&) override {}
    int starts = 0, finishes = 0;
};

class Y4QueueTaskFeedbackWrapperTest : public corvo::test::TestEnv {
protected:
    // Builds a feedback whose blocks append to calls, which is captured by reference and so must
    // outlive any queued work. All four blocks hold a copy of captured, so a weak_ptr to it
    // expires only when the last of them is gone.
    std::shared_ptr<Y4BlockTaskFeedback> recording(std::vector<std::string>& calls,
                                                   std::shared_ptr<int> captured = {}) {
        return std::make_shared<Y4BlockTaskFeedback>(
            [&calls, captured] { calls.push_back("start"); }, [&calls, captured] { calls.push_back("cancel"); },
            [&calls, captured](const std::any& r) {
                // The any_cast throws for other types, so tests must pass a std::string and not a
                // bare literal; an empty result is recorded as "nil".
                calls.push_back("finish:" + (r.has_value() ? std::any_cast<std::string>(r) : std::string("nil")));
            },
            [&calls, captured](const pf::Error& e) { calls.push_back("error:" + e.domain); });
    }
    // Runs what is already queued on the main loop without waiting for more.
    static void drainMain() { pf::RunLoop::main().runFor(0); }
};

TEST_F(Y4QueueTaskFeedbackWrapperTest, CallsReturnAtOnceAndArriveOnTheQueueInOrder) {
    std::vector<std::string> calls;
    auto wrapper =
        Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(recording(calls), pf::DispatchQueue::main());
    wrapper->onStart();
    wrapper->onFinish(std::string("result"));
    // The test itself runs on the main thread, yet the calls are still queued and not made inline.
    EXPECT_TRUE(calls.empty());
    // The caller may drop everything: queued work keeps the wrapper and its feedback alive.
    wrapper.reset();
    drainMain();
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "finish:result"}));
}

TEST_F(Y4QueueTaskFeedbackWrapperTest, CleanUpAfterTheEndEmptiesTheWrappedFeedback) {
    std::vector<std::string> calls;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto feedback = recording(calls, captured);
    // Leaves the copies in the blocks as the only owners of the int.
    captured.reset();
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(feedback, pf::DispatchQueue::main());
    wrapper->setShouldCleanUpWhenDone(true);
    wrapper->onFinish(std::string("r"));
    drainMain();
    EXPECT_EQ(calls, (std::vector<std::string>{"finish:r"}));
    EXPECT_FALSE(wrapper->feedback());
    // The local feedback pointer still holds the object, so the empty blocks and the expired watch
    // below come from the clean-up and not from its destruction.
    EXPECT_FALSE(feedback->onFinishBlock());
    EXPECT_FALSE(feedback->onStartBlock());
    EXPECT_TRUE(watch.expired());
    // A late call finds nothing to call.
    wrapper->onError(pf::Error{"late", 1, ""});
    drainMain();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Y4QueueTaskFeedbackWrapperTest, EveryEndingCallCleansUp) {
    // The loop variable is a std::string so that the comparisons with literals below compare text
    // and not pointers.
    for (const std::string end : {"cancel", "error"}) {
        std::vector<std::string> calls;
        auto wrapper =
            Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(recording(calls), pf::DispatchQueue::main());
        wrapper->setShouldCleanUpWhenDone(true);
        if (end == "cancel")
            wrapper->onCancel();
        else
            wrapper->onError(pf::Error{"E", 1, ""});
        drainMain();
        EXPECT_EQ(calls, (std::vector<std::string>{end == "cancel" ? "cancel" : "error:E"}));
        EXPECT_FALSE(wrapper->feedback()) << end;
    }
}

TEST_F(Y4QueueTaskFeedbackWrapperTest, WithoutCleanUpTheFeedbackAndItsBlocksStay) {
    std::vector<std::string> calls;
    auto feedback = recording(calls);
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(feedback, pf::DispatchQueue::main());
    wrapper->onFinish({});
    drainMain();
    EXPECT_EQ(calls, (std::vector<std::string>{"finish:nil"}));
    EXPECT_EQ(wrapper->feedback(), feedback);
    EXPECT_TRUE(feedback->onFinishBlock());
}

TEST_F(Y4QueueTaskFeedbackWrapperTest, AFeedbackWithoutCleanUpStaysWrapped) {
    auto plain = std::make_shared<PlainFeedback>();
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(plain, pf::DispatchQueue::main());
    wrapper->setShouldCleanUpWhenDone(true);
    wrapper->onFinish({});
    drainMain();
    EXPECT_EQ(plain->finishes, 1);
    // Clean-up was requested, but this feedback does not support it, so the wrapper keeps its
    // reference even after the end.
    EXPECT_EQ(wrapper->feedback(), plain);
    EXPECT_FALSE(wrapper->respondsToOnProgressChange());
}

TEST_F(Y4QueueTaskFeedbackWrapperTest, StartBeforeFinishWhenCalledFromAnotherThread) {
    auto queue = std::make_shared<pf::SerialQueue>("feedback");
    // A wrong order would depend on timing between the threads, so one run could miss it.
    for (int run = 0; run < 20; ++run) {
        std::mutex m;
        std::vector<std::string> calls;
        auto feedback = std::make_shared<Y4BlockTaskFeedback>(
            [&] {
                // The blocks run through the queue while calls belongs to the test's thread, hence
                // the lock on both sides.
                std::lock_guard l(m);
                calls.push_back("start");
            },
            [] {},
            [&](const std::any&) {
                std::lock_guard l(m);
                calls.push_back("finish");
            },
            [](const pf::Error&) {});
        auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(feedback, queue);
        wrapper->setShouldCleanUpWhenDone(true);
        // Moving the wrapper in leaves the test without a reference, so the queued work has to
        // carry it once the thread's closure is gone.
        std::thread task([w = std::move(wrapper)] {
            w->onStart();
            // Queued right behind the start: the clean-up that follows finish must not drop the
            // start block before it has run.
            w->onFinish({});
        });
        task.join();
        // On a serial queue an empty sync returns only after the work queued before it, and the
        // join above has made sure both calls are queued. Without this wait the check could come
        // too early, and the blocks could use m and calls after the end of the iteration.
        queue->sync([] {});
        std::lock_guard l(m);
        EXPECT_EQ(calls, (std::vector<std::string>{"start", "finish"}));
    }
}

TEST_F(Y4QueueTaskFeedbackWrapperTest, ANullFeedbackIsRefused) {
    try {
        // The null is refused on creation, in the caller, and not later when a queued call would
        // need the feedback.
        Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(nullptr, pf::DispatchQueue::main());
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "feedback is nil");
    }
}

} // namespace

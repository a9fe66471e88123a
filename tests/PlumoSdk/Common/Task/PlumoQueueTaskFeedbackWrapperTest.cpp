/*
 * Checks that task callbacks made on one thread are heard on the queue where their wrapper was
 * made. A block feedback records what it hears, the wrapper around it is made on the main thread
 * or inside a background operation, and a separate worker queue makes the calls. Null blocks and a
 * null feedback are covered too, as is the operation queue on its own: its order and its
 * suspension.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include <atomic>
#include <thread>

#include "Platform/Core/RunLoop.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Task/PlumoQueueTaskFeedbackWrapper.h"
#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoQueueTaskFeedbackWrapperTest : public plumo::test::PlumoTestEnv {};

// Each call posts the wrapper as a shared owner of the work: only its factory makes one.
static_assert(!std::is_constructible_v<PlumoQueueTaskFeedbackWrapper, std::shared_ptr<PlumoTaskFeedback>,
                                       std::shared_ptr<pf::DispatchQueue>>);
static_assert(!std::is_copy_constructible_v<PlumoQueueTaskFeedbackWrapper>);

TEST_F(PlumoQueueTaskFeedbackWrapperTest, CallbacksMadeOnAWorkerReachTheMainThreadInOrderAfterTheWorkerMovedOn) {
    // Has no lock: the callbacks that fill it are to run on the main thread, which is also the one
    // that reads it.
    std::vector<std::string> heard;
    std::atomic<bool> offMain{false};
    auto feedback = std::make_shared<PlumoBlockTaskFeedback>(
        [&] {
            // Latches, so one callback off the main thread fails the test even if a later one runs
            // on it.
            offMain = offMain || !pf::RunLoop::main().isMainThread();
            heard.push_back("start");
        },
        [&] { heard.push_back("cancel"); }, nullptr,
        [&](const std::any& r) {
            offMain = offMain || !pf::RunLoop::main().isMainThread();
            heard.push_back("finish " + std::any_cast<std::string>(r));
        },
        nullptr);
    auto wrapper = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(feedback);
    auto worker = PlumoOperationQueue::make("Worker");
    std::atomic<bool> workerDone{false};
    worker->addOperation([wrapper, &workerDone] {
        wrapper->onStart();
        std::string result = "result";
        wrapper->onFinish(result); // the local goes before the main thread runs the callback
        workerDone = true;
    });
    wrapper.reset();
    // Blocks the main thread without turning its run loop, so both calls are posted by now but
    // neither has been heard.
    worker->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(workerDone);
    EXPECT_TRUE(heard.empty());
    pf::RunLoop::main().runUntil([&] { return heard.size() == 2; });
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "finish result"}));
    EXPECT_FALSE(offMain);
}

TEST_F(PlumoQueueTaskFeedbackWrapperTest, AWrapperMadeOnABackgroundQueueDeliversToThatQueue) {
    auto background = PlumoOperationQueue::make("Background");
    auto worker = PlumoOperationQueue::make("Worker");
    std::atomic<bool> onBackground{false};
    std::atomic<bool> delivered{false};
    std::shared_ptr<pf::DispatchQueue> seen;
    background->addOperation([&] {
        auto feedback =
            std::make_shared<PlumoBlockTaskFeedback>(nullptr, nullptr, nullptr, nullptr, [&](const pf::Error& e) {
                seen = PlumoOperationQueue::currentQueue();
                onBackground = e.code == 5;
                // Set last: the main thread reads the plain pointer `seen` only after it has seen
                // this atomic flag, so that write is visible to it.
                delivered = true;
            });
        auto wrapper = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(feedback);
        worker->addOperation([wrapper] { wrapper->onError(pf::Error{"x", 5, ""}); });
    });
    pf::RunLoop::main().runUntil([&] { return delivered.load(); });
    // The background operation and the feedback's block use this test's locals by reference, so
    // the queues are drained before those go.
    worker->waitUntilAllOperationsAreFinished();
    background->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(onBackground);
    EXPECT_EQ(seen.get(), background.get());
}

TEST_F(PlumoQueueTaskFeedbackWrapperTest, ABlockFeedbackWithoutBlocksIgnoresEveryCall) {
    PlumoBlockTaskFeedback empty(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NO_THROW({
        empty.onStart();
        empty.onCancel();
        empty.onResults(1);
        empty.onFinish({});
        empty.onError(pf::Error{});
    });
    EXPECT_EQ(PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(nullptr), nullptr);
}

TEST(PlumoOperationQueue, RunsStrictlyInOrderAndASuspendedQueueNeverStartsWhatIsLeft) {
    auto q = PlumoOperationQueue::make("Serial");
    std::vector<int> order;
    std::mutex m;
    for (int i = 0; i < 20; ++i)
        q->addOperation([&, i] {
            // One operation at a time is expected; the lock keeps the vector sound even if two did
            // overlap.
            std::lock_guard lock(m);
            order.push_back(i);
        });
    q->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
    q->setSuspended(true);
    bool ran = false;
    q->addOperation([&] { ran = true; });
    // Returns although one operation is left, because a suspended queue does not start it; waiting
    // for an empty queue would hang here.
    q->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran);
}

} // namespace

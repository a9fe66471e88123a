/*
 * Tests the task feedbacks that pass start, progress, finish, error and cancel calls on to stored
 * blocks, and the one that writes a log line for each call. The calls are made directly, with no
 * queue between, so their effect can be checked as soon as they return. Besides construction and
 * arguments, the tests follow ownership: what the blocks capture is released by an explicit
 * clean-up, and a self-holding feedback is released by its first ending call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"
#include "Y4Marketing/Classes/Utils/task/Y4LoggingProgressTaskFeedback.h"
#include "support/LogCapture.h"

namespace {

using V = Y4BlockTaskFeedback::VoidBlock;
using F = Y4BlockTaskFeedback::FinishBlock;
using E = Y4BlockTaskFeedback::ErrorBlock;
using P = Y4BlockProgressTaskFeedback::ProgressBlock;

// Turns a rejected construction into its message, so one comparison checks both that it failed and
// which block was named. An empty string means that nothing was thrown; exceptions of other types
// are not caught here.
std::string failureOf(const std::function<void()>& make) {
    try {
        make();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(Y4BlockTaskFeedbackTest, EveryBlockIsRequiredAndCheckedInOrder) {
    const V v = [] {};
    const F f = [](const std::any&) {};
    const E e = [](const pf::Error&) {};
    const P p = [](float) {};
    // With all four blocks null, the message shows which check comes first.
    EXPECT_EQ(failureOf([&] { Y4BlockTaskFeedback(nullptr, nullptr, nullptr, nullptr); }),
              "onStartBlock must not be nil");
    EXPECT_EQ(failureOf([&] { Y4BlockTaskFeedback(v, nullptr, nullptr, nullptr); }), "onCancelBlock must not be nil");
    EXPECT_EQ(failureOf([&] { Y4BlockTaskFeedback(v, v, nullptr, e); }), "onFinishBlock must not be nil");
    EXPECT_EQ(failureOf([&] { Y4BlockTaskFeedback(v, v, f, nullptr); }), "onErrorBlock must not be nil");
    // The arguments here are start, progress, cancel, finish, error. Both progress and finish are
    // null and finish is named, so the progress block is checked after it.
    EXPECT_EQ(failureOf([&] { Y4BlockProgressTaskFeedback(v, nullptr, v, nullptr, e); }),
              "onFinishBlock must not be nil");
    EXPECT_EQ(failureOf([&] { Y4BlockProgressTaskFeedback(v, nullptr, v, f, e); }),
              "onProgressChangeBlock must not be nil");
    EXPECT_EQ(failureOf([&] { Y4BlockProgressTaskFeedback(v, p, v, f, e); }), "");
}

TEST(Y4BlockTaskFeedbackTest, BlocksRunWithTheirArgumentsOnTheCallersThread) {
    std::vector<std::string> calls;
    std::thread::id progressThread;
    float progress = -1;
    auto fb = std::make_shared<Y4BlockProgressTaskFeedback>(
        [&] { calls.push_back("start"); },
        [&](float value) {
            progress = value;
            progressThread = std::this_thread::get_id();
        },
        [&] { calls.push_back("cancel"); },
        [&](const std::any& r) { calls.push_back("finish:" + std::any_cast<std::string>(r)); },
        [&](const pf::Error& e) { calls.push_back("error:" + std::to_string(e.code)); });
    fb->onStart();
    // The join puts the block's writes to progress and progressThread before the reads below,
    // which take no lock.
    std::thread([&] { fb->onProgressChange(0.5f); }).join();
    fb->onFinish(std::string("file.mp4"));
    // Without auto-release or clean-up, an ending call does not disarm the feedback, so error and
    // cancel still arrive after finish.
    fb->onError(pf::Error{"d", 7, "m"});
    fb->onCancel();
    EXPECT_EQ(progress, 0.5f);
    EXPECT_NE(progressThread, std::this_thread::get_id());
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "finish:file.mp4", "error:7", "cancel"}));
    EXPECT_TRUE(fb->respondsToOnProgressChange());
    EXPECT_TRUE(fb->respondsToCleanUpOnDone());
}

TEST(Y4BlockTaskFeedbackTest, CleanUpReleasesWhatTheEndBlocksCaptured) {
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owner;
    int progressCalls = 0;
    // The progress block must not capture owner: it outlives the clean-up and would keep watch
    // from expiring.
    auto fb = std::make_shared<Y4BlockProgressTaskFeedback>([owner] {}, [&](float) { ++progressCalls; }, [owner] {},
                                                            [owner](const std::any&) {}, [owner](const pf::Error&) {});
    // From here only the four blocks keep the int alive.
    owner.reset();
    EXPECT_FALSE(watch.expired());
    fb->cleanUpOnDone();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(fb->onStartBlock());
    EXPECT_FALSE(fb->onFinishBlock());
    // Calls after clean-up do nothing; the progress block is kept.
    fb->onStart();
    fb->onFinish({});
    fb->onProgressChange(0.1f);
    EXPECT_EQ(progressCalls, 1);
}

TEST(Y4BlockTaskFeedbackTest, AutoReleaseKeepsTheFeedbackAliveUntilItsFirstEnd) {
    int finishes = 0;
    auto fb = std::make_shared<Y4BlockTaskFeedback>([] {}, [] {}, [&](const std::any&) { ++finishes; },
                                                    [](const pf::Error&) {});
    std::weak_ptr<Y4BlockTaskFeedback> watch = fb;
    fb->setShouldAutoReleaseWhenDone(true);
    // A raw pointer adds no owner, so once fb is reset the feedback lives only through its own
    // hold on itself.
    Y4BlockTaskFeedback* raw = fb.get();
    fb.reset();
    // Must be an ASSERT: going on with an expired feedback would dereference a dangling pointer.
    ASSERT_FALSE(watch.expired());
    raw->onStart();
    EXPECT_FALSE(watch.expired());
    // This is the last permitted use of raw, since the feedback is destroyed by the time the call
    // returns.
    raw->onFinish({});
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(watch.expired());
}

TEST(Y4LoggingProgressTaskFeedbackTest, WritesOneLinePerCall) {
    corvo::test::LogCapture log;
    Y4LoggingProgressTaskFeedback fb("upload");
    fb.onStart();
    fb.onProgressChange(0.25f);
    fb.onFinish(std::string("done.mp4"));
    fb.onError(pf::Error{"net", 3, "down"});
    fb.onCancel();
    std::vector<std::string> lines;
    for (const auto& l : log.lines())
        lines.push_back(l.second);
    // Progress is written with three decimals, so 0.25 becomes 0.250, and an error as domain, code
    // and message.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Task 'upload' started", "Task 'upload' progress changed to 0.250",
                                        "Task 'upload' finished with result: done.mp4",
                                        "Task 'upload' failed with error: net 3: down", "Task 'upload' canceled"}));
    EXPECT_EQ(Y4LoggingProgressTaskFeedback::describe({}), "(null)");
}

} // namespace

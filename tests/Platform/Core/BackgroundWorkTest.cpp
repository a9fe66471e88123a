#include "Platform/Core/BackgroundWork.h"

#include <gtest/gtest.h>

#include <future>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/RunLoop.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

class BackgroundWorkTest : public TestEnv {};

// Every way of handing work to another thread is counted from the hand-over until the task returns,
// and what a task posts is queued before it stops counting.
TEST_F(BackgroundWorkTest, CountsQueuedAndThreadedTasksUntilTheyReturn) {
    const auto base = pf::BackgroundWork::pending(); // detached work of earlier tests may still run
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto serial = pf::DispatchQueue::serial("background-work-test");
    int posted = 0;
    const auto task = [gate, &posted] {
        gate.wait();
        pf::RunLoop::main().post([&posted] { ++posted; });
    };
    pf::runOnNewThread(task);
    pf::DispatchQueue::global().async(task);
    serial->async(task);
    serial->async(task); // queued behind the first, counted already
    EXPECT_EQ(pf::BackgroundWork::pending(), base + 4);

    release.set_value();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return pf::BackgroundWork::pending() == base; }));
    pf::RunLoop::main().runOnce();
    EXPECT_EQ(posted, 4);
}

} // namespace
} // namespace corvo::test

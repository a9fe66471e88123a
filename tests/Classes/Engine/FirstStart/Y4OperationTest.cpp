/*
 * Drives scripted operations through a real queue and checks how exceptions, dependencies and
 * cancellation show in their end state. Each test links or cancels its operations before handing
 * them to run(), and reads their flags after the queue has reported itself empty. Finish names are
 * posted to the main run loop, which run() itself turns, so the order list is filled and read on
 * one thread.
 */
#include "Classes/Engine/FirstStart/Y4Operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "Classes/Engine/FirstStart/Y4OperationQueue.h"
#include "Platform/Core/RunLoop.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

class ScriptedOperation : public Y4Operation {
public:
    enum class Outcome { Succeed, Fail, Throw };
    ScriptedOperation(const std::string& name, Outcome outcome) : Y4Operation(name), m_outcome(outcome) {}
    // Atomic, so the count stays valid if the queue runs the task on another thread than the
    // test's. A count of 0 proves that the task body was not entered.
    std::atomic<int> runs{0};

protected:
    bool executeTask() override {
        ++runs;
        // The last progress reported; the success test reads 0.5 back, so finishing must not raise
        // it to 1.
        updateProgress(0.5f);
        if (m_outcome == Outcome::Throw)
            throw std::runtime_error("disk on fire");
        return m_outcome == Outcome::Succeed;
    }

private:
    Outcome m_outcome;
};

using Outcome = ScriptedOperation::Outcome;

class Y4OperationTest : public TestEnv {
protected:
    // Runs the operations on a queue until it is empty; answers the finish order.
    std::vector<std::string> run(const std::vector<std::shared_ptr<Y4Operation>>& ops) {
        auto queue = std::make_shared<Y4OperationQueue>("Startup operations queue");
        // Shared with the handlers, so a handler called after a timeout still writes to live
        // memory.
        auto order = std::make_shared<std::vector<std::string>>();
        auto empty = std::make_shared<std::atomic<bool>>(false);
        queue->setFinishedHandler([order](Y4Operation& op) {
            // Copied here because the posted block runs later, when the reference may no longer be
            // valid.
            const std::string name = op.opName();
            pf::RunLoop::main().post([order, name] { order->push_back(name); });
        });
        queue->setOperationsEmptyHandler([empty] { *empty = true; });
        queue->addOperationsWaitUntilFinished(ops);
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return empty->load(); }, 10.0 * corvo::test::kSlowBuildFactor));
        // One more turn of the loop runs name blocks still waiting when the empty flag was seen.
        pf::RunLoop::main().runFor(0);
        return *order;
    }
};

TEST_F(Y4OperationTest, AThrowingTaskFinishesWithoutSuccessAndItsDependentDoesNotRun) {
    auto thrower = std::make_shared<ScriptedOperation>("thrower", Outcome::Throw);
    auto dependent = std::make_shared<ScriptedOperation>("dependent", Outcome::Succeed);
    dependent->addDependency(thrower);
    auto order = run({thrower, dependent});
    // The dependent still passes through the finished handler, although its task is skipped.
    EXPECT_EQ(order, (std::vector<std::string>{"thrower", "dependent"}));
    EXPECT_TRUE(thrower->isFinished());
    EXPECT_FALSE(thrower->succeded());
    EXPECT_TRUE(dependent->isFinished());
    EXPECT_FALSE(dependent->succeded());
    EXPECT_EQ(dependent->runs, 0);
}

TEST_F(Y4OperationTest, ADependentRunsAfterItsDependencySucceeded) {
    auto first = std::make_shared<ScriptedOperation>("first", Outcome::Succeed);
    auto second = std::make_shared<ScriptedOperation>("second", Outcome::Succeed);
    second->addDependency(first);
    // Handed over in reverse, so the expected order comes from the dependency and not from the
    // list.
    EXPECT_EQ(run({second, first}), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(second->succeded());
    EXPECT_FLOAT_EQ(second->progress(), 0.5f);
    EXPECT_FLOAT_EQ(second->jobWeight(), 1.0f);
}

TEST_F(Y4OperationTest, ACancelledTaskFinishesWithoutRunning) {
    auto op = std::make_shared<ScriptedOperation>("cancelled", Outcome::Succeed);
    op->cancel();
    run({op});
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->succeded());
    EXPECT_EQ(op->runs, 0);
}

} // namespace
} // namespace corvo::test

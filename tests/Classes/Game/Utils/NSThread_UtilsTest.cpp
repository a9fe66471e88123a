/*
 * Checks that the main-thread guard passes on the main thread and throws on another.
 */
#include "Classes/Game/Utils/NSThread_Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/TestEnv.h"

namespace {

class NSThread_UtilsTest : public corvo::test::TestEnv {};

TEST_F(NSThread_UtilsTest, PassesOnTheMainThreadAndThrowsElsewhere) {
    EXPECT_NO_THROW(NSThread_Utils::ensureMainThread());
    std::string reason;
    std::thread worker([&] {
        // An exception leaving a thread's function would end the program, so it is caught here and
        // its message compared after join().
        try {
            NSThread_Utils::ensureMainThread();
        } catch (const InternalInconsistencyException& e) {
            reason = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(reason, "Not running on main thread");
}

} // namespace

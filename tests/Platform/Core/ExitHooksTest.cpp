// Exit hooks run once, the newest first: from runExitHooks when a program's main calls it, else from
// exit, before the handlers of libraries set up after them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/Core/ExitHooks.h"

namespace {

std::string g_exitHooksTestHeard;

// Exit's handlers see the hooks' order; the exit status says it to the parent.
void exitHooksTestReport() {
    std::_Exit(g_exitHooksTestHeard == "21" ? 0 : 1);
}

void exitHooksTestReportAfterRun() {
    std::_Exit(g_exitHooksTestHeard == "ba" ? 0 : 1);
}

} // namespace

TEST(ExitHooksTest, HooksRunAtExitNewestFirstBeforeHandlersRegisteredEarlier) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(exitHooksTestReport);
            pf::addExitHook([] { g_exitHooksTestHeard += "1"; });
            pf::addExitHook([] { g_exitHooksTestHeard += "2"; });
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExitHooksTest, ALibrarySetUpAfterTheHooksStillGoesAfterThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pf::addExitHook([] { g_exitHooksTestHeard += "a"; });
            // As a library registers its clean-up at its set-up, after the hooks' handler.
            std::atexit(exitHooksTestReportAfterRun);
            pf::keepExitHooksAheadOfLibraries();
            pf::addExitHook([] { g_exitHooksTestHeard += "b"; });
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExitHooksTest, AProgramRunsThemBeforeItsEndAndEachRunsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(exitHooksTestReport);
            pf::addExitHook([] { g_exitHooksTestHeard += "2"; });
            pf::runExitHooks();
            pf::runExitHooks();
            g_exitHooksTestHeard += "1";
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

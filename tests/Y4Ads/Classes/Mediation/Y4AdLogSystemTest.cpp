/*
 * Checks the ad log by the file it leaves on disk. Each test sets the enabled flag and the level
 * through Y4AdManager, writes with the static functions of Y4AdLogSystem, then reads the whole
 * text back and searches it for lines. The flag and the level are shared static state, so a test
 * has to set them before it writes the lines it judges.
 */
#include <gtest/gtest.h>

#include "AdsTestEnv.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

using corvo::test::AdsTestEnv;

class Y4AdLogSystemTest : public AdsTestEnv {
protected:
    // When the read gives no value the text is empty, so a test expecting a line fails at its own
    // search.
    std::string contents() { return pf::readFileText(Y4AdLogSystem::logFilePath()).value_or(""); }
    static int count(const std::string& text, const std::string& needle) {
        int n = 0;
        // The search resumes one character after the start of the last hit, so overlapping hits
        // count too: "aa" is found twice in "aaa".
        for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
            ++n;
        return n;
    }
};

TEST_F(Y4AdLogSystemTest, OffWritesNothingNotEvenTheFolder) {
    // Nothing here turns logging on, so the test relies on the fixture starting with it off.
    Y4AdLogSystem::logToFile("x");
    Y4AdLogSystem::logError("x");
    EXPECT_FALSE(pf::isDirectory(Y4Utils::documentsPath("Y4AdLogs")));
}

TEST_F(Y4AdLogSystemTest, LevelsFilterAndTwoLaunchesShareOneFile) {
    Y4AdManager::setAdLoggingEnabled(true);
    // Level 2 lets errors (1) and warnings (2) through and holds infos (3) back.
    Y4AdManager::setAdLoggingLevel(2);
    Y4AdLogSystem::logToFile("plain line");
    Y4AdLogSystem::logError("an error");
    Y4AdLogSystem::logWarning("a warning");
    Y4AdLogSystem::logInfo("an info");
    // The file stays and so must the enabled flag, since "second run" is still expected below. The
    // next write adds a second cold start block but no second "Y4Logging started".
    Y4AdLogSystem::resetForTests(); // a second launch
    Y4AdLogSystem::logToFile("second run");
    const auto text = contents();
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(text.rfind("Y4Logging started\n", 0), 0u);
    EXPECT_EQ(count(text, "Y4Logging started"), 1);
    EXPECT_EQ(count(text, "\n\nAPP COLD START " + pf::Sandbox::bundleIdentifier() + ": " +
                              pf::Sandbox::bundleVersion() + "\n\n"),
              2);
    EXPECT_NE(text.find(":\tplain line\n"), std::string::npos);
    EXPECT_NE(text.find("an error"), std::string::npos);
    EXPECT_NE(text.find("a warning"), std::string::npos);
    EXPECT_EQ(text.find("an info"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);
}

// Which of the levelled operations write at each level; the plain one writes at all of them.
class Y4AdLogSystemLevelTest : public Y4AdLogSystemTest, public ::testing::WithParamInterface<int> {};

TEST_P(Y4AdLogSystemLevelTest, WritesUpToItsLevel) {
    const int level = GetParam();
    Y4AdManager::setAdLoggingEnabled(true);
    Y4AdManager::setAdLoggingLevel(level);
    // The plain operation has no level of its own, so its line is expected even at level 0.
    Y4AdLogSystem::logToFileWithFormat("plain");
    Y4AdLogSystem::logError("error");
    Y4AdLogSystem::logWarning("warning");
    Y4AdLogSystem::logInfo("info");
    const auto text = contents();
    EXPECT_NE(text.find(":\tplain\n"), std::string::npos);
    // Comparing two booleans checks both directions: at level 1 the error must be there, at level
    // 0 it must be missing.
    EXPECT_EQ(text.find(":\terror\n") != std::string::npos, level >= 1);
    EXPECT_EQ(text.find(":\twarning\n") != std::string::npos, level >= 2);
    EXPECT_EQ(text.find(":\tinfo\n") != std::string::npos, level >= 3);
}

// Level 2 is covered by the test above; 4 shows that a value beyond the last threshold acts like
// 3.
INSTANTIATE_TEST_SUITE_P(Levels, Y4AdLogSystemLevelTest, ::testing::Values(0, 1, 3, 4),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

} // namespace

/*
 * Checks the SDK's log against real files: when the log is created, how its lines are stamped,
 * which calls reach the file or only the console, and which permissions it gets. The tests log a
 * line and read plumo.log back from the store path. Calling cleanup() closes the log, so the next
 * line has to open whatever then lies at that path.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include "Platform/Core/FileUtils.h"
#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/LogCapture.h"

namespace {

class PlumoLoggerTest : public plumo::test::PlumoTestEnv {
protected:
    std::string logFile() const { return pf::joinPath(PlumoLogger::logStorePath(), "plumo.log"); }
    // A missing log reads as empty text, so a search in it fails like any other miss.
    std::string fileText() const { return pf::readFileText(logFile()).value_or(""); }
};

TEST_F(PlumoLoggerTest, FirstLineCreatesTheFolderAndFileWithTheStartLineThenStampedLines) {
    PlumoLogger::normal("hello");
    EXPECT_TRUE(pf::isDirectory(PlumoLogger::logStorePath()));
    const std::string text = fileText();
    const std::regex pattern("PlumoLogging started\n\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}:\thello\n");
    EXPECT_TRUE(std::regex_match(text, pattern)) << text;
}

TEST_F(PlumoLoggerTest, TimestampIsYearDayMonth) {
    // The stamp is in local time, so the zone is fixed first; tzset() makes the C library take up
    // the change. The day comes before the month: 7 March gives "26/07/03".
    setenv("TZ", "UTC", 1);
    tzset();
    // 2026-03-07 08:09:10.250 UTC
    EXPECT_EQ(PlumoLogger::formatTimestamp(1772870950.25), "26/07/03 08:09:10.250");
}

TEST_F(PlumoLoggerTest, CleanupClosesTheFileAndTheNextLineAppends) {
    PlumoLogger::normal("one");
    PlumoLogger::cleanup();
    PlumoLogger::normal("two");
    const std::string text = fileText();
    EXPECT_NE(text.find("one\n"), std::string::npos);
    EXPECT_NE(text.find("two\n"), std::string::npos);
    // The first and last places found are the same, so reopening the log added no second start
    // line.
    EXPECT_EQ(text.find("PlumoLogging started"), text.rfind("PlumoLogging started"));
}

TEST_F(PlumoLoggerTest, DebugLinesOnlyWhileDebugIsOnAndErrorsReachTheConsoleOnly) {
    corvo::test::LogCapture console;
    PlumoLogger::debug("quiet line");
    PlumoLogger::logDealloc("Thing", this);
    EXPECT_FALSE(console.contains("quiet line"));
    // A suppressed line does not even create the file.
    EXPECT_FALSE(pf::fileExists(logFile()));

    PlumoLogger::error(pf::Error{"d", 7, "broken"}, "Failed thing");
    EXPECT_TRUE(console.contains("Failed thing -- d 7: broken"));
    EXPECT_FALSE(pf::fileExists(logFile()));

    PlumoLogger::setDebugEnabled(true);
    PlumoLogger::debug("loud line");
    PlumoLogger::logDealloc("Thing", this);
    EXPECT_TRUE(console.contains("loud line"));
    EXPECT_NE(fileText().find("loud line"), std::string::npos);
    EXPECT_NE(fileText().find("Dealloc <Thing: 0x"), std::string::npos);
}

// The log is written only as a file of its own: a second name of a file elsewhere (a hard link) or a
// pipe in its place is left alone, and the lines go nowhere.
TEST_F(PlumoLoggerTest, ALogThatIsASecondNameOrAPipeIsNotWrittenThrough) {
    pf::createDirectories(PlumoLogger::logStorePath());
    const std::string outside = pf::joinPath(home(), "outside.txt");
    ASSERT_TRUE(pf::writeFileAtomically(outside, std::string("mine\n")));
    // Both names now lead to the same file, so a write through the log's name would change
    // outside.txt.
    ASSERT_EQ(::link(outside.c_str(), logFile().c_str()), 0);
    PlumoLogger::cleanup();
    PlumoLogger::normal("through the link");
    PlumoLogger::cleanup();
    EXPECT_EQ(pf::readFileText(outside), "mine\n");

    ASSERT_EQ(::unlink(logFile().c_str()), 0);
    // Opening a pipe for writing normally waits for a reader, which would hang the test here.
    ASSERT_EQ(::mkfifo(logFile().c_str(), 0600), 0);
    PlumoLogger::normal("into the pipe"); // returns: nothing reads the pipe
    PlumoLogger::cleanup();
}

// A host app may run with a loose umask: the SDK's log and cache are still the user's alone.
TEST_F(PlumoLoggerTest, TheLogAndTheImageCacheArePrivateWhateverTheHostsUmask) {
    const auto mode = [](const std::string& path) {
        // Zeroed, so a failed stat gives mode 0 and the comparisons below fail.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    // A umask of 0 removes no permission bits, so the modes checked below come from the SDK alone.
    // It applies to the whole process and is put back before the checks.
    const mode_t old = ::umask(0);
    PlumoLogger::normal("private line");
    PlumoImageCache::resetForTests();
    const std::string cache = PlumoImageCache::sharedCache().getCachePathForUrl("http://x/y.png");
    ::umask(old);
    EXPECT_EQ(mode(PlumoLogger::logStorePath()), 0700u);
    EXPECT_EQ(mode(logFile()), 0600u);
    EXPECT_EQ(mode(pf::deletingLastPathComponent(cache)), 0700u);
    PlumoImageCache::resetForTests();
}

} // namespace

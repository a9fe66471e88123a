/*
 * Checks which messages pass at the levels none, warning and debug, and how a passed message is
 * written: tag, level letter, text.
 */
#include <gtest/gtest.h>

#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/LogCapture.h"

namespace {

class Y4QXLoggerTest : public ::testing::Test {
protected:
    // The level is static and outlives a test, so it is put back to none, the state the test
    // expects at its start.
    void TearDown() override { Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone); }
};

TEST_F(Y4QXLoggerTest, SilentAtLevelNoneAndFiltersByLevel) {
    corvo::test::LogCapture log;
    Y4QXLogger::errorWithMessage("MRAID - Parser", "boom");
    Y4QXLogger::debugWithMessage("MRAID - Parser", "detail");
    EXPECT_TRUE(log.lines().empty());

    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelWarning);
    EXPECT_TRUE(log.contains("Vandrel Logger: log level set to warning"));
    // Changing the level writes a line of its own; clearing it leaves the count below to the
    // messages alone.
    log.clear();
    Y4QXLogger::warningWithMessage("MRAID - Parser", "command x is unknown");
    Y4QXLogger::infoWithMessage("MRAID - Parser", "not shown");
    Y4QXLogger::errorWithMessage("QXBrowser", "shown");
    // The warning and the error pass and the info message is dropped, so two lines remain, in
    // calling order.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].second, "MRAID - Parser: (W) command x is unknown");
    EXPECT_EQ(log.lines()[1].second, "QXBrowser: (E) shown");

    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);
    log.clear();
    Y4QXLogger::debugWithMessage("t", "d");
    Y4QXLogger::infoWithMessage("t", "i");
    EXPECT_TRUE(log.contains("t: (D) d"));
    EXPECT_TRUE(log.contains("t: (I) i"));
}

} // namespace

/*
 * Checks how command URLs become JSON answers or refusals, and how property texts become numbers.
 * A table of URLs runs through one parameterised test, which compares the whole answer as text, so
 * an extra or lost field fails too. The log test covers what the table cannot show, the reason for
 * a refusal, and the last test pins the numbers and the defaults of the two property records.
 */
#include <gtest/gtest.h>

#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDOrientationProperties.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDParser.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDResizeProperties.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

namespace {

struct ParseCase {
    std::string url;
    std::string expected; // the answer as JSON text, "refused" for nothing
};

class Y4QXMRAIDParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Y4QXMRAIDParserTest, ParsesCommandUrls) {
    // A parser is made afresh for each case, so no case can depend on what another left in it.
    const auto answer = Y4QXMRAIDParser().parseCommandUrl(GetParam().url);
    EXPECT_EQ(answer ? answer->dump() : "refused", GetParam().expected);
}

// Names ending in a colon are those that may carry a parameter, so expand has one even without a
// URL. Values stay percent-encoded, as %7B%7D shows. The value starts after the first equals sign,
// so url=a=b gives a=b, and of two url entries the last wins. Property sets come back sorted by
// key, and leaving out one entry, such as allowOffscreen, refuses the command.
INSTANTIATE_TEST_SUITE_P(
    Commands, Y4QXMRAIDParserTest,
    ::testing::Values(
        ParseCase{"mraid://close", R"({"command":"close"})"}, ParseCase{"mraid://resize", R"({"command":"resize"})"},
        ParseCase{"mraid://expand", R"({"command":"expand:"})"},
        ParseCase{"mraid://expand?url=http%3A%2F%2Fx", R"({"command":"expand:","paramObj":"http%3A%2F%2Fx"})"},
        ParseCase{"mraid://open?url=a=b", R"({"command":"open:","paramObj":"a=b"})"},
        ParseCase{"mraid://open?url=a&url=b", R"({"command":"open:","paramObj":"b"})"},
        ParseCase{"mraid://open", "refused"}, ParseCase{"mraid://open?x=1", "refused"},
        ParseCase{"mraid://playVideo?url=v.mp4", R"({"command":"playVideo:","paramObj":"v.mp4"})"},
        ParseCase{"mraid://storePicture?url=p.png", R"({"command":"storePicture:","paramObj":"p.png"})"},
        ParseCase{"mraid://createCalendarEvent?eventJSON=%7B%7D",
                  R"({"command":"createCalendarEvent:","paramObj":"%7B%7D"})"},
        ParseCase{"mraid://useCustomClose?useCustomClose=true", R"({"command":"useCustomClose:","paramObj":"true"})"},
        ParseCase{"mraid://setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape",
                  R"({"command":"setOrientationProperties:","paramObj":{"allowOrientationChange":"false",)"
                  R"("forceOrientation":"landscape"}})"},
        ParseCase{"mraid://setResizeProperties?width=300&height=250&offsetX=0&offsetY=0&"
                  "customClosePosition=top-left&allowOffscreen=false",
                  R"({"command":"setResizeProperties:","paramObj":{"allowOffscreen":"false",)"
                  R"("customClosePosition":"top-left","height":"250","offsetX":"0","offsetY":"0","width":"300"}})"},
        ParseCase{"mraid://setResizeProperties?width=300&height=250&offsetX=0&offsetY=0&customClosePosition=top-left",
                  "refused"},
        ParseCase{"mraid://unload", "refused"}, ParseCase{"mraid://unload?x=1", "refused"},
        ParseCase{"mraid://", "refused"}),
    [](const auto& info) {
        // GoogleTest wants parameter names that are unique and hold only letters, digits and
        // underscores, so the raw URL cannot serve as one; the index goes along with it.
        const auto& p = info.param;
        return corvo::test::caseName(info.index, p.url);
    });

TEST(Y4QXMRAIDParserLogTest, RefusalsLeaveOneWarningNamingWhy) {
    corvo::test::LogCapture log;
    // Warnings have to be switched on before parsing, and the level goes back by hand because this
    // plain TEST has no fixture to do it.
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelWarning);
    Y4QXMRAIDParser parser;
    parser.parseCommandUrl("mraid://open");
    parser.parseCommandUrl("mraid://jump?to=1");
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
    EXPECT_TRUE(log.contains("MRAID - Parser: (W) command URL mraid://open is missing parameters"));
    EXPECT_TRUE(log.contains("MRAID - Parser: (W) command jump is unknown"));
}

TEST(Y4QXMRAIDPropertiesTest, TextsBecomeNumbersWithExactComparison) {
    EXPECT_EQ(Y4QXMRAIDResizeProperties::MRAIDCustomClosePositionFromString("top-left"), 0);
    EXPECT_EQ(Y4QXMRAIDResizeProperties::MRAIDCustomClosePositionFromString("center"), 3);
    EXPECT_EQ(Y4QXMRAIDResizeProperties::MRAIDCustomClosePositionFromString("bottom-right"), 6);
    // An unknown word gives 2, the number a new record starts with, rather than an error.
    EXPECT_EQ(Y4QXMRAIDResizeProperties::MRAIDCustomClosePositionFromString("middle"), 2);
    EXPECT_EQ(Y4QXMRAIDOrientationProperties::MRAIDForceOrientationFromString("landscape"), 1);
    // The capital letter makes this an unknown word, so the answer is 2, which is also the default
    // of a new record.
    EXPECT_EQ(Y4QXMRAIDOrientationProperties::MRAIDForceOrientationFromString("Portrait"), 2);
    Y4QXMRAIDResizeProperties resize;
    EXPECT_TRUE(resize.allowOffscreen());
    EXPECT_EQ(resize.customClosePosition(), 2);
    Y4QXMRAIDOrientationProperties orientation;
    EXPECT_TRUE(orientation.allowOrientationChange());
    EXPECT_EQ(orientation.forceOrientation(), 2);
}

} // namespace

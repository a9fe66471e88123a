// The title and message editor's limits: UTF-8 bytes and no "<" or ">" for YouTube, characters and
// no limit for the others.
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"

#include "Classes/Sharing/SharingTestSupport.h"

using namespace sharingtest;

struct LimitCase {
    const char* name;
    const char* id;
    std::string current;
    std::size_t location, length;
    std::string replacement;
    std::size_t limit;
    bool blocked;
};

class Y4SharingEditTitleAndMessageViewTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Y4SharingEditTitleAndMessageViewTest, Limits) {
    const LimitCase& c = GetParam();
    ScriptedFlow flow(c.id);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::shouldBlockReplacementForFlow(c.current, c.location, c.length,
                                                                              c.replacement, flow, c.limit),
              c.blocked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Y4SharingEditTitleAndMessageViewTest,
    ::testing::Values(LimitCase{"AsciiToTheLimit", "YT", std::string(99, 'a'), 99, 0, "b", 100, false},
                      LimitCase{"AsciiOverTheLimit", "YT", std::string(100, 'a'), 100, 0, "b", 100, true},
                      // "é" is two bytes: 99 bytes + 2 passes 100.
                      LimitCase{"TwoByteLetterCountsTwice", "YT", std::string(99, 'a'), 99, 0, "\xC3\xA9", 100, true},
                      LimitCase{"ReplacingFreesItsBytes", "YT", std::string(98, 'a') + "\xC3\xA9", 98, 2, "xy", 100,
                                false},
                      LimitCase{"AngleBracketRefusedForYouTube", "YT", "", 0, 0, "<b>", 0, true},
                      LimitCase{"AngleBracketFineElsewhere", "FB", "", 0, 0, "<b>", 0, false},
                      LimitCase{"OthersCountCharacters", "FB", std::string(99, 'a'), 99, 0, "\xC3\xA9", 100, false},
                      LimitCase{"NoLimit", "FB", std::string(6000, 'a'), 6000, 0, "a", 0, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(Y4SharingEditTitleAndMessageViewLimitTest, LimitsByFlow) {
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(ScriptedFlow("YT")), 100u);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxMessageLengthForFlow(ScriptedFlow("YT")), 5000u);
    EXPECT_EQ(Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(ScriptedFlow("FB")), 0u);
}

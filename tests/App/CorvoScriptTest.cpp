/*
 * Checks how a script of timed input lines becomes a list of actions, or is refused with one error
 * naming its line. Text goes through parseScript with a screen size, and the ScriptResult that
 * comes back holds either the actions or the error with its line number. Two tables drive the
 * parameterised tests, one of lines that must parse and one of scripts that must fail, while the
 * single tests cover tilt, wait, ordering, screen bounds and escaping. The last tests go through
 * loadScript, which reads a file and so can also fail on the file itself or on a missing
 * screenshot folder.
 */
#include "app/CorvoScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

using Kind = ScriptAction::Kind;
// Both edges count as on the screen: the tables accept a tap at (0, 1024) and refuse one at x 769.
const pf::Size kTablet{768, 1024};

// One line and the action it must give. A tap or hold expects `to` equal to `from`, and a command
// without a point expects both at {} with a duration of 0.
struct GoodCase {
    const char* line;
    Kind kind;
    double time;
    pf::Point from, to;
    double duration;
    const char* path;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoodCase; without it a failure would show the struct's raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.line;
}

class CorvoScriptGoodLineTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(CorvoScriptGoodLineTest, ReadsTheLine) {
    const GoodCase& c = GetParam();
    const ScriptResult r = parseScript(std::string("# a comment\n\n") + c.line + "\n", kTablet);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.actions.size(), 1u);
    const ScriptAction& a = r.actions[0];
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.line, 3);
    EXPECT_DOUBLE_EQ(a.time, c.time);
    EXPECT_EQ(a.from, c.from);
    EXPECT_EQ(a.to, c.to);
    EXPECT_DOUBLE_EQ(a.duration, c.duration);
    EXPECT_EQ(a.path, c.path);
}

// The rows pin the defaults and limits too. A tap lasts 0.05 s, and a drag without a fifth number
// 0.3 s. A # inside a word belongs to it, so `shot#1.png` stays whole while ` # comment` is
// dropped. Times may have an exponent (1e1 is 10), and 86400 itself is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, CorvoScriptGoodLineTest,
    ::testing::Values(
        GoodCase{"0.5 tap 384 600", Kind::Tap, 0.5, {384, 600}, {384, 600}, 0.05, ""},
        GoodCase{"  2\ttap 0 1024   # the corner", Kind::Tap, 2, {0, 1024}, {0, 1024}, 0.05, ""},
        GoodCase{"1 hold 10.5 20 1.5", Kind::Hold, 1, {10.5, 20}, {10.5, 20}, 1.5, ""},
        GoodCase{"3 drag 100 200 300 400", Kind::Drag, 3, {100, 200}, {300, 400}, 0.3, ""},
        GoodCase{"3 drag 100 200 300 400 2", Kind::Drag, 3, {100, 200}, {300, 400}, 2, ""},
        GoodCase{"4 screenshot out/my shot#1.png # comment", Kind::Screenshot, 4, {}, {}, 0, "out/my shot#1.png"},
        GoodCase{"5 background", Kind::Background, 5, {}, {}, 0, ""},
        GoodCase{"6 foreground", Kind::Foreground, 6, {}, {}, 0, ""},
        GoodCase{"1e1 quit", Kind::Quit, 10, {}, {}, 0, ""}, GoodCase{"86400 quit", Kind::Quit, 86400, {}, {}, 0, ""}),
    [](const auto& info) {
        // GoogleTest wants case names that are unique in the suite and free of blanks and
        // punctuation, so the raw line cannot serve as one.
        const auto& p = info.param;
        return corvo::test::caseName(p.line);
    });

// The rate may be negative or zero, but it must be there and be a number.
TEST(CorvoScriptTiltTest, ReadsTheRotationRate) {
    const ScriptResult r = parseScript("0 tilt 0\n2 tilt -1.5\n", kTablet);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.actions.size(), 2u);
    EXPECT_EQ(r.actions[1].kind, Kind::Tilt);
    EXPECT_DOUBLE_EQ(r.actions[1].rate, -1.5);
    EXPECT_FALSE(parseScript("1 tilt\n", kTablet).ok());
    EXPECT_FALSE(parseScript("1 tilt fast\n", kTablet).ok());
}

// A wait's text is the rest of the line, its own blanks kept, up to a comment.
TEST(CorvoScriptWaitTest, ReadsTheBoundAndTheText) {
    const ScriptResult r =
        parseScript("24 wait 30 Your video was  uploaded.  # the peer answered\n24 tap 1 1\n", kTablet);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.actions.size(), 2u);
    EXPECT_EQ(r.actions[0].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(r.actions[0].time, 24);
    EXPECT_DOUBLE_EQ(r.actions[0].within, 30);
    EXPECT_EQ(r.actions[0].text, "Your video was  uploaded.");
    // The 30 s bound does not push the end to 54, so the tap at 24 on the next line is no overlap.
    EXPECT_DOUBLE_EQ(r.actions[0].endTime(), 24) << "the next line may start at the wait's time";
}

// A script and the refusal it must meet. `line` counts from 1 and includes blank and comment
// lines.
struct BadCase {
    const char* text;
    int line;
    const char* message; // a part of the error
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.text;
}

class CorvoScriptBadLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(CorvoScriptBadLineTest, RefusesTheScriptWithTheLineNumber) {
    const BadCase& c = GetParam();
    const ScriptResult r = parseScript(c.text, kTablet);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.actions.empty());
    EXPECT_EQ(r.errorLine, c.line);
    EXPECT_EQ(r.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
}

// Several rows turn on when the earlier action ends: a hold at 1 for 2 s is over at 3, so a
// screenshot at 2.5 is refused. The length of a hold counts against the day as well, so one
// starting at 86399 fails through its 1e300 s although its start is in range.
INSTANTIATE_TEST_SUITE_P(
    Lines, CorvoScriptBadLineTest,
    ::testing::Values(
        BadCase{"1 tap 1 1\nsoon tap 1 1\n", 2, "'soon' is not a time"}, BadCase{"-1 tap 1 1", 1, "before the launch"},
        BadCase{"nan tap 1 1", 1, "not a time"}, BadCase{"1", 1, "a command must follow"},
        BadCase{"# c\n1 tapp 1 1", 2, "unknown command 'tapp'"}, BadCase{"1 tap 1", 1, "usage: TIME tap X Y"},
        BadCase{"1 tap 1 2 3", 1, "usage: TIME tap X Y"}, BadCase{"1 tap 1 y", 1, "'y' is not a number"},
        BadCase{"1 tap 769 10", 1, "off the 768x1024 screen"}, BadCase{"1 drag 1 1 1 -1", 1, "(1, -1) is off"},
        BadCase{"1 hold 1 1 0", 1, "more than 0 seconds"}, BadCase{"1 drag 1 1 2 2 -0.5", 1, "more than 0 seconds"},
        BadCase{"1 screenshot", 1, "usage: TIME screenshot FILE.png"},
        BadCase{"1 quit now", 1, "quit takes nothing after it, not 'now'"},
        BadCase{"1 background 2", 1, "background takes nothing after it, not '2'"},
        BadCase{"2 tap 1 1\n\n1 tap 1 1", 3, "before line 1 is over"},
        BadCase{"1 hold 1 1 2\n2.5 screenshot a.png", 2, "before line 1 is over (3 s)"},
        BadCase{"1 quit\n2 tap 1 1", 2, "nothing can follow the quit of line 1"},
        // App time never reaches a time past a day: the run would spin for ever.
        BadCase{"1 tap 1 1\n1e308 quit", 2, "the time 1e308 lies past the end of any run (86400 s, a day)"},
        BadCase{"86400.5 tap 1 1", 1, "past the end of any run"},
        BadCase{"86399 hold 1 1 1e300", 1, "the finger would stay down past the end of any run"},
        BadCase{"1 wait", 1, "usage: TIME wait SECONDS TEXT"}, BadCase{"1 wait 5", 1, "usage: TIME wait SECONDS TEXT"},
        BadCase{"1 wait Ready now", 1, "'Ready' is not a number of seconds"},
        BadCase{"1 wait 0 Ready", 1, "a wait lasts more than 0 seconds and at most 86400 (a day), not 0"},
        BadCase{"1 wait 1e6 Ready", 1, "a wait lasts more than 0 seconds"}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(p.text, p.message);
    });

// The first tap runs from 0 to 0.05, just when the second begins. The screenshot and the quit
// share time 1, so a screenshot takes no script time. An empty script is valid and has no actions
// to run.
TEST(CorvoScriptTest, KeepsTheOrderAndKnowsWhetherItQuits) {
    const ScriptResult r = parseScript("0 tap 1 1\n0.05 tap 2 2\n1 screenshot a.png\n1 quit\n", kTablet);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.actions.size(), 4u);
    EXPECT_EQ(r.actions[1].from, (pf::Point{2, 2})); // a tap may start as the one before ends
    EXPECT_TRUE(r.quits());
    EXPECT_FALSE(parseScript("1 tap 1 1", kTablet).quits());
    EXPECT_TRUE(parseScript("", kTablet).ok());
}

// The same point lies inside 768x1024 but beyond both sides of 320x480.
TEST(CorvoScriptTest, PointsAreCheckedAgainstTheGivenScreen) {
    EXPECT_TRUE(parseScript("1 tap 700 900", kTablet).ok());
    EXPECT_FALSE(parseScript("1 tap 700 900", {320, 480}).ok());
}

// A line's text comes back in messages that reach a terminal: its control bytes (and bytes that are no
// UTF-8) show escaped, and a long text is cut with its size, as the reader's messages show it.
TEST(CorvoScriptTest, AnEchoedTextShowsItsControlBytesEscapedAndALongOneCut) {
    // Pairs of a text and how it must be shown. Some literals are split because a hex escape takes
    // in the hex digits after it: "\x9b31m" would read as one oversized escape. The limit counts
    // characters, not bytes: in the last row the first three-byte character still fits as the
    // final one shown, and the size given is the limit - 1 + 6 bytes, which is the limit + 5.
    const std::pair<std::string, std::string> cases[] = {
        {"Ready now", "Ready now"},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"a\tb\rc\x7f", "a\\x09b\\x0Dc\\x7F"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6"},
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"}, // the one-byte CSI of some terminals
        {"\x9b"
         "31m\xff",
         "\\x9B31m\\xFF"},                                       // no UTF-8
        {"\xed\xa0\x80|\xe2\x82", "\\xED\\xA0\\x80|\\xE2\\x82"}, // a surrogate, a cut sequence
        {std::string(kShownScriptChars, 'w'), std::string(kShownScriptChars, 'w')},
        {std::string(1 << 20, 'w'), std::string(kShownScriptChars, 'w') + "... (1048576 bytes)"},
        {std::string(kShownScriptChars - 1, 'w') + "\xe2\x82\xac\xe2\x82\xac",
         std::string(kShownScriptChars - 1, 'w') + "\xe2\x82\xac... (" + std::to_string(kShownScriptChars + 5) +
             " bytes)"}};
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(shownScriptText(text), shown) << text.size();

    // The words the reader echoes.
    const std::string escape = "\x1b[2J";
    // The escape stands in turn as the time, the command, a wait's seconds, a coordinate and the
    // word after quit, since these messages quote different words of the line.
    for (const std::string& line :
         {escape + " tap 1 1", "1 " + escape, "1 wait " + escape + " Ready", "1 tap 1 " + escape, "1 quit " + escape}) {
        const ScriptResult r = parseScript(line, kTablet);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error.find('\x1b'), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("\\x1B[2J"), std::string::npos) << r.error;
    }
    // Twice the limit leaves room for the words around the cut text, yet fails at once if the
    // megabyte gets through. The failure output is cut for the same reason.
    const ScriptResult r = parseScript("1 tap 1 " + std::string(1 << 20, 'y'), kTablet);
    EXPECT_LT(r.error.size(), 2 * kShownScriptChars) << r.error.substr(0, 300);

    // And the screenshot whose folder is missing.
    const std::string dir = corvo::test::makeTempDir("corvo-script");
    const std::string path = dir + "/run.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadScript reads it.
    std::ofstream(path) << "1 screenshot " << dir << "/" << escape << "/sub/a.png\n";
    const std::string error = loadScript(path, kTablet).error;
    EXPECT_NE(error.find("its folder " + dir + "/\\x1B[2J does not exist"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(CorvoScriptTest, AFileNamesItselfInItsError) {
    const std::string dir = corvo::test::makeTempDir("corvo-script");
    const std::string path = dir + "/run.txt";
    std::ofstream(path) << "1 tap 1 1\n2 wave\n";
    const ScriptResult r = loadScript(path, kTablet);
    EXPECT_EQ(r.error.rfind(path + ": line 2: unknown command 'wave'", 0), 0u) << r.error;
    // A file that cannot be read must be an error, not an empty script, which would parse as
    // valid.
    EXPECT_FALSE(loadScript(dir + "/missing.txt", kTablet).ok());
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace corvo

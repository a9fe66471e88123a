// A server's pattern matches as an ECMAScript one would, and a pattern built to backtrack forever, or
// one the library refuses, gives no answer instead of hanging or overflowing the stack.
#include "Platform/Core/BoundedPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoundedPattern, MatchesWithLookaroundAndCase) {
    std::string error;
    const auto blackList = pf::BoundedPattern::compile("www\\.youtube\\.com(?!/embed/)", true, &error);
    ASSERT_TRUE(blackList) << error;
    EXPECT_EQ(blackList->search("https://WWW.YouTube.com/watch?v=1"), true);
    EXPECT_EQ(blackList->search("https://www.youtube.com/embed/1"), false);
    EXPECT_EQ(blackList->search("https://wwwxyoutube.com/"), false);
    const auto exact = pf::BoundedPattern::compile("(?<=a)b\\d", false, &error);
    ASSERT_TRUE(exact) << error;
    EXPECT_EQ(exact->search("xab1"), true);
    EXPECT_EQ(exact->search("xAB1"), false);
    EXPECT_EQ(exact->search("cb1"), false);
    // Bytes that are no UTF-8 are plain bytes.
    EXPECT_EQ(exact->search(std::string("\xff\xfe"
                                        "ab2")),
              true);
}

TEST(BoundedPattern, RefusedPatternSaysWhy) {
    std::string error;
    EXPECT_FALSE(pf::BoundedPattern::compile("(unclosed", true, &error));
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
}

// A pattern's own opening settings could turn off the optimisations the limits were weighed with (or
// change how text is read); they are refused, and the verbs that are part of a match are not.
TEST(BoundedPattern, APatternsOwnSettingsAreRefused) {
    for (const char* pattern : {"(*NO_START_OPT)(*NO_AUTO_POSSESS)(*NO_DOTSTAR_ANCHOR)(.+)+#", "(*LIMIT_MATCH=99)a",
                                "(*LIMIT_HEAP=1)a", "(*UTF)a", "(*CRLF)a$", "(*NO_JIT)a"}) {
        std::string error;
        EXPECT_FALSE(pf::BoundedPattern::compile(pattern, true, &error)) << pattern;
        EXPECT_NE(error.find("setting"), std::string::npos) << pattern << ": " << error;
    }
    for (const char* pattern : {"(*FAIL)|a", "(*COMMIT)a", "(*MARK:m)a", "(*pla:a)a"}) {
        std::string error;
        const auto compiled = pf::BoundedPattern::compile(pattern, true, &error);
        ASSERT_TRUE(compiled) << pattern << ": " << error;
        EXPECT_TRUE(compiled->search("xa").has_value()) << pattern;
    }
}

TEST(BoundedPattern, BacktrackingAndDeepSubjectsMeetALimit) {
    std::string error;
    const auto exponential = pf::BoundedPattern::compile("(x+x+)+y", false, &error);
    ASSERT_TRUE(exponential) << error;
    EXPECT_EQ(exponential->search(std::string(60, 'x') + "zy", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    // A long subject under a group repeated per character, which a recursive engine takes on the stack.
    const auto perCharacter = pf::BoundedPattern::compile("^(?:a|b)*$", false, &error);
    ASSERT_TRUE(perCharacter) << error;
    EXPECT_EQ(perCharacter->search(std::string(10'000, 'a')), true);
    EXPECT_EQ(perCharacter->search(std::string(200'000, 'a'), &error), std::nullopt);
    EXPECT_NE(error.find("heap limit"), std::string::npos) << error;
}

} // namespace

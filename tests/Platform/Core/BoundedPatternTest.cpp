// A server's pattern matches as an ECMAScript one would, and a pattern built to backtrack forever, or
// one the library refuses, gives no answer instead of hanging or overflowing the stack.
#include "Platform/Core/BoundedPattern.h"

#include <gtest/gtest.h>

#include <chrono>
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

// The match limit is fitted to short addresses against short patterns: a pattern that needs most of a
// million steps from one place (42 ms on a fast machine, at every address a page asks about) has met
// it, while one that needs thousands has not.
TEST(BoundedPattern, TheMatchLimitIsFittedToShortAddresses) {
    std::string error;
    const auto alternation = pf::BoundedPattern::compile("(a|aa)+(?!)", false, &error);
    ASSERT_TRUE(alternation) << error;
    EXPECT_EQ(alternation->search("https://gallery.example/" + std::string(25, 'a'), &error), std::nullopt);
    EXPECT_NE(error.find("match limit"), std::string::npos) << error;
    EXPECT_EQ(alternation->search("https://gallery.example/" + std::string(15, 'a')), false);
}

// A budget charges each search what the clock says it cost; once the searches have cost more than the
// budget in all, the search that did it and every later one have no answer, and the later ones do not
// search (the clock is not read).
TEST(BoundedPattern, ABudgetEndsThePatternsSearchesOnceTheyHaveCostItInAll) {
    std::string error;
    const auto word = pf::BoundedPattern::compile("corvo", true, &error);
    ASSERT_TRUE(word) << error;
    int reads = 0;
    pf::PatternBudget budget(std::chrono::milliseconds(10), [&] {
        ++reads;
        return std::chrono::nanoseconds(std::chrono::milliseconds(3) * (reads / 2));
    });
    EXPECT_EQ(budget.search(*word, "https://corvo.example/"), true);
    EXPECT_EQ(budget.search(*word, "https://other.example/"), false);
    EXPECT_EQ(budget.search(*word, "https://corvo.example/"), true);
    EXPECT_FALSE(budget.isSpent()) << "9 ms of 10";
    EXPECT_EQ(budget.search(*word, "https://corvo.example/", &error), std::nullopt);
    EXPECT_TRUE(budget.isSpent());
    EXPECT_EQ(error, "its searches have cost more than 10 ms in all");
    EXPECT_EQ(budget.search(*word, "https://corvo.example/"), std::nullopt);
    EXPECT_EQ(reads, 8);
    EXPECT_EQ(budget.spent(), std::chrono::milliseconds(12));
    // By default the thread's processor time: thousands of steps cost some.
    const auto alternation = pf::BoundedPattern::compile("(a|aa)+(?!)", false, &error);
    ASSERT_TRUE(alternation) << error;
    pf::PatternBudget processor;
    EXPECT_EQ(processor.search(*alternation, std::string(15, 'a')), false);
    EXPECT_GT(processor.spent().count(), 0);
}

} // namespace

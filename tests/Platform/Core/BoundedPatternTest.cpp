// A server's pattern matches as an ECMAScript one would, and a pattern built to backtrack forever, or
// one the library refuses, gives no answer instead of hanging or overflowing the stack; what a search and
// what many searches cost is bounded.
#include "Platform/Core/BoundedPattern.h"

#include "tests/support/DataAddress.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// A pattern that needs most of a million steps (tens of milliseconds) to decide a short address has met
// its bound, while one that needs thousands has not.
TEST(BoundedPattern, TheStepLimitDecidesShortAddresses) {
    std::string error;
    const auto alternation = pf::BoundedPattern::compile("(a|aa)+(?!)", false, &error);
    ASSERT_TRUE(alternation) << error;
    EXPECT_EQ(alternation->search("https://gallery.example/" + std::string(25, 'a'), &error), std::nullopt);
    EXPECT_NE(error.find("match limit"), std::string::npos) << error;
    EXPECT_EQ(alternation->search("https://gallery.example/" + std::string(15, 'a')), false);
}

// One search is bounded over its whole subject, however many places it starts from: a pattern just under
// any bound at each place, or one that scans to the end from each, stops at the subject's step limit,
// while a sane pattern decides a megabyte in a step or two a byte.
TEST(BoundedPattern, OneSearchIsBoundedOverTheWholeSubject) {
    const std::string data = corvo::test::megabyteDataAddress("data:text/plain;base64,", 1);
    struct Case {
        const char* pattern;
        std::string subject;
        std::optional<bool> found;
        std::uint64_t stepsPerByte; // at most, when there is an answer
    };
    const Case cases[] = {
        {"(?:a|aa){1,15}(?!)", "https://gallery.example/" + std::string(10'000, 'a'), std::nullopt, 0},
        {"[a-z]+\\d", std::string(200'000, 'a'), std::nullopt, 0},
        {"(youtube\\.com|youtu\\.be)/(watch|embed)", data, false, 2},
        {"(youtube\\.com|youtu\\.be)/(watch|embed)", data + "youtube.com/watch", true, 2},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto pattern = pf::BoundedPattern::compile(c.pattern, true, &error);
        ASSERT_TRUE(pattern) << error;
        std::uint64_t steps = 0;
        EXPECT_EQ(pattern->search(c.subject, &error, UINT64_MAX, &steps), c.found) << c.pattern;
        // The last step may move over the subject once more.
        const std::uint64_t limit = pf::BoundedPattern::stepLimit(c.subject.size());
        EXPECT_LE(steps, limit + c.subject.size() + 1) << c.pattern;
        if (c.found)
            EXPECT_LE(steps, c.stepsPerByte * c.subject.size()) << c.pattern;
        else
            EXPECT_NE(error.find("more than " + std::to_string(limit) + " steps"), std::string::npos) << error;
    }
}

// A budget charges each search its steps and a little more; a search takes no more than is left, so the
// one that spends the budget still answers, and the later ones have no answer without searching until
// it is renewed. A search the budget stops before it decides has no answer.
TEST(BoundedPattern, ABudgetBoundsSearchesUntilItIsRenewed) {
    std::string error;
    const auto word = pf::BoundedPattern::compile("corvo", true, &error);
    ASSERT_TRUE(word) << error;
    std::uint64_t one = 0;
    ASSERT_EQ(word->search("https://corvo.example/", nullptr, UINT64_MAX, &one), true);
    pf::PatternBudget budget(3 * (one + pf::PatternBudget::kStepsPerSearch));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(budget.search(*word, "https://corvo.example/", &error), true) << i << ": " << error;
    EXPECT_TRUE(budget.isSpent());
    EXPECT_EQ(budget.search(*word, "https://corvo.example/", &error), std::nullopt);
    EXPECT_EQ(error, "the searches have taken all " + std::to_string(3 * (one + pf::PatternBudget::kStepsPerSearch)) +
                         " steps of their budget");
    budget.renew();
    EXPECT_EQ(budget.search(*word, "https://other.example/"), false);
    EXPECT_EQ(budget.search(*word, "https://corvo.example/"), true);

    const auto alternation = pf::BoundedPattern::compile("(a|aa)+(?!)", false, &error);
    ASSERT_TRUE(alternation) << error;
    pf::PatternBudget small(50'000);
    EXPECT_EQ(small.search(*alternation, std::string(22, 'a'), &error), std::nullopt);
    EXPECT_EQ(error, "the searches have taken all 50000 steps of their budget");
    EXPECT_TRUE(small.isSpent());
}

} // namespace

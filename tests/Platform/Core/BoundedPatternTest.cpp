// A server's pattern matches as an ECMAScript one would, and a pattern built to backtrack forever, or
// one the library refuses, gives no answer instead of hanging or overflowing the stack; what a search and
// what many searches cost is bounded.
#include "Platform/Core/BoundedPattern.h"

#include "tests/support/DataAddress.h"
#include "tests/support/SlowBuild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

// An address of two thirds "a", one "b" and a third "a": a back reference to the first run compares
// up to the rest of the address each time it is tried.
std::string backReferenceAddress(std::size_t bytes) {
    return std::string(bytes * 2 / 3, 'a') + "b" + std::string(bytes / 3, 'a');
}

// A back reference that compares and fails moves nowhere, caseless it compares to the address's end:
// a pattern that tries one over and over is held to the address's step limit, however long the address,
// since each compare is charged the bytes it may take.
TEST(BoundedPattern, ABackReferenceTriedOverAndOverMeetsTheLimitAtAnyLength) {
    std::string error;
    const auto pattern = pf::BoundedPattern::compile("(a+)b(?:|){20}\\1(?!)", true, &error);
    ASSERT_TRUE(pattern) << error;
    for (const std::size_t bytes : {10'000u, 100'000u, 1'000'000u}) {
        const std::string subject = backReferenceAddress(bytes);
        const std::uint64_t limit = pf::BoundedPattern::stepLimit(subject.size());
        std::uint64_t steps = 0;
        EXPECT_EQ(pattern->search(subject, &error, UINT64_MAX, &steps), std::nullopt) << bytes;
        EXPECT_NE(error.find("more than " + std::to_string(limit) + " steps"), std::string::npos) << error;
        // The last item's charge is the rest of the address at most.
        EXPECT_LE(steps, limit + 2 * subject.size() + 1) << bytes;
    }
}

// An item that works in place and fails is charged that work: a search that decides is charged at
// least what its back references compared and its repeated characters scanned, and one that would do
// more than the limit allows stops there.
TEST(BoundedPattern, AnItemIsChargedTheWorkItDoesInPlace) {
    const std::string shortAddress = backReferenceAddress(3'000);
    const std::string runs = [] {
        std::string text;
        for (int i = 0; i < 50; ++i)
            text += std::string(1'999, 'a') + "b";
        return text;
    }();
    struct Case {
        const char* pattern;
        bool ignoreCase;
        std::string subject;
        std::uint64_t work; // what the search does in place at least
    };
    const Case cases[] = {
        // 16 ways through the empty groups, each comparing the last 1,000 bytes.
        {"^(a+)b(?:|){4}\\1(?!)", true, shortAddress, 16 * 1'000},
        {"^(?<n>a+)b(?:|){4}\\k<n>(?!)", true, shortAddress, 16 * 1'000},
        {"^(?P<n>a+)b(?:|){4}(?P=n)(?!)", true, shortAddress, 16 * 1'000},
        {"^(a+)b(?:|){4}\\g{-1}(?!)", true, shortAddress, 16 * 1'000},
        {"^(a+)b(?:|){4}(?(1)\\1)(?!)", true, shortAddress, 16 * 1'000},
        {"^(a+)b(?:|){4}\\1{2,}(?!)", true, shortAddress, 16 * 1'000},
        // Case-sensitive, a compare the rest can hold that fails at its last byte.
        {"^(a+)b(?:|){4}\\1(?!)", false, std::string(1'000, 'a') + "b" + std::string(999, 'a') + "c", 16 * 999},
        {"^(a+)b(?:|){20}\\1(?!)", true, shortAddress, UINT64_MAX},
        // From every place, a scan of up to 1,999 bytes before a "b" stops it: about 50 million bytes.
        {"a{2000}(?!)", true, runs, UINT64_MAX},
        {"[^b]{2000}", false, runs, UINT64_MAX},
        {"a{2000}", false, std::string(1'999, 'a') + "b", 1'999},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto pattern = pf::BoundedPattern::compile(c.pattern, c.ignoreCase, &error);
        ASSERT_TRUE(pattern) << c.pattern << ": " << error;
        const std::uint64_t limit = pf::BoundedPattern::stepLimit(c.subject.size());
        std::uint64_t steps = 0;
        const std::optional<bool> found = pattern->search(c.subject, &error, UINT64_MAX, &steps);
        if (c.work <= limit) {
            EXPECT_EQ(found, false) << c.pattern << ": " << error;
            EXPECT_GE(steps, c.work) << c.pattern;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.pattern;
            EXPECT_LE(steps, limit + 2 * c.subject.size() + 1) << c.pattern;
        }
    }
}

// Shapes that cost much on a long address, each held to the same limit: recursion and subroutine calls,
// lookbehind, nested quantifiers, back references caseless or not.
TEST(BoundedPattern, CostlyShapesOnALongAddressMeetTheSameLimit) {
    std::string alternating;
    for (int i = 0; i < 50'000; ++i)
        alternating += "ab";
    const std::string as(100'000, 'a');
    struct Case {
        const char* pattern;
        const std::string& subject;
    };
    const Case cases[] = {
        {"(a|b(?1))*(?!)", alternating},
        {"(?1)(a|b(?2)|(a(?1)))(?!)", alternating},
        {"(?<=a{1000})(?<=a{999}[ab])(?!)", as},
        {"(?<=(a|b)(?:a|b){4})(?:a|aa)*(?!)", as},
        {"(?:a+)+(?!)", as},
        {"(a*)*(?!)", as},
        {"(?:(a)|b)*+(?1)(?!)", alternating},
        {"(?=(a+))\\1(?!)", as},
        {"(\\w+)\\s*\\1\\1\\1\\1\\1\\1\\1\\1\\1", as},
        {"((a+))\\2{100}(?!)", as},
        {"(a+)(?:\\1)*(?!)", as},
        {"(?i)(a+)(?-i)\\1(?!)", as},
        {"\\X{30000}(?!)", as},
    };
    for (const bool ignoreCase : {true, false}) {
        for (const auto& c : cases) {
            std::string error;
            const auto pattern = pf::BoundedPattern::compile(c.pattern, ignoreCase, &error);
            ASSERT_TRUE(pattern) << c.pattern << ": " << error;
            const std::uint64_t limit = pf::BoundedPattern::stepLimit(c.subject.size());
            std::uint64_t steps = 0;
            const std::optional<bool> found = pattern->search(c.subject, &error, UINT64_MAX, &steps);
            EXPECT_NE(found, true) << c.pattern;
            EXPECT_LE(steps, limit + 2 * c.subject.size() + 1) << c.pattern;
        }
    }
}

// A black list of many hosts, each in its group, blocks what it names within the bounds of any pattern,
// however many groups it has; groups that a back reference or a call reads still capture, and a search
// that copies tens of thousands of them at each place stops at its processor time.
TEST(BoundedPattern, APatternOfManyGroupsIsSearchedWithinTheSameBounds) {
    const auto hosts = [](int count) {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? "|(host" : "(host") + std::to_string(i) + "\\.example)";
        return list;
    };
    const auto emptyGroups = [](int count) {
        std::string groups;
        for (int i = 0; i < count; ++i)
            groups += "()";
        return groups;
    };
    struct Case {
        std::string pattern;
        const char* subject;
        bool found;
    };
    const Case cases[] = {
        {hosts(65), "https://HOST64.example/watch?v=1", true},
        {hosts(65), "https://other.example/watch?q=host1", false},
        {hosts(500), "https://HOST499.example/watch?v=1", true},
        {hosts(500), "https://other.example/watch?q=host1", false},
        {hosts(5000), "https://host4999.example/", true},
        {"(?:" + hosts(500) + ")/(?1)", "https://host7.example/host0.example", true},
        {"(?:" + hosts(500) + ")/(?1)", "https://host7.example/host7.example", false},
        {emptyGroups(64) + "(corvo)\\.example/\\65", "https://corvo.example/CORVO", true},
        {emptyGroups(64) + "(corvo)\\.example/\\65", "https://corvo.example/other", false},
        {"(corvo\\.)?(?(1)example|other)/", "https://corvo.example/", true},
        {"(corvo\\.)?(?(1)example|other)/", "https://corvo.other", false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto pattern = pf::BoundedPattern::compile(c.pattern, true, &error);
        ASSERT_TRUE(pattern) << c.pattern.substr(0, 80) << ": " << error;
        EXPECT_EQ(pattern->search(c.subject, &error), c.found) << c.pattern.substr(0, 80) << ": " << error;
    }

    std::string error;
    const auto wide = pf::BoundedPattern::compile("a(?=b)" + emptyGroups(65'000) + "\\1", true, &error);
    ASSERT_TRUE(wide) << error;
    const std::string as(10'000, 'a');
    const std::uint64_t limit = pf::BoundedPattern::stepLimit(as.size());
    const double before = corvo::test::threadProcessorSeconds();
    EXPECT_EQ(wide->search(as, &error), std::nullopt);
    EXPECT_NE(error.find("of processor time"), std::string::npos) << error;
    // A read of the clock every few hundred steps at most past the bound.
    EXPECT_LT(corvo::test::threadProcessorSeconds() - before,
              1.5e-9 * static_cast<double>(pf::BoundedPattern::processorNanosLimit(limit)));
}

// What the library does that no item shows is bounded by the thread's processor time: a search that
// passes what its steps allow stops, charged all of them, one that matched before keeps its answer, and
// any search is charged the time it took past a base.
TEST(BoundedPattern, ProcessorTimeBoundsWhatTheCountDoesNotSee) {
    std::string error;
    const auto sane = pf::BoundedPattern::compile("(youtube\\.com|youtu\\.be)/(watch|embed)", true, &error);
    ASSERT_TRUE(sane) << error;
    const std::string data = corvo::test::megabyteDataAddress("data:text/plain;base64,", 1);
    const std::uint64_t limit = pf::BoundedPattern::stepLimit(data.size());
    {
        // A clock that runs a quarter of what the steps allow between two reads.
        static std::uint64_t s_now;
        static std::uint64_t s_tick;
        s_now = 0;
        s_tick = pf::BoundedPattern::processorNanosLimit(limit) / 4;
        pf::BoundedPattern::setProcessorClockForTests([] { return s_now += s_tick; });
        struct RealClockAfter {
            ~RealClockAfter() { pf::BoundedPattern::setProcessorClockForTests(nullptr); }
        } realClockAfter;
        std::uint64_t steps = 0;
        EXPECT_EQ(sane->search(data, &error, UINT64_MAX, &steps), std::nullopt);
        EXPECT_NE(error.find("ms of processor time over " + std::to_string(data.size()) + " bytes"), std::string::npos)
            << error;
        EXPECT_EQ(steps, limit + 1);
        EXPECT_EQ(sane->search("youtu.be/watch" + data, &error), true);
        pf::PatternBudget budget(limit);
        EXPECT_EQ(budget.search(*sane, data), std::nullopt);
        EXPECT_TRUE(budget.isSpent());
        // A short search read the clock when it began and when it ended: it is charged the time past the
        // base, and keeps its answer.
        s_tick = pf::BoundedPattern::processorNanosLimit(1'000);
        EXPECT_EQ(sane->search("https://youtu.be/watch?v=1", &error, UINT64_MAX, &steps), true);
        EXPECT_EQ(steps, 1'000u);
    }
    EXPECT_EQ(sane->search(data, &error), false) << error;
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

#pragma once
// A regular expression that came from outside (a server's setting), matched in bounded time and
// memory: PCRE2 with a bound on the steps of one search over the whole subject and a heap limit,
// backtracking on the heap rather than the stack; and PatternBudget, a bound on what one pattern's
// searches cost in all between two renewals.
// The syntax is Perl's, which holds ECMAScript's everyday forms (classes, groups, lookahead and
// lookbehind, \d \s \w \b). Any thread; one pattern may be used by several threads at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

class BoundedPattern {
public:
    // A search's steps, counted from every place in the subject it starts at: each item of the pattern
    // tried counts one, and each byte the match moves over (forward, or back when it backtracks) one
    // more, so a scan that runs to the end of the subject from every place costs what it does. An item
    // that can work in place and fail without moving is charged that work too: a back reference the
    // bytes it compares (its group's length, each repetition its quantifier asks at least), a repeated
    // character the least repetitions it scans, each at most the rest of the subject. A search may take
    // kBaseSteps and kStepsPerByte for each byte of its subject (a sane pattern needs a step or two a
    // byte, so even a megabyte is decided; one that backtracks without end stops there, about 5-10 ms
    // and 0.2-0.3 us a byte on a fast machine), and the heap (KiB) below.
    static constexpr std::uint64_t kBaseSteps = 500'000;
    static constexpr std::uint64_t kStepsPerByte = 16;
    static constexpr unsigned kHeapLimitKiB = 4096;
    static std::uint64_t stepLimit(std::size_t subjectBytes) { return kBaseSteps + kStepsPerByte * subjectBytes; }
    // Whatever the library does that no item shows (walks of its frames in a deep recursion, say) is
    // bounded by the thread's processor time, read every few hundred steps: a search may take
    // kBaseProcessorNanos and kProcessorNanosPerStep for each step it may take (several times what a
    // step costs), times how much slower a sanitizer build runs. One stopped so has cost all its steps,
    // and any search is charged a step for each kProcessorNanosPerStep it took past the base.
    static constexpr std::uint64_t kBaseProcessorNanos = 2'000'000;
    static constexpr std::uint64_t kProcessorNanosPerStep = 50;
    static std::uint64_t processorNanosLimit(std::uint64_t steps);

    // The compiled pattern, or none with the library's reason in `error`. A pattern that opens with a
    // setting of its own ("(*NO_START_OPT)", "(*LIMIT_MATCH=n)", "(*UTF)", ...) is refused: the limits
    // hold as set, with the library's optimisations on. A pattern of any number of groups is taken: each
    // step copies a frame that grows with the groups that capture, and those no back reference, call or
    // condition reads do not; one whose groups are read is held to the same bounds, the heap limit among
    // them, however many it has.
    static std::optional<BoundedPattern> compile(std::string_view pattern, bool ignoreCase, std::string* error);

    // Whether the pattern matches anywhere in the subject; none when a bound was met first (the
    // subject's step limit, or `maxSteps` when it is smaller, the processor time those steps allow, or
    // the heap limit) or the library failed
    // otherwise, with the reason in `error`. A search that matched says so whatever it cost. `steps`,
    // when given, gets the steps the search took.
    std::optional<bool> search(std::string_view subject, std::string* error = nullptr,
                               std::uint64_t maxSteps = UINT64_MAX, std::uint64_t* steps = nullptr) const;

    // The thread's processor clock (ns) the searches read; null puts back the real one. Tests only.
    static void setProcessorClockForTests(std::uint64_t (*clock)());

private:
    struct Code;
    explicit BoundedPattern(std::shared_ptr<const Code> code) : m_code(std::move(code)) {}
    std::shared_ptr<const Code> m_code;
};

// What searches may cost in all between two renewals, for a pattern asked about over and over (every
// address of a page, frames too): one search is bounded, but a page with many addresses that each cost
// a pattern its bound could still cost seconds. Each search is charged its steps and kStepsPerSearch
// more (what setting it up costs), and may take no more than is left: one that this bound stops has no
// answer, and one that matched keeps its answer. Once spent, a search has no answer and does not run
// until the budget is renewed (the gallery renews it for each page it loads). One owner's thread.
class PatternBudget {
public:
    // 100-200 ms of searching on a fast machine, or hundreds of thousands of searches of a sane pattern
    // over ordinary addresses.
    static constexpr std::uint64_t kDefaultSteps = 10'000'000;
    static constexpr std::uint64_t kStepsPerSearch = 16;

    explicit PatternBudget(std::uint64_t steps = kDefaultSteps) : m_steps(steps) {}

    std::optional<bool> search(const BoundedPattern& pattern, std::string_view subject, std::string* error = nullptr);
    void renew() { m_spent = 0; }
    bool isSpent() const { return m_spent >= m_steps; }

private:
    std::string spentReason() const;
    std::uint64_t m_steps;
    std::uint64_t m_spent = 0;
};

} // namespace pf

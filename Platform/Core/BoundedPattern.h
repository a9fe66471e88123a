#pragma once
// A regular expression that came from outside (a server's setting), matched in bounded time and
// memory: PCRE2 with a match limit and a heap limit, backtracking on the heap rather than the stack;
// and PatternBudget, a bound on what one pattern's searches cost in all.
// The syntax is Perl's, which holds ECMAScript's everyday forms (classes, groups, lookahead and
// lookbehind, \d \s \w \b). Any thread; one pattern may be used by several threads at once.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

class BoundedPattern {
public:
    // Backtracking steps a search may take from each place in the subject it starts at (the library
    // counts them afresh at each), and the heap (KiB) it may use; a search past either has no answer.
    // The patterns and subjects this is for are short (an address against a black list): they need
    // hundreds of steps, and a pattern that needs this many from one place backtracks without end.
    static constexpr unsigned kMatchLimit = 100'000;
    static constexpr unsigned kHeapLimitKiB = 4096;

    // The compiled pattern, or none with the library's reason in `error`. A pattern that opens with a
    // setting of its own ("(*NO_START_OPT)", "(*LIMIT_MATCH=n)", "(*UTF)", ...) is refused: the limits
    // hold as set, with the library's optimisations on.
    static std::optional<BoundedPattern> compile(std::string_view pattern, bool ignoreCase, std::string* error);

    // Whether the pattern matches anywhere in the subject; none when a limit was met first (or the
    // library failed otherwise), with its reason in `error`.
    std::optional<bool> search(std::string_view subject, std::string* error = nullptr) const;

private:
    struct Code;
    explicit BoundedPattern(std::shared_ptr<const Code> code) : m_code(std::move(code)) {}
    std::shared_ptr<const Code> m_code;
};

// What one pattern's searches may cost in all, for a pattern asked about over and over (every address
// of a page): the match limit bounds one search from one place, so a pattern just under it, or one
// whose every search starts from many places, could still cost a page seconds. A budget that has been
// spent is a limit met: its search, and every later one, has no answer. The cost is the searching
// thread's processor time (what a search does from every place, in the library's loops as well as its
// steps, and not the time the thread waits for a core), read from a clock a test may hand in its
// place. One owner's thread.
class PatternBudget {
public:
    // A running total of time spent; the difference across a search is what it cost.
    using Clock = std::function<std::chrono::nanoseconds()>;
    static constexpr std::chrono::milliseconds kDefaultBudget{40};

    explicit PatternBudget(std::chrono::nanoseconds budget = kDefaultBudget, Clock clock = {});

    // The pattern's search charged to the budget: none once the budget is spent, without searching,
    // and none from the search that spends it; the reason in `error`.
    std::optional<bool> search(const BoundedPattern& pattern, std::string_view subject, std::string* error = nullptr);
    std::chrono::nanoseconds spent() const { return m_spent; }
    bool isSpent() const { return m_spent > m_budget; }

    // The calling thread's processor time.
    static std::chrono::nanoseconds threadProcessorTime();

private:
    std::string spentReason() const;
    std::chrono::nanoseconds m_budget;
    Clock m_clock;
    std::chrono::nanoseconds m_spent{0};
};

} // namespace pf

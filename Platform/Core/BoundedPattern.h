#pragma once
// A regular expression that came from outside (a server's setting), matched in bounded time and
// memory: PCRE2 with a match limit and a heap limit, backtracking on the heap rather than the stack.
// The syntax is Perl's, which holds ECMAScript's everyday forms (classes, groups, lookahead and
// lookbehind, \d \s \w \b). Any thread; one pattern may be used by several threads at once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

class BoundedPattern {
public:
    // Backtracking steps and heap (KiB) one search may take; a search past either has no answer.
    static constexpr unsigned kMatchLimit = 1'000'000;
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

} // namespace pf

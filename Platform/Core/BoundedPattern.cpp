#include "Platform/Core/BoundedPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <time.h>

#include <algorithm>

namespace pf {

namespace {
std::string boundedPatternMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))
                 : "error " + std::to_string(code);
}
// The setting a pattern opens with ("(*NO_START_OPT)", "(*LIMIT_MATCH=9)", "(*UTF)", ...), if any: one
// can turn off the optimisations the limits were weighed with, or change how the text is read. The
// verbs that may also open a pattern ("(*FAIL)", "(*COMMIT)", "(*MARK:x)") are part of the match.
std::string_view boundedPatternStartSetting(std::string_view pattern) {
    if (pattern.substr(0, 2) != "(*")
        return {};
    std::size_t end = 2;
    while (end < pattern.size() && ((pattern[end] >= 'A' && pattern[end] <= 'Z') ||
                                    (pattern[end] >= '0' && pattern[end] <= '9') || pattern[end] == '_'))
        ++end;
    if (end == 2 || end >= pattern.size() || (pattern[end] != ')' && pattern[end] != '='))
        return {};
    const std::string_view name = pattern.substr(2, end - 2);
    for (const std::string_view verb : {"ACCEPT", "FAIL", "F", "COMMIT", "PRUNE", "SKIP", "THEN", "MARK"})
        if (name == verb)
            return {};
    const std::size_t close = pattern.find(')', end);
    return pattern.substr(0, close == std::string_view::npos ? end : close + 1);
}
} // namespace

struct BoundedPattern::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

std::optional<BoundedPattern> BoundedPattern::compile(std::string_view pattern, bool ignoreCase, std::string* error) {
    // Addresses and other outside text need not be UTF-8, so the pattern works on bytes, as before.
    // \u and \x{..} as ECMAScript writes them; a back reference to a group that took no part matches
    // empty, as in ECMAScript.
    std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
    if (ignoreCase)
        options |= PCRE2_CASELESS;
    if (const std::string_view setting = boundedPatternStartSetting(pattern); !setting.empty()) {
        if (error)
            *error = "a pattern's own setting is not taken: " + std::string(setting.substr(0, 64));
        return std::nullopt;
    }
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code, &offset, nullptr);
    if (!compiled) {
        if (error)
            *error = boundedPatternMessage(code) + " at offset " + std::to_string(offset);
        return std::nullopt;
    }
    auto held = std::make_shared<Code>();
    held->code = compiled;
    return BoundedPattern(std::move(held));
}

std::optional<bool> BoundedPattern::search(std::string_view subject, std::string* error) const {
    // Match data and context are per search, so that several threads may share one pattern.
    std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
        pcre2_match_context_create(nullptr), &pcre2_match_context_free);
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(m_code->code, nullptr), &pcre2_match_data_free);
    if (!context || !data) {
        if (error)
            *error = "out of memory";
        return std::nullopt;
    }
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                               data.get(), context.get());
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (error)
        *error = boundedPatternMessage(rc);
    return std::nullopt;
}

PatternBudget::PatternBudget(std::chrono::nanoseconds budget, Clock clock)
    : m_budget(budget), m_clock(clock ? std::move(clock) : Clock(&PatternBudget::threadProcessorTime)) {}

std::optional<bool> PatternBudget::search(const BoundedPattern& pattern, std::string_view subject, std::string* error) {
    if (isSpent()) {
        if (error)
            *error = spentReason();
        return std::nullopt;
    }
    const std::chrono::nanoseconds before = m_clock();
    const std::optional<bool> found = pattern.search(subject, error);
    m_spent += std::max(std::chrono::nanoseconds(0), m_clock() - before);
    if (found && isSpent()) {
        if (error)
            *error = spentReason();
        return std::nullopt;
    }
    return found;
}

std::string PatternBudget::spentReason() const {
    return "its searches have cost more than " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m_budget).count()) + " ms in all";
}

std::chrono::nanoseconds PatternBudget::threadProcessorTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace pf

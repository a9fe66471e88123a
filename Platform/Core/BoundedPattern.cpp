#include "Platform/Core/BoundedPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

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

// A search's steps over the whole subject, from the library's call before each item of the pattern.
struct BoundedPatternCount {
    std::uint64_t steps = 0;
    std::uint64_t limit = 0;
    std::size_t at = 0;
};
int boundedPatternCountStep(pcre2_callout_block* block, void* data) {
    auto& count = *static_cast<BoundedPatternCount*>(data);
    const std::size_t at = block->current_position;
    count.steps += 1 + (at > count.at ? at - count.at : count.at - at);
    count.at = at;
    return count.steps > count.limit ? PCRE2_ERROR_MATCHLIMIT : 0;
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
    // The calls before each item count a search's steps; the library's optimisations stay on with them.
    std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;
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

std::optional<bool> BoundedPattern::search(std::string_view subject, std::string* error, std::uint64_t maxSteps,
                                           std::uint64_t* steps) const {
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
    BoundedPatternCount count;
    count.limit = std::min(stepLimit(subject.size()), maxSteps);
    pcre2_set_callout(context.get(), &boundedPatternCountStep, &count);
    // The library's own count starts afresh at each place; it is held to the same number.
    pcre2_set_match_limit(context.get(), static_cast<std::uint32_t>(std::min<std::uint64_t>(count.limit, UINT32_MAX)));
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                               data.get(), context.get());
    if (steps)
        *steps = count.steps;
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (error) {
        *error = boundedPatternMessage(rc);
        if (rc == PCRE2_ERROR_MATCHLIMIT)
            *error += ": more than " + std::to_string(count.limit) + " steps over " + std::to_string(subject.size()) +
                      " bytes";
    }
    return std::nullopt;
}

std::optional<bool> PatternBudget::search(const BoundedPattern& pattern, std::string_view subject, std::string* error) {
    if (m_spent + kStepsPerSearch >= m_steps) {
        m_spent = m_steps;
        if (error)
            *error = spentReason();
        return std::nullopt;
    }
    const std::uint64_t left = m_steps - m_spent - kStepsPerSearch;
    std::uint64_t steps = 0;
    const std::optional<bool> found = pattern.search(subject, error, left, &steps);
    m_spent = std::min(m_steps, m_spent + kStepsPerSearch + steps);
    if (!found && steps > left && left < BoundedPattern::stepLimit(subject.size()) && error)
        *error = spentReason();
    return found;
}

std::string PatternBudget::spentReason() const {
    return "the searches have taken all " + std::to_string(m_steps) + " steps of their budget";
}

} // namespace pf

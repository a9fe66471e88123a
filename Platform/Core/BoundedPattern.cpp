#include "Platform/Core/BoundedPattern.h"

// The 32-bit library, each byte one unit: its code has no 64K limit, so a pattern the search's count
// makes larger (a call before each item) still compiles, as a list of hundreds of hosts.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "Platform/Core/SlowBuild.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>
#include <vector>

namespace pf {

// What an item may cost beyond its step and the bytes it moves over: the work it can do in place and
// then fail, which moves nowhere the count would see. A repeated character scans its least repetitions
// (a byte each); a back reference compares its group's bytes as often (once at least: a repetition
// beyond the least that fails compares once more), byte by byte to the subject's end when caseless.
struct BoundedPatternItemCharge {
    std::uint32_t least = 0; // repetitions a character item scans in place; 0: nothing beyond its step
    std::int32_t group = -1; // a back reference's group; 0 when not known (charged the longest one)
};

namespace {
std::string boundedPatternMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, std::size(buffer));
    return n > 0 ? std::string(buffer, buffer + n) : "error " + std::to_string(code);
}

// Text as the library's units, a byte each.
std::vector<PCRE2_UCHAR> boundedPatternUnits(std::string_view text) {
    return std::vector<PCRE2_UCHAR>(reinterpret_cast<const unsigned char*>(text.data()),
                                    reinterpret_cast<const unsigned char*>(text.data()) + text.size());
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

bool boundedPatternEscaped(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at > n && text[at - 1 - n] == '\\')
        ++n;
    return n % 2 == 1;
}

// The item without the quantifier that ends it, and the least repetitions that quantifier asks.
std::pair<std::string_view, std::uint32_t> boundedPatternQuantified(std::string_view item) {
    std::size_t end = item.size();
    const auto quantifierAt = [&](std::size_t at) {
        return (item[at] == '*' || item[at] == '+' || item[at] == '?' || item[at] == '}') &&
               !boundedPatternEscaped(item, at);
    };
    // A lazy or possessive mark.
    if (end >= 2 && (item[end - 1] == '?' || item[end - 1] == '+') && quantifierAt(end - 2))
        --end;
    if (end < 2 || !quantifierAt(end - 1))
        return {item.substr(0, end), 1};
    if (item[end - 1] != '}')
        return {item.substr(0, end - 1), item[end - 1] == '+' ? 1u : 0u};
    const std::size_t open = item.rfind('{', end - 1);
    // The braces of an escape ("\x{41}", "\g{2}") are no quantifier.
    if (open == std::string_view::npos || open == 0 ||
        (open >= 2 && item[open - 2] == '\\' && std::isalpha(static_cast<unsigned char>(item[open - 1])) &&
         !boundedPatternEscaped(item, open - 2)))
        return {item.substr(0, end), 1};
    std::uint64_t least = 0;
    std::size_t at = open + 1;
    for (; at < end - 1 && item[at] >= '0' && item[at] <= '9'; ++at)
        least = std::min<std::uint64_t>(least * 10 + static_cast<std::uint64_t>(item[at] - '0'), UINT32_MAX);
    if (at == open + 1 || (item[at] != ',' && item[at] != '}'))
        return {item.substr(0, end), 1};
    return {item.substr(0, open), static_cast<std::uint32_t>(least)};
}

// What one item of the pattern (its text, quantifier and all) is charged; `named` gives a name's group
// (0 when none or several).
template <typename Named> BoundedPatternItemCharge boundedPatternChargeOf(std::string_view item, const Named& named) {
    const auto [atom, least] = boundedPatternQuantified(item);
    BoundedPatternItemCharge charge;
    // A group by its number, or by its name (a relative or unknown one: 0).
    const auto reference = [&](std::string_view name) {
        std::int64_t n = name.empty() ? -1 : 0;
        for (const char c : name)
            n = n < 0 || c < '0' || c > '9' ? -1 : std::min<std::int64_t>(n * 10 + (c - '0'), INT32_MAX);
        charge.group = n > 0 ? static_cast<std::int32_t>(n) : named(name);
        charge.least = std::max<std::uint32_t>(least, 1);
    };
    const auto between = [&](std::size_t from, char close) {
        const std::size_t end = atom.find(close, from);
        return end == std::string_view::npos ? std::string_view{} : atom.substr(from, end - from);
    };
    if (atom.size() >= 2 && atom[0] == '\\') {
        const char kind = atom[1];
        if (kind >= '1' && kind <= '9')
            reference(atom.substr(1));
        else if (kind == 'g' && atom.size() >= 3 && atom[2] == '{')
            reference(between(3, '}'));
        else if (kind == 'g' && atom.size() >= 3 && atom[2] != '<' && atom[2] != '\'')
            reference(atom.substr(2)); // "\g<..>" and "\g'..'" call a group, whose items are counted
        else if (kind == 'k' && atom.size() >= 3)
            reference(between(3, atom[2] == '<' ? '>' : atom[2] == '{' ? '}' : '\''));
        else if (kind != 'g')
            charge.least = least > 1 ? least : 0;
        return charge;
    }
    if (atom.substr(0, 4) == "(?P=") {
        reference(between(4, ')'));
        return charge;
    }
    if (atom.empty() || atom[0] == '(' || atom[0] == ')' || atom[0] == '|')
        return charge; // a group's items are counted one by one
    charge.least = least > 1 ? least : 0;
    return charge;
}

std::atomic<std::uint64_t (*)()> s_boundedPatternClock{nullptr};
std::uint64_t boundedPatternProcessorNanos() {
    if (const auto clock = s_boundedPatternClock.load(std::memory_order_relaxed))
        return clock();
    return threadProcessorNanos();
}

// A search's steps over the whole subject, from the library's call before each item of the pattern.
struct BoundedPatternCount {
    std::uint64_t steps = 0;
    std::uint64_t limit = 0;
    std::size_t at = 0;
    const std::vector<BoundedPatternItemCharge>* charges = nullptr;
    std::uint64_t clockStart = 0;
    std::uint64_t clockLimit = 0;
    std::uint64_t nextClockStep = 0;
    unsigned sinceClock = 0;
    bool outOfTime = false;
};
constexpr unsigned kBoundedPatternClockCalls = 256;
constexpr std::uint64_t kBoundedPatternClockSteps = 65'536;

int boundedPatternCountStep(pcre2_callout_block* block, void* data) {
    auto& count = *static_cast<BoundedPatternCount*>(data);
    const std::size_t at = block->current_position;
    count.steps += 1 + (at > count.at ? at - count.at : count.at - at);
    count.at = at;
    if (block->callout_number == 255 && block->pattern_position < count.charges->size()) {
        const BoundedPatternItemCharge& charge = (*count.charges)[block->pattern_position];
        if (charge.least > 0) {
            std::uint64_t width = 1;
            if (charge.group >= 0) {
                // The captured groups the library has set so far; one not set matches empty.
                width = 0;
                const PCRE2_SIZE* offsets = block->offset_vector;
                const auto length = [&](std::uint32_t group) -> std::uint64_t {
                    if (group >= block->capture_top || offsets[2 * group] == PCRE2_UNSET ||
                        offsets[2 * group + 1] == PCRE2_UNSET || offsets[2 * group + 1] < offsets[2 * group])
                        return 0;
                    return offsets[2 * group + 1] - offsets[2 * group];
                };
                if (charge.group > 0)
                    width = length(static_cast<std::uint32_t>(charge.group));
                else
                    for (std::uint32_t group = 1; group < block->capture_top; ++group)
                        width = std::max(width, length(group));
            }
            const std::uint64_t rest = block->subject_length - std::min<std::uint64_t>(at, block->subject_length);
            count.steps += std::min(rest, width * charge.least);
        }
    }
    if (count.steps > count.limit)
        return PCRE2_ERROR_MATCHLIMIT;
    if (++count.sinceClock >= kBoundedPatternClockCalls || count.steps >= count.nextClockStep) {
        count.sinceClock = 0;
        count.nextClockStep = count.steps + kBoundedPatternClockSteps;
        if (boundedPatternProcessorNanos() - count.clockStart > count.clockLimit) {
            count.outOfTime = true;
            count.steps = count.limit + 1;
            return PCRE2_ERROR_MATCHLIMIT;
        }
    }
    return 0;
}

} // namespace

struct BoundedPattern::Code {
    pcre2_code* code = nullptr;
    std::vector<BoundedPatternItemCharge> charges; // by the item's offset in the pattern
    ~Code() { pcre2_code_free(code); }
};

std::uint64_t BoundedPattern::processorNanosLimit(std::uint64_t steps) {
    // Far beyond any subject's steps, and far from overflowing.
    const std::uint64_t counted = std::min<std::uint64_t>(steps, std::uint64_t{1} << 40);
    return (kBaseProcessorNanos + counted * kProcessorNanosPerStep) * kSlowBuildFactor;
}

void BoundedPattern::setProcessorClockForTests(std::uint64_t (*clock)()) {
    s_boundedPatternClock = clock;
}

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
    const std::vector<PCRE2_UCHAR> units = boundedPatternUnits(pattern);
    pcre2_code* compiled = pcre2_compile(units.data(), units.size(), options, &code, &offset, nullptr);
    if (!compiled) {
        if (error)
            *error = boundedPatternMessage(code) + " at offset " + std::to_string(offset);
        return std::nullopt;
    }
    // Each step of a search copies a frame that holds every group's place: where no back reference
    // reads them, the groups need not capture (a list of hundreds of hosts, each in its parentheses).
    // One that a call or a condition names by number does not compile so, and keeps them.
    std::uint32_t groups = 0;
    std::uint32_t backReferences = 0;
    pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &groups);
    pcre2_pattern_info(compiled, PCRE2_INFO_BACKREFMAX, &backReferences);
    if (groups > 0 && backReferences == 0) {
        if (pcre2_code* uncaptured =
                pcre2_compile(units.data(), units.size(), options | PCRE2_NO_AUTO_CAPTURE, &code, &offset, nullptr)) {
            pcre2_code_free(compiled);
            compiled = uncaptured;
        }
    }
    auto held = std::make_shared<Code>();
    held->code = compiled;
    // What each item is charged, read once from its text.
    struct Enumeration {
        std::string_view pattern;
        pcre2_code* code;
        std::vector<BoundedPatternItemCharge>* charges;
    } enumeration{pattern, compiled, &held->charges};
    pcre2_callout_enumerate(
        compiled,
        [](pcre2_callout_enumerate_block* block, void* data) {
            auto& e = *static_cast<Enumeration*>(data);
            if (block->callout_number != 255 || block->pattern_position >= e.pattern.size())
                return 0;
            const auto named = [&](std::string_view name) -> std::int32_t {
                PCRE2_SPTR first = nullptr;
                PCRE2_SPTR last = nullptr;
                std::vector<PCRE2_UCHAR> text = boundedPatternUnits(name);
                text.push_back(0);
                const int size = pcre2_substring_nametable_scan(e.code, text.data(), &first, &last);
                // A name several groups have: charged the longest group.
                if (size <= 0 || first != last)
                    return 0;
                return static_cast<std::int32_t>(first[0]);
            };
            const BoundedPatternItemCharge charge =
                boundedPatternChargeOf(e.pattern.substr(block->pattern_position, block->next_item_length), named);
            if (charge.least > 0) {
                if (e.charges->size() <= block->pattern_position)
                    e.charges->resize(block->pattern_position + 1);
                (*e.charges)[block->pattern_position] = charge;
            }
            return 0;
        },
        &enumeration);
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
    const std::vector<PCRE2_UCHAR> units = boundedPatternUnits(subject);
    BoundedPatternCount count;
    count.limit = std::min(stepLimit(subject.size()), maxSteps);
    count.charges = &m_code->charges;
    count.clockLimit = processorNanosLimit(count.limit);
    count.clockStart = boundedPatternProcessorNanos();
    count.nextClockStep = kBoundedPatternClockSteps;
    pcre2_set_callout(context.get(), &boundedPatternCountStep, &count);
    // The library's own count starts afresh at each place; it is held to the same number.
    pcre2_set_match_limit(context.get(), static_cast<std::uint32_t>(std::min<std::uint64_t>(count.limit, UINT32_MAX)));
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
    const int rc = pcre2_match(m_code->code, units.data(), units.size(), 0, 0, data.get(), context.get());
    // A search that ended otherwise (its heap limit, an answer) is charged its processor time too, past
    // the first milliseconds, so that a budget of steps bounds what the library did unseen.
    const std::uint64_t spent = boundedPatternProcessorNanos() - count.clockStart;
    const std::uint64_t base = kBaseProcessorNanos * kSlowBuildFactor;
    if (!count.outOfTime && spent > base)
        count.steps = std::max(count.steps,
                               std::min(count.limit + 1, (spent - base) / (kProcessorNanosPerStep * kSlowBuildFactor)));
    if (steps)
        *steps = count.steps;
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (error) {
        *error = boundedPatternMessage(rc);
        if (count.outOfTime)
            *error = "more than " + std::to_string(count.clockLimit / 1'000'000) + " ms of processor time over " +
                     std::to_string(subject.size()) + " bytes";
        else if (rc == PCRE2_ERROR_MATCHLIMIT)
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

#pragma once
// A switch read from a JSON value that came from outside (a server's configuration, a library's
// answer, a stored file). Servers send a switch as a JSON boolean or as a number (1 or 0), and both
// mean the same: a number is on when it is not zero. Any other value (a text, null, an array, an
// object) has no truth of its own here; where a text counts, its reader says how. Any thread.
#include <cmath>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace pf {

// The truth of a boolean or a number (NaN, which no JSON text holds, is off); empty for anything else.
inline std::optional<bool> booleanFromJson(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() != 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>() != 0;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return !std::isnan(d) && d != 0;
    }
    return std::nullopt;
}

// The truth of a dictionary's member: `absent` when the dictionary has no such member, or one that is
// neither a boolean nor a number (or when it is no dictionary at all).
inline bool booleanMember(const nlohmann::json& dictionary, const char* key, bool absent = false) {
    if (!dictionary.is_object())
        return absent;
    const auto it = dictionary.find(key);
    if (it == dictionary.end())
        return absent;
    return booleanFromJson(*it).value_or(absent);
}

} // namespace pf

#pragma once
// Time of day <-> seconds from midnight, in the user's current time zone. Class operations only;
// any thread ("today" is read from the main run loop's clock).
#include <cstdint>
#include <optional>

#include "Platform/Core/Date.h"

class Y4DateLib {
public:
    // hour * 3600 + minute * 60 + second of the date's local time; nothing for no date.
    static std::optional<std::int64_t> getSecondsFromMidnight(const std::optional<pf::Date>& date);
    // Today at the time of day of s seconds (0 for none): s mod 60 seconds, (s div 60) mod 60
    // minutes, (s div 3600) mod 24 hours, with truncating division.
    static pf::Date getDateFromMidnightSecondsOffset(const std::optional<std::int64_t>& seconds);
};

/*
 * Converts between a date and its local time of day in seconds, using the C library's calendar
 * functions.
 */
#include "Y4Marketing/Classes/Settings/Y4DateLib.h"

#include <cmath>
#include <ctime>

std::optional<std::int64_t> Y4DateLib::getSecondsFromMidnight(const std::optional<pf::Date>& date) {
    if (!date)
        return std::nullopt;
    // Rounds down, not towards zero, so -0.5 becomes -1 for dates before 1970.
    const std::time_t t = static_cast<std::time_t>(std::floor(date->timeIntervalSince1970()));
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::int64_t{tm.tm_hour} * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

pf::Date Y4DateLib::getDateFromMidnightSecondsOffset(const std::optional<std::int64_t>& seconds) {
    const std::int64_t s = seconds.value_or(0);
    const std::time_t now = static_cast<std::time_t>(std::floor(pf::Date::now().timeIntervalSince1970()));
    std::tm tm{};
    localtime_r(&now, &tm);
    // For example, 90061 gives second 1, minute 1 and hour 25 mod 24 = 1.
    tm.tm_sec = static_cast<int>(s % 60);
    tm.tm_min = static_cast<int>((s / 60) % 60);
    tm.tm_hour = static_cast<int>((s / 3600) % 24);
    // Lets mktime work out daylight saving for the new time, which may differ from now.
    tm.tm_isdst = -1;
    return pf::Date::fromUnix(static_cast<double>(std::mktime(&tm)));
}

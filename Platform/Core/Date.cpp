#include "Platform/Core/Date.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"

namespace pf {

Date Date::now() {
    return Date{RunLoop::main().now()};
}

Date Date::clampedToText() const {
    if (std::isnan(secondsSinceReference))
        return Date{};
    return Date{std::clamp(secondsSinceReference, kFirstInText, kLastInText)};
}

Date Date::keptInText() const {
    return fromUnix(std::floor(clampedToText().timeIntervalSince1970()));
}

std::string Date::iso8601() const {
    const std::time_t t = static_cast<std::time_t>(keptInText().timeIntervalSince1970());
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Four digits whatever the year, as the reader below takes them.
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool Date::parseIso8601(const std::string& text, Date& out) {
    // Fields of one digit up to their width, each followed by its separator, the last by 'Z'; the seconds
    // may carry a fraction of up to 9 digits, as an earlier version wrote and other writers do.
    int fields[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    const char separators[6] = {'-', '-', 'T', ':', ':', 'Z'};
    std::size_t pos = 0;
    std::int64_t millis = 0;
    double belowMillis = 0;
    for (int i = 0; i < 6; ++i) {
        std::size_t end = pos;
        while (end < text.size() && end - pos < static_cast<std::size_t>(widths[i]) && text[end] >= '0' &&
               text[end] <= '9')
            ++end;
        const auto value = integerFromText<int>(std::string_view(text).substr(pos, end - pos));
        if (end == pos || !value || end >= text.size())
            return false;
        fields[i] = *value;
        if (i == 5 && text[end] == '.') {
            std::size_t digits = 0;
            for (++end; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end, ++digits) {
                if (digits >= 9)
                    return false;
                const int digit = text[end] - '0';
                if (digits < 3)
                    millis = millis * 10 + digit;
                else
                    belowMillis += digit * std::pow(10.0, 2.0 - static_cast<double>(digits));
            }
            if (digits == 0 || end >= text.size())
                return false;
            for (; digits < 3; ++digits)
                millis *= 10;
        }
        if (text[end] != separators[i])
            return false;
        pos = end + 1;
    }
    const int y = fields[0], mo = fields[1], d = fields[2], h = fields[3], mi = fields[4], s = fields[5];
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // From whole milliseconds, as a time given in milliseconds is made (Date::fromUnix(ms / 1000.0)), so the
    // two compare equal.
    const std::int64_t whole = static_cast<std::int64_t>(timegm(&tm)) * 1000 + millis;
    out = fromUnix(static_cast<double>(whole) / 1000.0 + belowMillis / 1000.0);
    return true;
}

long Date::localUtcOffset() const {
    const std::time_t t = static_cast<std::time_t>(std::floor(timeIntervalSince1970()));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

} // namespace pf

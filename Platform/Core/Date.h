#pragma once
// A point in time as seconds since 1 January 2001 UTC, read from the main run loop's clock.
#include <string>

namespace pf {

struct Date {
    static constexpr double kUnixOffset = 978307200.0; // 2001-01-01 in Unix seconds

    double secondsSinceReference = 0;

    static Date now();
    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - kUnixOffset}; }
    static Date distantPast() { return Date{-63114076800.0}; }
    double timeIntervalSince1970() const { return secondsSinceReference + kUnixOffset; }
    double timeIntervalSinceNow() const { return secondsSinceReference - now().secondsSinceReference; }
    double timeIntervalSinceDate(const Date& other) const {
        return secondsSinceReference - other.secondsSinceReference;
    }
    Date addingTimeInterval(double s) const { return Date{secondsSinceReference + s}; }
    // The nearest date that property-list text holds for every reader of it (0001-01-01T00:00:00Z to
    // 9999-12-31T23:59:59Z: four-digit years, none before the first); NaN gives the reference date.
    static constexpr double kFirstInText = -62135596800.0 - kUnixOffset;
    static constexpr double kLastInText = 253402300799.0 - kUnixOffset;
    Date clampedToText() const;
    // The date as a property list keeps it: clamped to text and cut to its whole second, since the
    // format's dates have no fraction (readers of the format refuse one). Dates compared across runs are
    // compared as kept.
    Date keptInText() const;
    // "2027-01-01T00:00:00Z", as property lists write dates: of keptInText(), so every date written
    // reads back as that.
    std::string iso8601() const;
    // Takes a fraction of the second as well (an earlier version wrote milliseconds).
    static bool parseIso8601(const std::string& text, Date& out);
    // Offset of the local time zone from UTC at this instant, in seconds.
    long localUtcOffset() const;

    auto operator<=>(const Date&) const = default;
};

} // namespace pf

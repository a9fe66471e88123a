/*
 * Stores a time of day as a count of seconds from midnight and turns it into dates and display
 * text. A picked date is reduced to seconds and stored; reading goes the other way, from the
 * stored number to a date today and then to a short time string. The 12- or 24-hour form follows
 * the device's region.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4DateLib.h"

namespace {

// Converting a double outside the 64-bit range is undefined, so large values are clamped first.
// The limit of 9.0e18 lies just under the maximum of about 9.22e18; NaN and infinities give 0.
std::int64_t wholeSeconds(double v) {
    if (!std::isfinite(v))
        return 0;
    constexpr double limit = 9.0e18;
    if (v >= limit)
        return static_cast<std::int64_t>(limit);
    if (v <= -limit)
        return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(v); // truncates toward zero
}

bool usesTwelveHourClock() {
    std::string region = pf::Locale::countryCode();
    if (region.empty()) {
        // The language is consulted just when no region is set, and only the first preference
        // counts. An exact "en" is needed, so "en-GB" stays on the 24-hour clock.
        const auto languages = pf::Locale::preferredLanguages();
        // A bare "en" is American English.
        if (!languages.empty() && languages.front() == "en")
            region = "US";
    }
    for (const char* r : {"US", "CA", "AU", "NZ", "IN", "PH", "PK", "EG", "SA"})
        if (region == r)
            return true;
    return false;
}

} // namespace

std::shared_ptr<Y4SettingsItemTime> Y4SettingsItemTime::settingWithKeyAndDefaultValueAndName(const std::string& key,
                                                                                             double defaultValue,
                                                                                             const std::string& name) {
    return std::make_shared<Y4SettingsItemTime>(key, defaultValue, name);
}

Y4SettingsItemTime::Y4SettingsItemTime(const std::string& key, double defaultValue, const std::string& name)
    : Y4SettingsItem(key, kTypeTime, name), m_defaultValue(defaultValue) {}

double Y4SettingsItemTime::value() const {
    if (!hasStoredScalar())
        return m_defaultValue;
    return pf::UserDefaults::standard().doubleForKey(settingKey());
}

void Y4SettingsItemTime::setValueWithChangeEvent(double value, bool announce) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(settingKey(), wholeSeconds(value));
    defaults.synchronize();
    if (announce)
        invokeChangeEvent();
}

void Y4SettingsItemTime::setValueWithDate(const pf::Date& date) {
    // A picked 07:30 is stored as 27000. If no seconds can be derived from the date, midnight (0)
    // is stored.
    setValue(static_cast<double>(Y4DateLib::getSecondsFromMidnight(date).value_or(0)));
}

pf::Date Y4SettingsItemTime::valueAsDate() const {
    return Y4DateLib::getDateFromMidnightSecondsOffset(wholeSeconds(value()));
}

std::string Y4SettingsItemTime::getValueString() const {
    return shortTimeString(valueAsDate());
}

std::string Y4SettingsItemTime::shortTimeString(const pf::Date& date) {
    // floor rounds down before 1970 too: -0.5 becomes -1, where a plain cast would give 0, a
    // second too late.
    const std::time_t t = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    if (usesTwelveHourClock()) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM comes from the unreduced
        // hour.
        const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        std::snprintf(buf, sizeof buf, "%d:%02d %s", hour, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    }
    return buf;
}

/*
 * Reuses the storage and announcements of the time item but counts minutes, so a stored 90 means
 * an hour and a half, and the display text is computed without a date or the region's clock style.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTimeInMinutes.h"

#include <cmath>
#include <cstdio>

std::shared_ptr<Y4SettingsItemTimeInMinutes>
Y4SettingsItemTimeInMinutes::settingWithKeyAndDefaultValueAndName(const std::string& key, double defaultValue,
                                                                  const std::string& name) {
    return std::make_shared<Y4SettingsItemTimeInMinutes>(key, defaultValue, name);
}

Y4SettingsItemTimeInMinutes::Y4SettingsItemTimeInMinutes(const std::string& key, double defaultValue,
                                                         const std::string& name)
    : Y4SettingsItemTime(key, defaultValue, name) {}

std::string Y4SettingsItemTimeInMinutes::getStringForValue(double minutes) {
    // Out-of-range values are clamped rather than converted with undefined results.
    const double clamped = std::isfinite(minutes) ? std::fmax(std::fmin(minutes, 2.0e9), -2.0e9) : 0.0;
    // The clamp keeps the cast within a 32-bit int. Fractions are dropped, so 90.7 shows as
    // "01:30"; hours do not wrap at 24, so 1500 gives "25:00".
    const int whole = static_cast<int>(clamped);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", whole / 60, whole % 60);
    return buf;
}

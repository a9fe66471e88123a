#pragma once
// A time-of-day setting stored as whole seconds from midnight. Main thread.
#include "Platform/Core/Date.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsItemTime : public Y4SettingsItem {
public:
    static std::shared_ptr<Y4SettingsItemTime>
    settingWithKeyAndDefaultValueAndName(const std::string& key, double defaultValue, const std::string& name);
    Y4SettingsItemTime(const std::string& key, double defaultValue, const std::string& name);

    // The stored number; the default while nothing (or something that is not a number or text)
    // is stored.
    double value() const;
    // Stores the value truncated toward zero as an integer (a value that is not finite stores 0).
    void setValueWithChangeEvent(double value, bool announce);
    void setValue(double value) { setValueWithChangeEvent(value, true); }
    void setValueWithDate(const pf::Date& date);
    // Today at the stored time of day.
    pf::Date valueAsDate() const;
    // valueAsDate in the user's short time style ("00:59", or "12:59 AM" where the region uses a
    // 12-hour clock).
    std::string getValueString() const override;
    std::string getCellReuseKey() const override { return "TimeCell"; }
    double defaultValue() const { return m_defaultValue; }
    void setDefaultValue(double v) { m_defaultValue = v; }

    // The short time style of the user's region.
    static std::string shortTimeString(const pf::Date& date);

private:
    double m_defaultValue;
};

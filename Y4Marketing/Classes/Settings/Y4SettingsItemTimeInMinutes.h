#pragma once
// A time setting counted in whole minutes, with the values offered for choice. Main thread.
#include <vector>

#include "Y4Marketing/Classes/Settings/Y4SettingsItemTime.h"

class Y4SettingsItemTimeInMinutes : public Y4SettingsItemTime {
public:
    static std::shared_ptr<Y4SettingsItemTimeInMinutes>
    settingWithKeyAndDefaultValueAndName(const std::string& key, double defaultValue, const std::string& name);
    Y4SettingsItemTimeInMinutes(const std::string& key, double defaultValue, const std::string& name);

    // "%02d:%02d" of the whole minutes' hours and remainder (90 -> "01:30").
    static std::string getStringForValue(double minutes);
    std::string getValueString() const override { return getStringForValue(value()); }
    std::string getCellReuseKey() const override { return "TimeInMinutesCell"; }
    const std::vector<double>& optionItems() const { return m_optionItems; }
    void setOptionItems(std::vector<double> items) { m_optionItems = std::move(items); }

private:
    std::vector<double> m_optionItems;
};

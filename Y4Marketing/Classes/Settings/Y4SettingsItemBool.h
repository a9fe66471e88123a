#pragma once
// An on/off setting stored as a boolean under its key. Main thread.
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsItemBool : public Y4SettingsItem {
public:
    static std::shared_ptr<Y4SettingsItemBool>
    settingWithKeyAndDefaultValueAndName(const std::string& key, bool defaultValue, const std::string& name);
    Y4SettingsItemBool(const std::string& key, bool defaultValue, const std::string& name);

    // The stored value read as a boolean; the default while nothing (or something that is not a
    // number or text) is stored.
    bool value() const;
    // Stores and writes the store through; announces the change when asked.
    void setValueWithChangeEvent(bool value, bool announce);
    void setValue(bool value) { setValueWithChangeEvent(value, true); }
    bool defaultValue() const { return m_defaultValue; }
    void setDefaultValue(bool v) { m_defaultValue = v; }
    std::string getCellReuseKey() const override { return "BoolCell"; }

private:
    bool m_defaultValue;
};

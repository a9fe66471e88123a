#pragma once
// A text setting stored as a string under its key. Main thread.
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsItemString : public Y4SettingsItem {
public:
    static std::shared_ptr<Y4SettingsItemString>
    settingWithKeyAndDefaultValueAndName(const std::string& key, const std::optional<std::string>& defaultValue,
                                         const std::string& name);
    Y4SettingsItemString(const std::string& key, std::optional<std::string> defaultValue, const std::string& name);

    // The stored text, or the default while none (or a value that is not text) is stored.
    std::optional<std::string> value() const;
    // Stores the text (nothing removes the entry), writes the store through and announces.
    void setValue(const std::optional<std::string>& value);
    std::string getCellReuseKey() const override { return "StringCell"; }
    const std::optional<std::string>& defaultValue() const { return m_defaultValue; }
    void setDefaultValue(std::optional<std::string> v) { m_defaultValue = std::move(v); }

private:
    std::optional<std::string> m_defaultValue;
};

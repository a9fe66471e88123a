/*
 * Keeps a text option in the user-defaults store, with an optional default that may itself be
 * absent. Unlike the on/off and time items, it has no silent write: setValue announces even when
 * the text is unchanged.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItemString.h"

#include "Platform/Core/UserDefaults.h"

std::shared_ptr<Y4SettingsItemString> Y4SettingsItemString::settingWithKeyAndDefaultValueAndName(
    const std::string& key, const std::optional<std::string>& defaultValue, const std::string& name) {
    return std::make_shared<Y4SettingsItemString>(key, defaultValue, name);
}

Y4SettingsItemString::Y4SettingsItemString(const std::string& key, std::optional<std::string> defaultValue,
                                           const std::string& name)
    : Y4SettingsItem(key, kTypeString, name), m_defaultValue(std::move(defaultValue)) {}

std::optional<std::string> Y4SettingsItemString::value() const {
    // The raw object is fetched so that its type can be checked: a stored number gives the default
    // and a warning, not its digits as text.
    const auto stored = pf::UserDefaults::standard().objectForKey(settingKey());
    if (!stored)
        return m_defaultValue;
    if (!stored->isString()) {
        warnWrongType();
        return m_defaultValue;
    }
    return stored->asString();
}

void Y4SettingsItemString::setValue(const std::optional<std::string>& value) {
    auto& defaults = pf::UserDefaults::standard();
    // After the entry is removed, value() answers the default again.
    if (value)
        defaults.setString(settingKey(), *value);
    else
        defaults.removeObjectForKey(settingKey());
    defaults.synchronize();
    invokeChangeEvent();
}

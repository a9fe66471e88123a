/*
 * Backs an on/off option with the user-defaults store: reads go to the store each time and fall
 * back to the default held in the object, and writes go straight through.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"

#include "Platform/Core/UserDefaults.h"

std::shared_ptr<Y4SettingsItemBool> Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName(const std::string& key,
                                                                                             bool defaultValue,
                                                                                             const std::string& name) {
    return std::make_shared<Y4SettingsItemBool>(key, defaultValue, name);
}

Y4SettingsItemBool::Y4SettingsItemBool(const std::string& key, bool defaultValue, const std::string& name)
    : Y4SettingsItem(key, kTypeBool, name), m_defaultValue(defaultValue) {}

bool Y4SettingsItemBool::value() const {
    // A stored false is not the same as nothing stored: it wins over a default of true.
    if (!hasStoredScalar())
        return m_defaultValue;
    return pf::UserDefaults::standard().boolForKey(settingKey());
}

void Y4SettingsItemBool::setValueWithChangeEvent(bool value, bool announce) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool(settingKey(), value);
    // The store is written through before the announcement, so an observer reading value() gets
    // the new state.
    defaults.synchronize();
    if (announce)
        invokeChangeEvent();
}

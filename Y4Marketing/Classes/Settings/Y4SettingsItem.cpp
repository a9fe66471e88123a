/*
 * Holds what setting items have in common: key, type, label, answer texts, the change notification
 * and the check of the stored value. The setting key is also the user-defaults key, so the check
 * reads the entry of the same name.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

std::shared_ptr<Y4SettingsItem> Y4SettingsItem::settingWithKeyAndTypeAndName(const std::string& key, std::int32_t type,
                                                                             const std::string& name) {
    return std::make_shared<Y4SettingsItem>(key, type, name);
}

Y4SettingsItem::Y4SettingsItem(std::string key, std::int32_t type, std::string name)
    : m_settName(std::move(name)), m_settKey(std::move(key)), m_settType(type) {}

// The payload is a shared pointer to this item, null if no shared_ptr owns it; the sender is the
// raw pointer.
void Y4SettingsItem::invokeChangeEvent() {
    std::shared_ptr<Y4SettingsItem> self = weak_from_this().lock();
    pf::NotificationCenter::defaultCenter().postWithPayload(kSettingChangedNotification, this, self);
}

// A text set on the item wins, even an empty one; the localised default is looked up at each call.
std::string Y4SettingsItem::questionTextYes() const {
    return m_questionTextYes ? *m_questionTextYes : pf::localizedString("YES");
}

std::string Y4SettingsItem::questionTextNo() const {
    return m_questionTextNo ? *m_questionTextNo : pf::localizedString("NO");
}

bool Y4SettingsItem::hasStoredScalar() const {
    const auto stored = pf::UserDefaults::standard().objectForKey(m_settKey);
    if (!stored)
        return false;
    // Numbers and strings both count as stored; anything else is reported and treated as absent.
    if (!stored->isNumber() && !stored->isString()) {
        warnWrongType();
        return false;
    }
    return true;
}

void Y4SettingsItem::warnWrongType() const {
    // The id contains the key, so each setting has its own warning.
    pf::Log::warningOnce("setting-type:" + m_settKey,
                         "stored value of setting " + m_settKey + " has the wrong type and is ignored");
}

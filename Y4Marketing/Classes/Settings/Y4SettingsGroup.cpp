/*
 * Collects a section's rows in the order they are added and skips null items, so registry look-ups
 * can be passed unchecked.
 */
#include "Y4Marketing/Classes/Settings/Y4SettingsGroup.h"

std::shared_ptr<Y4SettingsGroup> Y4SettingsGroup::groupWithName(const std::optional<std::string>& name) {
    return std::make_shared<Y4SettingsGroup>(name);
}

void Y4SettingsGroup::addItem(const std::shared_ptr<Y4SettingsItem>& item) {
    if (!item)
        return;
    if (m_items.empty())
        m_items.reserve(3);
    m_items.push_back(item);
}

#pragma once
// One section of the settings screen: an optional title and its rows in order. Built anew for
// each settings screen and owned by it. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Y4Marketing/Classes/Settings/Y4SettingsItem.h"

class Y4SettingsGroup {
public:
    static std::shared_ptr<Y4SettingsGroup> groupWithName(const std::optional<std::string>& name);
    explicit Y4SettingsGroup(std::optional<std::string> name) : m_groupName(std::move(name)) {}

    // A null item (a key the product set lacks) adds no row.
    void addItem(const std::shared_ptr<Y4SettingsItem>& item);
    const std::vector<std::shared_ptr<Y4SettingsItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<Y4SettingsItem>> items) { m_items = std::move(items); }
    const std::optional<std::string>& groupName() const { return m_groupName; }
    void setGroupName(std::optional<std::string> name) { m_groupName = std::move(name); }

private:
    std::optional<std::string> m_groupName;
    std::vector<std::shared_ptr<Y4SettingsItem>> m_items;
};

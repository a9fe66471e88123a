#pragma once
// One group of the server configuration's app list ("appGroups"), or one page cut out of a group:
// its id, title and colour as the document gives them, and its items in display order. Built by the
// grid parse and the page builder, owned by the grid. Main thread.
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Y4AppsGridItem;

class Y4AppsGridGroup {
public:
    using ItemList = std::vector<std::shared_ptr<Y4AppsGridItem>>;

    Y4AppsGridGroup() = default;
    // A group with the other group's id, title and colour and no items.
    static std::shared_ptr<Y4AppsGridGroup> initWithY4AppsGridGroup(const Y4AppsGridGroup& group);
    // A group from one element of "appGroups": its items with their install rules applied, sorted by
    // position. thisAppUrl is this app's own URL scheme.
    static std::shared_ptr<Y4AppsGridGroup> initWithDictionaryAndThisAppUrl(const nlohmann::json& element,
                                                                            const std::string& thisAppUrl);

    // The document's values, unchanged (null pointers when absent).
    const std::shared_ptr<const nlohmann::json>& groupId() const { return m_groupId; }
    const std::shared_ptr<const nlohmann::json>& title() const { return m_title; }
    const std::shared_ptr<const nlohmann::json>& color() const { return m_color; }

    const ItemList& appsGridItems() const { return m_appsGridItems; }
    void addAppsGridItem(const std::shared_ptr<Y4AppsGridItem>& item) { m_appsGridItems.push_back(item); }

private:
    std::shared_ptr<const nlohmann::json> m_groupId;
    std::shared_ptr<const nlohmann::json> m_title;
    std::shared_ptr<const nlohmann::json> m_color;
    ItemList m_appsGridItems;
};

/*
 * Turns one group element of the server's JSON into a sorted list of items. A first pass builds
 * the items and records, per app class, which editions are installed; a second pass uses these
 * complete records to hide editions and move this app's relatives forward; a stable sort then
 * fixes the order. The class records live only during the parse. An element that is not an object
 * gives an empty group, never a null pointer.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridGroup.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridAppClass.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"

namespace {

// Reserved positions that bring this app first and the other editions of its class right behind
// it, ahead of items with ordinary positions of zero and up.
constexpr int kThisAppPosition = -100;
constexpr int kThisAppClassPosition = -99;

// A JSON null counts as absent. The value is copied, so the group does not depend on the parsed
// document staying alive.
std::shared_ptr<const nlohmann::json> memberValue(const nlohmann::json& element, const char* key) {
    auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return nullptr;
    return std::make_shared<const nlohmann::json>(*it);
}

// The app id of an item: its "friendId" when that is a text or a number.
std::optional<std::string> friendIdOf(const nlohmann::json& element) {
    auto it = element.find("friendId");
    if (it == element.end())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    // A numeric id becomes its text, 42 giving "42", so it can be compared with the URL scheme
    // like any other id.
    if (it->is_number())
        return it->dump();
    return std::nullopt;
}

// Only the string "1" sets a flag; the number 1 and true do not.
bool isOneFlag(const nlohmann::json& element, const char* key) {
    auto it = element.find(key);
    return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == "1";
}

std::shared_ptr<Y4AppsGridItem> itemFrom(const nlohmann::json& element, const std::string& appId,
                                         const std::string& thisAppUrl) {
    auto item = Y4AppsGridItem::initWithAppId(appId);
    if (auto it = element.find("position"); it != element.end())
        item->setPositionInGrid(y4grid::intValue(*it));
    item->setTitle(y4grid::stringMember(element, "title"));
    item->setDescription(y4grid::stringMember(element, "description"));
    item->setAppStoreURL(y4grid::stringMember(element, "storeUrl"));
    item->setIconURL(y4grid::stringMember(element, "iconUrl"));
    if (auto it = element.find("gridButtonUrl"); it != element.end())
        item->setAppGridButtonUrl(&*it);
    if (auto it = element.find("price"); it != element.end())
        item->setPrice(y4grid::floatValue(*it));
    item->setWasAppInstalledOnDevice(isOneFlag(element, "ia"));
    item->setIsAppHidden(isOneFlag(element, "hidden"));
    item->setIsApp2for1Disabled(isOneFlag(element, "2f1d"));
    item->setAppClassId(y4grid::stringMember(element, "appClassId"));
    // Must come after the position is read from the element, because it overrides that value for
    // this app's own item.
    if (appId == thisAppUrl) {
        item->setPositionInGrid(kThisAppPosition);
        item->setGiftIconEnabled(true);
    }
    return item;
}

} // namespace

std::shared_ptr<Y4AppsGridGroup> Y4AppsGridGroup::initWithY4AppsGridGroup(const Y4AppsGridGroup& group) {
    auto copy = std::make_shared<Y4AppsGridGroup>();
    copy->m_groupId = group.m_groupId;
    copy->m_title = group.m_title;
    copy->m_color = group.m_color;
    copy->m_appsGridItems.reserve(20);
    return copy;
}

std::shared_ptr<Y4AppsGridGroup> Y4AppsGridGroup::initWithDictionaryAndThisAppUrl(const nlohmann::json& element,
                                                                                  const std::string& thisAppUrl) {
    auto group = std::make_shared<Y4AppsGridGroup>();
    if (!element.is_object())
        return group;
    group->m_groupId = memberValue(element, "id");
    group->m_title = memberValue(element, "title");
    group->m_color = memberValue(element, "color");

    nlohmann::json single;
    const nlohmann::json* elements = y4grid::arrayMemberRef(element, "appGroupItems", single);
    if (!elements)
        return group;
    group->m_appsGridItems.reserve(elements->size() + 1);
    std::map<std::string, Y4AppsGridAppClass> classes;
    for (const auto& itemElement : *elements) {
        if (!itemElement.is_object())
            continue;
        const auto appId = friendIdOf(itemElement);
        // An item without a usable id is left out of the group altogether.
        if (!appId)
            continue;
        auto item = itemFrom(itemElement, *appId, thisAppUrl);
        group->m_appsGridItems.push_back(item);
        // The first item of a class creates its record here. Items without a class id take no part
        // in the install rules.
        if (item->appClassId())
            classes[*item->appClassId()].setInstallStateForAppItem(*item, *appId == thisAppUrl);
    }

    if (!classes.empty()) {
        // Needs its own pass: a free item listed before its paid edition would otherwise be judged
        // before the paid install state is known.
        for (const auto& item : group->m_appsGridItems) {
            // An item the server hides stays hidden; without this check the rule below could make
            // it visible again.
            if (item->isAppHidden() || !item->appClassId())
                continue;
            const Y4AppsGridAppClass& appClass = classes[*item->appClassId()];
            item->setIsAppHidden(!appClass.shouldShowAppInGrid(*item));
            // The bound leaves this app's own item at -100, while a sibling at position 5 moves to
            // -99.
            if (appClass.thisAppClass() && item->positionInGrid() >= kThisAppClassPosition)
                item->setPositionInGrid(kThisAppClassPosition);
        }
    }
    // Stability matters because several siblings can share -99; equal positions keep the
    // document's order.
    std::stable_sort(group->m_appsGridItems.begin(), group->m_appsGridItems.end(),
                     [](const auto& a, const auto& b) { return a->comparePositions(*b) < 0; });
    return group;
}

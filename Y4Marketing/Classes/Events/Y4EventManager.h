#pragma once
// Entry point only, until the event queue and its upload are built: the class operations the
// connectivity test calls. Queuing and sending do nothing yet. Main thread.
#include <memory>
#include <string>

class Y4EventItem;

class Y4EventManager {
public:
    static std::shared_ptr<Y4EventItem> eventWithIdAndGroudId(const std::string& eventId, const std::string& groupId);
    static void addEventUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>& event, bool useFilter);
    static void sendEventsNow();
};

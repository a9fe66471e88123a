#include "Y4Marketing/Classes/Events/Y4EventManager.h"

#include "Y4Marketing/Classes/Events/Y4EventItem.h"

std::shared_ptr<Y4EventItem> Y4EventManager::eventWithIdAndGroudId(const std::string& eventId,
                                                                   const std::string& groupId) {
    return std::make_shared<Y4EventItem>(eventId, groupId);
}

void Y4EventManager::addEventUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>&, bool) {}

void Y4EventManager::sendEventsNow() {}

#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"

#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"

void Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand(const std::string& eid, const std::string& gid,
                                                          bool onDemand) {
    logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(eid, gid, std::nullopt, std::nullopt, onDemand);
}

void Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(const std::string& eid, const std::string& gid,
                                                                    const std::optional<std::string>& p1,
                                                                    const std::optional<std::string>& p2,
                                                                    bool onDemand) {
    auto event = Y4EventManager::eventWithIdAndGroudId(eid, gid);
    if (!event)
        return;
    event->addParamForKey(p1, std::string("p1"));
    event->addParamForKey(p2, std::string("p2"));
    Y4EventManager::addEventUseActiveEventGroupsListFilter(event, onDemand);
}

/*
 * Builds analytics events from an event id, a group id and up to five parameters, and hands them
 * to the event queue. The shorter log calls forward to a longer one, passing absent values for
 * what they lack. The longer one asks Y4EventManager for an event already stamped with the time
 * and network state, adds the parameters and then queues it. A process-wide counter for video
 * offers is kept apart from this path, and the touch and video offer hooks have empty bodies.
 */
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"

#include <atomic>

#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"

namespace {
// Atomic, so increments from different threads are not lost.
std::atomic<int> s_videoOfferSeqNum{0};
}

void Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand(const std::string& eid, const std::string& gid,
                                                          bool onDemand) {
    logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(eid, gid, std::nullopt, std::nullopt, onDemand);
}

void Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(const std::string& eid, const std::string& gid,
                                                                    const std::optional<std::string>& p1,
                                                                    const std::optional<std::string>& p2,
                                                                    bool onDemand) {
    auto event = Y4EventManager::eventWithIdAndGroudId(eid, gid);
    // An absent value stores no key, but the call still turns the parameters from null into an
    // empty object, so toPlist writes a parameters entry either way.
    event->addParamForKey(p1, std::string("p1"));
    event->addParamForKey(p2, std::string("p2"));
    // With onDemand true the event is dropped unless its group is in the active list; with false
    // the group is not checked.
    Y4EventManager::addEventUseActiveEventGroupsListFilter(event, onDemand);
}

void Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndIsOnDemand(const std::string& eid,
                                                                              const std::string& gid,
                                                                              const std::optional<std::string>& p1,
                                                                              const std::optional<std::string>& p2,
                                                                              int p3, int p4, bool onDemand) {
    logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndP5AndIsOnDemand(eid, gid, p1, p2, p3, p4, std::nullopt, onDemand);
}

void Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndP5AndIsOnDemand(
    const std::string& eid, const std::string& gid, const std::optional<std::string>& p1,
    const std::optional<std::string>& p2, int p3, int p4, const std::optional<std::string>& p5, bool onDemand) {
    auto event = Y4EventManager::eventWithIdAndGroudId(eid, gid);
    event->addParamForKey(p1, std::string("p1"));
    event->addParamForKey(p2, std::string("p2"));
    // Integers are stored unconditionally, so 0 is sent as 0 and not left out.
    event->addIntParamForKey(p3, std::string("p3"));
    event->addIntParamForKey(p4, std::string("p4"));
    event->addParamForKey(p5, std::string("p5"));
    Y4EventManager::addEventUseActiveEventGroupsListFilter(event, onDemand);
}

void Y4CatAnalitics::resetY4VideoOfferEventsSeqNum() {
    // Restarts at 1, not at the initial 0: a reset followed by one increment gives 2.
    s_videoOfferSeqNum = 1;
}
void Y4CatAnalitics::incY4VideoOfferEventsSeqNum() {
    ++s_videoOfferSeqNum;
}
int Y4CatAnalitics::y4VideoOfferEventsSeqNum() {
    return s_videoOfferSeqNum;
}
void Y4CatAnalitics::logUITouch(const std::string&) {}
void Y4CatAnalitics::logY4VideoOfferEventWithEidOfferType(const std::string&, const std::string&) {}
void Y4CatAnalitics::logY4VideoOfferEventWithEidOfferTypeEntryScreen(const std::string&, const std::string&,
                                                                     const std::string&) {}

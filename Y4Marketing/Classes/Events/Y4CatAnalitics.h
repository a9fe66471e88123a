#pragma once
// The analytics facade through which the character engine, the shell, the game scene and sharing
// log their events: an event id, a group id and up to five parameters, queued in the event queue
// (Y4EventManager), with the active-event-groups filter when the caller asks for it. Class
// operations; any thread (the event queue moves itself to the main thread).
#include <optional>
#include <string>
#include <typeinfo>

#include "Y4Marketing/Classes/Events/Y4Analitics.h"

class Y4CatAnalitics : public Y4Analitics {
public:
    static void logY4EventWithEidAndGidAndIsOnDemand(const std::string& eid, const std::string& gid, bool onDemand);
    // "p1" and "p2" only when given.
    static void logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(const std::string& eid, const std::string& gid,
                                                               const std::optional<std::string>& p1,
                                                               const std::optional<std::string>& p2, bool onDemand);
    // "p3" and "p4" always, as numbers.
    static void logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndIsOnDemand(const std::string& eid, const std::string& gid,
                                                                         const std::optional<std::string>& p1,
                                                                         const std::optional<std::string>& p2, int p3,
                                                                         int p4, bool onDemand);
    static void logY4EventWithEidAndGidAndP1AndP2AndP3AndP4AndP5AndIsOnDemand(
        const std::string& eid, const std::string& gid, const std::optional<std::string>& p1,
        const std::optional<std::string>& p2, int p3, int p4, const std::optional<std::string>& p5, bool onDemand);

    // The video offer sequence counter (nothing reads it) and the video offer hooks, which do nothing.
    static void resetY4VideoOfferEventsSeqNum();
    static void incY4VideoOfferEventsSeqNum();
    static int y4VideoOfferEventsSeqNum();
    static void logUITouch(const std::string& name);
    static void logY4VideoOfferEventWithEidOfferType(const std::string& eid, const std::string& offerType);
    static void logY4VideoOfferEventWithEidOfferTypeEntryScreen(const std::string& eid, const std::string& offerType,
                                                                const std::string& entryScreen);
    // The class itself, as the data field's builder (nothing in the app asks).
    static const std::type_info& buildJSONForDataField() { return typeid(Y4CatAnalitics); }
};

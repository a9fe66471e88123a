#pragma once
// Entry point only, until the analytics facades are built: the app's analytics facade as the
// shell's dialogs call it. An event is made by the event manager, given its parameters and
// queued there. Class operations; main thread.
#include <optional>
#include <string>

class Y4CatAnalitics {
public:
    static void logY4EventWithEidAndGidAndIsOnDemand(const std::string& eid, const std::string& gid, bool onDemand);
    static void logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(const std::string& eid, const std::string& gid,
                                                               const std::optional<std::string>& p1,
                                                               const std::optional<std::string>& p2, bool onDemand);
};

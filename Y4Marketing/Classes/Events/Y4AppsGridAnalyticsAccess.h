#pragma once
// The values of the server configuration that the event queue reads: the active event groups, the
// upload URL ("e"."eU"), the reporting id, the client's country code and the player id. The shared
// Y4AppsGrid publishes them here whenever it changes them, so the event queue reads one place without
// reaching into the configuration client. Main thread.
#include <optional>
#include <string>
#include <vector>

class Y4AppsGridAnalyticsAccess {
public:
    // None when the configuration has no list (every filtered event with a group is then dropped).
    static std::optional<std::vector<std::string>> activeEventGroups();
    static std::optional<std::string> eventManagerUrl();
    static std::optional<std::string> reportingId();
    static std::optional<std::string> clientCountryCode();
    static std::optional<std::string> currentPlayerId();

    static void setActiveEventGroups(const std::optional<std::vector<std::string>>& groups);
    static void setEventManagerUrl(const std::optional<std::string>& url);
    static void setReportingId(const std::optional<std::string>& id);
    static void setClientCountryCode(const std::optional<std::string>& code);
    static void setCurrentPlayerId(const std::optional<std::string>& id);
    // Forgets every value (a process without a configuration).
    static void clear();
};

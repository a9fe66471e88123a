/*
 * Keeps one process-wide set of optional values: a setter replaces a single value, and a getter
 * hands out a copy, so a caller that holds a result does not see later changes and has to ask
 * again.
 */
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"

namespace {

struct Values {
    // None and an empty list are different states, and both are passed on unchanged.
    std::optional<std::vector<std::string>> activeEventGroups;
    std::optional<std::string> eventManagerUrl;
    std::optional<std::string> reportingId;
    std::optional<std::string> clientCountryCode;
    std::optional<std::string> currentPlayerId;
};

Values& values() {
    // Built on first use with every field none, so reading before anything was published is
    // allowed.
    static Values v; // main thread only
    return v;
}

} // namespace

std::optional<std::vector<std::string>> Y4AppsGridAnalyticsAccess::activeEventGroups() {
    return values().activeEventGroups;
}
std::optional<std::string> Y4AppsGridAnalyticsAccess::eventManagerUrl() {
    return values().eventManagerUrl;
}
std::optional<std::string> Y4AppsGridAnalyticsAccess::reportingId() {
    return values().reportingId;
}
std::optional<std::string> Y4AppsGridAnalyticsAccess::clientCountryCode() {
    return values().clientCountryCode;
}
std::optional<std::string> Y4AppsGridAnalyticsAccess::currentPlayerId() {
    return values().currentPlayerId;
}

void Y4AppsGridAnalyticsAccess::setActiveEventGroups(const std::optional<std::vector<std::string>>& groups) {
    // Passing none forgets this one value and leaves the others alone.
    values().activeEventGroups = groups;
}
void Y4AppsGridAnalyticsAccess::setEventManagerUrl(const std::optional<std::string>& url) {
    values().eventManagerUrl = url;
}
void Y4AppsGridAnalyticsAccess::setReportingId(const std::optional<std::string>& id) {
    values().reportingId = id;
}
void Y4AppsGridAnalyticsAccess::setClientCountryCode(const std::optional<std::string>& code) {
    values().clientCountryCode = code;
}
void Y4AppsGridAnalyticsAccess::setCurrentPlayerId(const std::optional<std::string>& id) {
    values().currentPlayerId = id;
}
void Y4AppsGridAnalyticsAccess::clear() {
    // Assigning a fresh struct also resets fields added later, with no list to maintain here.
    values() = Values{};
}

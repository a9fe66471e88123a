/*
 * Stands in for a media analytics back end with empty bodies: arguments are ignored, no state is
 * kept, and the calls can come in any order.
 */
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"

// The result is an empty std::any, so has_value() is false and a std::any_cast to a value type
// throws std::bad_any_cast; callers must test it before unpacking a tracker.
std::any Y4MediaGoogleAnalytics::getPaidCampaignVideoTracker() {
    return {};
}
std::any Y4MediaGoogleAnalytics::getNormalVideoTracker() {
    return {};
}
// With false here, a caller that asks first can skip building a hit, which send would drop anyway.
bool Y4MediaGoogleAnalytics::isTrackAll() {
    return false;
}
void Y4MediaGoogleAnalytics::setSessionAttribs() {}
void Y4MediaGoogleAnalytics::initGA() {}
void Y4MediaGoogleAnalytics::send(const std::any&) {}
void Y4MediaGoogleAnalytics::sendForPaid(const std::any&) {}
void Y4MediaGoogleAnalytics::sendJSONString(const std::string&) {}
void Y4MediaGoogleAnalytics::dispatchHitsNow() {}
void Y4MediaGoogleAnalytics::enableOptOut(bool) {}
void Y4MediaGoogleAnalytics::setOptOutFromSettings() {}
void Y4MediaGoogleAnalytics::gridDidUpdateWithGAAttributes(const nlohmann::json&) {}
void Y4MediaGoogleAnalytics::reportGAEventForAd(const std::string&) {}
void Y4MediaGoogleAnalytics::reportGAEventForVGButtonWithSourceScreen(const std::string&,
                                                                      const std::optional<std::string>&) {}
void Y4MediaGoogleAnalytics::reportGAEventForVG(const std::string&) {}
void Y4MediaGoogleAnalytics::reportGAErrorForVGErrorType(const std::string&, const std::string&) {}
void Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer(const std::string&, const std::any&) {}
void Y4MediaGoogleAnalytics::reportGAEventForPaidVideoWithVideoContainer(const std::string&, const std::any&) {}

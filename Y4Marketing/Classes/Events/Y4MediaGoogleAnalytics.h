#pragma once
// The media analytics calls of the video gallery and the VAST video player. This app reports no
// media analytics: every operation does nothing and the queries answer none or false. Class
// operations; any thread.
#include <any>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4MediaGoogleAnalytics {
public:
    static std::any getPaidCampaignVideoTracker();
    static std::any getNormalVideoTracker();
    static bool isTrackAll();
    static void setSessionAttribs();
    static void initGA();
    static void send(const std::any& hit);
    static void sendForPaid(const std::any& hit);
    static void sendJSONString(const std::string& json);
    static void dispatchHitsNow();
    static void enableOptOut(bool optOut);
    static void setOptOutFromSettings();
    static void gridDidUpdateWithGAAttributes(const nlohmann::json& attributes);
    static void reportGAEventForAd(const std::string& event);
    static void reportGAEventForVGButtonWithSourceScreen(const std::string& event,
                                                         const std::optional<std::string>& sourceScreen);
    static void reportGAEventForVG(const std::string& event);
    static void reportGAErrorForVGErrorType(const std::string& error, const std::string& errorType);
    // The video record, when there is one, is whatever the caller keeps for a video.
    static void reportGAEventForVideoWithVideoContainer(const std::string& event, const std::any& video);
    static void reportGAEventForPaidVideoWithVideoContainer(const std::string& event, const std::any& video);
};

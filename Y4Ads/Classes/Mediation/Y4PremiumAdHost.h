#pragma once
// The app's side of the premium ad: what the premium ad manager asks of the app, and what a screen
// the ad is shown over may hear. Kept apart so that the app's headers stay light. Main thread.
#include <optional>
#include <string>
#include <vector>

// What the manager asks of the app. Installed by the app at launch; not owned.
class Y4PremiumAdHost {
public:
    virtual ~Y4PremiumAdHost() = default;
    virtual std::vector<std::string> getRichMediaAdHtmlSearchQueries() { return {}; }
    virtual std::optional<std::string> getRichMediaAdHtmlDefaultPos() { return std::nullopt; }
    virtual bool isRichMediaFloaterAdPos(const std::string& /*position*/) { return false; }
    // The scene is being recorded: no premium ad then.
    virtual bool isRecordingScene() { return false; }
    // A shown premium ad restarts the interstitial pause too.
    virtual void restartInterstitialAdPause() {}
};

// A screen the ad is shown over may want to know (the argument: the ad is a floater).
class Y4PremiumAdManagerObserver {
public:
    virtual ~Y4PremiumAdManagerObserver() = default;
    virtual void Y4PremiumAdManagerWillShowAd(bool floater) = 0;
};

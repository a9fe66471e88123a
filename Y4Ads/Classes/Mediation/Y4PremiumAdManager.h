#pragma once
// Decides when the premium rich-media ad is loaded and where it may be shown: one load per launch
// (5 s after the app asks), a pause between premium ads from the server configuration ("rmts" holds
// the last one's time), the positions the app names and finds in the ad's page, and notifications
// to the game screen while the ad is on screen ("y4_padmngr_will_show", "y4_padmngr_dismissed",
// "y4_padmngr_removed"). The app installs a host that answers for its main screen. One shared
// instance, created on first use; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Y4Ads/Classes/Mediation/Premium/Y4PremiumAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdHost.h"

namespace pf {
class ViewController;
}

class Y4PremiumAdManager : public Y4PremiumAdsDelegate {
public:
    static constexpr const char* kRichMediaTimeKey = "rmts";
    static constexpr const char* kWillShowNotification = "y4_padmngr_will_show";
    static constexpr const char* kDismissedNotification = "y4_padmngr_dismissed";
    static constexpr const char* kRemovedNotification = "y4_padmngr_removed";
    static constexpr const char* kIdlePosition = "y4_ad_pos_idle_anims";
    static constexpr double kLoadDelay = 5.0;
    static constexpr int kMinimumTimespan = 4;

    static std::shared_ptr<Y4PremiumAdManager> sharedManager();
    static void setHost(std::weak_ptr<Y4PremiumAdHost> host);
    ~Y4PremiumAdManager() override;

    void initAndLoadNewAd();
    void removeAds();
    void loadRichMediaAd();
    void reloadPremiumAd();
    void reloadPremiumAdIfAllowed() {}

    static bool isThisLastRootController(const std::shared_ptr<pf::ViewController>& controller);
    bool isAdShown() const { return m_isRichMediaAdDisplayed && !m_isRichMediaAdDismissed; }
    bool canShowRichMediaAd() const;
    void resetRichMediaAdTime();

    std::vector<std::string> getRichMediaAdHtmlSearchQueries() const;
    std::optional<std::string> getRichMediaAdHtmlDefaultPos() const;
    bool isRichMediaFloaterAdPos(const std::string& position) const;

    // Hands the first non-idle position of a launch to the analytics hook; answers what it handed.
    static std::optional<nlohmann::json> logInContextAdRequestEvent(const std::optional<std::string>& position);

    bool canShowRichMediaAdForPosition(const std::optional<std::string>& position) const;
    bool isRichMediaAdForPositionReady(const std::optional<std::string>& position) const;
    bool displayRichMediaAdForPositionWithRootController(const std::string& position,
                                                         const std::shared_ptr<pf::ViewController>& root);

    bool isRichMediaFloaterAdShown() const;
    bool closeRichMediaFloaterAd();
    static bool closeRichMediaFloaterAdIfShown();
    bool closeRichMediaAdIfNotExpanded();

    bool isRichMediaAdDisplayed() const { return m_isRichMediaAdDisplayed; }
    bool isRichMediaAdExpanded() const { return m_isRichMediaAdExpanded; }
    bool isRichMediaAdDismissed() const { return m_isRichMediaAdDismissed; }
    const std::optional<std::string>& lastRichMediaAdPos() const { return m_lastRichMediaAdPos; }
    const std::shared_ptr<Y4PremiumAdsController>& premiumRichMediaAd() const { return m_premiumRichMediaAd; }

    // Y4PremiumAdsDelegate
    void Y4PremiumAdWillPresentModalView(Y4PremiumAdsController&) override;
    void Y4PremiumAdDidDismissModalView(Y4PremiumAdsController&) override;
    void Y4PremiumAdWasRemovedFromView(Y4PremiumAdsController&) override;

    // Tests only: a new manager, no host, a new launch.
    static void resetForTests();

private:
    std::shared_ptr<Y4PremiumAdsController> m_premiumRichMediaAd;
    bool m_isRichMediaAdDisplayed = false;
    bool m_isRichMediaAdExpanded = false;
    bool m_isRichMediaAdDismissed = false;
    std::optional<std::string> m_lastRichMediaAdPos;
    std::weak_ptr<pf::ViewController> m_lastRootController;
    pf::Subscriptions m_loadTimers;
};

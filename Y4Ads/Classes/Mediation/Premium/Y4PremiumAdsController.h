#pragma once
// Loads the premium rich-media ad (a full-screen MoPub banner, hidden until shown), learns from its
// page at which of the app's positions it may appear, shows it over a root view controller and
// removes it when it closes, or when a non-floater ad does not expand within 5 s. Owned by the
// premium ad manager; the delegate and the root view controller are not owned. Main thread; every
// delay is a delayed call cancelled by target.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Geometry.h"
#include "Y4Ads/Classes/Mediation/Premium/Y4MoPubTransparentAdView.h"

class Y4PremiumAdsController;

// Every operation is optional.
class Y4PremiumAdsDelegate {
public:
    virtual ~Y4PremiumAdsDelegate() = default;
    virtual void Y4PremiumAdDidLoad(Y4PremiumAdsController&) {}
    virtual void Y4PremiumAdDidFailToLoadWithError(Y4PremiumAdsController&, const std::optional<pf::Error>&) {}
    virtual void Y4PremiumAdWillPresentModalView(Y4PremiumAdsController&) {}
    virtual void Y4PremiumAdDidDismissModalView(Y4PremiumAdsController&) {}
    virtual void Y4PremiumAdWasRemovedFromView(Y4PremiumAdsController&) {}
};

class Y4PremiumAdsController : public Y4MoPubAdViewDelegate {
public:
    static constexpr double kDisplayTimeout = 5.0;
    static constexpr int kMinimumAutoRefresh = 5;

    Y4PremiumAdsController() = default;
    ~Y4PremiumAdsController() override;

    void requestNewAd() { requestNewAd_MoPubRichMedia(false); }
    void requestNewAd_MoPubRichMedia(bool ignored);
    bool isAdReady() const { return m_moPubAdRichMediaReady; }
    bool displayAd() { return displayAd_MoPubRichMedia(); }
    bool displayAd_MoPubRichMedia();
    void removeAd() { removeMoPubPremiumAd(); }
    void closeAdIfDisplayed();
    bool isAdDisplayed() const { return m_isAdDisplayed; }
    bool isAdLoading() const { return m_isAdLoading; }

    void setAdFrameToFullScreen();
    void setAdFrame(const pf::Rect& frame);
    static pf::Size fullScreenSize();

    // Only the ads debug settings switch premium ads off.
    static void disablePremiumAds(bool disabled);
    static bool arePremiumAdsDisabled();

    bool shouldCreateTransparentView() const { return m_shouldCreateTransparentView; }
    void setShouldCreateTransparentView(bool v) { m_shouldCreateTransparentView = v; }
    std::shared_ptr<pf::ViewController> rootViewController() const { return m_rootViewController.lock(); }
    void setRootViewController(const std::shared_ptr<pf::ViewController>& vc) { m_rootViewController = vc; }
    Y4PremiumAdsDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4PremiumAdsDelegate* d) { m_delegate = d; }
    const std::vector<std::string>& htmlSearchQueries() const { return m_htmlSearchQueries; }
    void setHtmlSearchQueries(std::vector<std::string> q) { m_htmlSearchQueries = std::move(q); }
    const std::vector<std::string>& htmlSearchResults() const { return m_htmlSearchResults; }
    double autoRefreshAdAfterCloseTimeInterval() const { return m_autoRefreshInterval; }
    void setAutoRefreshAdAfterCloseTimeInterval(double s) { m_autoRefreshInterval = s; }
    const std::shared_ptr<Y4MoPubTransparentAdView>& adView() const { return m_adMoPubPremium; }

    void premiumAdClosed();
    void scheduleAutoRefresh();
    void autoRefreshAd();
    void startMoPubRichMediaDisplayTimeout();
    void cancelMoPubRichMediaDisplayTimeout();
    void moPubRichMediaDisplayTimeout();
    void removeMoPubPremiumAd();

    void notifyAdDidLoad();
    void notifyAdDidFailToLoad(const std::optional<pf::Error>& error);
    void notifyAdWillPresentModalView();
    void notifyAdDidDismissModalView();
    void notifyAdWasRemovedFromScreen();

    void adViewDidReceiveResponseWithAdConfig(Y4MoPubTransparentAdView& view, const Y4MoPubAdConfiguration& config);
    // Writes "printSubViews <level>: <view> color=<colour>" to the ad log for the view and, one level
    // deeper, for each of its subviews (a developer's look at the ad's view tree).
    void printSubViewsWithL(const pf::View& view, int level);

    // Y4MoPubAdViewDelegate
    void adViewDidLoadAd(Y4MoPubTransparentAdView& view) override;
    void adViewDidFailToLoadAd(Y4MoPubTransparentAdView& view) override;
    void willPresentModalViewForAd(Y4MoPubTransparentAdView& view) override;
    void didDismissModalViewForAd(Y4MoPubTransparentAdView& view) override;
    void adViewShouldClose(Y4MoPubTransparentAdView& view) override;
    std::shared_ptr<pf::ViewController> viewControllerForPresentingModalView() override { return rootViewController(); }

private:
    bool isOwnView(const Y4MoPubTransparentAdView& view) const { return m_adMoPubPremium.get() == &view; }
    void cancelTimers();

    std::shared_ptr<Y4MoPubTransparentAdView> m_adMoPubPremium;
    bool m_moPubAdRichMediaReady = false;
    bool m_isAdLoading = false;
    bool m_isAdDisplayed = false;
    bool m_shouldCreateTransparentView = false;
    std::weak_ptr<pf::ViewController> m_rootViewController;
    Y4PremiumAdsDelegate* m_delegate = nullptr;
    std::vector<std::string> m_htmlSearchQueries;
    std::vector<std::string> m_htmlSearchResults;
    double m_autoRefreshInterval = 0;
    pf::Subscriptions m_delayedCalls; // the delegate's load reports, a turn later
    pf::Subscription m_displayTimeoutTimer;
    pf::Subscriptions m_removeAdTimers;
    pf::Subscription m_autoRefreshTimer;
};

#pragma once
// The app's interstitial mediator: turns the server configuration's ordered provider names into
// adapters, asks them one after the other (each within a load timeout) until one has an ad, shows it
// over a view controller behind a dimmed spinner, pauses the app while it is up and reports every
// step as an analytics event. Shared instance created on first use; main thread (adapter reports from
// other threads are re-sent to it).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"

namespace pf {
class View;
class ViewController;
} // namespace pf

// The screen that presents interstitials; every operation is optional. Not owned by the controller.
class Y4InterstitialAdsControllerDelegate {
public:
    virtual ~Y4InterstitialAdsControllerDelegate() = default;
    virtual void Y4InterstitialAdReady() {}
    virtual void Y4InterstitialAdFailed() {}
    virtual void pauseForY4InterstitialAdDisplay() {}
    virtual void resumeAfterY4InterstitialAdDisplay() {}
    virtual bool Y4InterstitialIsChildDirected() { return false; }
};

class Y4InterstitialAdsController : public Y4InterstitialAdsDelegate {
public:
    static constexpr double kDefaultLoadTimeout = 15;
    static std::shared_ptr<Y4InterstitialAdsController> sharedController();
    // The adapter for a provider name, or null for an unknown name (exposed for the adapters' tests).
    static std::shared_ptr<Y4InterstitialAdsProviderBase> adapterForName(const std::string& name);

    void setAdProviders(const std::vector<std::string>& providers);
    // As set, without the debug overlay's replacement.
    void setAdProvidersInternal(const std::vector<std::string>& providers);
    const std::vector<std::string>& adProviders() const { return m_adProviders; }
    void setDelegate(std::weak_ptr<Y4InterstitialAdsControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<Y4InterstitialAdsControllerDelegate> delegate() const { return m_delegate.lock(); }

    void startLoadingNewAd();
    // How many times a queue was built since the process began.
    int loadRequestCount() const { return m_loadRequests; }
    bool isAdReady() const { return m_isAdReady; }
    bool isAdLoading() const { return m_isAdLoading; }
    bool isAdShown() const { return m_isAdShown; }
    void setIsAdShown(bool v) { m_isAdShown = v; }
    bool adWillBeShown() const { return m_adWillBeShown; }
    void setAdWillBeShown(bool v) { m_adWillBeShown = v; }
    const std::shared_ptr<Y4InterstitialAdsProviderBase>& currentProvider() const { return m_currentProvider; }
    std::string currentAdProviderName() const { return m_currentProvider ? m_currentProvider->providerId() : ""; }
    const std::deque<std::shared_ptr<Y4InterstitialAdsProviderBase>>& adProvidersQueue() const {
        return m_adProvidersQueue;
    }
    bool displayLoadedAd(const std::shared_ptr<pf::ViewController>& presenting);

    int interstitialLoadTimeout() const { return m_interstitialLoadTimeout; }
    void setInterstitialLoadTimeout(int v) { m_interstitialLoadTimeout = v; }
    bool refreshAdParamsFlag() const { return m_refreshAdParamsFlag; }
    void setRefreshAdParamsFlag(bool v) { m_refreshAdParamsFlag = v; }
    std::shared_ptr<pf::ViewController> fullScreenAdViewControllerParent() const { return m_parent.lock(); }
    void setFullScreenAdViewControllerParent(const std::shared_ptr<pf::ViewController>& c) { m_parent = c; }
    const std::shared_ptr<pf::View>& activityView() const { return m_activityView; }
    // The dimmed spinner cover's size: the screen in the current orientation, read sideways by a
    // landscape app whose windows do not turn themselves.
    static pf::Size activityCoverSize();

    // Y4InterstitialAdsDelegate
    void interstitalAdReady(Y4InterstitialAdsProviderBase& adapter) override;
    void interstitalAdFailed(Y4InterstitialAdsProviderBase& adapter) override;
    void interstitalAdFailedWithReason(Y4InterstitialAdsProviderBase& adapter, const std::string& reason);
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase& adapter) override;
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase& adapter) override;
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override {}
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return m_parent.lock(); }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase& adapter) override;

    // Tests only: a controller that was never configured.
    static void resetForTests();

private:
    void refreshExtraAdParamsFromGrid();
    void loadNextAdProviderInQueue();
    void scheduleAdLoadTimeout();
    void cancelAdLoadTimeout();
    void createActivityViewOnViewController(const std::shared_ptr<pf::ViewController>& controller);
    void removeActivityView();
    void cancelTimers();
    void logEvent(const std::string& eventId, const std::string& group, Y4InterstitialAdsProviderBase& adapter,
                  const std::optional<std::string>& p3, const std::optional<std::string>& p5);
    void pauseForDisplay(Y4InterstitialAdsProviderBase& adapter);
    bool onMainThread(const char* what, std::function<void()> again);

    std::vector<std::string> m_adProviders;
    std::weak_ptr<Y4InterstitialAdsControllerDelegate> m_delegate;
    std::weak_ptr<pf::ViewController> m_parent;
    std::deque<std::shared_ptr<Y4InterstitialAdsProviderBase>> m_adProvidersQueue;
    std::shared_ptr<Y4InterstitialAdsProviderBase> m_currentProvider;
    std::shared_ptr<pf::View> m_activityView;
    int m_interstitialLoadTimeout = static_cast<int>(kDefaultLoadTimeout);
    bool m_refreshAdParamsFlag = false;
    bool m_isAdReady = false;
    bool m_isAdLoading = false;
    bool m_isAdShown = false;
    bool m_adWillBeShown = false;
    bool m_didStartOnce = false;
    int m_loadRequests = 0;
    double m_adRequestStartTimestamp = 0;
    double m_adShownTimestamp = 0;
    pf::Subscription m_loadTimeoutTimer;
    pf::Subscription m_activityViewTimer;
    pf::Subscriptions m_delayedCalls;
    pf::Lifetime m_lifetime;
};

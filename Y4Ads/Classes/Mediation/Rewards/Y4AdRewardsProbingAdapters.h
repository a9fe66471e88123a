/*
 * Declares the adapters in two shapes. Five of them hand themselves to a network core as its side:
 * the core keeps the load state and calls back through the side methods, which end in the provider
 * base's reports. Supersonic has no core and keeps its own state. Calls from the controller enter
 * through loadAd and displayAd, those from a library through the delegate overrides, and the quick
 * checks return through the run loop, so one load can be settled from several directions.
 */
#pragma once
// The rewarded adapters whose libraries cache on their own schedule, may already hold an ad, or answer
// only when their readiness changes: they probe with a quick check shortly after the load (Supersonic,
// Domob, Unity Ads, Vungle, AppOnboard) or a polling loop (Chartboost). Vungle, AppOnboard, Unity Ads
// and Chartboost hear their library through its delegate fan-out. Each is a shared instance for the
// process (Y4AdRewardsAdapters). What a network's rewarded and interstitial adapters share is in its
// core (Y4NetworkAdCores.h); main thread.
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Networks/Y4NetworkAdCores.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

// A rewarded adapter whose network core reports through it.
class Y4AdRewardsLibraryAdapter : public Y4AdRewardsProviderBase, public Y4NetworkAdSide {
public:
    // The core knows its adapter only as a Y4NetworkAdSide; these overrides turn its calls into
    // the provider reports that the controller understands.
    void sideReady() override { reportReady(); }
    void sideFailed() override { reportFailed(); }
    void sideWillBeShown() override { reportWillBeShown(); }
    void sideDismissed() override { reportDismissed(); }
    // The operation name is the handle under which sideCancel can find the call again.
    void sideLater(const std::string& operation, double delay, std::function<void()> call) override {
        performLater(operation, delay, std::move(call));
    }
    // An empty operation means all of the adapter's pending calls, not a call without a name.
    void sideCancel(const std::string& operation) override;
    std::shared_ptr<pf::ViewController> sideParent() const override { return parentController(); }
};

class Y4AdRewardsVungle : public Y4AdRewardsLibraryAdapter, public Y4VungleAdapterDelegate {
public:
    Y4AdRewardsVungle();
    static std::shared_ptr<Y4AdRewardsVungle> sharedVungle();
    // True only for the call that starts the library; false means it was running already. loadAd
    // arms its quick check on false.
    static bool initVungle();

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isReady() const { return m_core.isReady(); }
    static bool isiOSVersionSupported();
    bool isLoading() const { return m_core.isLoading(); }
    bool wasReady() const { return m_core.wasReady(); }

    void vungleWillShowRewardedVideo() override;
    void vungleWillCloseRewardedVideoWithInfo(const nlohmann::json& info) override;
    void vungleRewardedVideoPlayableChanged(bool playable) override;

private:
    // Receives the adapter itself as its side, so the core must not be shared with another adapter
    // or outlive this one.
    Y4VungleAdCore m_core;
};

// Stands apart from its siblings: with no core behind it, the loading flag, the quick check and
// the choice of outcome are all handled in its own methods.
class Y4AdRewardsSupersonic : public Y4AdRewardsProviderBase, public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "supersonic";
    static std::shared_ptr<Y4AdRewardsSupersonic> sharedSupersonic();
    // Once per process: the first call starts the library (NO for a nil key); every later call is NO.
    static bool initSupersonicWithAppKey(const std::optional<std::string>& key);

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isLoading() const { return m_isLoading; }
    // Names the video in every readiness, load and display call made by the adapter, so these must
    // all take it from here. Falls back to "DefaultRewardedVideo".
    std::string placement() const;

    // The library's reports.
    void rewardedVideoHasChangedAvailability(bool available);
    void rewardedVideoDidReceiveReward();
    void rewardedVideoDidFailToShowWithError(const std::string& error);
    void rewardedVideoDidOpen();
    void rewardedVideoDidClose();

    // The library's delegate calls. They drop the library reference and translate into the reports
    // above; the close also asks the library for its next video.
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string&, bool completed) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override;

    // Clears only the once-per-process start flag. The library and the shared adapter keep their
    // state, so a test has to reset those separately.
    static void resetForTests();

private:
    // Empty when neither the parameters nor the provider keys supply one; loadAd then refuses.
    std::optional<std::string> appKey() const;
    // Raised by a load that finds no ad at hand, and lowered by the quick check or by the first
    // change of availability. A change arriving while it is false is not reported.
    bool m_isLoading = false;
};

class Y4AdRewardsDomob : public Y4AdRewardsLibraryAdapter, public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "domob";
    // Follows the core's value, so the delay is changed in one place.
    static constexpr double kQuickCheckDelay = Y4DomobAdCore::kQuickLoadTimeout;
    Y4AdRewardsDomob();
    static std::shared_ptr<Y4AdRewardsDomob> sharedDomob();

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isLoading() const { return m_core.isLoading(); }
    bool isReady() const { return m_core.isReady(); }

    // The video manager's reports.
    void loadFinished(bool loaded);
    void loadFailedWithError(const std::string& error);
    void availabilityAnswered(bool available);
    void willPresent();
    void didClose();
    void videoCompleted();
    void playingFailedWithError(const std::string& error);

    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int code, bool noFill) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string&, bool completed) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override;

private:
    // The adapter is the controller's current provider and is loading.
    bool currentAndLoading() const;
    // True from the start of a showing until its reward is paid. A completion report that finds it
    // false pays nothing.
    bool m_shouldIssueReward = false;
    Y4DomobAdCore m_core;
};

class Y4AdRewardsUnityAds : public Y4AdRewardsLibraryAdapter, public Y4UnityAdsAdapterDelegate {
public:
    Y4AdRewardsUnityAds();
    static std::shared_ptr<Y4AdRewardsUnityAds> sharedInstance();
    // Static, yet it works on the shared instance and renews its observers. True means the library
    // is running, whether started now or earlier, unlike the Vungle and Supersonic starters, whose
    // true means started by this very call.
    static bool initUnityAdsWithAppId(const std::optional<std::string>& appId);

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isReady() const { return m_core.isReady(); }
    bool isLoading() const { return m_core.isLoading(); }
    bool isDisplaying() const { return m_core.isDisplaying(); }
    void invalidateAd();
    void appWillTerminate();

    void unityAdsRVReady() override;
    void unityAdsRVDidError(int code) override;
    void unityAdsRVDidStart() override;
    void unityAdsRVDidFinish(int state) override;

private:
    Y4UnityAdsAdCore m_core;
    // Held as a member so that each load can cancel the previous registration before making a new
    // one; otherwise one notification would be handled several times.
    pf::Subscription m_invalidateObserver;
    // Set only during a showing, and only in an app that cannot multitask.
    pf::Subscription m_terminateObserver;
};

class Y4AdRewardsAppOnboard : public Y4AdRewardsLibraryAdapter, public Y4AppOnboardAdapterDelegate {
public:
    Y4AdRewardsAppOnboard();
    static std::shared_ptr<Y4AdRewardsAppOnboard> sharedAppOnboard();
    // loadAd passes the opposite of this answer to the core's beginLoad, so a change to what true
    // means here would also change how the core times the load.
    static bool initAppOnboard();

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isReady() const { return m_core.isReady(); }
    bool isAdPlayable() const { return m_core.isAdPlayable(); }
    bool isLoading() const { return m_core.isLoading(); }

    void adDidLoad() override;
    void adFailedToLoadWithError(const pf::Error& error) override;
    void presentationWillBegin() override;
    void presentationDidCompleteWithReachedEnd(bool reachedEnd, bool visitedStore) override;

private:
    Y4AppOnboardAdCore m_core;
};

class Y4AdRewardsChartboost : public Y4AdRewardsLibraryAdapter, public Y4ChartboostAdapterDelegate {
public:
    // Names the slot for both the core and the cache request. The two have to agree, or the core
    // would watch one location while the library fills another.
    static constexpr const char* kLocation = "Game Screen";
    static constexpr double kPollingLimit = Y4ChartboostAdCore::kPollLimit;
    Y4AdRewardsChartboost();
    static std::shared_ptr<Y4AdRewardsChartboost> sharedChartboost();

    bool loadAd() override;
    bool displayAd() override;
    void startPollingLoop();
    void cancelPollingLoop();
    void cachePollingLoop();
    bool isAdReady() const;
    bool canDisplayAd() const { return m_core.canDisplayAd(); }
    bool didLoadAd() const { return m_core.didLoadAd(); }

    // The optional leaves room for a third answer besides yes and no; the core chooses which one
    // is given.
    std::optional<bool> shouldDisplayRewardedVideo() override;
    void didDisplayRewardedVideo() override;
    void didFailToLoadRewardedVideo(int code) override;
    void didDismissRewardedVideo() override;
    void didCloseRewardedVideo() override;
    void didClickRewardedVideo() override;
    void didCompleteRewardedVideo(int reward) override;

private:
    // Holds the polling and display state; the three polling methods above merely forward to it.
    Y4ChartboostAdCore m_core;
};

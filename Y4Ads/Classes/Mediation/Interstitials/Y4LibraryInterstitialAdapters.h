#pragma once
// The interstitial adapters over network libraries that hold one state for the process (one started
// library, one cache, one delegate slot). Each network's library answers in its own way, so each
// adapter has its own readiness logic: Chartboost polls the cache, DoMob, AppOnboard and Unity Ads
// give up after a short quick-load timer, Leadbolt hears the library's module notifications, Vungle
// follows the cached ad's playability. All but Unity Ads are shared for the process and keep a
// cached ad across queues. What a network's interstitial and rewarded adapters share is in its core
// (Y4NetworkAdCores.h). Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/PendingCalls.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4NetworkAdCores.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"

namespace pf {
struct Notification;
}

class Y4LibraryInterstitialAdapter : public Y4InterstitialAdsProviderBase, public Y4NetworkAdSide {
public:
    void sideReady() override { reportReady(); }
    void sideFailed() override { reportFailed(); }
    void sideWillBeShown() override { reportWillBeShown(); }
    void sideDismissed() override { reportDismissed(); }
    void sideLater(const std::string& operation, double delay, std::function<void()> call) override {
        later(operation, delay, std::move(call));
    }
    void sideCancel(const std::string& operation) override;
    std::shared_ptr<pf::ViewController> sideParent() const override { return parentController(); }

protected:
    explicit Y4LibraryInterstitialAdapter(std::string providerId);
    std::optional<std::string> idFor(const std::string& dynamicKey, const std::string& appKey) const;
    void log(const std::string& line) const;
    void later(const std::string& operation, double delay, std::function<void()> call);
    void cancelPendingCalls();
    void reportReady();
    void reportFailed();
    void reportWillBeShown();
    void reportDismissed();

private:
    pf::PendingCalls m_pendingCalls;
};

class Y4InterstitialAdsChartBoost : public Y4LibraryInterstitialAdapter, public Y4ChartboostAdapterDelegate {
public:
    static std::shared_ptr<Y4InterstitialAdsChartBoost> sharedController();
    static constexpr double kPollInterval = Y4ChartboostAdCore::kPollInterval;
    static constexpr double kPollLimit = Y4ChartboostAdCore::kPollLimit;
    Y4InterstitialAdsChartBoost();
    ~Y4InterstitialAdsChartBoost() override;

    bool requestNewAd() override;
    bool isAdReady() override;
    bool displayAd() override;
    void cachePollingLoop();
    void startPollingLoop();
    void cancelPollingLoop();

    std::optional<bool> shouldRequestInterstitial() override;
    std::optional<bool> shouldDisplayInterstitial() override;
    void didFailToLoadInterstitial(int code) override;
    void didDismissInterstitial() override;
    void didCloseInterstitial() override;
    void didClickInterstitial() override;

private:
    Y4ChartboostAdCore m_core;
};

class Y4InterstitialAdsDoMob : public Y4LibraryInterstitialAdapter, public Y4SimulatedRewardedLibrary::Delegate {
public:
    static std::shared_ptr<Y4InterstitialAdsDoMob> sharedDomob();
    static constexpr double kQuickLoadTimeout = Y4DomobAdCore::kQuickLoadTimeout;
    // How long a shown video plays before the viewer may close it.
    static constexpr double kUnrewardedTime = 5.0;
    Y4InterstitialAdsDoMob();
    ~Y4InterstitialAdsDoMob() override;

    bool requestNewAd() override;
    bool isAdReady() override { return m_core.isReady(); }
    bool displayAd() override;
    void quickLoadAdTimeout();
    void reportInterstitialAdReady();

    // The video manager's reports.
    void videoAvailabilityAnswered(bool available);
    void loadFinished(bool finished);
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int, bool noFill) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override;

private:
    Y4DomobAdCore m_core;
};

class Y4InterstitialAdsLeadboltDirectDeal : public Y4LibraryInterstitialAdapter {
public:
    static std::shared_ptr<Y4InterstitialAdsLeadboltDirectDeal> sharedController();
    // The library's module notifications; their user info names the "placement".
    static constexpr const char* kModuleCached = "Y4LeadboltModuleCached";
    static constexpr const char* kModuleFailed = "Y4LeadboltModuleFailed";
    static constexpr const char* kModuleLoaded = "Y4LeadboltModuleLoaded";
    static constexpr const char* kModuleClosed = "Y4LeadboltModuleClosed";
    Y4InterstitialAdsLeadboltDirectDeal();
    // Gives up the library's module it loaded, through the library it holds (safe at any time).
    ~Y4InterstitialAdsLeadboltDirectDeal() override;

    bool requestNewAd() override;
    bool isAdReady() override { return m_isCached; }
    bool displayAd() override;
    void initAndLoadNewAd();
    void initLeadbolt(const std::string& appKey);
    void initializeEventListeners();
    std::string getPlacementID() const;
    void adDidClose();

private:
    void moduleNotification(const pf::Notification& n);
    void unsubscribe();
    void destroyModule();

    bool m_isCached = false, m_eventListenersInit = false, m_tryingToDisplayAd = false;
    // The library and placement of the module last loaded; none before the first load.
    std::shared_ptr<Y4SimulatedRewardedLibrary> m_moduleLibrary;
    std::string m_modulePlacement;
    pf::Subscriptions m_moduleObservers;
};

class Y4InterstitialAdsSupersonic : public Y4LibraryInterstitialAdapter, public Y4SimulatedRewardedLibrary::Delegate {
public:
    static std::shared_ptr<Y4InterstitialAdsSupersonic> sharedSupersonic();
    static constexpr const char* kPlacement = "interstitial";
    Y4InterstitialAdsSupersonic();
    ~Y4InterstitialAdsSupersonic() override;

    bool requestNewAd() override;
    bool isAdReady() override;
    bool displayAd() override;
    // Starts the library once per process; YES on that first call.
    static bool initSupersonicWithAppKey(const std::string& appKey);
    static void resetForTests();

    void supersonicInitSuccess();
    void supersonicInitFailed();
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override;
};

class Y4InterstitialAdsVungle : public Y4LibraryInterstitialAdapter, public Y4VungleAdapterDelegate {
public:
    static std::shared_ptr<Y4InterstitialAdsVungle> sharedVungle();
    Y4InterstitialAdsVungle();
    bool requestNewAd() override;
    bool isAdReady() override;
    bool displayAd() override;
    static bool initVungle();
    static bool isiOSVersionSupported();

    void vungleWillShowInterstitial() override;
    void vungleWillCloseInterstitialWithInfo(const nlohmann::json& info) override;
    void vungleInterstitialPlayableChanged(bool playable) override;

private:
    Y4VungleAdCore m_core;
};

class Y4InterstitialAdsAppOnboard : public Y4LibraryInterstitialAdapter, public Y4AppOnboardAdapterDelegate {
public:
    static std::shared_ptr<Y4InterstitialAdsAppOnboard> sharedAppOnboard();
    static constexpr double kQuickLoadTimeout = Y4AppOnboardAdCore::kQuickLoadTimeout;
    Y4InterstitialAdsAppOnboard();
    bool requestNewAd() override;
    bool isAdReady() override;
    bool displayAd() override;
    // YES when the library had been initialised before; otherwise it is initialised now.
    static bool initAppOnboard();
    void quickLoadAdTimeout();
    bool isAdPlayable() const;

    void adDidLoad() override;
    void adFailedToLoadWithError(const pf::Error& error) override;
    void presentationWillBegin() override;
    void presentationDidCompleteWithReachedEnd(bool reachedEnd, bool visitedStore) override;

private:
    Y4AppOnboardAdCore m_core;
};

class Y4InterstitialAdsUnityAds : public Y4LibraryInterstitialAdapter, public Y4UnityAdsAdapterDelegate {
public:
    static constexpr double kQuickLoadTimeout = Y4UnityAdsAdCore::kQuickLoadTimeout;
    static constexpr int kErrorShowing = Y4UnityAdsAdCore::kErrorShowing;
    Y4InterstitialAdsUnityAds();
    bool requestNewAd() override;
    bool isAdReady() override;
    bool displayAd() override;
    static bool initUnityAdsWithAppId(const std::string& gameId);
    void quickLoadAdTimeout();

    void unityAdsISReady() override;
    void unityAdsISDidError(int code) override;
    void unityAdsISDidStart() override;
    void unityAdsISDidFinish(int state) override;

private:
    Y4UnityAdsAdCore m_core;
};

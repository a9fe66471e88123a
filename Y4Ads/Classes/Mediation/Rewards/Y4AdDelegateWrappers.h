#pragma once
// The delegate fan-outs of the four network libraries that take one library-wide delegate while the ads
// library has an interstitial and a rewarded adapter for each: Vungle and AppOnboard (which also hold
// the network's ids and start the library), Unity Ads (which tells the adapters apart by placement) and
// Chartboost (which passes every report to all registered adapters). Each is a shared instance for the
// process and the library's one delegate. Adapters implement only the reports they need (the defaults do
// nothing; a query answered with nullopt is not answered). A registered adapter is kept alive while it
// hears a report, so a report that makes its owner let go cannot pull it from under the call.
// Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"

// ---- Vungle ---------------------------------------------------------------------------------

class Y4VungleAdapterDelegate {
public:
    virtual ~Y4VungleAdapterDelegate() = default;
    virtual void vungleWillShowInterstitial() {}
    virtual void vungleWillCloseInterstitialWithInfo(const nlohmann::json&) {}
    virtual void vungleInterstitialPlayableChanged(bool) {}
    virtual void vungleWillShowRewardedVideo() {}
    virtual void vungleWillCloseRewardedVideoWithInfo(const nlohmann::json&) {}
    virtual void vungleRewardedVideoPlayableChanged(bool) {}
};

class Y4VungleDelegateWrapper : public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "vungle";
    static std::shared_ptr<Y4VungleDelegateWrapper> sharedWrapper();
    static std::shared_ptr<Y4SimulatedRewardedLibrary> library();

    void fillIdAndPlacements();
    const std::optional<std::string>& getAppId() const { return m_appId; }
    const std::optional<std::string>& getRewardedVideoPlacement() const { return m_rewardedPlacement; }
    const std::optional<std::string>& getInterstitialPlacement() const { return m_interstitialPlacement; }
    bool wasInitialized() const { return m_started; }
    bool initVungleSDK();
    // The placements the library was started with, in order.
    const std::vector<std::string>& startedPlacements() const { return m_startedPlacements; }

    void addISDelegate(std::shared_ptr<Y4VungleAdapterDelegate> d) { m_ISDelegate = std::move(d); }
    void addRVDelegate(std::shared_ptr<Y4VungleAdapterDelegate> d) { m_RVDelegate = std::move(d); }
    void removeISDelegate() { m_ISDelegate.reset(); }
    void removeRVDelegate() { m_RVDelegate.reset(); }
    void setToLoadInterstitial() { m_startLoadingInterstitial = true; }
    bool startLoadingInterstitial() const { return m_startLoadingInterstitial; }
    const std::optional<pf::Error>& error() const { return m_error; }

    // The library's reports.
    void vungleSDKDidInitialize();
    void vungleSDKFailedToInitializeWithError(const pf::Error& error);
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& placement) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& placement, int, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& placement) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& placement, bool completed) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string& placement) override;
    void simRewardedDidLoseAd(Y4SimulatedRewardedLibrary&, const std::string& placement) override;

    static void resetForTests();

private:
    std::shared_ptr<Y4VungleAdapterDelegate> sideFor(const std::string& placement, bool& rewarded) const;

    bool m_startLoadingInterstitial = false;
    std::optional<pf::Error> m_error;
    std::shared_ptr<Y4VungleAdapterDelegate> m_ISDelegate;
    std::shared_ptr<Y4VungleAdapterDelegate> m_RVDelegate;
    std::optional<std::string> m_appId, m_rewardedPlacement, m_interstitialPlacement;
    std::vector<std::string> m_startedPlacements;
    bool m_started = false;
    pf::Subscriptions m_startReports;
};

// ---- AppOnboard -----------------------------------------------------------------------------

class Y4AppOnboardAdapterDelegate {
public:
    virtual ~Y4AppOnboardAdapterDelegate() = default;
    virtual void adDidLoad() {}
    virtual void adFailedToLoadWithError(const pf::Error&) {}
    // The presentation's own reports (the library's presentation delegate).
    virtual void presentationWillBegin() {}
    virtual void presentationDidCompleteWithReachedEnd(bool /*reachedEnd*/, bool /*visitedStore*/) {}
};

class Y4AppOnboardDelegateWrapper : public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "apponboard";
    static std::shared_ptr<Y4AppOnboardDelegateWrapper> sharedWrapper();
    static std::shared_ptr<Y4SimulatedRewardedLibrary> library();

    void fillIdAndPlacements();
    const std::optional<std::string>& getAppId() const { return m_appId; }
    const std::optional<std::string>& getRewardedVideoPlacement() const { return m_rewardedZone; }
    const std::optional<std::string>& getInterstitialPlacement() const { return m_interstitialZone; }
    bool wasInitialized() const { return m_started; }
    bool initAppOnboardSDK();

    void addISDelegate(std::shared_ptr<Y4AppOnboardAdapterDelegate> d) { m_ISDelegate = std::move(d); }
    void addRVDelegate(std::shared_ptr<Y4AppOnboardAdapterDelegate> d) { m_RVDelegate = std::move(d); }
    void removeISDelegate() { m_ISDelegate.reset(); }
    void removeRVDelegate() { m_RVDelegate.reset(); }

    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& zone) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& zone, int code, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& zone) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& zone, bool completed) override;

    static void resetForTests();

private:
    std::shared_ptr<Y4AppOnboardAdapterDelegate> sideFor(const std::string& zone) const;

    std::shared_ptr<Y4AppOnboardAdapterDelegate> m_ISDelegate;
    std::shared_ptr<Y4AppOnboardAdapterDelegate> m_RVDelegate;
    std::optional<std::string> m_appId, m_rewardedZone, m_interstitialZone;
    bool m_started = false;
};

// ---- Unity Ads ------------------------------------------------------------------------------

class Y4UnityAdsAdapterDelegate {
public:
    virtual ~Y4UnityAdsAdapterDelegate() = default;
    virtual void unityAdsISReady() {}
    virtual void unityAdsISDidStart() {}
    virtual void unityAdsISDidFinish(int /*state*/) {}
    virtual void unityAdsISDidError(int /*code*/) {}
    virtual void unityAdsRVReady() {}
    virtual void unityAdsRVDidStart() {}
    virtual void unityAdsRVDidFinish(int /*state*/) {}
    virtual void unityAdsRVDidError(int /*code*/) {}
};

class Y4UnityAdsDelegateWrapper : public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "unityads";
    static constexpr const char* kInterstitialPlacement = "defaultVideoAndPictureZone";
    static constexpr const char* kRewardedPlacement = "rewardedVideoZone";
    // Finish states of the library.
    static constexpr int kFinishSkipped = 1;
    static constexpr int kFinishCompleted = 2;
    static std::shared_ptr<Y4UnityAdsDelegateWrapper> sharedWrapper();
    static std::shared_ptr<Y4SimulatedRewardedLibrary> library();

    void addISDelegate(std::shared_ptr<Y4UnityAdsAdapterDelegate> d) { m_ISDelegate = std::move(d); }
    void addRVDelegate(std::shared_ptr<Y4UnityAdsAdapterDelegate> d) { m_RVDelegate = std::move(d); }
    void removeISDelegate() { m_ISDelegate.reset(); }
    void removeRVDelegate() { m_RVDelegate.reset(); }

    // The library's reports by placement name.
    void unityAdsReady(const std::string& placement);
    void unityAdsDidStart(const std::string& placement);
    void unityAdsDidFinish(const std::string& placement, int state);
    void unityAdsDidError(int code);

    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& placement) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int code, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& placement) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& placement, bool completed) override;

    static void resetForTests();

private:
    std::shared_ptr<Y4UnityAdsAdapterDelegate> m_ISDelegate;
    std::shared_ptr<Y4UnityAdsAdapterDelegate> m_RVDelegate;
};

// ---- Chartboost -----------------------------------------------------------------------------

class Y4ChartboostAdapterDelegate {
public:
    virtual ~Y4ChartboostAdapterDelegate() = default;
    virtual std::optional<bool> shouldRequestInterstitial() { return std::nullopt; }
    virtual std::optional<bool> shouldDisplayInterstitial() { return std::nullopt; }
    virtual void didFailToLoadInterstitial(int) {}
    virtual void didDismissInterstitial() {}
    virtual void didCloseInterstitial() {}
    virtual void didClickInterstitial() {}
    virtual std::optional<bool> shouldDisplayRewardedVideo() { return std::nullopt; }
    virtual void didDisplayRewardedVideo() {}
    virtual void didCacheRewardedVideo() {}
    virtual void didFailToLoadRewardedVideo(int) {}
    virtual void didDismissRewardedVideo() {}
    virtual void didCloseRewardedVideo() {}
    virtual void didClickRewardedVideo() {}
    virtual void didCompleteRewardedVideo(int /*reward*/) {}
};

class Y4CBDelegateWrapper : public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "chartboost";
    // The library keeps its interstitial cache apart from its rewarded one: the simulated library
    // holds the interstitial of a location under this key.
    static constexpr const char* kInterstitialLocation = "interstitial:Game Screen";
    static std::shared_ptr<Y4CBDelegateWrapper> sharedWrapper();
    // The library's interstitial cache request: it asks the adapters first and caches only on YES.
    void cacheInterstitial();
    static std::shared_ptr<Y4SimulatedRewardedLibrary> library();

    // Registered adapters are not owned; one that is gone simply hears nothing more.
    void addDelegate(const std::shared_ptr<Y4ChartboostAdapterDelegate>& d);
    void removeDelegate(const Y4ChartboostAdapterDelegate* d);
    std::size_t delegateCount() const { return m_delegates.size(); }

    // Queries: the first registered adapter that answers decides; with none the answer is NO.
    bool shouldRequestInterstitial();
    bool shouldDisplayInterstitial();
    bool shouldDisplayRewardedVideo();
    template <class F> void forEach(F&& f) {
        for (const auto& d : live())
            f(*d);
    }

    bool simRewardedShouldDisplay(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int code, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string&, bool completed) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override;

    static void resetForTests();

private:
    std::vector<std::shared_ptr<Y4ChartboostAdapterDelegate>> live() const;
    bool ask(std::optional<bool> (Y4ChartboostAdapterDelegate::*query)());

    std::vector<std::weak_ptr<Y4ChartboostAdapterDelegate>> m_delegates;
};

#pragma once
// The rewarded adapters whose libraries cache on their own schedule, may already hold an ad, or answer
// only when their readiness changes: they probe with a quick check shortly after the load (Supersonic,
// Domob, Unity Ads, Vungle, AppOnboard) or a polling loop (Chartboost). Vungle, AppOnboard, Unity Ads
// and Chartboost hear their library through its delegate fan-out. Each is a shared instance for the
// process (Y4AdRewardsAdapters); main thread.
#include <memory>
#include <optional>
#include <string>

#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

class Y4AdRewardsVungle : public Y4AdRewardsProviderBase, public Y4VungleAdapterDelegate {
public:
    static std::shared_ptr<Y4AdRewardsVungle> sharedVungle();
    static bool initVungle();

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isReady() const;
    static bool isiOSVersionSupported() { return true; }
    bool isLoading() const { return m_isLoading; }
    bool wasReady() const { return m_wasReady; }

    void vungleWillShowRewardedVideo() override;
    void vungleWillCloseRewardedVideoWithInfo(const nlohmann::json& info) override;
    void vungleRewardedVideoPlayableChanged(bool playable) override;

private:
    bool m_isLoading = false;
    bool m_wasReady = false;
};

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
    std::string placement() const;

    // The library's reports.
    void rewardedVideoHasChangedAvailability(bool available);
    void rewardedVideoDidReceiveReward();
    void rewardedVideoDidFailToShowWithError(const std::string& error);
    void rewardedVideoDidOpen();
    void rewardedVideoDidClose();

    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int, bool) override;
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) override;
    void simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string&, bool completed) override;
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) override;

    static void resetForTests();

private:
    std::optional<std::string> appKey() const;
    bool m_isLoading = false;
};

class Y4AdRewardsDomob : public Y4AdRewardsProviderBase, public Y4SimulatedRewardedLibrary::Delegate {
public:
    static constexpr const char* kNetwork = "domob";
    static constexpr double kQuickCheckDelay = 3;
    static std::shared_ptr<Y4AdRewardsDomob> sharedDomob();

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isLoading() const { return m_isLoading; }
    bool isReady() const { return m_isReady; }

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
    bool m_wasInitialized = false;
    bool m_isLoading = false;
    bool m_isReady = false;
    bool m_notFirstLoad = false;
    bool m_shouldIssueReward = false;
    std::string m_publisherId;
    std::shared_ptr<Y4SimulatedRewardedLibrary> m_manager;
};

class Y4AdRewardsUnityAds : public Y4AdRewardsProviderBase, public Y4UnityAdsAdapterDelegate {
public:
    static std::shared_ptr<Y4AdRewardsUnityAds> sharedInstance();
    static bool initUnityAdsWithAppId(const std::optional<std::string>& appId);
    ~Y4AdRewardsUnityAds() override;

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isReady() const;
    bool isLoading() const { return m_isLoading; }
    bool isDisplaying() const { return m_isDisplaying; }
    void invalidateAd();
    void appWillTerminate();

    void unityAdsRVReady() override;
    void unityAdsRVDidError(int code) override;
    void unityAdsRVDidStart() override;
    void unityAdsRVDidFinish(int state) override;

private:
    bool m_isLoading = false;
    bool m_isDisplaying = false;
};

class Y4AdRewardsAppOnboard : public Y4AdRewardsProviderBase, public Y4AppOnboardAdapterDelegate {
public:
    static std::shared_ptr<Y4AdRewardsAppOnboard> sharedAppOnboard();
    static bool initAppOnboard();

    bool loadAd() override;
    bool displayAd() override;
    void quickLoadAdTimeout();
    bool isReady() const;
    bool isAdPlayable() const;
    bool isLoading() const { return m_isLoading; }

    void adDidLoad() override;
    void adFailedToLoadWithError(const pf::Error& error) override;
    void presentationWillBegin() override;
    void presentationDidCompleteWithReachedEnd(bool reachedEnd, bool visitedStore) override;

private:
    bool m_isLoading = false;
};

class Y4AdRewardsChartboost : public Y4AdRewardsProviderBase, public Y4ChartboostAdapterDelegate {
public:
    static constexpr const char* kLocation = "Game Screen";
    static constexpr double kPollingLimit = 20;
    static std::shared_ptr<Y4AdRewardsChartboost> sharedChartboost();

    bool loadAd() override;
    bool displayAd() override;
    void startPollingLoop();
    void cancelPollingLoop();
    void cachePollingLoop();
    bool isAdReady() const;
    bool canDisplayAd() const { return m_canDisplayAd; }
    bool didLoadAd() const { return m_didLoadAd; }

    std::optional<bool> shouldDisplayRewardedVideo() override;
    void didDisplayRewardedVideo() override;
    void didFailToLoadRewardedVideo(int code) override;
    void didDismissRewardedVideo() override;
    void didCloseRewardedVideo() override;
    void didClickRewardedVideo() override;
    void didCompleteRewardedVideo(int reward) override;

private:
    bool m_canDisplayAd = false;
    bool m_didLoadAd = false;
    double m_reqStartTime = 0;
};

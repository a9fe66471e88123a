#pragma once
// The rewarded-video mediator: turns a host's ordered provider names into providers, asks them one
// after the other (each within a load timeout) until one has an ad, shows it over the screen the host
// names, and reports readiness, shows, rewards and closes to the host delegate and as notifications.
// When the server configuration's "ad" dictionary holds "rewardedClipsCaps", every provider has an
// impression cap that takes exhausted providers out of the rotation. Shared instance created on first
// use; main thread (provider reports from other threads are re-sent to it). The app never starts it.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"

#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsCap.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderBase.h"

// The host's side; every operation is optional. Not owned by the controller.
class Y4AdRewardsControllerDelegate {
public:
    virtual ~Y4AdRewardsControllerDelegate() = default;
    virtual void adRewardsStateChanged() {}
    virtual void adRewardsAdWillBeShown(Y4AdRewardsProviderBase&) {}
    // Whether the host hears rewards (and so a zero reward for a close without one).
    virtual bool answersAdRewardsAdRewardComplete() const { return true; }
    virtual void adRewardsAdRewardCompleteWithProvider(int /*amount*/, Y4AdRewardsProviderBase&) {}
    virtual void adRewardsAdDissmised(bool /*controllerReloads*/) {}
    virtual std::optional<int> adRewardsGetRewardedAmountFromPack(Y4AdRewardsProviderBase&) { return std::nullopt; }
};

class Y4AdRewardsController : public Y4AdRewardsDelegate {
public:
    static constexpr int kDefaultLoadTimeout = 20;
    static constexpr double kDisplayTimeout = 3;
    static constexpr const char* kStateChangeNotification = "y4adrewards_state_change";
    // Payload: bool, whether the controller reloads by itself.
    static constexpr const char* kAdDismissedNotification = "y4adrewards_ad_dismissed";
    static constexpr const char* kDevelReloadNotification = "y4_ad_rewards_devel_reload";

    using ProviderPtr = std::shared_ptr<Y4AdRewardsProviderBase>;
    // Makes the server-to-server provider for one "s2s:" name; the controller fills in the record.
    using ServerToServerMaker = std::function<ProviderPtr(Y4AdRewardsDelegate* controller)>;

    Y4AdRewardsController();
    static std::shared_ptr<Y4AdRewardsController> sharedController();

    static bool isAdRewardsPack(const std::string& name);
    static bool isBrisola();
    static std::string getCurrencyName();
    // The provider for a provider key of the table (compared ignoring case) with the name as the table
    // writes it, or null for "SponsorPay" and unknown keys.
    static ProviderPtr adapterForProviderKey(const std::string& key);
    // Who builds providers for "s2s:" names (tests); without one such names make the S2S rewarded
    // clip provider, Y4AdRewardsS2S.
    static void setServerToServerMaker(ServerToServerMaker maker);

    void setAdProviders(const std::vector<std::string>& providers);
    void setAdProvidersInternal(const std::vector<std::string>& providers);
    void loadNewRewardedAd();
    void loadNewRewardedAdIfAppropriate();
    bool displayLoadedAd(const std::shared_ptr<pf::ViewController>& parent);

    int getAvailableAmountRewarded() const;
    std::string getAvailableAmountRewardedString() const;
    bool isAdProviderEnabled(const std::optional<std::string>& name) const;
    bool canLoadedProviderGiveOnlyGC() const { return false; }
    bool checkForRewardIfOneIsPending() { return false; }
    static nlohmann::json getFakeSettings();

    // Caps.
    void initializeCaps();
    void updateCap(const std::string& name);
    void filterQueue();
    void boostCaps();
    std::optional<Y4AdRewardsCap> getCap(const std::string& name) const;
    void saveCapForProvider(const std::optional<Y4AdRewardsCap>& cap, const std::string& name);

    // Y4AdRewardsDelegate
    void adRewardsAdReady(Y4AdRewardsProviderBase& provider) override;
    void adRewardsAdFailedToLoad(Y4AdRewardsProviderBase& provider) override;
    void adRewardsAdFailedToLoadWithReason(Y4AdRewardsProviderBase& provider, const std::string& reason);
    void adRewardsAdRewardCompleteAmountRewarded(Y4AdRewardsProviderBase& provider, int amount) override;
    void adRewardsAdDissmised(Y4AdRewardsProviderBase& provider) override;
    void adRewardsAdWillBeShown(Y4AdRewardsProviderBase& provider) override;
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return m_parent.lock(); }
    std::optional<int> adRewardsGetRewardedAmountFromPack(Y4AdRewardsProviderBase& provider) override;

    // The plain setters change the fields only: no observer hears of it and no load starts.
    bool isAdReady() const { return m_isAdReady; }
    void setIsAdReady(bool v) { m_isAdReady = v; }
    bool isAdLoading() const { return m_isAdLoading; }
    void setIsAdLoading(bool v) { m_isAdLoading = v; }
    bool isAdShown() const { return m_isAdShown; }
    void setIsAdShown(bool v) { m_isAdShown = v; }
    bool isLoadNewAdStartSeq() const { return m_isLoadNewAdStartSeq; }
    void setIsLoadNewAdStartSeq(bool v) { m_isLoadNewAdStartSeq = v; }
    bool notUnityPreload() const { return m_notUnityPreload; }
    void setNotUnityPreload(bool v) { m_notUnityPreload = v; }
    bool noCallbackIfNoReward() const { return m_noCallbackIfNoReward; }
    void setNoCallbackIfNoReward(bool v) { m_noCallbackIfNoReward = v; }
    bool shouldGiveReward() const { return m_shouldGiveReward; }
    void setShouldGiveReward(bool v) { m_shouldGiveReward = v; }
    bool displayAdPending() const { return m_displayAdPending; }
    void setDisplayAdPending(bool v) { m_displayAdPending = v; }
    bool isCappingEnabled() const { return m_isCappingEnabled; }
    void setIsCappingEnabled(bool v) { m_isCappingEnabled = v; }
    bool refreshAdParamsFlag() const { return m_refreshAdParamsFlag; }
    void setRefreshAdParamsFlag(bool v) { m_refreshAdParamsFlag = v; }
    void setDelegate(std::weak_ptr<Y4AdRewardsControllerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<Y4AdRewardsControllerDelegate> delegate() const { return m_delegate.lock(); }
    std::shared_ptr<pf::ViewController> fullScreenAdViewControllerParent() const { return m_parent.lock(); }
    void setFullScreenAdViewControllerParent(const std::shared_ptr<pf::ViewController>& v) { m_parent = v; }
    const ProviderPtr& currentProvider() const { return m_currentProvider; }
    void setCurrentProvider(ProviderPtr v) { m_currentProvider = std::move(v); }
    const std::deque<ProviderPtr>& adProvidersQueue() const { return m_adProvidersQueue; }
    void setAdProvidersQueue(std::deque<ProviderPtr> v) { m_adProvidersQueue = std::move(v); }
    const std::vector<std::string>& rewardedAdProviders() const { return m_rewardedAdProviders; }
    void setRewardedAdProviders(std::vector<std::string> v) { m_rewardedAdProviders = std::move(v); }
    const std::vector<ProviderPtr>& allProviders() const { return m_allProviders; }
    void setAllProviders(std::vector<ProviderPtr> v) { m_allProviders = std::move(v); }
    int rewardedVideoLoadTimeout() const { return m_rewardedVideoLoadTimeout; }
    void setRewardedVideoLoadTimeout(int v) { m_rewardedVideoLoadTimeout = v; }
    double lastNewAdLoadStart() const { return m_lastNewAdLoadStart; }
    void setLastNewAdLoadStart(double v) { m_lastNewAdLoadStart = v; }
    double adRequestStartTimestamp() const { return m_adRequestStartTimestamp; }
    void setAdRequestStartTimestamp(double v) { m_adRequestStartTimestamp = v; }
    const std::shared_ptr<void>& rewardsCheckObject() const { return m_rewardsCheckObject; }
    void setRewardsCheckObject(std::shared_ptr<void> v) { m_rewardsCheckObject = std::move(v); }

    // Tests only: a controller that was never configured, and the shared adapters and maker as at start.
    static void resetForTests();

private:
    void loadNextAdProviderInQueue();
    void scheduleAdLoadTimeout();
    void cancelAdLoadTimeout();
    void scheduleDisplayTimeout();
    void adRewardsAdDissmisedDelayed(const ProviderPtr& provider);
    void notifyStateChange();
    void removeFromQueueAndAll(const Y4AdRewardsProviderBase& provider);
    void logVideoAdEvent(const std::string& eventId, Y4AdRewardsProviderBase& provider, bool withDuration,
                         const std::optional<std::string>& reason = std::nullopt);
    bool onMainThread(const char* what, std::function<void()> again);
    ProviderPtr buildProvider(const std::string& name, std::string& providerKey, std::optional<nlohmann::json>& params);
    void willEnterForeground();
    void didEnterBackground();

    bool m_isAdReady = false;
    bool m_isAdLoading = false;
    bool m_isAdShown = false;
    bool m_isLoadNewAdStartSeq = false;
    bool m_notUnityPreload = false;
    bool m_noCallbackIfNoReward = false;
    bool m_shouldGiveReward = false;
    bool m_displayAdPending = false;
    bool m_isCappingEnabled = false;
    bool m_refreshAdParamsFlag = false;
    // Caps already counted as reached this process because the preferences were recovered from damage.
    mutable std::set<std::string> m_capsDistrustedAfterDamage;
    std::weak_ptr<Y4AdRewardsControllerDelegate> m_delegate;
    ProviderPtr m_currentProvider;
    std::deque<ProviderPtr> m_adProvidersQueue;
    std::vector<std::string> m_rewardedAdProviders;
    std::vector<ProviderPtr> m_allProviders;
    std::weak_ptr<pf::ViewController> m_parent;
    int m_rewardedVideoLoadTimeout = kDefaultLoadTimeout;
    std::shared_ptr<void> m_rewardsCheckObject;
    double m_lastNewAdLoadStart = 0;
    double m_adRequestStartTimestamp = 0;
    pf::Subscriptions m_observers;
    pf::Subscription m_loadTimeoutTimer;
    pf::Subscription m_displayTimeoutTimer;
    pf::Subscriptions m_loadNewAdTimers;
    pf::Subscriptions m_delayedCalls;
    pf::Lifetime m_lifetime;
};

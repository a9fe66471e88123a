#pragma once
// The publisher side of the SDK: one shared instance that a host starts with its API key. It keeps
// the publisher configuration fresh through its worker (stored state at start, a refresh at start,
// foreground and every changed host setting), counts app sessions, holds the offers model, starts
// offers, claims rewards handed back by other apps, builds video rewards, picks the offers of a video
// ad unit, forwards the host's impression and video notices as tracking events, and schedules the
// host's custom local notification.
// Called on the main thread; the object's recursive lock guards its public operations; the worker's
// callbacks come back on the main thread.
// Lock order: this object's lock before its notifications' (PlumoPublisherNotifications). It calls
// into them holding its lock; they call back into it only after releasing theirs.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Lifetime.h"
#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"
#include "PlumoSdk/Common/Publisher/PlumoPublisher.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace pf {
class ViewController;
struct LocalNotification;
} // namespace pf
class PlumoAppOffersModel;
class PlumoDebugSettingsDelegate;
class PlumoPublisherConfiguration;
class PlumoPublisherNotifications;
class PlumoPublisherReengageConfig;
class PlumoPublisherVideoAdUnitConfig;
class PlumoPublisherWorker;
class PlumoReward;
struct PlumoAppOffer;

class PlumoDefaultPublisher : public PlumoAbstractSdk, public PlumoPublisher {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;

    static constexpr const char* kAppSessionStartTsKey = "plumoAppSessionStartTs";
    static constexpr const char* kScheduledCustomNotificationsKey = "plumoScheduledCustomNotifications";

    // Created on first use, from the main thread; lives for the process.
    static PlumoDefaultPublisher& sharedInstance();
    // Tests only: stops the worker; the next sharedInstance makes a fresh object.
    static void resetSharedInstanceForTests();

    // Start, life cycle and configuration.
    void startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void resume() override;
    void pause() override;
    void stop() override;
    void processPromoConfiguration(const std::string& json) override;
    void checkAndFetchNewConfigWithTaskFeedback(bool force, std::shared_ptr<PlumoTaskFeedback> feedback);
    void checkAdvertisers(bool refreshDue);
    void handleAppSession();
    void prepareDeviceId();
    void sendTrackingEvents();
    void sendTrackingEventsWithPriority();

    // Host settings: each stores its value under its "plumo..." key when it changed and then owes a
    // configuration fetch (pendingInitForce while the publisher is not enabled).
    void setAgeGate(bool gate) override;
    void setAgeGateWithYear(bool gate, int year) override;
    void setUserGender(int gender) override;
    void setTestVariant(const std::optional<std::string>& variant) override;
    void requestAppOffersOfType(unsigned type) override;
    void forceGameWallFallback(bool flag) override;
    bool isGameWallFallbackEnabled() const override;

    void fireReportingIdChanged();
    void setOnReportingIdChangeListener(ReportingIdListener listener) override;

    // Offers, claims and rewards.
    void startAppOfferWithId(const std::string& offerId, std::shared_ptr<pf::ViewController> parent,
                             std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void startAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, std::shared_ptr<pf::ViewController> parent,
                       std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void startAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, const std::string& adUnitId,
                       std::shared_ptr<pf::ViewController> parent,
                       std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void claimLocalReward(const std::string& url, std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void claimReward(const std::optional<std::string>& url, std::shared_ptr<PlumoTaskFeedback> feedback) override;
    // The reward for watching an offer's video: its points capped at the configuration's maximum,
    // converted to the publisher's currency. None without a configuration.
    std::shared_ptr<PlumoReward> generateVideoRewardFor(const PlumoAppOffer& offer) const override;
    void fireGiveReward(const std::shared_ptr<PlumoReward>& reward);
    void setOnGiveRewardListener(GiveRewardListener listener) override;
    void setOnInnerAppStartListener(InnerAppStartListener listener) override;
    // The host's inner mini-games, first to last; none changes nothing.
    void setInnerApps(const std::optional<std::vector<PlumoInnerApp>>& innerApps) override;
    // counts: offer id -> how often it was shown today.
    void loadAdUnit(const std::string& adUnitId, int dailyCap, const std::map<std::string, int>& offersCaps,
                    bool testMode, std::shared_ptr<PlumoTaskFeedback> feedback);
    std::shared_ptr<PlumoPublisherVideoAdUnitConfig> getVideoAdUnitConfig() const;

    // The host's notices, each a tracking event while enabled.
    void onGameWallButtonImpression() override;
    void onGameWallImpression() override;
    void onGameWallCloseImpression() override;
    void onAppOffersImpression(const std::optional<std::string>& impressions) override;
    void onAppOffersImpressionArray(const Offers& offers, const std::string& adUnitId = kGameWallAdUnit);
    void onVideoWatchedEvent(const std::string& offerId, int progress, long rewardGiven,
                             const std::string& adUnitId = kGameWallAdUnit) override;
    void onVideoStartEvent(const std::string& offerId, bool autoPlay,
                           const std::string& adUnitId = kGameWallAdUnit) override;
    void onVideoFailedEvent(const std::string& offerId, const std::string& errorStr,
                            const std::string& adUnitId = kGameWallAdUnit) override;
    void onVideoMuteEvent(const std::string& offerId, bool muted,
                          const std::string& adUnitId = kGameWallAdUnit) override;
    void onVideoFullscreenEvent(const std::string& offerId) override;
    void onVideoReplayEvent(const std::string& offerId, const std::string& adUnitId = kGameWallAdUnit) override;
    void onVideoPausedEvent(int played, const std::string& offerId, const std::string& adUnitId) override;
    void onVideoClosedEvent(const std::string& offerId, const std::string& adUnitId) override;
    void onBannerNotificationEvent(int bannerType, int layoutType, int action) override;
    // The host's own notice is never one of the scheduler's.
    void onNotificationsEnabledEvent(bool enabled) override { onNotificationsEnabledEventOnSchedule(enabled, false); }
    void onNotificationsEnabledEventOnSchedule(bool enabled, bool onSchedule);

    // Notifications.
    void checkNotifications();
    void processNotifications();
    void internalScheduleReengagementNotifications();
    void clearExpiredCustomNotifications();
    void scheduleReengagementNotifications();
    void clearReengagementNotifications();
    void listReengagementNotifications();
    std::shared_ptr<PlumoPublisherReengageConfig> getReengageConfig() const;
    std::optional<std::string> getRandomReMessage() const;
    int adjustReengagementReward(double reward) const;
    void scheduleCustomNotifications();
    void saveScheduledCustomNotifications(const std::vector<pf::LocalNotification>& notifications);
    void updateCustomNotificationsAndGWOpenDate(const std::optional<std::string>& json,
                                                const std::optional<pf::Date>& gwOpenDate);
    void updateCustomNotificationsEnabled(bool enabled);

    std::shared_ptr<PlumoPublisherConfiguration> publisherConfiguration() const;
    std::shared_ptr<PlumoAppOffersModel> appOffersModel() const override { return m_appOffersModel; }
    std::shared_ptr<PlumoPublisherNotifications> notifications() const { return m_notifications; }
    std::shared_ptr<PlumoPublisherWorker> worker() const { return m_worker; }
    bool pendingInitForce() const { return m_pendingInitForce; }
    bool gameWallFallback() const { return m_gameWallFallback; }
    bool adsDisabled() const { return m_adsDisabled; }
    bool showActivityIndicator() const { return m_showActivityIndicator; }
    bool startingAppOffer() const { return m_startingAppOffer; }
    bool customNotificationsEnabled() const { return m_customNotificationsEnabled; }
    const ReportingIdListener& onReportingIdChangeListener() const { return m_onReportingIdChangeListener; }
    const GiveRewardListener& onGiveRewardListener() const { return m_onGiveRewardListener; }
    const InnerAppStartListener& onInnerAppStartListener() const { return m_onInnerAppStartListener; }
    const std::optional<std::string>& customNotificationsJ() const { return m_customNotificationsJ; }
    const std::optional<pf::Date>& gwOpenDate() const { return m_gwOpenDate; }
    void setNotifications(std::shared_ptr<PlumoPublisherNotifications> v) { m_notifications = std::move(v); }
    void setWorker(std::shared_ptr<PlumoPublisherWorker> v) { m_worker = std::move(v); }
    void setAppOffersModel(std::shared_ptr<PlumoAppOffersModel> v) { m_appOffersModel = std::move(v); }
    void setPendingInitForce(bool v) { m_pendingInitForce = v; }
    void setGameWallFallback(bool v) { m_gameWallFallback = v; }
    void setAdsDisabled(bool v) { m_adsDisabled = v; }
    void setShowActivityIndicator(bool v) { m_showActivityIndicator = v; }
    void setStartingAppOffer(bool v) { m_startingAppOffer = v; }
    void setCustomNotificationsEnabled(bool v) { m_customNotificationsEnabled = v; }
    void setCustomNotificationsJ(std::optional<std::string> v) { m_customNotificationsJ = std::move(v); }
    void setGwOpenDate(std::optional<pf::Date> v) { m_gwOpenDate = std::move(v); }
    void disableActivityIndicator() override;
    // Presents the developer screen that picks a backend instance over parent, animated; the delegate
    // hears its close and is not owned.
    void showDebugSettingsAndParent(std::weak_ptr<PlumoDebugSettingsDelegate> delegate,
                                    const std::shared_ptr<pf::ViewController>& parent);

private:
    PlumoDefaultPublisher();
    // Applies a changed setting: a forced fetch when enabled, else the fetch is owed to the next refresh.
    void settingChanged();
    void completeStart(const std::any& state, const std::shared_ptr<PlumoTaskFeedback>& feedback);
    void configurationFetched(const std::shared_ptr<PlumoPublisherConfiguration>& configuration,
                              const std::shared_ptr<PlumoTaskFeedback>& feedback);
    void updateModel(const std::optional<std::set<std::string>>& extraPendingIds, bool fire);

    bool m_showActivityIndicator = true;
    bool m_gameWallFallback = false;
    bool m_pendingInitForce = false;
    bool m_adsDisabled = false;
    bool m_startingAppOffer = false;
    bool m_customNotificationsEnabled = false;
    std::shared_ptr<PlumoPublisherNotifications> m_notifications;
    std::shared_ptr<PlumoPublisherWorker> m_worker;
    std::shared_ptr<PlumoAppOffersModel> m_appOffersModel;
    ReportingIdListener m_onReportingIdChangeListener;
    GiveRewardListener m_onGiveRewardListener;
    InnerAppStartListener m_onInnerAppStartListener;
    std::optional<std::string> m_customNotificationsJ;
    std::optional<pf::Date> m_gwOpenDate;
    // Last: the worker's answers come back on the main loop and may find the publisher gone.
    pf::Lifetime m_lifetime;
};

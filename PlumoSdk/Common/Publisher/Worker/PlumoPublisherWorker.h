#pragma once
// The publisher side's back office: loads the saved state, fetches the publisher configuration and
// reconciles it with the apps installed on the device, pays rewards handed back by advertiser apps
// (claim URLs, rewarding clicks, promo and re-engagement rewards), starts offers (opening the
// advertiser app, or resolving its click to the store page) and records the publisher's tracking
// events. The publisher creates one at start and owns it until stop. Storage, network and events
// run on its serial queue; the claims and the first part of an offer start run on the caller's
// thread (the publisher's lock held), so the three advertiser id sets have a lock of their own.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Core/PlumoAbstractWorker.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace pf {
class ViewController;
}
struct PlumoAppOffer;
struct PlumoPromoOffer;
class PlumoPromoConfiguration;
class PlumoPublisherBackendCommunication;
class PlumoPublisherConfiguration;
class PlumoPublisherConfigurationAdvertiser;
class PlumoPublisherStateStore;
class PlumoReward;

class PlumoPublisherWorker : public PlumoAbstractWorker {
public:
    using IdSet = std::set<std::string>;
    using ConfigPtr = std::shared_ptr<PlumoPublisherConfiguration>;
    using EntryPtr = std::shared_ptr<PlumoPublisherConfigurationAdvertiser>;
    using Rewards = std::vector<std::shared_ptr<PlumoReward>>;
    // What the state load finishes with: configuration, pending-install ids, promo configuration.
    using LoadedState = PlumoPair<ConfigPtr, IdSet, std::shared_ptr<PlumoPromoConfiguration>>;
    // What the queued advertiser check finishes with: the mismatch flag and the pending-install ids.
    using CheckResult = PlumoPair<bool, IdSet>;

    static constexpr const char* kUserAgentName = "PlumoPublisher";
    static constexpr const char* kClaimDataParam = "plumoclaimdata";
    static constexpr const char* kGameWallAdUnit = "GAMEWALL_AD";

    // A new worker: the only way to make one (see PlumoAbstractWorker).
    static std::shared_ptr<PlumoPublisherWorker> init();

    void start();
    void updateDeviceId();
    // Tests: the wait before the state load (1.5 s of the run loop's clock).
    static void setLoadStateDelayForTests(double seconds);

    // State load and configuration (queued).
    void postLoadStateWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback);
    std::shared_ptr<PlumoAbstractConfiguration>
    fetchNewConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                   std::optional<pf::Error>& error) override;
    std::optional<nlohmann::json> fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                              std::optional<pf::Error>& error) override;
    std::shared_ptr<PlumoAbstractConfiguration> createConfig(const nlohmann::json& dictionary,
                                                             std::int64_t fetchTimestamp,
                                                             std::optional<pf::Error>& error) override;
    void postCheckAdvertisersForConfiguration(ConfigPtr configuration, std::shared_ptr<PlumoTaskFeedback> feedback);
    bool checkAdvertisersForConfiguration(const PlumoPublisherConfiguration& configuration);
    bool addPendingInstallAdvertiserId(const std::string& advertiserId);
    static EntryPtr findAdvertiserInConfigurationWithAppId(const PlumoPublisherConfiguration* configuration,
                                                           const std::string& appId);
    void postProcessPromoConfiguration(const std::string& json, std::shared_ptr<PlumoTaskFeedback> feedback);
    void postCheckNotificationsWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback);
    void postProcessNotificationsWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback);

    // Claims (on the caller's thread; only their events are queued).
    void postClaimReward(const std::string& url, const ConfigPtr& configuration,
                         const std::shared_ptr<PlumoTaskFeedback>& feedback);
    void postClaimAllRewards(const std::optional<std::string>& url, const ConfigPtr& configuration,
                             const std::shared_ptr<PlumoTaskFeedback>& feedback,
                             const std::shared_ptr<PlumoPromoConfiguration>& promoConfig);
    std::shared_ptr<PlumoReward> claimReward(const std::string& url, const PlumoPublisherConfiguration& configuration,
                                             std::optional<pf::Error>& error);
    std::shared_ptr<PlumoReward> claimRewardWithAdvertiser(std::int32_t points, const std::string& advertiserId,
                                                           const PlumoPublisherConfiguration& configuration,
                                                           int strategy, std::int64_t rewardingClickTs,
                                                           std::optional<pf::Error>& error);
    static std::int32_t calculateRewardingClickPoints(const PlumoPublisherConfigurationAdvertiser& entry,
                                                      std::int64_t clickTs);
    // None with no error: the link is not a promo claim (or was refused); none with the error: a good
    // claim that could not be put on record, so it was not paid.
    std::shared_ptr<PlumoReward> postClaimPromoReward(const std::string& url,
                                                      const PlumoPromoConfiguration& promoConfiguration,
                                                      const PlumoPublisherConfiguration& configuration,
                                                      std::optional<pf::Error>& error);
    std::shared_ptr<PlumoReward> claimPromoReward(const std::string& url,
                                                  const PlumoPromoConfiguration& promoConfiguration,
                                                  const PlumoPublisherConfiguration& configuration,
                                                  std::optional<pf::Error>& error);
    void postAddRewardClaimedEvent(const std::shared_ptr<PlumoReward>& reward);
    void postAddRewardClaimedFailEvent(const std::shared_ptr<PlumoReward>& reward, const pf::Error& error);
    static std::string getRewardClaimedFailReason(const pf::Error& error);

    // Offer starts: the first part on the caller's thread, the click or promo step queued.
    void postStartAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, const std::string& adUnitId,
                           const ConfigPtr& configuration, const std::shared_ptr<PlumoTaskFeedback>& feedback,
                           const std::shared_ptr<pf::ViewController>& parent);
    EntryPtr checkAppOffer(const PlumoAppOffer& offer, const PlumoPublisherConfiguration& configuration,
                           std::optional<pf::Error>& error);
    std::optional<std::string> resolveAppOfferForApp(const PlumoPublisherConfigurationAdvertiser& entry,
                                                     const PlumoAppOffer& offer, const std::string& adUnitId,
                                                     bool resolveEnabled, bool useUserAgent,
                                                     std::optional<pf::Error>& error);
    static std::string clickParams(const PlumoAppOffer& offer, const std::optional<std::string>& adUnitId);
    void postStartPromoOffer(const std::shared_ptr<PlumoPromoOffer>& offer, const ConfigPtr& configuration,
                             const std::shared_ptr<pf::ViewController>& parent,
                             const std::shared_ptr<PlumoTaskFeedback>& feedback);
    std::optional<std::string> resolvePromoOffer(const PlumoPromoOffer& offer, bool resolveEnabled,
                                                 std::optional<pf::Error>& error);
    // The store's web product page of a store id.
    static std::string storePageUrl(const std::string& storeId);

    // Events (queued).
    void postAddGWButtonImpressionEvent();
    void postAddGWImpressionEvent();
    void postAddGWCloseImpressionEvent();
    void postAddAppImpressionEvent();
    void postAddGWOpenEvent(const std::string& appId);
    void postAddAppOffersImpressionEvent(const std::optional<std::string>& impressions, const ConfigPtr& configuration);
    void postAddAppOffersImpressionEventArray(const std::vector<std::shared_ptr<PlumoAppOffer>>& offers,
                                              const std::string& adUnitId, const ConfigPtr& configuration,
                                              const std::optional<std::string>& promoImpUrl);
    void postAppSessionEvent(std::int64_t start, std::int64_t end, std::uint64_t duration);
    void postAddVideoWatchedEvent(const std::string& appId, int progress, long rewardGiven,
                                  const ConfigPtr& configuration, const std::string& adUnitId);
    void postAddVideoStartEvent(const std::string& appId, const ConfigPtr& configuration, bool autoPlay,
                                const std::string& adUnitId);
    void postAddVideoFailedEvent(const std::string& appId, const std::string& errorStr, const ConfigPtr& configuration,
                                 const std::string& adUnitId);
    void postAddVideoMuteEvent(const std::string& appId, bool muted, const ConfigPtr& configuration,
                               const std::string& adUnitId);
    void postAddVideoFullscreenEvent(const std::string& appId, const ConfigPtr& configuration);
    void postAddVideoReplayEvent(const std::string& appId, const ConfigPtr& configuration, const std::string& adUnitId);
    void postAddVideoPausedEvent(int played, const std::string& appId, const std::string& adUnitId,
                                 const ConfigPtr& configuration);
    void postAddVideoClosedEvent(const std::string& appId, const std::string& adUnitId, const ConfigPtr& configuration);
    void postAddBannerNotificationActionEvent(int bannerType, int layoutType, int action);
    void postAddNotificationsEnabledEvent(bool enabled, bool onSchedule);

    // The three id sets (copies; the setters replace).
    std::optional<IdSet> installedAdvertiserIds() const;
    void setInstalledAdvertiserIds(std::optional<IdSet> ids);
    IdSet pendingInstallAdvertiserIds() const;
    void setPendingInstallAdvertiserIds(IdSet ids);
    IdSet unInstalledAdvertiserIds() const;
    void setUnInstalledAdvertiserIds(IdSet ids);

    std::shared_ptr<PlumoPublisherStateStore> publisherStateStore() const;
    std::shared_ptr<PlumoPublisherBackendCommunication> publisherBackend() const;

private:
    PlumoPublisherWorker() = default;
    // Runs fn on the queue between its start and end log lines.
    void postEvent(const std::string& name, std::function<void(PlumoTrackingEventHelper&)> fn);
    // A video event when the app is one of the configuration's advertisers.
    void postVideoEvent(
        const std::string& name, const std::string& appId, const ConfigPtr& configuration,
        std::function<void(PlumoTrackingEventHelper&, const std::string& servingId, std::int64_t campaignId)> fn);
    void clickStep(const EntryPtr& entry, const std::shared_ptr<PlumoAppOffer>& offer, const std::string& adUnitId,
                   const ConfigPtr& configuration, const std::shared_ptr<PlumoTaskFeedback>& feedback,
                   const std::shared_ptr<pf::ViewController>& parent);
    void promoStep(const std::shared_ptr<PlumoPromoOffer>& offer, const ConfigPtr& configuration,
                   const std::shared_ptr<pf::ViewController>& parent,
                   const std::shared_ptr<PlumoTaskFeedback>& feedback);
    // The claim of a JSON text, its signature verified; logged.
    std::shared_ptr<class PlumoClaimData> parseClaimData(const std::string& text,
                                                         const PlumoPublisherConfiguration& configuration,
                                                         std::optional<pf::Error>& error);
    // The reward's last step: it is logged.
    void claim(const PlumoReward& reward);
    // Reads and verifies the claim of a URL; a claim already paid is refused.
    std::shared_ptr<class PlumoClaimData> readClaim(const std::string& url,
                                                    const PlumoPublisherConfiguration& configuration,
                                                    std::optional<pf::Error>& error);
    // The claim's record; an error means it is not on record and must not be paid.
    std::optional<pf::Error> rememberPaidClaim(const PlumoClaimData& claim,
                                               const PlumoPublisherConfiguration& configuration);
    bool saveUnInstalledIdsLocked();

    mutable std::mutex m_idsMutex;
    std::optional<IdSet> m_installedAdvertiserIds;
    IdSet m_pendingInstallAdvertiserIds;
    IdSet m_unInstalledAdvertiserIds;
};

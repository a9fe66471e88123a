/*
 * Declares the abstract interface to the SDK's publisher role; it adds no state and no method
 * bodies, and PlumoDefaultPublisher implements it. Calls that start an offer or claim a reward
 * take a PlumoTaskFeedback as their last argument, while notices and settings return nothing.
 * Events that do not answer a particular call reach the host through the three listener types. The
 * offers are read from the model that appOffersModel shares.
 */
#pragma once
// What a host may ask of the publisher side beyond the common SDK operations: starting offers,
// claiming rewards, its impression and video notices, its settings and listeners, and the offers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace pf {
class ViewController;
}
class PlumoAppOffersModel;
class PlumoReward;

// The base is virtual because the implementing class also derives from PlumoAbstractSdk: where
// both paths inherit PlumoSdk virtually, the object holds one PlumoSdk and conversions to it stay
// unambiguous.
class PlumoPublisher : public virtual PlumoSdk {
public:
    using ReportingIdListener = std::function<void(const std::string& reportingId, std::int64_t timestamp)>;
    using GiveRewardListener = std::function<void(const std::shared_ptr<PlumoReward>&)>;
    using InnerAppStartListener = std::function<void(const std::string& offerId, bool locked)>;

    // Ad unit of the video notices when the caller names none. Default arguments follow the static
    // type of the call, not the override, so an override must repeat the same default, as
    // PlumoDefaultPublisher does; otherwise the unit would depend on the pointer type used.
    static constexpr const char* kGameWallAdUnit = "GAMEWALL_AD";

    virtual void startAppOfferWithId(const std::string& offerId, std::shared_ptr<pf::ViewController> parent,
                                     std::shared_ptr<PlumoTaskFeedback> feedback) = 0;
    virtual void startAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, std::shared_ptr<pf::ViewController> parent,
                               std::shared_ptr<PlumoTaskFeedback> feedback) = 0;
    virtual void startAppOffer(const std::shared_ptr<PlumoAppOffer>& offer, const std::string& adUnitId,
                               std::shared_ptr<pf::ViewController> parent,
                               std::shared_ptr<PlumoTaskFeedback> feedback) = 0;
    // The url may be absent here, unlike in claimLocalReward, so an implementation must handle
    // nullopt.
    virtual void claimReward(const std::optional<std::string>& url, std::shared_ptr<PlumoTaskFeedback> feedback) = 0;
    virtual void claimLocalReward(const std::string& url, std::shared_ptr<PlumoTaskFeedback> feedback) = 0;
    virtual void onGameWallButtonImpression() = 0;
    virtual void onGameWallImpression() = 0;
    virtual void onGameWallCloseImpression() = 0;
    virtual void onAppOffersImpression(const std::optional<std::string>& impressions) = 0;
    virtual void onVideoWatchedEvent(const std::string& offerId, int progress, long rewardGiven,
                                     const std::string& adUnitId = kGameWallAdUnit) = 0;
    virtual void onVideoStartEvent(const std::string& offerId, bool autoPlay,
                                   const std::string& adUnitId = kGameWallAdUnit) = 0;
    virtual void onVideoFailedEvent(const std::string& offerId, const std::string& errorStr,
                                    const std::string& adUnitId = kGameWallAdUnit) = 0;
    virtual void onVideoMuteEvent(const std::string& offerId, bool muted,
                                  const std::string& adUnitId = kGameWallAdUnit) = 0;
    virtual void onVideoFullscreenEvent(const std::string& offerId) = 0;
    virtual void onVideoReplayEvent(const std::string& offerId, const std::string& adUnitId = kGameWallAdUnit) = 0;
    // Unlike the start, failed, mute and replay notices, paused and closed have no default ad
    // unit: the caller must name it.
    virtual void onVideoPausedEvent(int played, const std::string& offerId, const std::string& adUnitId) = 0;
    virtual void onVideoClosedEvent(const std::string& offerId, const std::string& adUnitId) = 0;
    virtual void onBannerNotificationEvent(int bannerType, int layoutType, int action) = 0;
    virtual void onNotificationsEnabledEvent(bool enabled) = 0;
    virtual void setAgeGate(bool gate) = 0;
    virtual void setAgeGateWithYear(bool gate, int year) = 0;
    virtual void setUserGender(int gender) = 0;
    virtual void setTestVariant(const std::optional<std::string>& variant) = 0;
    virtual void setInnerApps(const std::optional<std::vector<PlumoInnerApp>>& innerApps) = 0;
    virtual void disableActivityIndicator() = 0;
    virtual void setOnReportingIdChangeListener(ReportingIdListener listener) = 0;
    virtual void setOnGiveRewardListener(GiveRewardListener listener) = 0;
    virtual void setOnInnerAppStartListener(InnerAppStartListener listener) = 0;
    // The result can be null: PlumoDefaultPublisher gives none while it has no configuration, so
    // check it before use.
    virtual std::shared_ptr<PlumoReward> generateVideoRewardFor(const PlumoAppOffer& offer) const = 0;
    virtual void forceGameWallFallback(bool flag) = 0;
    virtual bool isGameWallFallbackEnabled() const = 0;
    virtual void requestAppOffersOfType(unsigned type) = 0;
    virtual std::shared_ptr<PlumoAppOffersModel> appOffersModel() const = 0;
};

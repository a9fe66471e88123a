#pragma once
// The publisher side of the SDK: one shared instance that a host starts with its API key. This
// version holds the publisher's host settings (age gate, gender, test variant, requested offers
// type, forced game-wall fallback) with the fetch each change owes, the reporting-id notice, the
// game-wall fallback answer, the video reward and its listener, and the promo configuration kept
// until the publisher can process it.
// Called on the main thread; the object's recursive lock guards every public operation.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"

class PlumoPublisherConfiguration;
class PlumoReward;
struct PlumoAppOffer;

class PlumoDefaultPublisher : public PlumoAbstractSdk {
public:
    using ReportingIdListener = std::function<void(const std::string& reportingId, std::int64_t timestamp)>;
    using GiveRewardListener = std::function<void(const std::shared_ptr<PlumoReward>&)>;

    // Created on first use, from the main thread; lives for the process.
    static PlumoDefaultPublisher& sharedInstance();
    // Tests only: the next sharedInstance makes a fresh object.
    static void resetSharedInstanceForTests();

    // The publisher worker that loads its state and fetches its configuration is not part of this
    // version: a start with an advertising identifier reports an error to the feedback.
    void startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void processPromoConfiguration(const std::string& json) override;

    // Host settings: each stores its value under its "plumo..." key when it changed and then owes a
    // configuration fetch (pendingInitForce while the publisher is not enabled).
    void setAgeGate(bool gate);
    void setAgeGateWithYear(bool gate, int year);
    void setUserGender(int gender);
    void setTestVariant(const std::optional<std::string>& variant);
    void requestAppOffersOfType(unsigned type);
    void forceGameWallFallback(bool flag);
    bool isGameWallFallbackEnabled() const;

    // The refresh rule: a fetch when forced or owed, else the advertiser check.
    void checkAndFetchNewConfigWithTaskFeedback(bool force, std::shared_ptr<PlumoTaskFeedback> feedback);
    void fireReportingIdChanged();
    void setOnReportingIdChangeListener(ReportingIdListener listener);

    // The reward for watching an offer's video: its points capped at the configuration's maximum,
    // converted to the publisher's currency. None without a configuration.
    std::shared_ptr<PlumoReward> generateVideoRewardFor(const PlumoAppOffer& offer) const;
    void fireGiveReward(const std::shared_ptr<PlumoReward>& reward);
    void setOnGiveRewardListener(GiveRewardListener listener);

    std::shared_ptr<PlumoPublisherConfiguration> publisherConfiguration() const;
    bool pendingInitForce() const { return m_pendingInitForce; }
    bool gameWallFallback() const { return m_gameWallFallback; }
    bool adsDisabled() const { return m_adsDisabled; }
    bool showActivityIndicator() const { return m_showActivityIndicator; }
    void disableActivityIndicator();

private:
    PlumoDefaultPublisher();
    // Applies a changed setting: a forced fetch when enabled, else the fetch is owed to the next refresh.
    void settingChanged();

    bool m_showActivityIndicator = true;
    bool m_gameWallFallback = false;
    bool m_pendingInitForce = false;
    bool m_adsDisabled = false;
    ReportingIdListener m_onReportingIdChangeListener;
    GiveRewardListener m_onGiveRewardListener;
};

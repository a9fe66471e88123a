#pragma once
// The advertiser side of the SDK: runs in an app that a publisher app advertises. It measures the
// user's rewarded sessions, turns their points into the publisher's currency and claims them by
// handing them to the publisher app. It is enabled by the advertiser configuration while the
// publisher app is installed, or by a cross-app connection another app of the family recorded
// (promo mode, which talks to no backend). One shared instance; main thread; the object's recursive
// lock guards the life cycle, session and reward operations.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "PlumoSdk/Common/Advertiser/PlumoAdvertiser.h"
#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"
#include "PlumoSdk/Common/Core/PlumoRewardedSession.h"

class PlumoAdvertiserConfiguration;
class PlumoAdvertiserWorker;
class PlumoReward;

class PlumoDefaultAdvertiser : public PlumoAbstractSdk, public PlumoAdvertiser {
public:
    static PlumoDefaultAdvertiser& sharedInstance();
    // Tests only: stops the worker; the next sharedInstance makes a fresh object.
    static void resetSharedInstanceForTests();

    void startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) override;
    void resume() override;
    void pause() override;
    void stop() override;
    void processPromoConfiguration(const std::string&) override {}
    void checkAndFetchNewConfigWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback);

    // Rewarded session. Operations that need the SDK enabled throw the not-enabled exception.
    bool startOrResumeRewardedSession(std::optional<pf::Error>& error) override;
    bool pauseRewardedSession() override;
    std::shared_ptr<PlumoReward> endRewardedSessionWithAmount(std::uint32_t amount) override;
    std::shared_ptr<PlumoReward> accumulatedReward() override;
    std::shared_ptr<PlumoReward> virtualRewardForAmount(std::uint32_t amount) override;
    void clearReward() override;
    // The reward being claimed, or none with ClaimRewardError 2 (session in progress), 3 (a claim in
    // progress) or 4 (nothing to claim). After stop, or when a stop drops the queued claim, nothing is
    // claimed, the feedback hears onCancel and the claim is no longer in progress.
    std::shared_ptr<PlumoReward> claimRewardWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback,
                                                             std::optional<pf::Error>& error) override;

    bool checkIfEnabled();
    bool isPublisherInstalled() const;
    bool checkPromoConfigurationAndStart();
    void sendTrackingEvents();

    std::shared_ptr<PlumoAdvertiserConfiguration> advertiserConfiguration() const;
    std::shared_ptr<PlumoAdvertiserWorker> worker() const { return m_worker; }
    std::shared_ptr<PlumoRewardedSession> rewardedSession() const { return m_rewardedSession; }
    bool claimingInProgress() const { return m_claimingInProgress; }
    bool promoEnabled() const { return m_promoEnabled; }
    const std::string& publisherId() const { return m_publisherId; }

private:
    PlumoDefaultAdvertiser() = default;
    // The load's answers, from `loader`: one that is no longer the current worker was stopped.
    void stateLoaded(const std::any& state, const std::shared_ptr<PlumoTaskFeedback>& feedback,
                     const std::weak_ptr<PlumoAdvertiserWorker>& loader);
    void stateCanceled(const std::shared_ptr<PlumoTaskFeedback>& feedback,
                       const std::weak_ptr<PlumoAdvertiserWorker>& loader);
    void stateFailed(const std::shared_ptr<PlumoTaskFeedback>& feedback,
                     const std::weak_ptr<PlumoAdvertiserWorker>& loader);
    bool isCurrentWorker(const std::weak_ptr<PlumoAdvertiserWorker>& worker) const;
    void enterPromoMode(const std::shared_ptr<PlumoTaskFeedback>& feedback);
    void connectedSteps();
    void saveSession();
    std::shared_ptr<PlumoRewardedSession> newFirstRunSession();

    bool m_claimingInProgress = false;
    bool m_promoEnabled = false;
    std::shared_ptr<PlumoAdvertiserWorker> m_worker;
    std::shared_ptr<PlumoRewardedSession> m_rewardedSession;
    std::string m_publisherId;
    std::string m_publisherStartUri;
    std::string m_publisherIcon;
    std::string m_publisherVcIcon;
    float m_publisherExchangeRate = 0;
    std::int64_t m_sessionStartTime = 0;
    // The worker's answers (a stop's cancellations among them) reach the main loop after the call.
    pf::Lifetime m_lifetime;
};

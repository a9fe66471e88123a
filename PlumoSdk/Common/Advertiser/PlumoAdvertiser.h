#pragma once
// What a host may ask of the advertiser side beyond the common SDK operations: its rewarded
// session, the reward it accumulated and the claim that hands it to the publisher app.
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Core/Error.h"
#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"

class PlumoReward;

class PlumoAdvertiser : public virtual PlumoSdk {
public:
    virtual bool startOrResumeRewardedSession(std::optional<pf::Error>& error) = 0;
    virtual bool pauseRewardedSession() = 0;
    virtual std::shared_ptr<PlumoReward> endRewardedSessionWithAmount(std::uint32_t amount) = 0;
    virtual std::shared_ptr<PlumoReward> accumulatedReward() = 0;
    virtual std::shared_ptr<PlumoReward> virtualRewardForAmount(std::uint32_t amount) = 0;
    virtual void clearReward() = 0;
    virtual std::shared_ptr<PlumoReward> claimRewardWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback,
                                                                     std::optional<pf::Error>& error) = 0;
};

#pragma once
// The advertiser side's back office: loads the stored state (rejection, the installation's device id,
// the rewarded session, the configuration), fetches the advertiser configuration (a backend refusal
// is stored and ends every later load), hands earned points to the publisher app by opening its start
// URL with a signed claim, saves copies of the rewarded session and records the advertiser's events.
// The advertiser creates one at start and owns it until stop; the work runs on its serial queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "PlumoSdk/Common/Core/PlumoAbstractWorker.h"
#include "PlumoSdk/Common/Core/PlumoRewardedSession.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

class PlumoAdvertiserBackendCommunication;
class PlumoAdvertiserConfiguration;
class PlumoAdvertiserStateStore;
class PlumoClaimData;
class PlumoReward;

class PlumoAdvertiserWorker : public PlumoAbstractWorker {
public:
    using ConfigPtr = std::shared_ptr<PlumoAdvertiserConfiguration>;
    // What the state load finishes with: the stored session (or none) and the configuration.
    using LoadedState = PlumoPair<std::shared_ptr<PlumoRewardedSession>, ConfigPtr>;

    static constexpr const char* kVendorIdPrefix = "plumovdid_";
    static constexpr const char* kMissingPublisherKey = "plumoAdvertiserMissingPublisher";

    // A new worker: the only way to make one (see PlumoAbstractWorker).
    static std::shared_ptr<PlumoAdvertiserWorker> init();

    void start();
    void postLoadStateWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback);
    std::shared_ptr<PlumoAbstractConfiguration>
    fetchNewConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                   std::optional<pf::Error>& error) override;
    std::optional<nlohmann::json> fetchConfig(const std::shared_ptr<PlumoAbstractConfiguration>& current,
                                              std::optional<pf::Error>& error) override;
    std::shared_ptr<PlumoAbstractConfiguration> createConfig(const nlohmann::json& dictionary,
                                                             std::int64_t fetchTimestamp,
                                                             std::optional<pf::Error>& error) override;

    // Copies the session now and stores the copy on the queue; a failed save is logged.
    // Queues the saving of a copy of the session; when it fails and `failedEarn` is given, the
    // reward-earn-fail event "Failed to save session: <code>" is recorded for that reward.
    void postSaveSession(const PlumoRewardedSession& session, const std::shared_ptr<PlumoReward>& failedEarn = nullptr);
    // The claim is signed with the publisher's claim key (from the configuration).
    void postClaimReward(const std::shared_ptr<PlumoReward>& reward, const std::string& publisherId,
                         const std::string& publisherUri, const std::string& claimSecret,
                         std::shared_ptr<PlumoTaskFeedback> feedback);
    std::optional<pf::Error> claimRewardWithPoints(std::uint32_t points, const std::string& publisherId,
                                                   const std::string& publisherUri, const std::string& claimSecret);
    std::shared_ptr<PlumoClaimData> prepareClaimDataWithPointsAndPublisher(std::uint32_t points,
                                                                           const std::string& publisherId,
                                                                           const std::string& claimSecret) const;
    void claimPoints(std::uint32_t points);

    void postAddRewardEarnEvent(const std::shared_ptr<PlumoReward>& reward);
    void postAddRewardEarnFailEvent(const std::shared_ptr<PlumoReward>& reward, const std::string& reason);
    void postAppSessionEvent(const std::string& publisherId, std::int64_t start, std::int64_t end);

    const std::optional<std::string>& originalAdvertisingId() const { return m_originalAdvertisingId; }
    void setOriginalAdvertisingId(std::optional<std::string> id) { m_originalAdvertisingId = std::move(id); }

    std::shared_ptr<PlumoAdvertiserStateStore> advertiserStateStore() const;
    std::shared_ptr<PlumoAdvertiserBackendCommunication> advertiserBackend() const;

private:
    PlumoAdvertiserWorker() = default;

    std::optional<std::string> m_originalAdvertisingId;
};

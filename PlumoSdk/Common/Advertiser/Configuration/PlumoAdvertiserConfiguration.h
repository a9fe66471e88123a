#pragma once
// The configuration the advertiser endpoint returns: the reward rules of the advertiser's rewarded
// session and the publisher to which rewards are claimed. Built on the advertiser worker's queue from
// every fetched response and from the stored JSON at each start; read only afterwards.
#include <cstdint>
#include <memory>

#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisher.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

class PlumoAdvertiserConfiguration : public PlumoAbstractConfiguration {
public:
    PlumoAdvertiserConfiguration(const nlohmann::json* dictionary, std::int64_t fetchTimestamp,
                                 bool urlFallbackEnabled);

    std::uint32_t maxPointsPerSession() const { return m_maxPointsPerSession; }
    float adjustFactor() const { return m_adjustFactor; }
    // None while the configuration is disabled.
    const std::shared_ptr<PlumoAdvertiserConfigurationPublisher>& publisher() const { return m_publisher; }
    std::int64_t campaignId() const { return m_campaignId; }

    std::string description() const override;

    void setAdjustFactor(float v) { m_adjustFactor = v; }
    void setCampaignId(std::int64_t v) { m_campaignId = v; }
    void setMaxPointsPerSession(std::uint32_t v) { m_maxPointsPerSession = v; }
    void setPublisher(std::shared_ptr<PlumoAdvertiserConfigurationPublisher> v) { m_publisher = std::move(v); }

private:
    std::uint32_t m_maxPointsPerSession = 0;
    float m_adjustFactor = 1.0f;
    std::shared_ptr<PlumoAdvertiserConfigurationPublisher> m_publisher;
    std::int64_t m_campaignId = 0;
};

/*
 * Extends the common configuration with the advertiser's reward rules and publisher, read from the
 * same dictionary the base constructor receives.
 */
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfiguration.h"

#include "Platform/Core/JsonInteger.h"

PlumoAdvertiserConfiguration::PlumoAdvertiserConfiguration(const nlohmann::json* dictionary,
                                                           std::int64_t fetchTimestamp, bool urlFallbackEnabled)
    : PlumoAbstractConfiguration(dictionary, fetchTimestamp, urlFallbackEnabled) {
    // A disabled configuration keeps its defaults (cap 0, factor 1, campaign 0, no publisher), so
    // publisher() must be checked before use.
    if (!enabled())
        return;
    const nlohmann::json& d = objectOrEmpty(dictionary);
    m_maxPointsPerSession = pf::clampToInteger<std::uint32_t>(readInt(d, "maxAmountPerSession"));
    const double factor = readDouble(d, "adjustFactor", 1.0);
    // A factor that is not above zero would wipe out the rewards, so it becomes 1: -0.5 gives 1,
    // while 0.25 is kept.
    m_adjustFactor = factor > 0 ? static_cast<float>(factor) : 1.0f;
    // Without a "publisher" entry a publisher is still built, from null.
    const nlohmann::json* publisher = d.contains("publisher") ? &d["publisher"] : nullptr;
    m_publisher = std::make_shared<PlumoAdvertiserConfigurationPublisher>(publisher, urlFallbackEnabled);
    m_campaignId = readInt(d, "campaignId");
}

std::string PlumoAdvertiserConfiguration::description() const {
    return "<PlumoAdvertiserConfiguration: " + PlumoAbstractConfiguration::description() +
           ", maxPointsPerSession=" + std::to_string(m_maxPointsPerSession) +
           ", adjustFactor=" + std::to_string(m_adjustFactor) +
           ", publisher=" + (m_publisher ? m_publisher->description() : std::string("nil")) +
           ", campaignId=" + std::to_string(m_campaignId) + ">";
}

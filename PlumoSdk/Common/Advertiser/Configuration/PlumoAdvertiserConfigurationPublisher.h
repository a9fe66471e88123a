/*
 * Holds what reward calculation and claiming need to know about the receiving publisher. The
 * constructor reads it from JSON, the getters hand out references into the object, and the setters
 * replace single values afterwards. The assets live in an object of their own, which exists from
 * construction on.
 */
#pragma once
// The publisher to which the advertiser side claims its rewards: its id, names, virtual currency,
// reward cap, exchange rate, assets and the start address that claims go to. A value object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisherAssets.h"

// The unique_ptr member rules out copying, and the declared destructor keeps the compiler from
// adding a move, so instances are shared through a pointer.
class PlumoAdvertiserConfigurationPublisher {
public:
    PlumoAdvertiserConfigurationPublisher(const nlohmann::json* dictionary, bool urlFallbackEnabled);
    ~PlumoAdvertiserConfigurationPublisher();

    const std::optional<std::string>& ident() const { return m_ident; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& shortName() const { return m_shortName; }
    const std::optional<std::string>& desc() const { return m_desc; }
    const std::optional<std::string>& virtualCurrencyName() const { return m_virtualCurrencyName; }
    std::uint32_t maxPointsPerReward() const { return m_maxPointsPerReward; }
    float exchangeRate() const { return m_exchangeRate; }
    // Relies on m_assets being non-null, which the constructor and setAssets both ensure. The
    // reference is valid until setAssets is called.
    const PlumoAdvertiserConfigurationPublisherAssets& assets() const { return *m_assets; }
    const std::optional<std::string>& startUri() const { return m_startUri; }
    // The publisher's claim key ("claimSecret"): claims are signed with it.
    const std::optional<std::string>& claimSecret() const { return m_claimSecret; }

    std::string description() const;

    // Puts a new object in place of the old one, so references obtained from assets() before this
    // call dangle.
    void setAssets(PlumoAdvertiserConfigurationPublisherAssets v) {
        m_assets = std::make_unique<PlumoAdvertiserConfigurationPublisherAssets>(std::move(v));
    }
    void setDesc(std::optional<std::string> v) { m_desc = std::move(v); }
    void setExchangeRate(float v) { m_exchangeRate = v; }
    void setIdent(std::optional<std::string> v) { m_ident = std::move(v); }
    void setMaxPointsPerReward(std::uint32_t v) { m_maxPointsPerReward = v; }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    void setShortName(std::optional<std::string> v) { m_shortName = std::move(v); }
    void setStartUri(std::optional<std::string> v) { m_startUri = std::move(v); }
    void setVirtualCurrencyName(std::optional<std::string> v) { m_virtualCurrencyName = std::move(v); }

private:
    std::optional<std::string> m_ident;
    std::optional<std::string> m_name;
    std::optional<std::string> m_shortName;
    std::optional<std::string> m_desc;
    std::optional<std::string> m_virtualCurrencyName;
    // Upper limit for the points of one reward, applied after the adjust factor; 0 caps every
    // reward to nothing.
    std::uint32_t m_maxPointsPerReward = 0;
    // Currency units per point: at 2.5, 50 points are worth 125.
    float m_exchangeRate = 0;
    std::unique_ptr<PlumoAdvertiserConfigurationPublisherAssets> m_assets;
    std::optional<std::string> m_startUri;
    std::optional<std::string> m_claimSecret;
};

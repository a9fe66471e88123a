/*
 * Holds the fields of one promo offer, filled by the constructor from JSON and open to later
 * change through plain setters. PlumoPromoConfiguration shares these objects by shared_ptr, so a
 * change made through one holder is seen by the others.
 */
#pragma once
// One promo offer of the host's promo configuration: another app promoted with a video and a reward.
// URL texts are kept as texts after the http-to-https correction. A value object.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PlumoPromoOfferConfiguration {
public:
    explicit PlumoPromoOfferConfiguration(const nlohmann::json& dictionary);

    // The text getters return references into the object, so a caller must copy what has to
    // outlive the offer or a later setter call.
    const std::optional<std::string>& appId() const { return m_appId; }
    const std::optional<std::string>& actionUrl() const { return m_actionUrl; }
    const std::optional<std::string>& clickUrl() const { return m_clickUrl; }
    const std::optional<std::string>& impressionUrl() const { return m_impressionUrl; }
    const std::optional<std::string>& iconUrl() const { return m_iconUrl; }
    const std::optional<std::string>& videoUrl() const { return m_videoUrl; }
    const std::optional<std::string>& creativeUrl() const { return m_creativeUrl; }
    int reward() const { return m_reward; }
    int videoCap() const { return m_videoCap; }
    const std::string& name() const { return m_name; }
    std::int64_t offerId() const { return m_offerId; }
    const std::optional<std::string>& signature() const { return m_signature; }

    std::string description() const;

    // Setters store the text as given; the URL correction runs only in the constructor, so a
    // caller passes an already corrected URL.
    void setActionUrl(std::optional<std::string> v) { m_actionUrl = std::move(v); }
    void setAppId(std::optional<std::string> v) { m_appId = std::move(v); }
    void setClickUrl(std::optional<std::string> v) { m_clickUrl = std::move(v); }
    void setCreativeUrl(std::optional<std::string> v) { m_creativeUrl = std::move(v); }
    void setIconUrl(std::optional<std::string> v) { m_iconUrl = std::move(v); }
    void setImpressionUrl(std::optional<std::string> v) { m_impressionUrl = std::move(v); }
    void setName(std::string v) { m_name = std::move(v); }
    void setOfferId(std::int64_t v) { m_offerId = v; }
    void setReward(int v) { m_reward = v; }
    void setSignature(std::optional<std::string> v) { m_signature = std::move(v); }
    void setVideoCap(int v) { m_videoCap = v; }
    void setVideoUrl(std::optional<std::string> v) { m_videoUrl = std::move(v); }

private:
    // Empty when the JSON has no id; such an offer is still listed, but PlumoPromoConfiguration
    // does not remember it.
    std::optional<std::string> m_appId;
    std::optional<std::string> m_actionUrl;
    std::optional<std::string> m_clickUrl;
    std::optional<std::string> m_impressionUrl;
    std::optional<std::string> m_iconUrl;
    std::optional<std::string> m_videoUrl;
    std::optional<std::string> m_creativeUrl;
    // These initial values double as the constructor's fallbacks, so changing one changes what an
    // offer without that key gets.
    int m_reward = 10;
    int m_videoCap = 2;
    std::string m_name;
    std::int64_t m_offerId = 0;
    std::optional<std::string> m_signature;
};

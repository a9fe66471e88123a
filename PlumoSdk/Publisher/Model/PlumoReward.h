#pragma once
// One reward the publisher or the advertiser pays: points, virtual-currency amount, the other app's id
// and texts, icons, the capped flag and the campaign. A value object made by the side that pays it and
// handed to the host's give-reward listener; the cached icon paths are set by the banner scheduler.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Events/PlumoTrackingEventHelper.h"

class PlumoReward {
public:
    struct Texts {
        std::optional<std::string> name;
        std::optional<nlohmann::json> l10nNames;
        std::optional<std::string> shortName;
        std::optional<nlohmann::json> l10nShortNames;
        std::optional<std::string> description;
        std::optional<nlohmann::json> l10nDescriptions;
        std::optional<nlohmann::json> sizeIconUrls;
        // Only the advertiser side names the publisher's currency.
        std::optional<std::string> virtualCurrencyName;
        std::optional<nlohmann::json> l10nVirtualCurrencyNames;
        std::optional<nlohmann::json> sizeVirtualCurrencyIconUrls;
    };

    PlumoReward(std::uint32_t plumoPoints, std::uint32_t virtualCurrencyAmount, std::string appId, Texts texts,
                bool cappedReward, std::int64_t campaignId);
    // Only the three values the failure events of claims carry.
    PlumoReward(std::uint32_t plumoPoints, std::string appId, std::int64_t campaignId);

    std::uint32_t plumoPoints() const { return m_plumoPoints; }
    std::uint32_t virtualCurrencyAmount() const { return m_virtualCurrencyAmount; }
    const std::string& appId() const { return m_appId; }
    const Texts& texts() const { return m_texts; }
    bool cappedReward() const { return m_cappedReward; }
    std::int64_t campaignId() const { return m_campaignId; }
    bool videoReward() const { return m_videoReward; }
    void setVideoReward(bool v) { m_videoReward = v; }
    bool hidden() const { return m_hidden; }
    void setHidden(bool v) { m_hidden = v; }

    // 1 is "large", 0 "small"; nullopt for other sizes or a missing entry.
    std::optional<std::string> iconUrlWithSize(int size) const;
    std::optional<std::string> virtualCurrencyIconUrlWithSize(int size) const;
    const std::optional<std::string>& cachedIconUrl() const { return m_cachedIconUrl; }
    void setCachedIconUrl(std::optional<std::string> v) { m_cachedIconUrl = std::move(v); }
    const std::optional<std::string>& cachedVcIconUrl() const { return m_cachedVcIconUrl; }
    void setCachedVcIconUrl(std::optional<std::string> v) { m_cachedVcIconUrl = std::move(v); }

    std::string description() const;
    // What the reward events carry of it.
    PlumoEventReward eventReward() const { return PlumoEventReward{m_plumoPoints, m_appId, m_campaignId}; }

private:
    std::uint32_t m_plumoPoints;
    std::uint32_t m_virtualCurrencyAmount = 0;
    std::string m_appId;
    Texts m_texts;
    bool m_cappedReward = false;
    std::int64_t m_campaignId;
    bool m_videoReward = false;
    bool m_hidden = false;
    std::optional<std::string> m_cachedIconUrl;
    std::optional<std::string> m_cachedVcIconUrl;
};

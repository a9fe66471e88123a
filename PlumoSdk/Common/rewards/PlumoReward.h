#pragma once
// One reward the publisher or the advertiser pays: points, virtual-currency amount, the other app's id
// and texts, icons, the capped flag and the campaign. A value object made by the side that pays it and
// handed to the host's give-reward listener; the cached icon paths are set by the banner scheduler.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

    // A reward made now: its pending id is the creation time in milliseconds, moved on past the last id
    // given out so that two rewards made in the same millisecond still have keys of their own.
    PlumoReward(std::uint32_t plumoPoints, std::uint32_t virtualCurrencyAmount, std::string appId, Texts texts,
                bool cappedReward, std::int64_t campaignId);
    // Only the three values the failure events of claims carry; pending id 0, no signature.
    PlumoReward(std::uint32_t plumoPoints, std::string appId, std::int64_t campaignId);
    // The stored form written by jsonObject; cappedReward and campaignId are not part of it. A text
    // "25" reads as the number 25; a missing pending id gives a fresh one.
    static std::shared_ptr<PlumoReward> initWithJson(const nlohmann::json& json);

    nlohmann::json jsonObject() const;
    std::optional<std::string> jsonValue() const;
    // {"rewards": [jsonObject of each, in order]}.
    static std::optional<std::string> jsonValue(const std::vector<std::shared_ptr<PlumoReward>>& rewards);
    // The key under which a waiting reward is stored: the decimal pending id.
    std::string pending() const { return std::to_string(m_pendingId); }

    std::string localizedName() const;
    std::string localizedShortName() const;
    std::string localizedDescription() const;
    std::string localizedVirtualCurrencyName() const;
    // Factors below 1 change nothing; otherwise both amounts are scaled and truncated.
    void adjustByFactor(float factor);

    void setPlumoPoints(std::uint32_t v) { m_plumoPoints = v; }
    void setVirtualCurrencyAmount(std::uint32_t v) { m_virtualCurrencyAmount = v; }
    void setTexts(Texts texts) { m_texts = std::move(texts); }
    void setCappedReward(bool v) { m_cappedReward = v; }
    std::int64_t pendingId() const { return m_pendingId; }
    void setPendingId(std::int64_t v) { m_pendingId = v; }
    const std::optional<std::string>& signature() const { return m_signature; }
    void setSignature(std::optional<std::string> v) { m_signature = std::move(v); }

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
    std::optional<std::string> m_signature;
    std::int64_t m_pendingId = 0;
};

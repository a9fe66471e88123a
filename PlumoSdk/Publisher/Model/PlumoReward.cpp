/*
 * Builds reward values and reads their icon addresses. Both icon getters pass their own JSON
 * object to one lookup, which turns a size into a key.
 */
#include "PlumoSdk/Publisher/Model/PlumoReward.h"

namespace {

std::optional<std::string> urlOfSize(const std::optional<nlohmann::json>& urls, int size) {
    const char* key = size == 1 ? "large" : size == 0 ? "small" : nullptr;
    // The order of these tests matters: indexing a const JSON object with a key it lacks is
    // undefined, so contains must pass first. A value that is not a string counts as missing.
    if (!key || !urls || !urls->is_object() || !urls->contains(key) || !(*urls)[key].is_string())
        return std::nullopt;
    return (*urls)[key].get<std::string>();
}

} // namespace

PlumoReward::PlumoReward(std::uint32_t plumoPoints, std::uint32_t virtualCurrencyAmount, std::string appId, Texts texts,
                         bool cappedReward, std::int64_t campaignId)
    : m_plumoPoints(plumoPoints), m_virtualCurrencyAmount(virtualCurrencyAmount), m_appId(std::move(appId)),
      m_texts(std::move(texts)), m_cappedReward(cappedReward), m_campaignId(campaignId) {}

// The amount, texts and capped flag keep their defaults: zero, empty and false.
PlumoReward::PlumoReward(std::uint32_t plumoPoints, std::string appId, std::int64_t campaignId)
    : m_plumoPoints(plumoPoints), m_appId(std::move(appId)), m_campaignId(campaignId) {}

std::optional<std::string> PlumoReward::iconUrlWithSize(int size) const {
    return urlOfSize(m_texts.sizeIconUrls, size);
}

std::optional<std::string> PlumoReward::virtualCurrencyIconUrlWithSize(int size) const {
    return urlOfSize(m_texts.sizeVirtualCurrencyIconUrls, size);
}

// Flags print as 0 or 1. The texts, the hidden flag and the cached icon addresses are left out.
std::string PlumoReward::description() const {
    return "<PlumoReward: plumoPoints=" + std::to_string(m_plumoPoints) +
           ", virtualCurrencyAmount=" + std::to_string(m_virtualCurrencyAmount) + ", appId=" + m_appId +
           ", cappedReward=" + std::to_string(m_cappedReward) + ", campaignId=" + std::to_string(m_campaignId) +
           ", videoReward=" + std::to_string(m_videoReward) + ">";
}

#pragma once
// The localized texts, currency names and icons of the publisher named by the advertiser
// configuration; icon maps after the URL corrections. A value object, read only.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PlumoAdvertiserConfigurationPublisherAssets {
public:
    PlumoAdvertiserConfigurationPublisherAssets(const nlohmann::json* dictionary, bool urlFallbackEnabled);

    const std::optional<nlohmann::json>& l10nNames() const { return m_l10nNames; }
    const std::optional<nlohmann::json>& l10nShortNames() const { return m_l10nShortNames; }
    const std::optional<nlohmann::json>& l10nDescriptions() const { return m_l10nDescriptions; }
    const std::optional<nlohmann::json>& sizeIconUrls() const { return m_sizeIconUrls; }
    const std::optional<nlohmann::json>& l10nVirtualCurrencyNames() const { return m_l10nVirtualCurrencyNames; }
    const std::optional<nlohmann::json>& sizeVirtualCurrencyIconUrls() const { return m_sizeVirtualCurrencyIconUrls; }

    std::string description() const;

private:
    std::optional<nlohmann::json> m_l10nNames;
    std::optional<nlohmann::json> m_l10nShortNames;
    std::optional<nlohmann::json> m_l10nDescriptions;
    std::optional<nlohmann::json> m_sizeIconUrls;
    std::optional<nlohmann::json> m_l10nVirtualCurrencyNames;
    std::optional<nlohmann::json> m_sizeVirtualCurrencyIconUrls;
};

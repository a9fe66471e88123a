#pragma once
// The localized texts and icon URLs of one advertiser entry of the publisher configuration. The text
// maps are kept as received; the icon map after the URL corrections. A value object.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PlumoPublisherConfigurationAdvertiserAssets {
public:
    PlumoPublisherConfigurationAdvertiserAssets(const nlohmann::json* dictionary, bool urlFallbackEnabled);

    const std::optional<nlohmann::json>& l10nNames() const { return m_l10nNames; }
    const std::optional<nlohmann::json>& l10nShortNames() const { return m_l10nShortNames; }
    const std::optional<nlohmann::json>& l10nDescriptions() const { return m_l10nDescriptions; }
    const std::optional<nlohmann::json>& sizeIconUrls() const { return m_sizeIconUrls; }

    std::string description() const;

    void setL10nDescriptions(std::optional<nlohmann::json> v) { m_l10nDescriptions = std::move(v); }
    void setL10nNames(std::optional<nlohmann::json> v) { m_l10nNames = std::move(v); }
    void setL10nShortNames(std::optional<nlohmann::json> v) { m_l10nShortNames = std::move(v); }
    void setSizeIconUrls(std::optional<nlohmann::json> v) { m_sizeIconUrls = std::move(v); }

private:
    std::optional<nlohmann::json> m_l10nNames;
    std::optional<nlohmann::json> m_l10nShortNames;
    std::optional<nlohmann::json> m_l10nDescriptions;
    std::optional<nlohmann::json> m_sizeIconUrls;
};

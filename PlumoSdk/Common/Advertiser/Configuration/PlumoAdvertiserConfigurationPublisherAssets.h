#pragma once
// The localized texts, currency names and icons of the publisher named by the advertiser
// configuration: the texts and icons as an advertiser entry's assets reads them, plus the virtual
// currency's names and icons; icon maps after the URL corrections. A value object.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiserAssets.h"

class PlumoAdvertiserConfigurationPublisherAssets : public PlumoPublisherConfigurationAdvertiserAssets {
public:
    PlumoAdvertiserConfigurationPublisherAssets(const nlohmann::json* dictionary, bool urlFallbackEnabled);

    const std::optional<nlohmann::json>& l10nVirtualCurrencyNames() const { return m_l10nVirtualCurrencyNames; }
    const std::optional<nlohmann::json>& sizeVirtualCurrencyIconUrls() const { return m_sizeVirtualCurrencyIconUrls; }

    std::string description() const;

    using PlumoPublisherConfigurationAdvertiserAssets::setL10nDescriptions;
    using PlumoPublisherConfigurationAdvertiserAssets::setL10nNames;
    using PlumoPublisherConfigurationAdvertiserAssets::setL10nShortNames;
    using PlumoPublisherConfigurationAdvertiserAssets::setSizeIconUrls;

    void setL10nVirtualCurrencyNames(std::optional<nlohmann::json> v) { m_l10nVirtualCurrencyNames = std::move(v); }
    void setSizeVirtualCurrencyIconUrls(std::optional<nlohmann::json> v) {
        m_sizeVirtualCurrencyIconUrls = std::move(v);
    }

private:
    std::optional<nlohmann::json> m_l10nVirtualCurrencyNames;
    std::optional<nlohmann::json> m_sizeVirtualCurrencyIconUrls;
};

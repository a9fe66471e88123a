/*
 * Reads the localized texts and icon URLs of one advertiser as raw JSON values, with no check of
 * their shape; only the icons are altered.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiserAssets.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoPublisherConfigurationAdvertiserAssets::PlumoPublisherConfigurationAdvertiserAssets(
    const nlohmann::json* dictionary, bool urlFallbackEnabled) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    m_l10nNames = C::readValue(d, "name");
    m_l10nShortNames = C::readValue(d, "shortName");
    m_l10nDescriptions = C::readValue(d, "description");
    auto icons = C::readValue(d, "iconUrl");
    // The optional host correction comes first and feeds the next step, which runs with or without
    // the fallback.
    if (urlFallbackEnabled)
        icons = C::correctIconsHostUrl(icons);
    m_sizeIconUrls = C::correctIconsHostHttpUrl(icons);
}

std::string PlumoPublisherConfigurationAdvertiserAssets::description() const {
    // Only the names and the corrected icons are printed, as JSON text.
    return "<PlumoPublisherConfigurationAdvertiserAssets: l10nNames=" +
           (m_l10nNames ? m_l10nNames->dump() : std::string("nil")) +
           ", sizeIconUrls=" + (m_sizeIconUrls ? m_sizeIconUrls->dump() : std::string("nil")) + ">";
}

/*
 * Copies a publisher's localized texts and icon maps out of a JSON dictionary at construction;
 * afterwards the object only hands them out. Texts are stored as read, while both icon maps first
 * pass through the URL corrections.
 */
#include "PlumoSdk/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisherAssets.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoAdvertiserConfigurationPublisherAssets::PlumoAdvertiserConfigurationPublisherAssets(
    const nlohmann::json* dictionary, bool urlFallbackEnabled) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    m_l10nNames = C::readValue(d, "name");
    m_l10nShortNames = C::readValue(d, "shortName");
    m_l10nDescriptions = C::readValue(d, "description");
    m_l10nVirtualCurrencyNames = C::readValue(d, "virtualCurrency");
    auto icons = C::readValue(d, "iconUrl");
    auto vcIcons = C::readValue(d, "virtualCurrencyIconUrl");
    // The fallback correction feeds its result into the one below, so with the flag on both run in
    // this order, and with it off only the second does.
    if (urlFallbackEnabled) {
        icons = C::correctIconsHostUrl(icons);
        vcIcons = C::correctIconsHostUrl(vcIcons);
    }
    m_sizeIconUrls = C::correctIconsHostHttpUrl(icons);
    m_sizeVirtualCurrencyIconUrls = C::correctIconsHostHttpUrl(vcIcons);
}

// Absent values print as "nil"; only the names and the icon map are shown.
std::string PlumoAdvertiserConfigurationPublisherAssets::description() const {
    return "<PlumoAdvertiserConfigurationPublisherAssets: l10nNames=" +
           (m_l10nNames ? m_l10nNames->dump() : std::string("nil")) +
           ", sizeIconUrls=" + (m_sizeIconUrls ? m_sizeIconUrls->dump() : std::string("nil")) + ">";
}

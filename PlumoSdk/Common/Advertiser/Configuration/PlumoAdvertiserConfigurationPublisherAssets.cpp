/*
 * Adds the virtual currency's names and icons to the texts and icons that the base class reads
 * from the same dictionary.
 */
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisherAssets.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoAdvertiserConfigurationPublisherAssets::PlumoAdvertiserConfigurationPublisherAssets(
    const nlohmann::json* dictionary, bool urlFallbackEnabled)
    : PlumoPublisherConfigurationAdvertiserAssets(dictionary, urlFallbackEnabled) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    m_l10nVirtualCurrencyNames = C::readValue(d, "virtualCurrency");
    auto vcIcons = C::readValue(d, "virtualCurrencyIconUrl");
    // Must come before the HTTP correction, which takes this result as its input; with the flag
    // off the map goes there as it was read.
    if (urlFallbackEnabled)
        vcIcons = C::correctIconsHostUrl(vcIcons);
    m_sizeVirtualCurrencyIconUrls = C::correctIconsHostHttpUrl(vcIcons);
}

// Puts the base class's text inside its own, then the currency names, or "nil" without them.
std::string PlumoAdvertiserConfigurationPublisherAssets::description() const {
    return "<PlumoAdvertiserConfigurationPublisherAssets: " +
           PlumoPublisherConfigurationAdvertiserAssets::description() + ", l10nVirtualCurrencyNames=" +
           (m_l10nVirtualCurrencyNames ? m_l10nVirtualCurrencyNames->dump() : std::string("nil")) + ">";
}

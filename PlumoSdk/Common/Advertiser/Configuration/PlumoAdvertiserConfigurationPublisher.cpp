/*
 * Fills the publisher's fields from its JSON dictionary and hands the nested "assets" entry to the
 * assets class, which does its own reading. Texts that may be absent stay optional, so users
 * choose their own substitute.
 */
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfigurationPublisher.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

using C = PlumoAbstractConfiguration;

PlumoAdvertiserConfigurationPublisher::PlumoAdvertiserConfigurationPublisher(const nlohmann::json* dictionary,
                                                                             bool urlFallbackEnabled) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    m_ident = C::readString(d, "applicationId");
    m_name = C::readString(d, "name");
    m_shortName = C::readString(d, "shortName");
    m_desc = C::readString(d, "description");
    m_virtualCurrencyName = C::readString(d, "virtualCurrency");
    m_maxPointsPerReward = pf::clampToInteger<std::uint32_t>(C::readInt(d, "maxCappedAmount"));
    m_exchangeRate = static_cast<float>(C::readDouble(d, "exchangeRate"));
    // The assets object is created even when the entry is absent, because assets() dereferences
    // the pointer without a check.
    const nlohmann::json* assets = d.contains("assets") ? &d["assets"] : nullptr;
    m_assets = std::make_unique<PlumoAdvertiserConfigurationPublisherAssets>(assets, urlFallbackEnabled);
    m_startUri = C::readString(d, "startURI");
    m_claimSecret = C::readString(d, "claimSecret");
}

// Only logs the release; the members free themselves.
PlumoAdvertiserConfigurationPublisher::~PlumoAdvertiserConfigurationPublisher() {
    PlumoLogger::logDealloc("PlumoAdvertiserConfigurationPublisher", this);
}

// Missing texts print as "nil". The claim key is left out of this text, so printing a
// configuration does not reveal it.
std::string PlumoAdvertiserConfigurationPublisher::description() const {
    return "<PlumoAdvertiserConfigurationPublisher: ident=" + m_ident.value_or("nil") +
           ", name=" + m_name.value_or("nil") + ", maxPointsPerReward=" + std::to_string(m_maxPointsPerReward) +
           ", exchangeRate=" + std::to_string(m_exchangeRate) + ", startUri=" + m_startUri.value_or("nil") + ">";
}

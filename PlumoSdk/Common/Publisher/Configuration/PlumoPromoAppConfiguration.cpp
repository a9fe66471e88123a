/*
 * Reads one promo app from its JSON object, correcting the two URL texts on the way in.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoAppConfiguration.h"

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoPromoAppConfiguration::PlumoPromoAppConfiguration(const nlohmann::json& dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(&dictionary);
    m_appId = C::readString(d, "aId");
    m_iconUrl = C::correctHttpUrl(C::readString(d, "icU"));
    m_currencyUrl = C::correctHttpUrl(C::readString(d, "vcU"));
    // A missing name becomes empty text, which PlumoPromoConfiguration tests for when it fills in
    // a remembered name.
    m_name = C::readString(d, "n").value_or("");
    m_autoConnect = C::readBool(d, "aC");
}

std::string PlumoPromoAppConfiguration::description() const {
    return "<PlumoPromoAppConfiguration: appId=" + m_appId.value_or("nil") + ", name=" + m_name +
           ", iconUrl=" + m_iconUrl.value_or("nil") + ", autoConnect=" + std::to_string(m_autoConnect) + ">";
}

/*
 * Reads one promo offer from its JSON object: URL texts pass through the http correction, and the
 * two counts fall back to the defaults set in the header.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoOfferConfiguration.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoPromoOfferConfiguration::PlumoPromoOfferConfiguration(const nlohmann::json& dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(&dictionary);
    m_appId = C::readString(d, "aId");
    m_actionUrl = C::correctHttpUrl(C::readString(d, "aU"));
    m_clickUrl = C::correctHttpUrl(C::readString(d, "cU"));
    m_impressionUrl = C::correctHttpUrl(C::readString(d, "imU"));
    m_iconUrl = C::correctHttpUrl(C::readString(d, "icU"));
    m_videoUrl = C::correctHttpUrl(C::readString(d, "vU"));
    m_creativeUrl = C::correctHttpUrl(C::readString(d, "vcU"));
    // The member still holds its initial value here, so it serves as the fallback: no "vR" key
    // leaves 10, and no "vC" below leaves 2.
    m_reward = pf::clampToInteger<int>(C::readInt(d, "vR", m_reward));
    m_videoCap = pf::clampToInteger<int>(C::readInt(d, "vC", m_videoCap));
    m_name = C::readString(d, "n").value_or("");
    // Stored without clampToInteger, because this member is 64 bits wide while the reward and the
    // cap are plain ints.
    m_offerId = C::readInt(d, "id");
    m_signature = C::readString(d, "s");
}

std::string PlumoPromoOfferConfiguration::description() const {
    return "<PlumoPromoOfferConfiguration: appId=" + m_appId.value_or("nil") + ", name=" + m_name +
           ", reward=" + std::to_string(m_reward) + ", videoCap=" + std::to_string(m_videoCap) +
           ", offerId=" + std::to_string(m_offerId) + ", videoUrl=" + m_videoUrl.value_or("nil") + ">";
}

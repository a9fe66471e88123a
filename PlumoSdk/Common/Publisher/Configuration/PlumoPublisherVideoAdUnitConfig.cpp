/*
 * Reads the video ad unit section in one pass over the fields' initial values, matching the offers
 * type by name and clamping numbers to the width of their field.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherVideoAdUnitConfig.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"

using C = PlumoAbstractConfiguration;

PlumoPublisherVideoAdUnitConfig::PlumoPublisherVideoAdUnitConfig(const nlohmann::json* dictionary) {
    const nlohmann::json& d = C::objectOrEmpty(dictionary);
    // An empty section keeps the offers type at none, for which
    // PlumoDefaultPublisher::loadAdUnit() cancels outside test mode.
    if (d.empty())
        return;
    if (const auto type = C::readString(d, "offersType")) {
        // The order is that of PlumoVideoOffersType, as the position becomes the value:
        // "CROSS_PROMO" gives 2. A text not found here changes nothing, so the type stays none.
        static const char* const kTypes[] = {"NONE", "ANY", "CROSS_PROMO", "REGULAR"};
        for (unsigned i = 0; i < 4; ++i)
            if (*type == kTypes[i]) {
                m_offersType = i;
                break;
            }
    }
    m_skipToStore = C::readBool(d, "skipToStore", m_skipToStore);
    // The current value is passed as the fallback, so a missing key leaves -1 here.
    m_skipAfterSecs = pf::clampToInteger<int>(C::readInt(d, "skipAfterSecs", m_skipAfterSecs));
    m_muteOn = C::readBool(d, "muteOn", m_muteOn);
    m_ratingsMin = C::readDouble(d, "showRatingsMinValue", m_ratingsMin);
    m_totalDailyCap = pf::clampToInteger<int>(C::readInt(d, "totalDailyCap", m_totalDailyCap));
    m_offerDailyCap = pf::clampToInteger<int>(C::readInt(d, "offerDailyCap", m_offerDailyCap));
    m_closeButtonAfterSecs = pf::clampToInteger<int>(C::readInt(d, "closeButtonAfterSecs", m_closeButtonAfterSecs));
    // JSON numbers are read as doubles; the clamp keeps one beyond float's range from an
    // out-of-range conversion.
    m_closeButtonAfterSecsFactor =
        pf::clampToFloat(C::readDouble(d, "closeButtonAfterSecsFactor", m_closeButtonAfterSecsFactor));
}

std::string PlumoPublisherVideoAdUnitConfig::description() const {
    return "<PlumoPublisherVideoAdUnitConfig: offersType=" + std::to_string(m_offersType) +
           ", skipToStore=" + std::to_string(m_skipToStore) + ", skipAfterSecs=" + std::to_string(m_skipAfterSecs) +
           ", muteOn=" + std::to_string(m_muteOn) + ", ratingsMin=" + std::to_string(m_ratingsMin) +
           ", totalDailyCap=" + std::to_string(m_totalDailyCap) + ", offerDailyCap=" + std::to_string(m_offerDailyCap) +
           ", closeButtonAfterSecs=" + std::to_string(m_closeButtonAfterSecs) +
           ", closeButtonAfterSecsFactor=" + std::to_string(m_closeButtonAfterSecsFactor) + ">";
}

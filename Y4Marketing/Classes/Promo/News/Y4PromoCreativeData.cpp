/*
 * Writes a creative out in two forms, a line of text for logs and a JSON object for analytics.
 * Both turn the numeric image positions back into the names of the shared position table, and
 * neither includes the raw node.
 */
#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeData.h"

#include <cmath>

#include "Platform/Core/JsonInteger.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

std::string Y4PromoCreativeData::description() const {
    return "PromoCreativeData: Id=" + y4promo::textOrNull(m_identifier) + ", Position=" + std::to_string(m_position) +
           ", Timestamp=" + (m_timeStamp ? y4promo::logDate(*m_timeStamp) : "(null)") +
           ", BackgroundImageUrl=" + y4promo::textOrNull(m_backgroundImageUrl) + ", BackgroundImagePosition=" +
           y4promo::textOrNull(Y4CreativeImagePosition::displayNameForType(m_backgroundImagePosition)) +
           ", OverlayImageUrl=" + y4promo::textOrNull(m_overlayImageUrl) + ", OverlayImagePosition=" +
           y4promo::textOrNull(Y4CreativeImagePosition::displayNameForType(m_overlayImagePosition)) +
           ", ImpressionUrl=" + y4promo::textOrNull(m_impressionUrl) + ", ClickUrl=" + y4promo::textOrNull(m_clickUrl) +
           ", ActionUrl=" + y4promo::textOrNull(m_actionUrl);
}

// The image and link keys differ from the short ones the parser reads ("bckImgUrl" here, "bIU"
// there), so this object cannot be parsed back into a creative.
nlohmann::json Y4PromoCreativeData::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    y4promo::putIfSet(j, "id", m_identifier);
    // Seconds become whole milliseconds, so 1.5 becomes 1500. Rounding matters because the parser
    // divided by 1000, and plain truncation could lose a millisecond. An unset time is written as
    // 0 rather than left out.
    j["ts"] =
        m_timeStamp ? pf::clampToInteger<long long>(std::round(m_timeStamp->timeIntervalSince1970() * 1000.0)) : 0LL;
    y4promo::putIfSet(j, "bckImgUrl", m_backgroundImageUrl);
    // A position outside the table has no name, while the initial value 0 is written as "top".
    y4promo::putIfSet(j, "bckImgPos", Y4CreativeImagePosition::displayNameForType(m_backgroundImagePosition));
    y4promo::putIfSet(j, "ovrImgUrl", m_overlayImageUrl);
    y4promo::putIfSet(j, "ovrImgPos", Y4CreativeImagePosition::displayNameForType(m_overlayImagePosition));
    y4promo::putIfSet(j, "impUrl", m_impressionUrl);
    y4promo::putIfSet(j, "clkUrl", m_clickUrl);
    y4promo::putIfSet(j, "actUrl", m_actionUrl);
    j["pos"] = m_position;
    return j;
}

/*
 * Adds the four grid-button fields to the text and JSON of the common news creative; the event
 * reporter attaches this JSON to the button events.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"

#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

std::string Y4ManualNewsCreativeData::description() const {
    return "[ManualNewsCreativeData: ButtonImageUrl=" + y4promo::textOrNull(m_buttonImageUrl) +
           ", ButtonImpressionUrl=" + y4promo::textOrNull(m_buttonImpressionUrl) +
           ", ButtonClickUrl=" + y4promo::textOrNull(m_buttonClickUrl) +
           ", ButtonEffect=" + y4promo::textOrNull(m_buttonEffect) + ", " + Y4NewsCreativeData::description() + "]";
}

nlohmann::json Y4ManualNewsCreativeData::toJson() const {
    auto j = Y4NewsCreativeData::toJson();
    // The image URL and the effect are written under other keys than the parser reads ("btIU",
    // "bE").
    y4promo::putIfSet(j, "btnImgUrl", m_buttonImageUrl);
    y4promo::putIfSet(j, "gBIU", m_buttonImpressionUrl);
    y4promo::putIfSet(j, "gBCU", m_buttonClickUrl);
    y4promo::putIfSet(j, "btnEff", m_buttonEffect);
    return j;
}

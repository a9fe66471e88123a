/*
 * Builds the text and the analytics JSON of a news creative by adding the news fields to what the
 * base class produces. Both outputs show the button type by its display name instead of its
 * number.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

std::string Y4NewsCreativeData::description() const {
    return "[NewsCreativeData: NewsId=" + std::to_string(m_newsId) +
           ", ButtonText=" + y4promo::textOrNull(m_buttonText) +
           ", ButtonType=" + y4promo::textOrNull(Y4ButtonType::displayNameForType(m_buttonType)) +
           ", AdvertisedAppId=" + y4promo::textOrNull(m_advertisedAppId) +
           ", IsAdvertisedAppInstalled=" + std::to_string(isAdvertisedAppInstalled() ? 1 : 0) +
           ", IsPanoramicView=" + std::to_string(m_panoramicView ? 1 : 0) + ", " + Y4PromoCreativeData::description();
}

nlohmann::json Y4NewsCreativeData::toJson() const {
    auto j = Y4PromoCreativeData::toJson();
    // Assigning by key would replace a value the base had written under the same name.
    j["nwsId"] = m_newsId;
    y4promo::putIfSet(j, "btnTxt", m_buttonText);
    y4promo::putIfSet(j, "btnTyp", Y4ButtonType::displayNameForType(m_buttonType));
    y4promo::putIfSet(j, "advAppId", m_advertisedAppId);
    // The key is written just for an installed app, so a reader must take its absence as not
    // installed; cVM below is written either way, as 1 or 0.
    if (isAdvertisedAppInstalled())
        j["advAppIdInst"] = "YES";
    j["cVM"] = m_panoramicView ? 1 : 0;
    return j;
}

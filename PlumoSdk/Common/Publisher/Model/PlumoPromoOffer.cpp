/*
 * Builds promo offers from the two kinds of promo configuration entry. makeOffer() fills what both
 * share, and each factory then adds its own part: an offer entry brings campaign, video and event
 * URLs, an app entry little more than its identity.
 */
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"

#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoAppConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoOfferConfiguration.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"

namespace {

// The fields both kinds of entry set alike.
std::shared_ptr<PlumoPromoOffer> makeOffer(const std::optional<std::string>& appId, const std::string& name,
                                           const std::optional<std::string>& iconUrl, int priority) {
    auto offer = std::make_shared<PlumoPromoOffer>();
    // A missing app id becomes empty text, and the icon lookup and start URI below build on this
    // field, so it has to be set first.
    offer->ident = appId.value_or("");
    offer->name = name;
    offer->shortName = "";
    offer->desc = "";
    // The helper is asked for an icon only if the entry has none; both sizes share the one URL.
    const std::string icon = iconUrl ? *iconUrl : PlumoPromoHelper::getIconUrl(offer->ident);
    offer->sizeIconUrls = nlohmann::json{{"large", icon}, {"small", icon}};
    // Both priorities start equal, but copy() resets orPriority to 0.
    offer->priority = offer->orPriority = priority;
    offer->state = 0;
    offer->campaignIsCrossPromo = true;
    offer->startUri = offer->ident + "://advertiser";
    return offer;
}

} // namespace

std::shared_ptr<PlumoPromoOffer>
PlumoPromoOffer::initWithOfferConfigAndPriorityAndImpsUrl(const PlumoPromoOfferConfiguration& config, int priority,
                                                          const std::optional<std::string>& impressionsUrl) {
    auto offer = makeOffer(config.appId(), config.name(), config.iconUrl(), priority);
    offer->campaignId = config.offerId();
    offer->videoUrl = config.videoUrl();
    offer->creativeUrl = config.creativeUrl();
    offer->videoReward = config.reward();
    offer->videoCap = config.videoCap();
    offer->setActionUrl(config.actionUrl());
    offer->setClickUrl(config.clickUrl());
    offer->setImpressionUrl(config.impressionUrl());
    offer->setSignature(config.signature());
    offer->setImpressionsUrl(impressionsUrl);
    return offer;
}

std::shared_ptr<PlumoPromoOffer> PlumoPromoOffer::initWithAppConfigAndPriority(const PlumoPromoAppConfiguration& config,
                                                                               int priority) {
    auto offer = makeOffer(config.appId(), config.name(), config.iconUrl(), priority);
    // An app entry carries no video data, and the action, click, impression and signature fields
    // stay unset.
    offer->videoCap = 0;
    return offer;
}

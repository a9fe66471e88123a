#pragma once
// An app offer of the publisher's own cross-promotion, made from an offer or app entry of the promo
// configuration: it adds the campaign's action, click and impression URLs and its signature, which the
// worker's promo start and impression events use. Owned by the offers model, read on the main thread.
#include <memory>
#include <optional>
#include <string>

#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"

class PlumoPromoAppConfiguration;
class PlumoPromoOfferConfiguration;

struct PlumoPromoOffer : PlumoAppOffer {
    static std::shared_ptr<PlumoPromoOffer>
    initWithOfferConfigAndPriorityAndImpsUrl(const PlumoPromoOfferConfiguration& config, int priority,
                                             const std::optional<std::string>& impressionsUrl);
    static std::shared_ptr<PlumoPromoOffer> initWithAppConfigAndPriority(const PlumoPromoAppConfiguration& config,
                                                                         int priority);

    // The copy does not carry the received priority: it starts from 0.
    std::shared_ptr<PlumoAppOffer> copy() const override {
        auto offer = copyOf(*this);
        offer->orPriority = 0;
        return offer;
    }
    const char* className() const override { return "PlumoPromoOffer"; }

    std::optional<std::string> actionUrl;
    std::optional<std::string> clickUrl;
    std::optional<std::string> impressionUrl;
    std::optional<std::string> signature;
    std::optional<std::string> impressionsUrl;
};

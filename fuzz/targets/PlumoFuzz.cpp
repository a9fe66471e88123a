// The cross-promotion SDK's answers: the text through the SDK's JSON reader, then as a publisher's and an
// advertiser's configuration (advertisers, game wall, banners, video unit, re-engagement), a promo
// configuration and its offers, a stored reward, and a reward claim (with and without a secret, and with
// no time-out and a short one).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "FuzzEntries.h"
#include "PlumoSdk/Common/Advertiser/Configuration/PlumoAdvertiserConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/rewards/PlumoClaimData.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

int corvoFuzzPlumo(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::int64_t timeout :
         {std::numeric_limits<std::int64_t>::max(), PlumoClaimData::kDefaultTimeoutMillis, std::int64_t{1}}) {
        std::optional<pf::Error> error;
        if (const auto claim = PlumoClaimData::initWithJsonAndPublisherId(text, "publisher", "secret", timeout, error))
            (void)claim->description();
        error.reset();
        (void)PlumoClaimData::initWithJsonAndPublisherId(text, "publisher", "", timeout, error);
    }

    std::optional<pf::Error> error;
    const auto json = PlumoUtils::convertStringToJson(text, error);
    if (!json)
        return 0;
    for (const bool fallback : {false, true}) {
        std::optional<pf::Error> configError;
        const auto publisher = std::make_shared<PlumoPublisherConfiguration>(&*json, 99, fallback, configError);
        (void)publisher->description();
        PlumoAdvertiserConfiguration advertiser(&*json, 99, fallback);
        (void)advertiser.description();
    }
    PlumoPromoConfiguration promo(&*json);
    int priority = 0;
    for (const auto& offer : promo.offers())
        if (offer)
            (void)PlumoPromoOffer::initWithOfferConfigAndPriorityAndImpsUrl(*offer, priority++, promo.impressionUrl());
    if (const auto reward = PlumoReward::initWithJson(*json)) {
        (void)reward->jsonObject();
        (void)reward->jsonValue();
    }
    (void)PlumoUtils::convertJsonToString(*json, error);
    return 0;
}

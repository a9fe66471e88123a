/*
 * Checks how promo offers are built, once from a full offer entry of the promo configuration and
 * once from an app entry that has only an id and a name. Both ways yield a cross-promo offer whose
 * start address comes from its id, while missing promo fields stay absent or zero. Copying through
 * the base type is covered as well.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/support/PlumoFixtures.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoPromoOfferTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoPromoOfferTest, FromAnOfferEntry) {
    const auto j = plumo::test::loadJsonFixture("promo_full.json");
    PlumoPromoConfiguration config(&j);
    // The 4 is the received priority and lands in both priority and orPriority; the copy further
    // down keeps only the first.
    const auto offer =
        PlumoPromoOffer::initWithOfferConfigAndPriorityAndImpsUrl(*config.offers()[0], 4, config.impressionUrl());
    EXPECT_EQ(offer->ident, "y4drum");
    EXPECT_EQ(offer->name, "Drum");
    EXPECT_EQ(offer->shortName, "");
    EXPECT_EQ(offer->priority, 4);
    EXPECT_EQ(offer->campaignId, 77);
    EXPECT_EQ(offer->videoUrl, "https://promo.example/drum.mp4");
    EXPECT_EQ(offer->creativeUrl, "https://promo.example/end.png");
    EXPECT_EQ(offer->videoReward, 25);
    EXPECT_EQ(offer->videoCap, 3);
    EXPECT_TRUE(offer->campaignIsCrossPromo);
    EXPECT_EQ(offer->startUri, "y4drum://advertiser");
    // The entry's one icon serves both sizes, so readers can ask for either key.
    EXPECT_EQ(*offer->sizeIconUrls, nlohmann::json({{"large", "https://promo.example/drum.png"},
                                                    {"small", "https://promo.example/drum.png"}}));
    EXPECT_EQ(offer->actionUrl(), "https://promo.example/a");
    EXPECT_EQ(offer->impressionUrl(), "https://promo.example/i");
    EXPECT_EQ(offer->signature(), "sig-1");
    EXPECT_EQ(offer->impressionsUrl(), "https://promo.example/imp");

    // rfind with position 0 tests for a prefix, which leaves the rest of the description free to
    // change.
    EXPECT_EQ(offer->description().rfind("<PlumoPromoOffer: ident=y4drum, name=Drum", 0), 0u) << offer->description();

    // A copy is again a promo offer, with its promo fields but not the received priority.
    const std::shared_ptr<PlumoAppOffer> base = offer;
    // The copy is made through a base pointer on purpose. Were copy not overridden, the cast would
    // give null and the promo fields would be lost.
    const auto copy = std::dynamic_pointer_cast<PlumoPromoOffer>(base->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), offer.get());
    EXPECT_EQ(copy->actionUrl(), offer->actionUrl());
    EXPECT_EQ(copy->priority, 4);
    EXPECT_EQ(copy->orPriority, 0);
    EXPECT_EQ(offer->orPriority, 4);
}

TEST_F(PlumoPromoOfferTest, FromAnAppEntryOrWithoutIcon) {
    const nlohmann::json app = {{"aId", "y4harp"}, {"n", "Harp"}};
    const auto offer = PlumoPromoOffer::initWithAppConfigAndPriority(PlumoPromoAppConfiguration(app), 1);
    // The entry brings no icon, so the address is built from the id on the content delivery host
    // and again fills both sizes.
    const std::string icon = PlumoPromoHelper::getIconUrl("y4harp");
    EXPECT_EQ(icon, PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery) + "/gw/y4harp_icon.png");
    EXPECT_EQ(offer->sizeIconUrls->at("large"), icon);
    EXPECT_EQ(offer->sizeIconUrls->at("small"), icon);
    EXPECT_FALSE(offer->videoUrl);
    EXPECT_FALSE(offer->creativeUrl);
    // Numbers fall back to zero, while the addresses above are absent, so the two need different
    // checks.
    EXPECT_EQ(offer->campaignId, 0);
    EXPECT_EQ(offer->videoReward, 0);
    EXPECT_EQ(offer->videoCap, 0);
    EXPECT_FALSE(offer->actionUrl());
    EXPECT_FALSE(offer->impressionsUrl());
    EXPECT_EQ(offer->startUri, "y4harp://advertiser");
    EXPECT_TRUE(offer->campaignIsCrossPromo);
}

} // namespace

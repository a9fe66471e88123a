/*
 * Checks how one section of the publisher JSON becomes game wall settings. Each test builds the
 * section object from a JSON pointer and reads it back through its getters, covering a missing
 * section, a partly filled one, one from a fixture file and texts that match no known value.
 * Values worked out from other settings, such as the promo slot flags, are read from the same
 * object.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationGameWall.h"
#include "PlumoSdk/support/PlumoFixtures.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoPublisherConfigurationGameWallTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoPublisherConfigurationGameWallTest, MissingVersusEmptyVersusPartialSection) {
    const nlohmann::json empty = nlohmann::json::object();
    // Null and an empty object must read alike, as a section that is not there. The cast is needed
    // because a braced list takes its element type from its items, which must agree.
    for (const nlohmann::json* d : {static_cast<const nlohmann::json*>(nullptr), &empty}) {
        PlumoPublisherConfigurationGameWall g(d);
        EXPECT_TRUE(g.showFooter());
        EXPECT_TRUE(g.startMuted());
        EXPECT_FALSE(g.layoutMap());
        EXPECT_FALSE(g.slotPlan());
        EXPECT_EQ(g.numberOfWatchedOffers(), 3);
        EXPECT_EQ(g.rewardsCap(), 1);
        EXPECT_EQ(g.impressionsCap(), 2);
        EXPECT_EQ(g.appSessionPeriod(), 900000);
        EXPECT_TRUE(g.videoRewardsEnabled());
        EXPECT_TRUE(g.promoSlotPlan().empty());
    }
    // One key is enough to make the section present, and absent flags then take other defaults:
    // showFooter and startMuted go from true to false, and the layout map exists but is empty.
    const nlohmann::json partial = {{"autoPlayEnabled", false}};
    PlumoPublisherConfigurationGameWall g(&partial);
    EXPECT_FALSE(g.showFooter());
    EXPECT_FALSE(g.startMuted());
    EXPECT_FALSE(g.autoPlayEnabled());
    ASSERT_TRUE(g.layoutMap());
    EXPECT_TRUE(g.layoutMap()->empty());
    EXPECT_EQ(*g.slotPlan(), nlohmann::json({"PROMO_UNIT", "PROMO_UNIT", "AD_UNIT"}));
    // The flags follow the slot plan item by item, true for PROMO_UNIT and false for AD_UNIT.
    EXPECT_EQ(g.promoSlotPlan(), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(g.showFreeLabel());
    EXPECT_TRUE(g.videoUnitRegularOffersFirst());
    EXPECT_FALSE(g.showInnerAppsFirst());
}

TEST_F(PlumoPublisherConfigurationGameWallTest, FixtureSectionAndDerivedRules) {
    const auto root = plumo::test::loadJsonFixture("publisher_full.json");
    PlumoPublisherConfigurationGameWall g(&root["gameWallConfig"]);
    EXPECT_EQ(g.layoutMap()->at(PORTRAIT), (std::vector<int>{OFFER_VIDEO, OFFER_LIST}));
    EXPECT_EQ(g.layoutMap()->at(LANDSCAPE_LEFT), (std::vector<int>{CONNECTED_LIST}));
    EXPECT_FALSE(g.layoutMap()->count(LANDSCAPE_RIGHT));
    EXPECT_TRUE(g.xPromoIconsEnabled(PORTRAIT));
    EXPECT_FALSE(g.xPromoIconsEnabled(LANDSCAPE_LEFT));
    // An orientation the layout map lacks answers false rather than failing.
    EXPECT_FALSE(g.xPromoIconsEnabled(LANDSCAPE_RIGHT));
    EXPECT_EQ(g.soundCtrl(), SOUND_OFF_ONCE);
    EXPECT_TRUE(g.videosStartMuted());
    EXPECT_TRUE(g.tracksFirstMute());
    EXPECT_EQ(g.rewardsPeriod(), PlumoGameWallRewardsDaily);
    EXPECT_EQ(g.impressionsPeriod(), PlumoGameWallImpressionsPeriodAppSession);
    // The value is past 2147483647, so it survives only if it is read and returned in 64 bits.
    EXPECT_EQ(g.appSessionPeriod(), 3000000000LL);
    EXPECT_EQ(g.promoSlotPlan(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(g.showInnerAppsFirst());
}

TEST_F(PlumoPublisherConfigurationGameWallTest, EnumTexts) {
    struct Case {
        const char* key;
        nlohmann::json value;
        unsigned expected;
    };
    // A text that matches nothing falls back per key: WEEKLY gives the Once value, never gives 0,
    // and the lower-case sound_off gives SOUND_ON.
    const Case cases[] = {
        {"rewardsPeriod", "NONE", PlumoGameWallRewardsNone},
        {"rewardsPeriod", "APP_SESSION", 2},
        {"rewardsPeriod", "WEEKLY", PlumoGameWallRewardsOnce},
        {"rewardsPeriod", "", PlumoGameWallRewardsOnce},
        {"impressionsPeriod", "DAILY", 2},
        {"impressionsPeriod", "never", 0},
        {"soundCtrl", "SOUND_ON_ONCE", SOUND_ON_ONCE},
        {"soundCtrl", "sound_off", SOUND_ON},
    };
    for (const auto& c : cases) {
        const nlohmann::json d = {{c.key, c.value}};
        PlumoPublisherConfigurationGameWall g(&d);
        // The key picks the getter, and whatever is not one of the first two is read as the sound
        // setting. A case with a new key needs its own branch here.
        const unsigned got = std::string(c.key) == "rewardsPeriod"       ? g.rewardsPeriod()
                             : std::string(c.key) == "impressionsPeriod" ? g.impressionsPeriod()
                                                                         : g.soundCtrl();
        EXPECT_EQ(got, c.expected) << c.key << " " << c.value.dump();
    }
    const nlohmann::json none = {{"rewardsPeriod", "NONE"}};
    EXPECT_FALSE(PlumoPublisherConfigurationGameWall(&none).videoRewardsEnabled());
}

TEST_F(PlumoPublisherConfigurationGameWallTest, InnerAppsFirstByDefaultOnlyForOneHost) {
    const nlohmann::json d = {{"autoPlayEnabled", true}};
    EXPECT_FALSE(PlumoPublisherConfigurationGameWall(&d).showInnerAppsFirst());
    // The JSON stays the same and only the host's app id changes. A second object is built after
    // the write, so the result does not depend on when the id is read.
    writeInfoPlist({{PlumoPublisherConfigurationGameWall::kInnerAppsFirstAppId}});
    EXPECT_TRUE(PlumoPublisherConfigurationGameWall(&d).showInnerAppsFirst());
}

} // namespace

/*
 * Builds promo configurations from JSON and checks the offers and apps they expose. Constructing a
 * configuration also writes the apps and offers it saw to user defaults under plumoConnectedApps,
 * and a later configuration reads them back. Order therefore matters in these tests: an earlier
 * object is often built for what it leaves in that store, which can bring back dropped entries as
 * apps or supply a missing name.
 */
#include <gtest/gtest.h>

#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/support/PlumoFixtures.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

using plumo::test::loadJsonFixture;

class PlumoPromoConfigurationTest : public plumo::test::PlumoTestEnv {
protected:
    // An app without an id shows as a dash, so it still counts in the comparison of lists.
    static std::vector<std::string> appIds(const PlumoPromoConfiguration& c) {
        std::vector<std::string> out;
        for (const auto& a : c.apps())
            out.push_back(a->appId().value_or("-"));
        return out;
    }
    // Gives a null JSON value when nothing has been stored yet.
    static nlohmann::json remembered() {
        const auto d = pf::UserDefaults::standard().dictionaryForKey("plumoConnectedApps");
        return d ? pf::Plist(*d).toJson() : nlohmann::json();
    }
    // Wraps a section in the two outer keys under which the configuration looks for it, so tests
    // write only the part they vary.
    static nlohmann::json promo(nlohmann::json section) { return {{"pc", {{"gWC", std::move(section)}}}}; }
};

TEST_F(PlumoPromoConfigurationTest, FullFixture) {
    const auto j = loadJsonFixture("promo_full.json");
    PlumoPromoConfiguration c(&j);
    EXPECT_EQ(c.impressionUrl(), "https://promo.example/imp");
    EXPECT_EQ(c.loopOffers(), SHUFFLE);
    ASSERT_EQ(c.offers().size(), 1u);
    const auto& o = *c.offers()[0];
    EXPECT_EQ(o.appId(), "y4drum");
    EXPECT_EQ(o.actionUrl(), "https://promo.example/a");
    EXPECT_EQ(o.impressionUrl(), "https://promo.example/i");
    EXPECT_EQ(o.iconUrl(), "https://promo.example/drum.png");
    EXPECT_EQ(o.videoUrl(), "https://promo.example/drum.mp4");
    EXPECT_EQ(o.creativeUrl(), "https://promo.example/end.png");
    EXPECT_EQ(o.reward(), 25);
    EXPECT_EQ(o.videoCap(), 3);
    EXPECT_EQ(o.offerId(), 77);
    EXPECT_EQ(o.signature(), "sig-1");
    // The anonymous app is listed but not remembered.
    EXPECT_EQ(appIds(c), (std::vector<std::string>{"y4harp", "-"}));
    EXPECT_TRUE(c.apps()[0]->autoConnect());
    EXPECT_EQ(c.apps()[0]->iconUrl(), "https://promo.example/harp.png");
    EXPECT_TRUE(c.containsOffer("y4drum"));
    EXPECT_FALSE(c.containsOffer("y4harp"));
    EXPECT_TRUE(c.containsApp("y4harp"));
    // The two entries are y4drum, which was an offer, and y4harp, which was an app.
    EXPECT_EQ(remembered().size(), 2u);
}

TEST_F(PlumoPromoConfigurationTest, RememberedAppsOutliveTheConfiguration) {
    const auto full = loadJsonFixture("promo_full.json");
    PlumoPromoConfiguration first(&full);

    const auto minimal = loadJsonFixture("promo_minimal.json");
    // Taken before the second configuration is built, to prove that one without these entries
    // leaves the store as it was.
    const auto before = remembered();
    PlumoPromoConfiguration empty(&minimal);
    EXPECT_TRUE(empty.offers().empty());
    EXPECT_FALSE(empty.impressionUrl());
    EXPECT_EQ(empty.loopOffers(), 0u);
    // The dropped offer comes back as an app built from its stored offer object.
    EXPECT_EQ(appIds(empty), (std::vector<std::string>{"y4drum", "y4harp"}));
    EXPECT_EQ(empty.apps()[0]->name(), "Drum");
    EXPECT_EQ(remembered(), before);

    // An offer still listed is not added again among the apps.
    const auto again = promo({{"o", {{"aId", "y4drum"}}}});
    PlumoPromoConfiguration c(&again);
    EXPECT_EQ(appIds(c), (std::vector<std::string>{"y4harp"}));
}

TEST_F(PlumoPromoConfigurationTest, DefaultsSingleObjectsAndStoredNames) {
    // Here o holds a single object where a list could stand, and it is still read as one offer.
    // The lower-case loop value does not match and counts as 0.
    const auto first = promo({{"o", {{"aId", "y4one"}}}, {"lO", "shuffle"}});
    PlumoPromoConfiguration c(&first);
    ASSERT_EQ(c.offers().size(), 1u);
    EXPECT_EQ(c.offers()[0]->reward(), 10);
    EXPECT_EQ(c.offers()[0]->videoCap(), 2);
    EXPECT_EQ(c.offers()[0]->name(), "");
    EXPECT_EQ(c.loopOffers(), 0u);

    const auto named = promo({{"a", {{{"aId", "y4two"}, {"n", "Two"}}}}});
    // This object is built for its side effect: it stores y4two with the name Two, which the next
    // configuration needs.
    PlumoPromoConfiguration n(&named);
    // A name of spaces only counts as missing, so the stored name is shown instead and the spaces
    // do not overwrite it.
    const auto blank = promo({{"a", {{"aId", "y4two"}, {"n", "  "}}}, {"lO", "ROLL_RIGHT"}});
    PlumoPromoConfiguration b(&blank);
    ASSERT_FALSE(b.apps().empty());
    EXPECT_EQ(b.apps()[0]->appId(), "y4two");
    EXPECT_EQ(b.apps()[0]->name(), "Two");
    EXPECT_EQ(remembered()["y4two"]["n"], "Two") << "the stored object stays unchanged";
    EXPECT_EQ(b.loopOffers(), ROLL_RIGHT);
}

} // namespace

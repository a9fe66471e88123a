/*
 * Checks which offers the model returns for each query type, in what order, as live objects,
 * copies or JSON, and what its delegates hear. The fixture's model starts empty. Tests that need
 * offers call build(), which feeds in one configuration and an inner app, and then read
 * identifiers back through ids(). The tests on connections and delegates skip build() and fire the
 * events themselves. Announced connections are also kept in the user defaults, so they carry over
 * from one model to the next within a test.
 */
#include <gtest/gtest.h>

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffersModel.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

using Ids = std::vector<std::string>;

// Merges extra last, so it can add or override a key but not take one away; that is why build()
// erases "startURI" by hand. For example, extra {{"clickOccurred", true}} adds a sixth key to the
// five defaults.
nlohmann::json entry(const std::string& id, int priority, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json e = {{"applicationId", id},
                        {"name", id},
                        {"priority", priority},
                        {"startURI", id + "://start"},
                        {"clickUrl", "https://clicks.example/" + id}};
    e.update(extra);
    return e;
}

// Logs each callback as one string in order of arrival, so one comparison checks kind, order and
// count. A change is logged without its contents.
struct Listener : PlumoAppOffersModelDelegate {
    void onAppOffersChange(const PlumoAppOffersModelEvent&) override { heard.push_back("change"); }
    void onAppOfferConnected(const std::string& id) override { heard.push_back("connected " + id); }
    void onAppOfferDisConnected(const std::string& id) override { heard.push_back("disconnected " + id); }
    Ids heard;
};

// Connected: "plumoa" (priority 3) and "plumonouri" (no start URI, so never listed); not connected:
// "plumoreg1" (5), "plumoreg2" (1), the cross-promotion "plumoxp" (0); pending: "plumopend" (2);
// and the inner app "maze" (-100).
class PlumoAppOffersModelTest : public plumo::test::PlumoTestEnv {
protected:
    void build() {
        for (const char* scheme : {"plumoa", "plumonouri"})
            pf::Application::shared().registerURLScheme(scheme);
        nlohmann::json noUri = entry("plumonouri", 4);
        noUri.erase("startURI");
        const nlohmann::json json = {
            {"enabled", true},
            {"installedAdvertisers", {entry("plumoa", 3), noUri}},
            {"advertisers",
             {entry("plumoreg1", 5), entry("plumoreg2", 1), entry("plumoxp", 0, {{"offerType", "CROSS_PROMO"}}),
              entry("plumopend", 2, {{"clickOccurred", true}})}}};
        std::optional<pf::Error> error;
        auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
        // A failed ASSERT_ returns from build() only; the calling test carries on.
        ASSERT_FALSE(error);
        ASSERT_TRUE(model.updateConfiguration(config, std::nullopt, false, false, nullptr));
        // The inner app comes in separately from the configuration. It answers to the connected
        // query (3) and sorts ahead of "plumoxp", whose priority is 0.
        model.setInnerApps(PlumoAppOffersModel::Offers{
            PlumoAppOffer::initWithInnerAppPriority(PlumoInnerApp{"maze", nullptr, "Maze"}, 0)});
    }

    // Gives the model's own order unless sorted is set, which is for tests that compare membership
    // only. A missing result becomes an empty list here, so a test that must tell the two apart
    // has to ask the model directly.
    Ids ids(unsigned type, bool sorted = false) {
        Ids out;
        for (const auto& o : model.currentOrderedAppOffersWithState(type).value_or(PlumoAppOffersModel::Offers{}))
            out.push_back(o->ident);
        if (sorted)
            std::sort(out.begin(), out.end());
        return out;
    }

    PlumoAppOffersModel model;
};

// Without offers, the ordered query and the JSON query give nullopt, while the copying query gives
// an empty vector.
TEST_F(PlumoAppOffersModelTest, EmptyBeforeTheFirstBuild) {
    EXPECT_EQ(model.currentOrderedAppOffersWithState(4), std::nullopt);
    EXPECT_TRUE(model.currentOrderedAppOffersCopyWithState(4).empty());
    EXPECT_EQ(model.currentOrderedJsonAppOffersWithState(0), std::nullopt);
    EXPECT_FALSE(model.hasAnyAppOffers());
}

TEST_F(PlumoAppOffersModelTest, QueryTypesSelectByStateAndFallback) {
    build();
    // Types 1, 2 and 3 pick the not connected, the pending and the connected offers. The others
    // are unions: 4 is 1 and 2, 5 is 2 and 3, 6 is 1 and 3, and 0 is all three. The forced column
    // differs only by the missing "maze".
    const struct {
        unsigned type;
        Ids normal, forced;
    } cases[] = {
        {0,
         {"maze", "plumoa", "plumopend", "plumoreg1", "plumoreg2", "plumoxp"},
         {"plumoa", "plumopend", "plumoreg1", "plumoreg2", "plumoxp"}},
        {1, {"plumoreg1", "plumoreg2", "plumoxp"}, {"plumoreg1", "plumoreg2", "plumoxp"}},
        {2, {"plumopend"}, {"plumopend"}},
        {3, {"maze", "plumoa"}, {"plumoa"}},
        {4, {"plumopend", "plumoreg1", "plumoreg2", "plumoxp"}, {"plumopend", "plumoreg1", "plumoreg2", "plumoxp"}},
        {5, {"maze", "plumoa", "plumopend"}, {"plumoa", "plumopend"}},
        {6, {"maze", "plumoa", "plumoreg1", "plumoreg2", "plumoxp"}, {"plumoa", "plumoreg1", "plumoreg2", "plumoxp"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.type, true), c.normal) << c.type;
    EXPECT_EQ(model.appOffersCount(), 7u); // the unlisted connected offer still counts

    // Forcing the fallback takes the inner app out of the lists and out of the count, which goes
    // from 7 to 6.
    model.handleGameWallFallbackMissmatch(true);
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.type, true), c.forced) << "forced " << c.type;
    EXPECT_EQ(model.appOffersCount(), 6u);

    // 7 is the first value past the table. FAIL() returns from the test instead of throwing, so
    // the catch block sees only the model's exception.
    try {
        model.currentOrderedAppOffersWithState(7);
        FAIL() << "no exception";
    } catch (const PlumoException& e) {
        EXPECT_EQ(e.name(), plumo::kInternalInconsistencyException);
        EXPECT_STREQ(e.what(), "Unknown state: 7");
    }
}

TEST_F(PlumoAppOffersModelTest, RegularOffersComeFirstWhenThePortraitLayoutListsOffers) {
    build();
    // The lowest number comes first: "maze", then 0, 1, 2, 3 and 5.
    const Ids byPriority = {"maze", "plumoxp", "plumoreg2", "plumopend", "plumoa", "plumoreg1"};
    EXPECT_EQ(ids(0), byPriority); // no layout yet

    model.setGwLayout({{0, {2, 1}}});
    // Three groups, each by priority inside: regular offers, pending one included (1, 2, 5), then
    // the cross-promotion, then the connected ones.
    EXPECT_EQ(ids(0), (Ids{"plumoreg2", "plumopend", "plumoreg1", "plumoxp", "maze", "plumoa"}));
    EXPECT_EQ(ids(3), (Ids{"maze", "plumoa"}));

    model.setVideoUnitRegularOffersFirst(false);
    EXPECT_EQ(ids(0), byPriority);
    // Switched back on so that the plain order expected below can come only from the layout, where
    // entry 0 no longer lists 1.
    model.setVideoUnitRegularOffersFirst(true);
    model.setGwLayout({{0, {2}}, {1, {1}}});
    EXPECT_FALSE(model.gameWallXPromoIconsEnabled(0));
    EXPECT_TRUE(model.gameWallXPromoIconsEnabled(1));
    EXPECT_EQ(ids(0), byPriority);
}

TEST_F(PlumoAppOffersModelTest, CopiesAndJsonFollowTheQueryOrder) {
    build();
    const auto live = *model.currentOrderedAppOffersWithState(4);
    const auto copies = model.currentOrderedAppOffersCopyWithState(4);
    ASSERT_EQ(copies.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(copies[i]->ident, live[i]->ident);
        // Different pointers show that the copying query hands out new objects, not the model's
        // own.
        EXPECT_NE(copies[i].get(), live[i].get());
    }
    // Type 2 matches only "plumopend", so the array has one element and index 0 is certain.
    const auto json = nlohmann::json::parse(*model.currentOrderedJsonAppOffersWithState(2));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["id"], "plumopend");
    EXPECT_EQ(json[0]["state"], "not_connected_pending_install");
}

TEST_F(PlumoAppOffersModelTest, ConnectionsAreAnnouncedOnceAndOnlyToSomeone) {
    // Had this call been recorded, the next one would count as a repeat and the listener would
    // miss "connected plumoa".
    model.fireAppOfferConnected("plumoa"); // nobody listens: nothing recorded
    auto listener = std::make_shared<Listener>();
    model.addAppOffersModelDelegate(listener);
    model.fireAppOfferConnected("plumoa");
    model.fireAppOfferConnected("plumoa");
    model.fireAppOfferDisConnected("plumoa");
    model.fireAppOfferDisConnected("plumoa");
    EXPECT_EQ(listener->heard, (Ids{"connected plumoa", "disconnected plumoa"}));

    // The lists outlive the model: a new one announces nothing again.
    pf::UserDefaults::standard().reload();
    // This model has announced nothing itself, so its silence comes from the stored lists. The
    // last news of "plumoa" was a disconnection, and even that does not make a new connection
    // count as unannounced.
    PlumoAppOffersModel next;
    next.addAppOffersModelDelegate(listener);
    next.fireAppOfferConnected("plumoa");
    EXPECT_EQ(listener->heard.size(), 2u);
}

// Adding a delegate does not check for duplicates, so one event reaches it twice, yet a single
// removal drops both entries. A null event reaches nobody.
TEST_F(PlumoAppOffersModelTest, DelegatesListedTwiceHearTwiceUntilRemoved) {
    auto listener = std::make_shared<Listener>();
    model.addAppOffersModelDelegate(listener);
    model.addAppOffersModelDelegate(listener);
    model.fireAppOffersModelEvent(nullptr);
    EXPECT_TRUE(listener->heard.empty());

    auto event = std::make_shared<PlumoAppOffersModelEvent>();
    event->changed.push_back(std::make_shared<PlumoAppOffer>());
    model.fireAppOffersModelEvent(event);
    EXPECT_EQ(listener->heard, (Ids{"change", "change"}));
    model.removeAppOffersModelDelegate(listener);
    model.fireAppOffersModelEvent(event);
    EXPECT_EQ(listener->heard.size(), 2u);
}

} // namespace

/*
 * Runs the offers model as a whole: a publisher configuration parsed from JSON goes in through
 * updateConfiguration, is matched against the apps on the device, and comes out as ordered lists,
 * change events and delegate calls. Layouts, slot plans and inner apps then regroup or renumber
 * the listed offers. Announced connections, watch counts and the roll counter are kept in user
 * defaults, so they reach past a single model object. The installed apps have to be written before
 * a build, and a slot plan set before the priorities are adjusted to it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/Model/PlumoPromoOffer.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"
#include "PlumoSdk/support/LoopbackBackend.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/LogCapture.h"

namespace {

using AppOffersModelIds = std::vector<std::string>;

// Makes one advertiser entry in the shape the publisher configuration reads. The id doubles as
// name and as scheme of the start URI, so installing the scheme "plumoa" is what makes the entry
// "plumoa" count as present on the device.
nlohmann::json entry(const std::string& id, int priority, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json e = {{"applicationId", id},
                        {"name", id},
                        {"priority", priority},
                        {"startURI", id + "://start"},
                        {"clickUrl", "https://127.0.0.1:9/clicks/" + id}};
    // Keys in extra are added or replace the ones above, at the top level; a nested object is
    // replaced whole.
    e.update(extra);
    return e;
}

// Writes all callbacks into one list, so a test can check their order across kinds as well as
// their number.
struct Listener : PlumoAppOffersModelDelegate {
    void onAppOffersChange(const PlumoAppOffersModelEvent&) override { heard.push_back("change"); }
    void onAppOfferConnected(const std::string& id) override { heard.push_back("connected " + id); }
    void onAppOfferDisConnected(const std::string& id) override { heard.push_back("disconnected " + id); }
    AppOffersModelIds heard;
};

// Connected: "plumoa" (priority 3) and "plumonouri" (no start URI, so never listed); not connected:
// "plumoreg1" (5), "plumoreg2" (1), the cross-promotion "plumoxp" (0); pending: "plumopend" (2);
// and the inner app "maze" (-100).
class PlumoAppOffersModelTest : public plumo::test::PlumoTestEnv {
protected:
    // The image cache is shared by the process, so it is emptied here; an icon left by an earlier
    // test would hide a fetch that a later one counts.
    void SetUp() override {
        PlumoTestEnv::SetUp();
        PlumoImageCache::resetForTests();
        // Rebuilds fetch icons ahead; nothing here is to reach the family's real host.
        PlumoBackendUrls::set(PlumoBackendUrls::ContentDelivery, "http://127.0.0.1:9");
    }
    // The apps on the device, as the platform reads them from the sandbox.
    static void installApps(const AppOffersModelIds& schemes) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the model reads it. Opening it truncates, so a call replaces the earlier list of
        // apps and does not add to it.
        std::ofstream(pf::Sandbox::libraryPath() + "/accounts.json") << nlohmann::json{{"apps", schemes}}.dump();
    }

    // Sets up the offers listed above the class. A second call on the same model is a rebuild, and
    // the assertion on the returned event then demands that something changed, for instance
    // another list of apps. The inner app goes in last, through its own call, since it is no part
    // of the configuration.
    void build(const AppOffersModelIds& apps = {"plumoa", "plumonouri"}) {
        installApps(apps);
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
        ASSERT_FALSE(error);
        ASSERT_TRUE(model.updateConfiguration(config, std::nullopt, false, false, nullptr));
        model.setInnerApps(std::vector<PlumoInnerApp>{{"maze", nullptr, "Maze"}});
    }

    // Gives the idents for a query type, with an unbuilt model reading as an empty list. Pass
    // sorted when membership is the point and the order is not.
    AppOffersModelIds ids(unsigned type, bool sorted = false) {
        AppOffersModelIds out;
        // value_or returns the list by value and the loop keeps that temporary alive, so no named
        // copy is needed. The optional itself must not be held by reference here, as it is gone
        // once the list has been taken out.
        for (const auto& o : model.currentOrderedAppOffersWithState(type).value_or(PlumoAppOffersModel::Offers{}))
            out.push_back(o->ident);
        if (sorted)
            std::sort(out.begin(), out.end());
        return out;
    }

    // Builds the model from not-connected advertiser entries only.
    void buildFrom(const nlohmann::json& advertisers) { buildFrom(advertisers, model); }
    // Takes the model as a parameter so that a table test can use a fresh one for each row. Unlike
    // build() it writes no list of installed apps, adds no inner app and does not insist on an
    // event.
    static void buildFrom(const nlohmann::json& advertisers, PlumoAppOffersModel& target) {
        const nlohmann::json json = {{"enabled", true}, {"advertisers", advertisers}};
        std::optional<pf::Error> error;
        auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
        ASSERT_FALSE(error);
        target.updateConfiguration(config, std::nullopt, false, false, nullptr);
    }

    std::map<std::string, int> priorities() { return priorities(model); }
    // Type 0 covers all listed states. The result is keyed by ident, so it says nothing about
    // order, and of two offers with one ident the later would win.
    static std::map<std::string, int> priorities(PlumoAppOffersModel& target) {
        std::map<std::string, int> out;
        for (const auto& o : target.currentOrderedAppOffersWithState(0).value_or(PlumoAppOffersModel::Offers{}))
            out[o->ident] = o->priority;
        return out;
    }

    PlumoAppOffersModel model;
};

// An offerType of CROSS_PROMO is what puts an entry into the promo pool when a slot plan is
// applied; entries without it go to the ad pool.
nlohmann::json promo(const std::string& id, int priority) {
    return entry(id, priority, {{"offerType", "CROSS_PROMO"}});
}

nlohmann::json video(const std::string& id, int priority) {
    // The video settings are nested under videoPrequalConfig. An entry without that object is left
    // out of getVideoOffers.
    return entry(id, priority,
                 {{"videoPrequalConfig",
                   {{"videoUrl", "https://127.0.0.1:9/" + id + ".mp4"},
                    {"creativeUrl", "https://127.0.0.1:9/" + id + ".png"},
                    {"videoReward", 10}}}});
}

TEST_F(PlumoAppOffersModelTest, EmptyBeforeTheFirstBuild) {
    // Before the first build the live and JSON queries say "no list" with nullopt, while the
    // copying query returns an empty vector. Callers can tell an unbuilt model from an empty one
    // by the first two alone.
    EXPECT_EQ(model.currentOrderedAppOffersWithState(4), std::nullopt);
    EXPECT_TRUE(model.currentOrderedAppOffersCopyWithState(4).empty());
    EXPECT_EQ(model.currentOrderedJsonAppOffersWithState(0), std::nullopt);
    EXPECT_FALSE(model.hasAnyAppOffers());
}

TEST_F(PlumoAppOffersModelTest, QueryTypesSelectByStateAndFallback) {
    build();
    // Types 1, 2 and 3 pick one state each: not connected, pending, connected. 4 is 1 and 2
    // together, 5 is 2 and 3, 6 is 1 and 3, and 0 takes all. The forced column differs by "maze"
    // alone: inner apps drop out while the fallback is forced.
    const struct {
        unsigned type;
        AppOffersModelIds normal, forced;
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

    model.setForceGamewallFallback(true);
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.type, true), c.forced) << "forced " << c.type;
    // The seven of before without the inner app. The flag thus affects the count as well as the
    // lists, though no rebuild has taken place.
    EXPECT_EQ(model.appOffersCount(), 6u);

    try {
        // 7 is the first number past the query types and throws, even on a model that has been
        // built.
        model.currentOrderedAppOffersWithState(7);
        FAIL() << "no exception";
    } catch (const PlumoException& e) {
        EXPECT_EQ(e.name(), plumo::kInternalInconsistencyException);
        EXPECT_STREQ(e.what(), "Unknown state: 7");
    }
}

TEST_F(PlumoAppOffersModelTest, RegularOffersComeFirstWhenThePortraitLayoutListsOffers) {
    build();
    // Ascending by priority: maze -100, plumoxp 0, plumoreg2 1, plumopend 2, plumoa 3, plumoreg1
    // 5. The same list is expected again wherever the grouping is off.
    const AppOffersModelIds byPriority = {"maze", "plumoxp", "plumoreg2", "plumopend", "plumoa", "plumoreg1"};
    EXPECT_EQ(ids(0), byPriority); // no layout yet

    model.setGwLayout({{0, {2, 1}}});
    // Two groups, each ascending by itself. First come the regular offers not yet connected,
    // pending ones included, at 1, 2 and 5; then the rest, the cross-promotion at 0, maze at -100
    // and plumoa at 3, with the cross-promotion ahead despite its higher number.
    EXPECT_EQ(ids(0), (AppOffersModelIds{"plumoreg2", "plumopend", "plumoreg1", "plumoxp", "maze", "plumoa"}));
    EXPECT_EQ(ids(3), (AppOffersModelIds{"maze", "plumoa"}));

    model.setVideoUnitRegularOffersFirst(false);
    EXPECT_EQ(ids(0), byPriority);
    // The switch goes back on first, so that the layout alone explains the next result. With the 1
    // moved from key 0 to key 1, the list for key 0 no longer asks for the grouping and plain
    // priority order returns.
    model.setVideoUnitRegularOffersFirst(true);
    model.setGwLayout({{0, {2}}, {1, {1}}});
    EXPECT_FALSE(model.gameWallXPromoIconsEnabled(0));
    EXPECT_TRUE(model.gameWallXPromoIconsEnabled(1));
    EXPECT_EQ(ids(0), byPriority);
}

TEST_F(PlumoAppOffersModelTest, CopiesAndJsonFollowTheQueryOrder) {
    build();
    // The live query hands out the model's own records and the copying one separate objects in the
    // same order. Writing to a copy therefore leaves the model as it was.
    const auto live = *model.currentOrderedAppOffersWithState(4);
    const auto copies = model.currentOrderedAppOffersCopyWithState(4);
    ASSERT_EQ(copies.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(copies[i]->ident, live[i]->ident);
        EXPECT_NE(copies[i].get(), live[i].get());
    }
    const auto json = nlohmann::json::parse(*model.currentOrderedJsonAppOffersWithState(2));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["id"], "plumopend");
    EXPECT_EQ(json[0]["state"], "not_connected_pending_install");
}

// The debug log names the offers a rebuild added, removed and changed, not just how many.
TEST_F(PlumoAppOffersModelTest, TheRebuildLogNamesTheOffers) {
    // The capture has to exist before the build, whose messages it is to hold.
    corvo::test::LogCapture log;
    PlumoLogger::setDebugEnabled(true);
    build();
    EXPECT_TRUE(log.contains("extraPendingInstallAppIds=(null), gameWallFallback=0 ..."));
    // Lists are printed with one entry a line, indented by four spaces. An empty list still has
    // its line break, which is why the next check looks for a bracket, a newline and a bracket.
    EXPECT_TRUE(log.contains("Updated model: added=(\n    <PlumoAppOffer: ident=")) << "the added offers, one a line";
    EXPECT_TRUE(log.contains(", removed=(\n), changed=(\n)"));
    model.currentOrderedAppOffersCopyWithState(4);
    EXPECT_TRUE(log.contains("currentOrderedAppOffersOfType:4 copy"));
}

TEST_F(PlumoAppOffersModelTest, ConnectionsAreAnnouncedOnceAndOnlyToSomeone) {
    // Had this call been recorded, the one after the listener is added would count as a repeat and
    // stay silent, and the listener would miss the connection.
    model.fireAppOfferConnected("plumoa"); // nobody listens: nothing recorded
    auto listener = std::make_shared<Listener>();
    model.addAppOffersModelDelegate(listener);
    model.fireAppOfferConnected("plumoa");
    model.fireAppOfferConnected("plumoa");
    model.fireAppOfferDisConnected("plumoa");
    model.fireAppOfferDisConnected("plumoa");
    EXPECT_EQ(listener->heard, (AppOffersModelIds{"connected plumoa", "disconnected plumoa"}));

    // The lists outlive the model: a new one announces nothing again.
    pf::UserDefaults::standard().reload();
    // The user defaults are reloaded and a new model is made, so what silences the call below must
    // come from storage. The later disconnection did not erase the recorded connection either:
    // "plumoa" is still not announced a second time.
    PlumoAppOffersModel next;
    next.addAppOffersModelDelegate(listener);
    next.fireAppOfferConnected("plumoa");
    EXPECT_EQ(listener->heard.size(), 2u);
}

TEST_F(PlumoAppOffersModelTest, DelegatesListedTwiceHearTwiceUntilRemoved) {
    auto listener = std::make_shared<Listener>();
    model.addAppOffersModelDelegate(listener);
    // Registration does not look for duplicates: two additions mean two calls per event. A single
    // removal takes out both, and a null event is dropped without a call.
    model.addAppOffersModelDelegate(listener);
    model.fireAppOffersModelEvent(nullptr);
    EXPECT_TRUE(listener->heard.empty());

    auto event = std::make_shared<PlumoAppOffersModelEvent>();
    event->changed.push_back(std::make_shared<PlumoAppOffer>());
    model.fireAppOffersModelEvent(event);
    EXPECT_EQ(listener->heard, (AppOffersModelIds{"change", "change"}));
    model.removeAppOffersModelDelegate(listener);
    model.fireAppOffersModelEvent(event);
    EXPECT_EQ(listener->heard.size(), 2u);
}

TEST_F(PlumoAppOffersModelTest, FallbackMismatchKeepsOnlyConnectedOffersAndInnerApps) {
    build();
    auto listener = std::make_shared<Listener>();
    model.addAppOffersModelDelegate(listener);
    // The configuration asks for the fallback while the model has not been told to force it, which
    // is the mismatch meant here. Its lists are not used for a normal rebuild: "plumoreg1" is
    // named in it and removed all the same.
    const nlohmann::json json = {{"enabled", true},
                                 {"gameWallFallback", true},
                                 {"installedAdvertisers", {entry("plumoa", 3)}},
                                 {"advertisers", {entry("plumoreg1", 5)}}};
    std::optional<pf::Error> error;
    auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
    ASSERT_TRUE(config->gameWallFallback());
    const auto event = model.updateConfiguration(config, std::nullopt, false, false, nullptr);
    ASSERT_TRUE(event);
    AppOffersModelIds removed;
    for (const auto& o : event->removed)
        removed.push_back(o->ident);
    std::sort(removed.begin(), removed.end());
    // The pending offer goes along with the not connected ones. "plumonouri" is missing from the
    // new configuration yet not among the removed, so connected offers stay as they were and are
    // not rebuilt from the new lists.
    EXPECT_EQ(removed, (AppOffersModelIds{"plumopend", "plumoreg1", "plumoreg2", "plumoxp"}));
    EXPECT_EQ(ids(0, true), (AppOffersModelIds{"maze", "plumoa"}));
    // The same configuration again finds nothing left to take away and returns no event.
    EXPECT_FALSE(model.updateConfiguration(config, std::nullopt, false, false, nullptr));

    PlumoAppOffersModel empty;
    // On a model without a first build the mismatch yields no event and creates no list either, so
    // the query still answers nullopt and not an empty list.
    EXPECT_FALSE(empty.updateConfiguration(config, std::nullopt, false, false, nullptr));
    EXPECT_EQ(empty.currentOrderedAppOffersWithState(0), std::nullopt);
}

TEST_F(PlumoAppOffersModelTest, RebuildUpdatesInPlaceAndTheResumeCheckDropsUninstalledApps) {
    auto listener = std::make_shared<Listener>();
    model.addAppOffersModelDelegate(listener);
    build();
    // Holds the model's own record through the rebuild. The value 9 marks it: if the rebuild put a
    // new object in its place, the state read through this pointer would not turn to 2.
    auto pending = (*model.currentOrderedAppOffersWithState(2))[0];
    pending->clickOrigin = 9;
    // The pending app appears on the device: the next rebuild connects the same record.
    build({"plumoa", "plumonouri", "plumopend"});
    EXPECT_EQ(pending->state, 2u);
    EXPECT_EQ(pending->clickOrigin, 9u);
    EXPECT_EQ(listener->heard.back(), "connected plumopend");

    // An installed-list entry whose app is gone lands in the removed set and is announced gone.
    installApps({"plumonouri", "plumopend"});
    // Looks at the device again without a new configuration. "plumoa" is no longer installed, so
    // its disconnection is announced, and the change event is the last call heard. A second check
    // finds nothing new and returns false.
    EXPECT_TRUE(model.checkOffersState());
    EXPECT_EQ(ids(3, true), (AppOffersModelIds{"maze", "plumopend"}));
    EXPECT_EQ(listener->heard.back(), "change");
    EXPECT_NE(std::find(listener->heard.begin(), listener->heard.end(), "disconnected plumoa"), listener->heard.end());
    EXPECT_FALSE(model.checkOffersState());
}

TEST_F(PlumoAppOffersModelTest, PromoOffersSkipInstalledAppsAndCrossPromoAdvertisers) {
    // This scheme stands for the running app: it is what the helper returns at the end as the app
    // to which "y4harp" is connected.
    writeInfoPlist({{"y4corvo"}});
    PlumoPromoHelper::resetForTests();
    installApps({"y4flute", "y4harp"}); // flute installed without a click from here
    const nlohmann::json json = {
        {"enabled", true},
        {"extCrossPromoEnabled", true},
        {"advertisers", {entry("plumoreg1", 5), entry("plumoxp", 0, {{"offerType", "CROSS_PROMO"}})}}};
    // The three offers under "o" each take another path: one is already installed, one is new, and
    // one repeats an ident that the publisher configuration has listed. The entry under "a" is an
    // app on the device that connects by itself.
    const nlohmann::json promoJson = {{"pc",
                                       {{"gWC",
                                         {{"o",
                                           {{{"aId", "y4flute"}, {"n", "Flute"}, {"id", 1}},
                                            {{"aId", "y4drum"}, {"n", "Drum"}, {"id", 2}},
                                            {{"aId", "plumoreg1"}, {"n", "Reg"}, {"id", 3}}}},
                                          {"a", {{{"aId", "y4harp"}, {"n", "Harp"}, {"aC", true}}}}}}}}};
    std::optional<pf::Error> error;
    auto config = std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(config->extCrossPromoEnabled());
    auto promo = std::make_shared<PlumoPromoConfiguration>(&promoJson);
    model.updateConfiguration(config, std::nullopt, false, false, promo);
    const auto p = priorities();
    // The installed flute uses up no position; drum takes 0; the existing offer for plumoreg1 stays.
    EXPECT_EQ(p.count("y4flute"), 0u);
    EXPECT_EQ(p.at("y4drum"), 0);
    EXPECT_EQ(p.at("plumoreg1"), 5);
    EXPECT_EQ(p.count("plumoxp"), 0u); // a cross-promotion advertiser is skipped
    // The auto-connecting promo app is claimed and listed as connected.
    EXPECT_EQ(ids(3), AppOffersModelIds{"y4harp"});
    EXPECT_EQ(PlumoPromoHelper::getConnectionAppId("y4harp"), "y4corvo");
}

TEST_F(PlumoAppOffersModelTest, SlotPlanNumbersThePools) {
    constexpr bool P = true, A = false;
    // The gap row traced: the ad slot takes a3 and gives it 0, the promo slot takes p4 and gives
    // it 1. The leftovers are numbered on from 2, ads before promos, so a9 gets 2 and p7 gets 3
    // although p7 came with the lower number.
    const struct {
        const char* name;
        std::vector<bool> plan;
        nlohmann::json advertisers;
        std::map<std::string, int> expected;
    } cases[] = {
        {"promo slots first, the rest ad offers",
         {P, P, A},
         {promo("p0", 0), promo("p1", 1), entry("a0", 0), entry("a1", 1)},
         {{"p0", 0}, {"p1", 1}, {"a0", 2}, {"a1", 3}}},
        {"promo slots fall back to the ad pool",
         {P, P, A},
         {entry("a0", 0), entry("a1", 1), entry("a2", 2)},
         {{"a0", 0}, {"a1", 1}, {"a2", 2}}},
        // A gap in the received priorities: each offer is placed once, not again in every slot.
        {"one offer far up is placed once", {A, A, A}, {entry("a5", 5)}, {{"a5", 0}}},
        {"gaps in both pools",
         {A, P},
         {entry("a3", 3), entry("a9", 9), promo("p4", 4), promo("p7", 7)},
         {{"a3", 0}, {"p4", 1}, {"a9", 2}, {"p7", 3}}},
        {"empty plan keeps the received priorities", {}, {entry("a3", 3), promo("p4", 4)}, {{"a3", 3}, {"p4", 4}}},
    };
    for (const auto& c : cases) {
        // A new model per row, as the plan and the renumbered offers belong to the model and would
        // carry over into the next row.
        PlumoAppOffersModel fresh;
        buildFrom(c.advertisers, fresh);
        // Setting the plan does not renumber by itself here; the adjusting call does, so it has to
        // come second, after the offers have been built.
        fresh.setSlotPlan(c.plan);
        fresh.adjustPrioritiesForSlots();
        EXPECT_EQ(priorities(fresh), c.expected) << c.name;
    }
}

TEST_F(PlumoAppOffersModelTest, ConnectedOffersAndInnerAppsKeepTheirPlaceThroughThePlan) {
    build();
    // One promo slot, then one ad slot. The first takes plumoxp as 0, the second the lowest
    // regular offer, plumoreg2, as 1. The remaining plumopend and plumoreg1 follow as 2 and 3.
    // Connected offers are outside the plan, so plumoa keeps its 3 and two offers share that
    // number.
    model.setSlotPlan({true, false});
    model.adjustPrioritiesForSlots();
    const auto p = priorities();
    EXPECT_EQ(p.at("plumoxp"), 0);
    EXPECT_EQ(p.at("plumoreg2"), 1);
    EXPECT_EQ(p.at("plumopend"), 2);
    EXPECT_EQ(p.at("plumoreg1"), 3);
    EXPECT_EQ(p.at("plumoa"), 3);
    EXPECT_EQ(p.at("maze"), -100);

    // False moves the inner apps to the far end, from -100 to 100, and true brings them back to
    // the front.
    model.adjustInnerAppsPriority(false);
    EXPECT_EQ(priorities().at("maze"), 100);
    model.adjustInnerAppsPriority(true);
    EXPECT_EQ(priorities().at("maze"), -100);
    // Undoes the numbering of the plan: plumoreg1 goes from 3 back to the 5 it was received with.
    // This works because the received number is kept apart from the one in use.
    model.restorePriorities();
    EXPECT_EQ(priorities().at("plumoreg1"), 5);
}

TEST_F(PlumoAppOffersModelTest, InnerAppsTakeTheHostsOrderAsPrioritiesAndReplaceTheEarlierOnes) {
    build();
    // The host's order turns into -100, -99 and so on. A list replaces the earlier inner apps
    // whole, so "maze" goes; passing no list at all leaves the present ones in place.
    model.setInnerApps(std::vector<PlumoInnerApp>{{"puzzle", nullptr, "Puzzle", true, 3}, {"race", nullptr, "Race"}});
    const auto p = priorities();
    EXPECT_EQ(p.at("puzzle"), -100);
    EXPECT_EQ(p.at("race"), -99);
    EXPECT_EQ(p.count("maze"), 0u) << "the earlier inner apps are gone";
    EXPECT_EQ(ids(3), (AppOffersModelIds{"puzzle", "race", "plumoa"}));
    model.setInnerApps(std::nullopt);
    EXPECT_EQ(priorities().count("race"), 1u) << "none changes nothing";
}

TEST_F(PlumoAppOffersModelTest, DailyResetNeedsMoreThanADay) {
    model.setRewardsPeriod(3);
    // A reset removes the stored dictionary, so whether the key is there tells whether the counts
    // were kept.
    const auto watched = [] { return pf::UserDefaults::standard().dictionaryForKey("plumoWatchedVideos"); };
    model.resetWatchedVideos(); // the first opening starts the period
    PlumoAppOffer offer;
    offer.ident = "plumoa";
    model.addWatchedOffer(offer, true);
    // The advances add up: 23 hours, then exactly 24, then a millisecond more. At 24 hours sharp
    // the counts are still kept, so the limit is passed only by more than a day.
    const struct {
        double advance;
        bool kept;
    } steps[] = {{23 * 3600.0, true}, {3600.0, true}, {0.001, false}};
    for (const auto& s : steps) {
        clock().advance(s.advance);
        model.resetWatchedVideos();
        EXPECT_EQ(watched().has_value(), s.kept) << s.advance;
    }
}

// A stored reset time at the far end of the range is long ago: the time since it is the longest there is,
// not a wrapped negative one that would keep the counts for ever.
TEST_F(PlumoAppOffersModelTest, AResetTimeAtTheRangesEndIsLongAgo) {
    model.setRewardsPeriod(3);
    const auto watched = [] { return pf::UserDefaults::standard().dictionaryForKey("plumoWatchedVideos"); };
    model.resetWatchedVideos();
    PlumoAppOffer offer;
    offer.ident = "plumoa";
    model.addWatchedOffer(offer, true);
    // Makes sure there is a count to lose, without which the final check would pass with no reset
    // at all.
    ASSERT_TRUE(watched());
    // Overwrites the time stored by the reset above. Subtracting this minimum from a present-day
    // time does not fit into 64 bits, so the difference has to be limited to the largest value.
    pf::UserDefaults::standard().setInteger("plumoWatchedVideosReset", std::numeric_limits<std::int64_t>::min());
    model.resetWatchedVideos();
    EXPECT_FALSE(watched());
}

TEST_F(PlumoAppOffersModelTest, SessionResetWaitsForAResumeAndThePeriod) {
    model.setRewardsPeriod(2);
    model.setImpressionsPeriod(1);
    PlumoAppOffer offer;
    offer.ident = "plumoa";
    // Adds a watch before each attempt, since an earlier reset may have removed the dictionary,
    // and reports whether the count outlived the reset.
    const auto counted = [&] {
        model.addWatchedOffer(offer, true);
        model.resetWatchedVideos();
        return pf::UserDefaults::standard().dictionaryForKey("plumoWatchedVideos").has_value();
    };
    model.resetWatchedVideos(); // the first opening of the run resets and clears the session mark
    // Sets the mark for a resumed session. A reset needs both this mark and more than 15 minutes
    // since the last one: 600 seconds are too few, 901 are enough. That reset uses up the mark, so
    // the hour that follows changes nothing.
    model.setAppSessionReset();
    clock().advance(600);
    EXPECT_TRUE(counted()); // resumed, but within 15 minutes of the last reset: kept, the mark stays
    clock().advance(301);
    EXPECT_FALSE(counted()); // a later opening of that session resets
    EXPECT_FALSE(pf::UserDefaults::standard().dictionaryForKey("plumoImpressionVideos"));
    clock().advance(3600);
    EXPECT_TRUE(counted()); // no resume since: kept although the period ran out
}

TEST_F(PlumoAppOffersModelTest, WatchCapsSplitTheVideoOffers) {
    EXPECT_EQ(model.getVideoOffers(), std::nullopt);
    buildFrom({video("plumov", 0), entry("plumonovideo", 1)});
    // The two caps give a video three stages. With no rewarded watch it is new and earns a reward;
    // at 1 the rewards cap is reached and it stays new without one; at 2 the impressions cap moves
    // it to the watched list.
    model.setRewardsCap(1);
    model.setImpressionsCap(2);
    // Flattens both lists into words, so one comparison covers the list an offer is in and its
    // reward flag. "plumonovideo" is expected in neither.
    const auto split = [&] {
        const auto v = model.getVideoOffers();
        std::vector<std::string> out;
        for (const auto& o : v->newOffers)
            out.push_back("new " + o->ident + (o->rewardVideo ? " rewarded" : ""));
        for (const auto& o : v->watched)
            out.push_back("watched " + o->ident + (o->rewardVideo ? " rewarded" : ""));
        return out;
    };
    EXPECT_EQ(split(), AppOffersModelIds{"new plumov rewarded"});
    auto live = (*model.currentOrderedAppOffersWithState(4))[0];
    // Set by hand so that the effect of the next calls can be seen: a watch without reward leaves
    // the flag and the counts alone, a rewarded one clears the flag on the offer passed in.
    live->rewardVideo = true;
    model.addWatchedOffer(*live, false); // an unrewarded watch counts nothing
    EXPECT_TRUE(live->rewardVideo);
    EXPECT_EQ(split(), AppOffersModelIds{"new plumov rewarded"});
    model.addWatchedOffer(*live, true);
    EXPECT_FALSE(live->rewardVideo);
    EXPECT_EQ(split(), AppOffersModelIds{"new plumov"});
    model.addWatchedOffer(*live, true);
    EXPECT_EQ(split(), AppOffersModelIds{"watched plumov"});

    model.addedOfferBaner(*live);
    PlumoAppOffer other;
    other.ident = "plumoz";
    // "plumoz" has no recorded watch and is taken into the list; "plumov", which the split has
    // just put under watched, is not. The reset below empties this list along with the rest.
    model.addedOfferBaner(other);
    EXPECT_EQ(model.getAddedOfferBanners(), AppOffersModelIds{"plumoz"});
    model.resetWatchedVideos();
    EXPECT_TRUE(model.getAddedOfferBanners().empty());
}

TEST_F(PlumoAppOffersModelTest, PromoRollsOnePlaceMoreOnEachCall) {
    PlumoAppOffersModel::Offers offers;
    for (int i = 0; i < 3; ++i) {
        offers.push_back(std::make_shared<PlumoAppOffer>());
        // Here orPriority is just a label for the original place, so that the order can be read
        // back after the rolls.
        offers.back()->orPriority = i;
    }
    const auto order = [&] {
        std::vector<int> out;
        for (const auto& o : offers)
            out.push_back(o->orPriority);
        return out;
    };
    // Starts the counter afresh, so the first call stores 0 and rolls by nothing. Later calls work
    // on the list as the one before left it: a roll by 1 turns 0 1 2 into 2 0 1, and the next, by
    // 2, completes the turn back to 0 1 2.
    PlumoPromoHelper::resetShuffleFlag();
    PlumoPromoHelper::shuffleOffers(offers, 1);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey("plumoShuffleOffers"), 0);
    PlumoPromoHelper::shuffleOffers(offers, 1);
    EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
    PlumoPromoHelper::shuffleOffers(offers, 1); // two places more
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    PlumoPromoHelper::shuffleOffers(offers, 2); // three places: a full turn
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    PlumoPromoHelper::shuffleOffers(offers, 2); // four places right
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 0}));
    // For this mode the test fixes no order. It checks that no offer is lost or doubled.
    PlumoPromoHelper::shuffleOffers(offers, 3);
    auto sorted = order();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
}

// A counter edited to the end of its range stays there, and the roll goes on from it.
TEST_F(PlumoAppOffersModelTest, PromoRollCounterAtTheEndOfItsRangeStaysThere) {
    PlumoAppOffersModel::Offers offers;
    for (int i = 0; i < 3; ++i) {
        offers.push_back(std::make_shared<PlumoAppOffer>());
        offers.back()->orPriority = i;
    }
    // One more step from here would overflow a signed 64-bit integer, which is undefined in C++,
    // so the counter must be held at its limit.
    pf::UserDefaults::standard().setInteger("plumoShuffleOffers", INT64_MAX);
    PlumoPromoHelper::shuffleOffers(offers, 1);
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey("plumoShuffleOffers"), INT64_MAX);
    // INT64_MAX leaves 1 over 3: one place.
    EXPECT_EQ((std::vector<int>{offers[0]->orPriority, offers[1]->orPriority, offers[2]->orPriority}),
              (std::vector<int>{2, 0, 1}));
}

TEST_F(PlumoAppOffersModelTest, PromoRebuildFetchesIconsAheadAndGivesOffersTheImpressionsUrl) {
    plumo::test::LoopbackBackend cdn;
    const auto png = pf::Image::filled(2, 2, pf::Color::rgb(0, 0, 255))->pngData();
    for (const char* path : {"/gw/y4drum_icon.png", "/gw/y4harp_icon.png"})
        cdn.on(path, [png](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
    // Replaces the closed local address from SetUp. It must come before the first build, because a
    // build already starts to fetch icons.
    PlumoBackendUrls::set(PlumoBackendUrls::ContentDelivery, cdn.base());
    writeInfoPlist({{"y4corvo"}});
    PlumoPromoHelper::resetForTests();
    installApps({"y4harp"});
    // A null wall leaves the key out altogether, so the first configuration has no slot plan and
    // the second has one, with everything else the same.
    const auto configWith = [](const nlohmann::json& wall) {
        nlohmann::json json = {{"enabled", true}, {"extCrossPromoEnabled", true}};
        if (!wall.is_null())
            json["gameWallConfig"] = wall;
        std::optional<pf::Error> error;
        return std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error);
    };
    const nlohmann::json promoJson = {{"pc",
                                       {{"gWC",
                                         {{"imsU", "https://imps.example/i"},
                                          {"o", {{{"aId", "y4drum"}, {"n", "Drum"}, {"id", 2}}}},
                                          {"a", {{{"aId", "y4harp"}, {"n", "Harp"}, {"aC", true}}}}}}}}};
    const auto promo = std::make_shared<PlumoPromoConfiguration>(&promoJson);

    // Keeps two failures apart: "no drum" means the first offer is missing, of another type or
    // another app, and "none" means it is there without a URL. Type 4 leaves out connected offers,
    // so "y4harp" cannot stand in its place.
    const auto drumUrl = [&] {
        const auto offers = model.currentOrderedAppOffersWithState(4);
        const auto drum =
            offers && !offers->empty() ? std::dynamic_pointer_cast<PlumoPromoOffer>((*offers)[0]) : nullptr;
        return drum && drum->ident == "y4drum" ? drum->impressionsUrl().value_or("none") : "no drum";
    };
    // The promo impressions URL comes with a slot plan only.
    model.updateConfiguration(configWith(nullptr), std::nullopt, false, false, promo);
    EXPECT_EQ(model.promoImpressionsUrl(), std::nullopt);
    EXPECT_EQ(drumUrl(), "none");
    const auto slotted = configWith({{"slotPlan", {"PROMO_UNIT", "AD_UNIT"}}});
    model.updateConfiguration(slotted, std::nullopt, false, false, promo);
    EXPECT_EQ(model.promoImpressionsUrl(), "https://imps.example/i");
    EXPECT_EQ(drumUrl(), "https://imps.example/i");

    // The small icons of the promo offer and of the connected promo app, each fetched once into the cache.
    const auto fetched = [&] {
        return pf::RunLoop::main().runUntil(
                   [&] { return PlumoImageCache::sharedCache().downloadsInProgress() == 0; }) &&
               cdn.requestsTo("/gw/y4drum_icon.png").size() == 1 && cdn.requestsTo("/gw/y4harp_icon.png").size() == 1;
    };
    EXPECT_TRUE(fetched());
    // The same configuration a further time. The request counts must still be one each, which
    // shows that a rebuild takes icons it already has from the cache.
    model.updateConfiguration(slotted, std::nullopt, false, false, promo);
    EXPECT_TRUE(fetched());
}

TEST_F(PlumoAppOffersModelTest, TestOffersFollowTheSampleTable) {
    const auto offers = PlumoAppOffersModel::generateTestOffers();
    // Stops the test on another size, since the checks below index up to 18.
    ASSERT_EQ(offers.size(), 19u);
    std::map<std::string, int> perName;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const auto& o = *offers[i];
        EXPECT_EQ(o.ident, "plumodemoadvertiser");
        EXPECT_EQ(o.campaignId, 10000 + static_cast<std::int64_t>(i));
        // The first 16 samples are connected and the last three are not. Campaign ids run with the
        // index, from 10000 to 10018, while all samples share one ident, so the campaign id is
        // what tells them apart.
        EXPECT_EQ(o.state, i < 16 ? 2u : 0u) << i;
        EXPECT_EQ(o.videoCap, 1);
        EXPECT_DOUBLE_EQ(o.userRatings, 4.0);
        // The storage's default icons, not the content host's.
        EXPECT_EQ(o.iconUrlWithSize(0), "https://icons.plumo-storage.example/gw/default_icon_120.png");
        EXPECT_EQ(o.iconUrlWithSize(1), "https://icons.plumo-storage.example/gw/default_icon_240.png");
        ++perName[*o.name];
    }
    // The counts add up to the 19 samples: 2, 4, 2, 8 and 3. A sample moved to another name shows
    // here even if the total stays the same.
    EXPECT_EQ(perName, (std::map<std::string, int>{{"tempOfferName", 2},
                                                   {"tempOfferName asdf 123456789", 4},
                                                   {"tempOfferName asdf 123", 2},
                                                   {"tempOfferName asdf1234asdds", 8},
                                                   {"tempOfferName asdf 1234 asdasd asdasd  asdasdas", 3}}));
    // Priorities do not follow the index all the way: sample 5 has 5, but sample 15 has 7.
    EXPECT_EQ(offers[5]->priority, 5);
    EXPECT_EQ(offers[15]->priority, 7);
    EXPECT_EQ(offers[15]->videoReward, 123);
    EXPECT_EQ((std::vector{offers[16]->videoReward, offers[17]->videoReward, offers[18]->videoReward}),
              (std::vector{12345, 1, 51}));
    EXPECT_NE(offers[16]->videoUrl, offers[17]->videoUrl) << "the last three are three games";
}

} // namespace

/*
 * Checks how a game wall's column of units is built from a layout and a list of offers, and how it
 * changes afterwards. A test fills the publisher's model through offers(), sets switches on that
 * model, then calls container(), so the data and settings are in place before the column is built.
 * The helpers units(), kinds() and height() read the finished column back as plain values. A
 * recording delegate keeps what the container reports, so tests can compare callbacks as well as
 * frames. Expected positions are sums of fixed unit heights, which makes most numbers below
 * traceable by adding the rows above.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferAppIcon.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferConnectedList.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOffersV2.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"

namespace {

// Stands in for the wall by writing its callbacks down. Events go to heard as text in order of
// arrival, so one comparison checks both content and order. Requested heights go to sizes instead,
// so a test on resizing is not disturbed by the other events.
struct GameWallOffersV2Wall : PlumoGameWallOffersV2Delegate {
    std::vector<std::string> heard;
    std::vector<double> sizes; // heights asked for by contentScrollShouldAnimateToButtonViewSize
    void buttonViewDidChange(pf::View& v) override {
        // The cast to int keeps the text short: a height of 464.0 is recorded as
        // "buttonViewDidChange 464", not with six decimals.
        heard.push_back("buttonViewDidChange " + std::to_string(static_cast<int>(v.frame().size.height)));
    }
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& o) override { heard.push_back("click " + o->ident); }
    void xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& o) override { heard.push_back("xpromo " + o->ident); }
    void contentScrollShouldAnimateToButtonViewSize(const pf::Rect& r) override { sizes.push_back(r.size.height); }
    void contentScrollAddedWatchedOffer() override { heard.push_back("addedWatched"); }
    void scrollViewShouldScrollToSeeVideo() override { heard.push_back("scrollToVideo"); }
};

using Units = std::vector<int>;
// Short names for the unit kinds, so that a layout in a test reads like the column it should
// produce.
constexpr int kList = PlumoGameWallOffersV2::kUnitOfferList, kVideo = PlumoGameWallOffersV2::kUnitOfferVideo,
              kBanner = PlumoGameWallOffersV2::kUnitConnectedBanner,
              kConnected = PlumoGameWallOffersV2::kUnitConnectedList;

// Shared ground for the tests here: it prepares images and the model, builds offers and
// containers, and turns a column into comparable values. The parameterized suites derive from it,
// so a change to a helper or a default reaches them too.
class PlumoGameWallOffersV2Test : public plumo::test::PlumoGameWallTestEnv {
protected:
    // The base set-up has to come first, since the image helper and the publisher are used right
    // after it. The model is the one held by the shared publisher, so settings made by a test act
    // on that instance and not on a private copy.
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        writeWallImage("plumo_currency", 10, 10, pf::Color::rgb(200, 160, 0));
        writeWallImage("plumo_cell_bg_gradient", 4, 40, pf::Color::rgb(230, 230, 230));
        writeWallImage("plumo_btn_game", 40, 30, pf::Color::rgb(0, 150, 0));
        writeWallImage("plumo_cell_bg", 20, 40, pf::Color::rgb(240, 240, 240));
        model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    }
    void TearDown() override {
        window.reset();
        pf::Reachability::setStandIn(std::nullopt);
        PlumoGameWallOfferVideo::setGameWallContentReady(false);
        PlumoGameWallTestEnv::TearDown();
    }
    // Installed (connected) apps "c1".., plain offers "p1".., then cross-promotion offers "x1".. by
    // priority; with videos, each offer carries a rewarded video. URLs point at a closed local port.
    void offers(int connected, int crossPromo, bool videos = false, int plain = 0) {
        // Connected apps go to the installed array and to the scheme list, while plain and
        // cross-promotion offers share the advertisers array.
        nlohmann::json installed = nlohmann::json::array(), advertisers = nlohmann::json::array(),
                       schemes = nlohmann::json::array();
        // Builds the JSON of one offer. The id also serves as name, as scheme of the start address
        // and as last part of the click address, so a single string identifies the offer wherever
        // a test meets it.
        const auto entry = [&](const std::string& id, int priority) {
            nlohmann::json e = {{"applicationId", id},
                                {"name", id},
                                {"priority", priority},
                                {"startURI", id + "://start"},
                                {"clickUrl", "https://127.0.0.1:9/" + id}};
            if (videos)
                e["videoPrequalConfig"] = {{"videoUrl", "https://127.0.0.1:9/" + id + ".mp4"},
                                           {"creativeUrl", "https://127.0.0.1:9/" + id + ".png"},
                                           {"videoReward", 10}};
            return e;
        };
        // Priorities are spaced by group: connected apps count from 1, plain offers from 6,
        // cross-promotion offers from 11. So offers(1, 2, false, 2) gives c1=1, p1=6, p2=7, x1=11,
        // x2=12. More than five connected or five plain offers would make the ranges overlap and
        // the expected order unclear.
        for (int i = 1; i <= connected; ++i) {
            const std::string id = "c" + std::to_string(i);
            // The bare id is enough as a scheme because entry() builds the start address as the id
            // followed by "://start".
            installed.push_back(entry(id, i));
            schemes.push_back(id);
        }
        for (int i = 1; i <= plain; ++i)
            advertisers.push_back(entry("p" + std::to_string(i), 5 + i));
        for (int i = 1; i <= crossPromo; ++i) {
            // A copy is changed here, so the type mark stays on the cross-promotion entry. Plain
            // offers differ from these only by lacking the mark and by their priority.
            auto e = entry("x" + std::to_string(i), 10 + i);
            e["offerType"] = "CROSS_PROMO";
            advertisers.push_back(e);
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the model gets its new configuration.
        std::ofstream(pf::Sandbox::libraryPath() + "/accounts.json") << nlohmann::json{{"apps", schemes}}.dump();
        const nlohmann::json json = {
            {"enabled", true}, {"advertisers", advertisers}, {"installedAdvertisers", installed}};
        std::optional<pf::Error> error;
        // The configuration is given the address of the local JSON, which stays alive until this
        // helper returns. Parse problems come back through error, which has to be empty
        // afterwards.
        model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error), std::nullopt,
                                   false, false, nullptr);
        // A failed ASSERT leaves only this helper, not the calling test, which would go on with
        // whatever offers the model then holds.
        ASSERT_FALSE(error);
    }
    // Builds a container 320 wide with three offers to a row and no recreated state. Offers and
    // model settings must be set before this call. The container height is a parameter because the
    // autoplay rule depends on it.
    std::shared_ptr<PlumoGameWallOffersV2> container(const Units& portrait, bool disableAds = false,
                                                     int containerHeight = 400) {
        // Entry 0 is the portrait layout under test. Entry 1 holds two banners as a decoy: if it
        // were used, extra or different units would turn up in the expected columns.
        model->setGwLayout({{0, portrait}, {1, {kBanner, kBanner}}});
        return PlumoGameWallOffersV2::
            initWithLayoutAndDelegateAndFrameAndContainerHeightAndNumberOfOffersRecreateStateDisableAds(
                model->gameWallLayout(), wall, {0, 0, 320, 400}, containerHeight, 3, false, disableAds);
    }
    // The column's units from top to bottom: kind, y and height, and the idents of a row.
    struct Unit {
        // Stays empty for a view that is none of the known unit classes, so an unexpected subview
        // shows up as "" in a comparison instead of being dropped.
        std::string kind;
        // Copies taken when units() runs. After a height change a test has to call units() again,
        // whereas view below still gives the live frame.
        double y, height;
        std::vector<std::string> idents;
        std::shared_ptr<pf::View> view;
    };
    // Reads the column back by trying each unit class on every subview. Lists give the idents of
    // their offers in order, a banner gives its one ident, and a video cell leaves idents empty.
    static std::vector<Unit> units(const PlumoGameWallOffersV2& c) {
        std::vector<Unit> out;
        for (const auto& v : c.buttonView()->subviews()) {
            Unit u{"", v->frame().origin.y, v->frame().size.height, {}, v};
            if (const auto list = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedList>(v)) {
                u.kind = "list";
                for (const auto& o : list->offers())
                    u.idents.push_back(o->ident);
            } else if (const auto banner = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedBanner>(v)) {
                u.kind = "banner";
                u.idents.push_back(banner->offer()->ident);
            } else if (std::dynamic_pointer_cast<PlumoGameWallOfferVideo>(v)) {
                u.kind = "video";
            }
            out.push_back(u);
        }
        // Subviews come in the order they are held, which need not be the order on screen, so they
        // are sorted by their top edge. Two units at the same y would have no defined order.
        std::sort(out.begin(), out.end(), [](const Unit& a, const Unit& b) { return a.y < b.y; });
        return out;
    }
    static std::vector<std::string> kinds(const PlumoGameWallOffersV2& c) {
        std::vector<std::string> out;
        for (const auto& u : units(c))
            out.push_back(u.kind);
        return out;
    }
    // The height of the column, not of the container around it. The two can differ, as the test
    // with the hidden video header shows with 464 against 422.
    static double height(const PlumoGameWallOffersV2& c) { return c.buttonView()->frame().size.height; }

    std::shared_ptr<PlumoAppOffersModel> model;
    // The fixture keeps the strong reference to the delegate. One test drops it on purpose to show
    // that the container does not hold the wall.
    std::shared_ptr<GameWallOffersV2Wall> wall = std::make_shared<GameWallOffersV2Wall>();
    // Filled only by the test that needs real visibility; elsewhere it stays null and the
    // container is examined without a window.
    std::shared_ptr<pf::Window> window;
};

// Traces a whole phone column: the cell is 240 high and each list 112, so the units start at 0,
// 240 and 352 and the column ends at 464. Two connected apps do not fill the connected list, so x1
// completes it and the offer list starts with x2.
TEST_F(PlumoGameWallOffersV2Test, PhoneLayoutStacksVideoConnectedListAndOfferList) {
    offers(2, 4);
    const auto c = container({kVideo, kConnected, kList});
    const auto u = units(*c);
    ASSERT_EQ(kinds(*c), (std::vector<std::string>{"video", "list", "list"}));
    EXPECT_EQ(u[0].y, 0);
    EXPECT_EQ(u[0].height, 240);
    EXPECT_EQ(c->offerVideoButton(), u[0].view);
    EXPECT_EQ(c->framesAboveVideoHeight(), 0);
    EXPECT_EQ(u[1].y, 240);
    EXPECT_EQ(u[1].idents, (std::vector<std::string>{"c1", "c2", "x1"}));
    EXPECT_EQ(u[2].y, 352);
    EXPECT_EQ(u[2].idents, (std::vector<std::string>{"x2", "x3", "x4"}));
    EXPECT_EQ(height(*c), 464);
    EXPECT_EQ(c->frame(), c->buttonView()->frame()) << "the container takes the column's frame";
    // Building reports the final height once, not once for each unit placed.
    EXPECT_EQ(wall->heard, std::vector<std::string>{"buttonViewDidChange 464"});

    // Click context of the unconnected offers: (lu, lx, ly); connected apps keep none.
    const auto list = [&](int k) { return std::dynamic_pointer_cast<PlumoGameWallOfferConnectedList>(u[k].view); };
    // Collects the five tracking fields in one vector, so that an offer's whole context is
    // compared at once and a failure prints all of it.
    const auto track = [](const PlumoAppOffer& o) {
        return std::vector<int>{static_cast<int>(o.clickOrigin), static_cast<int>(o.lo), static_cast<int>(o.lu), o.lx,
                                o.ly};
    };
    EXPECT_EQ(track(*list(1)->offers()[0]), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(track(*list(1)->offers()[2]), (std::vector<int>{7, 0, 4, 1, 2}));
    // All three offers of this row share the first four values and differ only in the last, which
    // counts 0, 1, 2 along the row.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(track(*list(2)->offers()[k]), (std::vector<int>{7, 0, 1, 2, k}));
    EXPECT_EQ(list(1)->position(), 1);
    EXPECT_EQ(list(2)->position(), 2);

    // No video to show: on the next turn the cell folds to one banner row and the lists follow.
    runFor(0.01);
    // The snapshot is taken anew because u still holds the old numbers. The cell drops from 240 to
    // 68, a loss of 172, and everything below moves by the same amount: 240 to 68, 352 to 180, and
    // the total from 464 to 292.
    const auto after = units(*c);
    EXPECT_EQ(after[0].height, 68);
    EXPECT_EQ(after[1].y, 68);
    EXPECT_EQ(after[2].y, 180);
    EXPECT_EQ(height(*c), 292);
    EXPECT_EQ(c->frame().size.height, 292);
    EXPECT_EQ(wall->sizes, std::vector<double>{292});
}

// Same building rules with larger units: the cell is 540 high, a banner 136 and a list 224, which
// gives 540, 676, 900 and 1124. The banner uses up c1 and the offer list x1 to x3, so c2 and x4
// are left for one more row.
TEST_F(PlumoGameWallOffersV2Test, ThePadColumnUsesThePadUnitHeights) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    offers(2, 4);
    const auto c = container({kVideo, kBanner, kList});
    const auto u = units(*c);
    ASSERT_EQ(kinds(*c), (std::vector<std::string>{"video", "banner", "list", "list"}));
    EXPECT_EQ(u[1].y, 540);
    EXPECT_EQ(u[2].y, 676);
    EXPECT_EQ(u[3].y, 900) << "the second connected app leads a remaining-offer row";
    EXPECT_EQ(height(*c), 1124);
    runFor(0.01);
    EXPECT_EQ(units(*c)[1].y, 136) << "the folded cell is one pad banner row";
}

// One row of the table below: the offers and the layout that go in, and the column that must come
// out. A video cell appears in kinds but has no entry in rows or lx, so those two can be shorter
// than kinds.
struct UnitsCase {
    const char* name;
    int connected, crossPromo;
    Units portrait;
    std::vector<std::string> kinds;
    std::vector<std::vector<std::string>> rows; // idents of the lists and banners, top to bottom
    std::vector<int> lx;                        // unit index of the first unconnected offer of each row, -1 none
    // Last and with a default, so the cases without plain offers can leave it out.
    int plain = 0;                              // offers that are not cross-promotion campaigns
};

class PlumoGameWallOffersV2Units : public PlumoGameWallOffersV2Test, public ::testing::WithParamInterface<UnitsCase> {};

// Walks the column once from the top, adding up heights in y. That proves at the same time that
// there are no gaps or overlaps and that the column's height is the sum of its units; with no
// units both are 0.
TEST_P(PlumoGameWallOffersV2Units, UnitsTakeOffersInLayoutOrder) {
    const auto& p = GetParam();
    offers(p.connected, p.crossPromo, false, p.plain);
    const auto c = container(p.portrait);
    EXPECT_EQ(kinds(*c), p.kinds);
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lx;
    double y = 0;
    for (const auto& u : units(*c)) {
        EXPECT_EQ(u.y, y) << "units follow each other without gaps";
        y += u.height;
        if (u.kind == "video")
            continue;
        rows.push_back(u.idents);
        // Stays -1 for a banner, since the cast to a list fails, and for a list whose offers all
        // have state 2, the connected ones.
        int first = -1;
        if (const auto list = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedList>(u.view))
            for (const auto& o : list->offers())
                if (o->state != 2 && first < 0)
                    first = o->lx;
        lx.push_back(first);
    }
    EXPECT_EQ(height(*c), y);
    EXPECT_EQ(rows, p.rows);
    EXPECT_EQ(lx, p.lx);
}

// The case with remaining offers, traced: the offer list takes x1 to x3 and leaves c1 and x4 to
// x8, six offers and so two tries. The first try gives c1, x4, x5; the second finds no connected
// app, so x6 to x8 are not shown. The new list has index 2, after the list at 0 and the video at
// 1. In the last case, 9 is no known unit and the others find no offers, so the column stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    PlumoGameWallOffersV2, PlumoGameWallOffersV2Units,
    ::testing::Values(
        // The connected list finds no connected app left: nothing placed, its index goes to the next unit.
        UnitsCase{"SkippedUnitKeepsItsIndex",
                  1,
                  3,
                  {kBanner, kConnected, kList},
                  {"banner", "list"},
                  {{"c1"}, {"x1", "x2", "x3"}},
                  {-1, 1}},
        // The offer list fills up with connected apps after the unconnected offers.
        UnitsCase{"OfferListTopsUpWithConnected", 2, 1, {kList}, {"list"}, {{"x1", "c1", "c2"}}, {0}},
        // Offers no unit took get connected lists, one try per three of them; a list needs a
        // connected app to lead it, so unconnected offers left over after that stay off the wall.
        UnitsCase{"RemainingOffersGetConnectedLists",
                  1,
                  8,
                  {kList, kVideo},
                  {"list", "video", "list"},
                  {{"x1", "x2", "x3"}, {"c1", "x4", "x5"}},
                  {0, 2}},
        // Cross-promotion icons off (no offer list in the layout): only the connected apps are listed.
        UnitsCase{"IconsOffListsConnectedAppsOnly",
                  4,
                  3,
                  {kConnected, kBanner},
                  {"list", "banner"},
                  {{"c1", "c2", "c3"}, {"c4"}},
                  {-1, -1}},
        // With icons on, the wall lists connected apps and cross-promotion offers only.
        UnitsCase{"PlainOffersStayOffTheWall", 1, 2, {kList}, {"list"}, {{"x1", "x2", "c1"}}, {0}, 2},
        UnitsCase{"UnknownUnitsAndNoOffers", 0, 0, {9, kConnected, kBanner, kList}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Layout entries 1 and 2 ask for a video cell, a list and a banner. None of them may show: the
// three offers end up in a single row made from what no unit took.
TEST_F(PlumoGameWallOffersV2Test, LandscapeEntriesChangeNothing) {
    offers(1, 2);
    model->setGwLayout({{1, {kVideo, kList}}, {2, {kBanner}}});
    const auto c = PlumoGameWallOffersV2::
        initWithLayoutAndDelegateAndFrameAndContainerHeightAndNumberOfOffersRecreateStateDisableAds(
            model->gameWallLayout(), wall, {0, 0, 320, 400}, 400, 3, false, false);
    EXPECT_EQ(kinds(*c), std::vector<std::string>{"list"}) << "no portrait entry: only the remaining-offer lists";
}

// One combination of inputs with ads disabled, and whether the video cell must still be built. The
// icons flag is not a switch on the model; the test turns it into a layout with or without an
// offer list.
struct DisableCase {
    const char* name;
    bool icons, online;
    int connected, crossPromo;
    bool videoButton;
    bool video;
};

class PlumoGameWallOffersV2DisableAds : public PlumoGameWallOffersV2Test,
                                        public ::testing::WithParamInterface<DisableCase> {};

// Reachability and the video button setting are put in place before the container is built,
// because the outcome is read straight after building. The two checks are opposites: either there
// is a cell, or the container says video is disabled.
TEST_P(PlumoGameWallOffersV2DisableAds, VideoCellOnlyWhenNothingElseIsLeft) {
    const auto& p = GetParam();
    offers(p.connected, p.crossPromo);
    pf::Reachability::setStandIn(p.online ? pf::NetworkStatus::ReachableViaWiFi : pf::NetworkStatus::NotReachable);
    model->setXPromoVideoButtonEnabled(p.videoButton);
    const auto c = container(p.icons ? Units{kVideo, kList} : Units{kVideo, kConnected}, true);
    EXPECT_EQ(c->offerVideoButton() != nullptr, p.video);
    EXPECT_EQ(c->disableVideo(), !p.video);
}

// Neighbouring cases change one input, so a failure points to the rule involved. With icons off,
// going online or adding one connected app each removes the cell. With icons on and offers to
// list, the video button setting decides. With nothing to list the cell appears even though that
// setting is off.
INSTANTIATE_TEST_SUITE_P(PlumoGameWallOffersV2, PlumoGameWallOffersV2DisableAds,
                         ::testing::Values(DisableCase{"IconsOffOfflineNoConnected", false, false, 0, 2, true, true},
                                           DisableCase{"IconsOffOnlineNoConnected", false, true, 0, 2, true, false},
                                           DisableCase{"IconsOffOfflineWithConnected", false, false, 1, 2, true, false},
                                           DisableCase{"IconsUnconnectedWithVideoButton", true, true, 1, 2, true, true},
                                           DisableCase{"IconsUnconnectedWithoutVideoButton", true, true, 1, 2, false,
                                                       false},
                                           DisableCase{"IconsNothingToList", true, true, 0, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cell is 240 high, so more than 120 of it must fit into the container height: 121 plays and
// 120 does not. With the setting off even 1000 is not enough.
TEST_F(PlumoGameWallOffersV2Test, AutoplayWhenHalfTheCellFitsTheVisibleHeight) {
    offers(1, 1);
    for (const auto& [autoPlay, visible, plays] :
         {std::tuple{true, 121, true}, std::tuple{true, 120, false}, std::tuple{false, 1000, false}}) {
        model->setAutoPlay(autoPlay);
        const auto c = container({kVideo}, false, visible);
        EXPECT_EQ(c->offerVideoButton()->shouldAutoplay(), plays) << visible;
    }
    // Below a list the cell starts 112 lower.
    model->setAutoPlay(true);
    // The list above takes 112 and half the cell another 120, so 232 is exactly the limit and
    // still too little, while 233 is enough.
    EXPECT_FALSE(container({kConnected, kVideo}, false, 232)->offerVideoButton()->shouldAutoplay());
    EXPECT_TRUE(container({kConnected, kVideo}, false, 233)->offerVideoButton()->shouldAutoplay());
}

// Four cases in order of precedence. A stored choice wins and leaves the first opening untracked.
// Without a choice or tracking, the model's setting mutes. With tracking on, an opening already
// tracked starts with sound, and a first one starts muted and is then marked as tracked.
TEST_F(PlumoGameWallOffersV2Test, StartMutedFollowsTheUsersChoiceThenTheTrackedFirstOpening) {
    offers(1, 1, true);
    auto& store = pf::UserDefaults::standard();
    // Stays on for every case, so a cell that starts with sound does so because of the stored
    // values and not because of this setting.
    model->setStartMuted(true);
    // (user's stored choice, track the first opening, first opening already tracked) -> muted, tracked after
    for (const auto& [choice, track, tracked, muted, trackedAfter] :
         {std::tuple{std::optional<bool>(false), true, false, false, false},
          std::tuple{std::optional<bool>(), false, false, true, false},
          std::tuple{std::optional<bool>(), true, true, false, true},
          std::tuple{std::optional<bool>(), true, false, true, true}}) {
        // Both keys are cleared on each pass, since the store keeps what the previous case wrote
        // and the last check reads one of them.
        store.removeObjectForKey("plumoVideoMuted");
        store.removeObjectForKey("plumoVideoTrackedFirstMuted");
        if (choice)
            store.setBool("plumoVideoMuted", *choice);
        if (tracked)
            store.setBool("plumoVideoTrackedFirstMuted", true);
        model->setTrackFirstMuted(track);
        // The container is a temporary and is gone after this statement; the shared pointer keeps
        // the cell alive for the checks.
        const auto cell = container({kVideo})->offerVideoButton();
        ASSERT_TRUE(cell->muteButton());
        EXPECT_EQ(cell->muteButton()->tag(), muted ? 1 : 0) << choice.has_value() << track << tracked;
        EXPECT_EQ(store.boolForKey("plumoVideoTrackedFirstMuted"), trackedAfter) << choice.has_value() << track;
    }
}

// With icons on, the cell gets a row of 68 for watched offers while it is built. Its height
// becomes 308, the list starts there, and the column ends at 308 + 112 = 420. The wall hears of
// the added row before the final height.
TEST_F(PlumoGameWallOffersV2Test, RestoredWatchedRowPushesTheUnitsBelowTheCell) {
    offers(0, 3, true);
    const auto c = container({kVideo, kList});
    const auto u = units(*c);
    ASSERT_EQ(kinds(*c), (std::vector<std::string>{"video", "list"}));
    EXPECT_EQ(u[0].height, 240 + 68) << "the cell holds the video and one watched row";
    EXPECT_EQ(c->bannerButtonsOnScreen(), 1);
    EXPECT_EQ(u[1].y, 308);
    EXPECT_EQ(height(*c), 308 + 112);
    EXPECT_EQ(wall->heard, (std::vector<std::string>{"addedWatched", "buttonViewDidChange 420"}));
}

// Without video rewards the header of 42 goes, so the cell is 240 - 42 = 198 high. Four connected
// apps fill two rows: c1 to c3, then c4 alone. Below the cell they start at 198 and 310, and the
// column ends at 422.
TEST_F(PlumoGameWallOffersV2Test, HiddenVideoHeaderShrinksTheCellAndMovesOnlyUnitsBelowIt) {
    offers(4, 2, true);
    model->setVideoRewards(false);
    // Icons off: no watched row, the cell is 240 high less the header.
    const auto below = container({kVideo, kConnected});
    auto u = units(*below);
    EXPECT_FALSE(below->offerVideoButton()->isHeaderShown());
    EXPECT_EQ(u[0].height, 198);
    EXPECT_EQ(u[1].y, 198);
    EXPECT_EQ(u[2].y, 310) << "both rows below the cell move up";
    EXPECT_EQ(height(*below), 422);
    EXPECT_EQ(below->frame().size.height, 422);

    // The cell hides its header while it is being built, before it is a unit: the rows above it
    // stay where they are.
    const auto last = container({kConnected, kConnected, kVideo});
    u = units(*last);
    EXPECT_EQ(u[0].y, 0);
    EXPECT_EQ(u[1].y, 112);
    EXPECT_EQ(u[2].y, 224);
    EXPECT_EQ(u[2].height, 198);
    // Two rows of 112 and a cell counted at its full 240 make 464. The container's own frame does
    // take off the 42 of the header and comes to 422.
    EXPECT_EQ(height(*last), 464) << "the column keeps its height when nothing below moved";
    EXPECT_EQ(last->frame().size.height, 422);
}

// Both caps at 0 leave no video to offer. The cell first grows to 240 + 68 = 308 and then loses
// 172, which leaves 136, and the list below ends at 136 + 112 = 248. Unlike the fold in the phone
// layout test, this one is complete without a turn of the run loop.
TEST_F(PlumoGameWallOffersV2Test, ACellWithOnlyWatchedVideosFoldsToOneRowAtTheEndOfBuilding) {
    offers(0, 3, true);
    model->setRewardsCap(0); // every video counts as watched
    model->setImpressionsCap(0);
    model->setXPromoVideoButtonEnabled(false);
    const auto c = container({kVideo, kList});
    ASSERT_TRUE(c->offerVideoButton()->isHeaderShown());
    ASSERT_TRUE(c->offerVideoButton()->isOverlaySmallNoMoreOffers());
    const auto u = units(*c);
    ASSERT_EQ(kinds(*c), (std::vector<std::string>{"video", "list"}));
    EXPECT_EQ(u[0].height, 240 + 68 - 172) << "the video and one watched row, less a video but one banner row";
    EXPECT_EQ(u[1].y, 136);
    EXPECT_FALSE(u[1].view->hasAnimations());
    EXPECT_EQ(height(*c), 248);
    EXPECT_EQ(c->frame().size.height, 248);
    EXPECT_EQ(wall->sizes, std::vector<double>{248});
}

// Sends height changes straight to the container, in the cell's name, and follows the list below
// it. The ready flag decides whether the list jumps or glides; the target position is the same
// either way.
TEST_F(PlumoGameWallOffersV2Test, HeightChangesAnimateOnlyOnceTheWallIsReady) {
    offers(1, 1, true);
    const auto c = container({kVideo, kConnected});
    const auto cell = c->offerVideoButton();
    const auto list = units(*c)[1].view;
    // Taken before the first change, as the reference for all later positions of the list.
    const double y = list->frame().origin.y;

    c->hideHeader(*cell);
    EXPECT_FALSE(list->hasAnimations()) << "before the content is ready the change is immediate";
    EXPECT_EQ(list->frame().origin.y, y - 42);

    PlumoGameWallOfferVideo::setGameWallContentReady(true);
    // The frame has its final value at once and only the presentation frame lags behind. Code that
    // reads frames during an animation therefore sees the target, not what is on screen.
    c->showHeader(*cell);
    EXPECT_EQ(list->frame().origin.y, y);
    EXPECT_TRUE(list->hasAnimations());
    // After 0.15 seconds the list must be strictly between both positions, and after 0.35 seconds
    // in total it must be at rest.
    runFor(0.15);
    EXPECT_GT(list->presentationFrame().origin.y, y - 42);
    EXPECT_LT(list->presentationFrame().origin.y, y);
    runFor(0.2);
    EXPECT_FALSE(list->hasAnimations());

    // The remaining height changes of the cell, as the column sees them.
    const double h = height(*c);
    // The changes add up from h: 172 more, then 68 more to reach h + 240, then 240 less to return
    // to h, and 240 less again.
    c->enlargeVideoOfferView(*cell);
    EXPECT_EQ(height(*c), h + 172);
    c->watchedViewShouldEnlarge(*cell);
    EXPECT_EQ(height(*c), h + 240);
    c->movieContainerShouldHide(*cell);
    EXPECT_EQ(height(*c), h);
    c->noOffersToWatchInVideoOfferWithoutBanner(*cell);
    EXPECT_EQ(height(*c), h - 240);
    EXPECT_EQ(list->frame().origin.y, y - 240);
    // Each call asked the wall for exactly one new height, including the two header changes made
    // before h was read.
    EXPECT_EQ(wall->sizes, (std::vector<double>{h - 42, h, h + 172, h + 240, h, h - 240}));
}

// Follows taps from the units out to the delegate, then a value from the container in to the
// icons. The column is a banner of 68 and a list of 112, hence the 180 heard first.
TEST_F(PlumoGameWallOffersV2Test, TapsAndTheWatchedVideoIdentReachTheWallAndTheIcons) {
    offers(1, 2, true);
    const auto c = container({kBanner, kList});
    const auto u = units(*c);
    ASSERT_EQ(kinds(*c), (std::vector<std::string>{"banner", "list"}));
    std::dynamic_pointer_cast<PlumoGameWallOfferConnectedBanner>(u[0].view)->playButtonClicked();
    const auto list = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedList>(u[1].view);
    const auto icon = std::dynamic_pointer_cast<PlumoGameWallOfferAppIcon>(list->subviews()[0]);
    // Stops the test if the first subview is no icon, because the lines below use the pointer.
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->offer()->ident, "x1");
    EXPECT_TRUE(icon->offer()->rewardVideo) << "the list offer takes the video offer's reward";
    icon->offerClicked();
    c->videoOfferSelected(icon->offer());
    c->scrollViewShouldScrollToSeeVideo();
    EXPECT_EQ(wall->heard, (std::vector<std::string>{"buttonViewDidChange 180", "click c1", "xpromo x1", "click x1",
                                                     "scrollToVideo"}));

    c->updateBannerButtonsCount(1);
    EXPECT_EQ(c->bannerButtonsOnScreen(), 1) << "the cell's count replaces the banner units'";

    EXPECT_EQ(c->rewardVideoIdent(), std::optional<std::string>(""));
    // Setting the ident on the container is enough: the icon that shows x1 reacts by itself,
    // dropping the reward from its offer and the reward view from its subviews.
    c->setRewardVideoIdent("x1");
    EXPECT_FALSE(icon->offer()->rewardVideo) << "the icon watched the ident and dropped its reward";
    EXPECT_FALSE(icon->viewWithTag(PlumoGameWallOfferAppIcon::kTagReward));
}

// The scroll view shows 150 points and each row is 112 high. At offset 0 the second row spans 112
// to 224 and is only partly visible; at offset 130 the window covers 130 to 280, which leaves the
// first row out.
TEST_F(PlumoGameWallOffersV2Test, ImpressionsByVisiblePointOncePerContainerUntilForced) {
    offers(0, 6);
    window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
    const auto root = pf::View::make<pf::View>(pf::Rect{0, 0, 320, 480});
    const auto scroll = pf::View::make<pf::ScrollView>(pf::Rect{0, 64, 320, 150});
    window->addSubview(root);
    root->addSubview(scroll);
    window->makeKeyAndVisible();
    const auto c = container({kList, kList});
    scroll->addSubview(c);
    // The content has to be taller than the 150 visible points to leave room for the offset of 130
    // used below.
    scroll->setContentSize({320, 400});

    c->sendImpressionsAndParentViewAndForceNew(*scroll, *root, false);
    EXPECT_EQ(c->impressions(), (std::vector<std::string>{"x1", "x2", "x3"}))
        << "the second row's icons end below the visible area";
    scroll->setContentOffset({0, 130});
    c->sendImpressionsAndParentViewAndForceNew(*scroll, *root, false);
    // The first three stay in the list although they have scrolled away: without force, a call
    // only adds offers not yet recorded.
    EXPECT_EQ(c->impressions(), (std::vector<std::string>{"x1", "x2", "x3", "x4", "x5", "x6"}));
    c->sendImpressionsAndParentViewAndForceNew(*scroll, *root, true);
    EXPECT_EQ(c->impressions(), (std::vector<std::string>{"x4", "x5", "x6"})) << "forced: what is visible now, again";

    // A video offer shares the record with the icons. x5 is already there and is not added twice,
    // while v1 is new and goes to the end.
    const auto video = std::make_shared<PlumoAppOffer>();
    video->ident = "x5";
    c->sendVideoImpression(video);
    video->ident = "v1";
    c->sendVideoImpression(video);
    EXPECT_EQ(c->impressions(), (std::vector<std::string>{"x4", "x5", "x6", "v1"}));
}

// Checks ownership in both directions: the container must not keep the wall alive, and neither the
// cell nor the icons may keep the container alive. A strong reference in any of these places would
// leave a weak pointer unexpired.
TEST_F(PlumoGameWallOffersV2Test, TheContainerHoldsNeitherTheWallNorOutlivesItsCell) {
    offers(1, 1);
    std::weak_ptr<GameWallOffersV2Wall> gone = wall;
    auto c = container({kVideo});
    wall.reset();
    EXPECT_TRUE(gone.expired());
    c->scrollViewShouldScrollToSeeVideo(); // nobody to tell
    const auto cell = c->offerVideoButton();
    ASSERT_EQ(kinds(*c), (std::vector<std::string>{"video", "list"}));
    // Held on purpose beyond the container, so that its delegate can be checked after the
    // container is gone.
    const auto icon = units(*c)[1].view->subviews().front();
    std::weak_ptr<PlumoGameWallOffersV2> built = c;
    c.reset();
    EXPECT_TRUE(built.expired()) << "its icons, which observe it, do not keep it";
    // The cell outlives the container here, so its link back has to be empty by now and not point
    // to a destroyed object.
    EXPECT_EQ(cell->delegate(), nullptr);
    EXPECT_FALSE(std::dynamic_pointer_cast<PlumoGameWallOfferAppIcon>(icon)->delegate());
}

} // namespace

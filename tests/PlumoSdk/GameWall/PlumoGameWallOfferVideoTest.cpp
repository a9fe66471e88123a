/*
 * Checks the game wall cell that plays video offers and lists watched ones beneath the player.
 * Tests load offers into the shared model, set its caps, layout and flags, and only then build a
 * cell, because the cell chooses its primary offer, header and initial rows at creation. What the
 * cell reports lands in the container as strings in the order heard, or as clicked offers. Some
 * reports are deferred or follow an animation, so tests advance time with runFor before looking.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Publisher/GameWall/PlumoGameWallOfferVideoWatched.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffersModel.h"
#include "PlumoSdk/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"

namespace {

// Cells get the plain address of this object. It is a fixture member and so outlives the cells,
// which are locals of the tests.
struct Container : PlumoGameWallOfferVideoDelegate {
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<PlumoAppOffer>> clicked;
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& o) override { clicked.push_back(o); }
    void noOffersToWatchInVideoOffer(PlumoGameWallOfferVideo&) override { heard.push_back("noOffers"); }
    void noOffersToWatchInVideoOfferWithoutBanner(PlumoGameWallOfferVideo&) override {
        heard.push_back("noOffersWithoutBanner");
    }
    void updateBannerButtonsCount(int n) override { heard.push_back("bannerCount " + std::to_string(n)); }
    void sendVideoImpression(const std::shared_ptr<PlumoAppOffer>& o) override {
        heard.push_back("impression " + o->ident);
    }
    void watchedOfferAdded() override { heard.push_back("added"); }
    // The two ways of hiding the header are recorded under different strings, so a test can tell a
    // jump from a slide.
    void hideHeaderWithoutAnimation(PlumoGameWallOfferVideo&) override { heard.push_back("hideHeader"); }
    void showHeader(PlumoGameWallOfferVideo&) override { heard.push_back("showHeader"); }
    void hideHeader(PlumoGameWallOfferVideo&) override { heard.push_back("hideHeaderAnimated"); }
};

class PlumoGameWallOfferVideoTest : public plumo::test::PlumoGameWallTestEnv {
protected:
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        writeWallImage("plumo_currency", 10, 10, pf::Color::rgb(200, 160, 0));
        writeWallImage("plumo_cell_bg_gradient", 4, 40, pf::Color::rgb(230, 230, 230));
        model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    }
    void TearDown() override {
        // The language list and the ready flag are static and would otherwise carry over into the
        // next test.
        pf::Locale::setPreferredLanguages({});
        PlumoGameWallOfferVideo::setGameWallContentReady(false);
        PlumoGameWallTestEnv::TearDown();
    }
    // Video offers in this order; "x" idents are cross-promotion campaigns.
    void offers(const std::vector<std::string>& idents) {
        nlohmann::json advertisers = nlohmann::json::array();
        int priority = 0;
        for (const auto& id : idents) {
            // Priority follows the position in the list, 0 for the first ident, 1 for the second
            // and so on, so the argument order sets the ranking.
            nlohmann::json e = {{"applicationId", id},
                                {"name", id},
                                {"priority", priority++},
                                {"startURI", id + "://start"},
                                {"clickUrl", "https://clicks.example/" + id},
                                {"videoPrequalConfig",
                                 {{"videoUrl", "https://cdn.example/" + id + ".mp4"},
                                  {"creativeUrl", "https://cdn.example/" + id + ".png"},
                                  {"videoReward", 10}}}};
            // Offers without this key count as regular ones.
            if (id[0] == 'x')
                e["offerType"] = "CROSS_PROMO";
            advertisers.push_back(e);
        }
        const nlohmann::json json = {{"enabled", true}, {"advertisers", advertisers}};
        std::optional<pf::Error> error;
        model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error), std::nullopt,
                                   false, false, nullptr);
        ASSERT_FALSE(error);
    }
    // Every offer counts as watched and no longer shown as new.
    void allWatched() {
        // With both caps at zero, an offer has reached them before it was shown even once.
        model->setRewardsCap(0);
        model->setImpressionsCap(0);
    }
    // The two layouts differ only in the entry 1, which is there when icons are on.
    void icons(bool on) { model->setGwLayout({{0, on ? std::vector<int>{1, 2} : std::vector<int>{2}}}); }
    std::shared_ptr<PlumoGameWallOfferVideo> cell(PlumoGameWallOfferVideo::Options options = {}) {
        // A count of 0 stands for "not given" and becomes 3, so a test cannot ask for zero rows
        // through this helper.
        options.numberOfWatchedOffers = options.numberOfWatchedOffers ? options.numberOfWatchedOffers : 3;
        return PlumoGameWallOfferVideo::create({0, 0, 320, 240}, &container, options);
    }
    // Idents of the watched rows from top to bottom.
    static std::vector<std::string> rows(const PlumoGameWallOfferVideo& c) {
        // Subviews come in the order they were added, not by position, so they are sorted by their
        // top edge to match what a user sees.
        auto subs = c.watchedView()->subviews();
        std::sort(subs.begin(), subs.end(),
                  [](const auto& a, const auto& b) { return a->frame().origin.y < b->frame().origin.y; });
        std::vector<std::string> out;
        // The cast result is used unchecked: each child of the watched view has to be a watched
        // row.
        for (const auto& s : subs)
            out.push_back(std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(s)->offer()->ident);
        return out;
    }

    std::shared_ptr<PlumoAppOffersModel> model;
    Container container;
};

TEST_F(PlumoGameWallOfferVideoTest, NewVideosPlayTheFirstUnderTheRewardHeader) {
    offers({"a", "b"});
    icons(false);
    const auto c = cell();
    ASSERT_TRUE(c->primaryOffer());
    EXPECT_EQ(c->primaryOffer()->ident, "a");
    EXPECT_EQ(c->videoOffers().size(), 2u);
    EXPECT_TRUE(c->isHeaderShown());
    EXPECT_EQ(c->offerHeaderView()->superview(), c->movieOfferView());
    EXPECT_EQ(c->titleLabel()->text(), "Watch and earn 1") << "no configuration: the reward is 1";
    // By default the currency image stands to the right of the text; the Arabic and Korean test
    // expects the reverse.
    EXPECT_GT(c->titleImageView()->frame().origin.x, c->titleLabel()->frame().origin.x);
    EXPECT_TRUE(c->watchedView()->subviews().empty());
    EXPECT_EQ(c->frame().size.height, 240);
    EXPECT_TRUE(c->canCloseGameWall()) << "nothing plays yet";
}

TEST_F(PlumoGameWallOfferVideoTest, WithoutVideoRewardsTheHeaderIsNeverAddedAndTheVideoMovesUp) {
    offers({"a"});
    model->setVideoRewards(false);
    const auto c = cell();
    EXPECT_FALSE(c->isHeaderShown());
    EXPECT_FALSE(c->offerHeaderView()->superview());
    // The header is 42 points high. Without it the video moves up by that much and the rows below
    // start at 240 - 42 = 198.
    EXPECT_EQ(c->movieOfferView()->frame().origin.y, -42);
    EXPECT_EQ(c->watchedView()->frame().origin.y, 240 - 42);
    EXPECT_EQ(container.heard, std::vector<std::string>{"hideHeader"});
}

TEST_F(PlumoGameWallOfferVideoTest, TheCurrencySymbolGoesFirstInArabicAndKorean) {
    offers({"a"});
    // Set before the cell is built, since the title is laid out during creation.
    pf::Locale::setPreferredLanguages({"ko"});
    const auto c = cell();
    EXPECT_LT(c->titleImageView()->frame().origin.x, c->titleLabel()->frame().origin.x);
}

struct WatchedCase {
    const char* name;
    bool icons, videoButton;
    std::vector<std::string> rows; // empty: the last watched offer
    // Rows the height must account for, at 68 points each: three give 240 + 204 = 444, one gives
    // 308.
    int grownRows;
};

class PlumoGameWallOfferVideoWatchedRows : public PlumoGameWallOfferVideoTest,
                                           public ::testing::WithParamInterface<WatchedCase> {};

TEST_P(PlumoGameWallOfferVideoWatchedRows, OnlyWatchedOffersBecomeRowsNewestOnTop) {
    offers({"xa", "b", "xc", "d"});
    allWatched();
    icons(GetParam().icons);
    model->setXPromoVideoButtonEnabled(GetParam().videoButton);
    const auto c = cell({.shouldPlay = true});
    // Playing was requested, but with every offer already watched there is nothing to start.
    EXPECT_FALSE(c->shouldAutoplay());
    // A primary offer is tolerated only when icons are on; with icons off it must be null.
    EXPECT_FALSE(c->primaryOffer() && !GetParam().icons);
    // No rows listed: the model's last watched offer (its order puts regular offers first).
    const auto expected =
        GetParam().rows.empty() ? std::vector<std::string>{c->moviesWatched().back()->ident} : GetParam().rows;
    EXPECT_EQ(rows(*c), expected);
    // The banner count is reported once, and only when icons and the video button are both on.
    const bool restored = GetParam().icons && GetParam().videoButton;
    EXPECT_EQ(std::count(container.heard.begin(), container.heard.end(), "bannerCount 1"), restored ? 1 : 0);
    EXPECT_EQ(c->frame().size.height, 240 + 68 * GetParam().grownRows);
    const auto top = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(c->watchedView()->subviews().back());
    // Adding a row also stamps its offer with its position and marks it as a video offer.
    EXPECT_EQ(top->offer()->ly, 0);
    EXPECT_EQ(top->offer()->lo, 0u);
    EXPECT_TRUE(top->offer()->videoOffer);
}

// Four offers are watched, yet IconsOff lists three because of the default row count in cell(),
// and "d" is left out. With icons on a single row remains, and with the button off it is the
// regular offer "b".
INSTANTIATE_TEST_SUITE_P(Choices, PlumoGameWallOfferVideoWatchedRows,
                         ::testing::Values(WatchedCase{"IconsOff", false, true, {"xa", "b", "xc"}, 3},
                                           WatchedCase{"IconsOnButtonOff", true, false, {"b"}, 1},
                                           WatchedCase{"IconsOnButtonOn", true, true, {}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoGameWallOfferVideoTest, WithoutVideoOffersThePanelShowsOrADisabledUnitOnlyTellsTheContainer) {
    const auto panel = cell();
    ASSERT_TRUE(panel->moviePlayerView());
    EXPECT_EQ(panel->moviePlayerView()->superview(), panel);
    EXPECT_TRUE(container.heard.empty()) << "told on the next turn";
    // Running for no time still gives the loop a turn, which delivers the call that was held back
    // during creation.
    runFor(0);
    EXPECT_EQ(container.heard, std::vector<std::string>{"noOffers"});

    container.heard.clear();
    offers({"a"});
    // The model has an offer now, but the disabled cell ignores it, builds no player and uses the
    // other callback.
    const auto disabled = cell({.disableVideo = true});
    EXPECT_FALSE(disabled->moviePlayerView());
    EXPECT_TRUE(disabled->videoOffers().empty());
    runFor(0);
    EXPECT_EQ(container.heard, std::vector<std::string>{"noOffersWithoutBanner"});
}

TEST_F(PlumoGameWallOfferVideoTest, ANewRowReplacesTheOldAndSendsItsImpressionOnceAfterATenthOfASecond) {
    offers({"a", "b"});
    icons(false);
    const auto c = cell();
    const auto a = c->videoOffers()[0], b = c->videoOffers()[1];
    // Each added row replaces the one before, so after a, b, a only "a" is on screen. Adding "a"
    // again also moves it to the end of the watched list, which leaves "b" in front.
    c->addOfferWatchedBannerForOffer(a);
    c->addOfferWatchedBannerForOffer(b);
    c->addOfferWatchedBannerForOffer(a);
    EXPECT_EQ(rows(*c), std::vector<std::string>{"a"});
    EXPECT_EQ(c->watchedView()->frame().size.height, 68 * 3) << "the container grows the cell per row";
    EXPECT_EQ(c->moviesWatched().front(), b);
    EXPECT_EQ(model->getAddedOfferBanners(), std::vector<std::string>{"a"});
    // The two waits end at 0.05 and 0.15 seconds, on either side of the tenth of a second after
    // which impressions go out. Three additions give one "added", and "a" is reported once
    // although it was added twice.
    runFor(0.05);
    EXPECT_EQ(container.heard, std::vector<std::string>{"added"});
    runFor(0.1);
    EXPECT_EQ(container.heard, (std::vector<std::string>{"added", "impression a", "impression b"}));

    // From this call on, additions are ignored, so the row for "a" stays.
    c->stopVideoBeforeRemoving();
    c->addOfferWatchedBannerForOffer(b);
    EXPECT_EQ(rows(*c), std::vector<std::string>{"a"}) << "nothing moves once the wall closes";
}

TEST_F(PlumoGameWallOfferVideoTest, AClickCarriesTheVideoStateOfWhereTheOfferWasTapped) {
    offers({"a", "b"});
    const auto c = cell();
    const auto a = c->videoOffers()[0], b = c->videoOffers()[1];
    // The cell writes videoState before passing the click on: 0 for the primary offer, 2 for
    // another one, and 1 when clickOrigin is 3.
    c->downloadButtonClicked(a);
    EXPECT_EQ(a->videoState, 0u) << "the playing offer";
    c->downloadButtonClicked(b);
    EXPECT_EQ(b->videoState, 2u);
    b->clickOrigin = 3;
    c->downloadButtonClicked(b);
    EXPECT_EQ(b->videoState, 1u) << "the end creative";
    // A tap on the video counts as a click on the primary offer, with clickOrigin set to 9.
    c->videoFrameClicked();
    EXPECT_EQ(a->clickOrigin, 9u);
    EXPECT_EQ(a->videoState, 0u);
    // A null offer is dropped, which is why the container lists four clicks and not five.
    c->downloadButtonClicked(nullptr);
    EXPECT_EQ(container.clicked, (std::vector<std::shared_ptr<PlumoAppOffer>>{a, b, b, a}));
}

TEST_F(PlumoGameWallOfferVideoTest, OnceTheWallIsReadyTheHeaderSlidesOutAndBackOverAThirdOfASecond) {
    offers({"a"});
    const auto c = cell();
    // Once this flag is set, the header change is animated and reported through the animated
    // callback.
    PlumoGameWallOfferVideo::setGameWallContentReady(true);
    c->toggleHeaderIsShown(false);
    EXPECT_FALSE(c->isHeaderShown());
    runFor(0.1);
    EXPECT_EQ(container.heard, std::vector<std::string>{"hideHeaderAnimated"});
    // The presentation centre is the position during the animation. The 240 point high view rests
    // at 120 and ends at 78, so a value above 78 means it has not arrived.
    EXPECT_GT(c->movieOfferView()->presentationCenter().y, 120 - 42) << "still moving";
    runFor(0.3);
    EXPECT_EQ(c->movieOfferView()->frame().origin.y, -42);
    // The header is already hidden, so this call does nothing and adds no second hide report. The
    // next one slides it back in.
    c->toggleHeaderIsShown(false);
    c->toggleHeaderIsShown(true);
    runFor(0.4);
    EXPECT_EQ(c->movieOfferView()->frame().origin.y, 0);
    EXPECT_EQ(c->watchedView()->frame().origin.y, 240);
    EXPECT_EQ(container.heard, (std::vector<std::string>{"hideHeaderAnimated", "showHeader"}));
}

TEST_F(PlumoGameWallOfferVideoTest, WatchedRowsReportTheirOffersOnceWhenInView) {
    offers({"a", "b"});
    const auto root = std::make_shared<pf::View>(pf::Rect{0, 0, 320, 480});
    const auto scroll = std::make_shared<pf::ScrollView>(pf::Rect{0, 0, 320, 480});
    root->addSubview(scroll);
    const auto c = cell();
    scroll->addSubview(c);
    // No rows at all gives an empty result, while rows with nothing new to report give an empty
    // list. Callers have to tell the two apart.
    EXPECT_FALSE(c->getImpressions(*scroll, *root, false)) << "no rows yet";
    c->addOfferWatchedBannerForOffer(c->videoOffers()[1]);
    EXPECT_TRUE(c->getImpressions(*scroll, *root, false)->empty()) << "already reported when its row was added";
    // Passing true asks for offers in view even if they were reported before.
    const auto again = c->getImpressions(*scroll, *root, true);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(again->front()->ident, "b");
    // The row starts at 240 and ends at 308, so with the view beginning at 400 it lies completely
    // above the visible part.
    scroll->setContentOffset({0, 400});
    EXPECT_TRUE(c->getImpressions(*scroll, *root, true)->empty()) << "scrolled away";
}

} // namespace

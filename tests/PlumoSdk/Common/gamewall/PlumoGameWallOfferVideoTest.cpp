/*
 * Tests the game wall's video cell: which offer it plays, what it lays over the video, which
 * watched offers become rows, and what it tells its container. The base fixture feeds offers to
 * the shared publisher's model as configuration JSON and records the container's callbacks; the
 * playback fixture adds scripted media, an event recorder and a reward listener. Offers and model
 * switches have to be in place before a cell is created. After that a test drives the media by
 * hand and moves time on with runFor, since much of what the cell does waits for a later turn or a
 * delay.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideoWatched.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"
#include "PlumoSdk/support/ScriptedVideoMedia.h"
#include "support/LocalHttpServer.h"
#include "support/MediaTestSupport.h"
#include "support/SlowBuild.h"

namespace {

// Writes the callbacks as text into one list, so a test can compare their order as well as their
// number. Clicks are kept apart as pointers to the offers themselves, not as copies: a field read
// from one later shows the offer's state at that moment, not at the click.
struct GameWallOfferVideoContainer : PlumoGameWallOfferVideoDelegate {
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
    // Mind the recorded words: "hideHeader" stands for the hiding without animation, and the
    // animated hideHeader callback is written as "hideHeaderAnimated".
    void hideHeaderWithoutAnimation(PlumoGameWallOfferVideo&) override { heard.push_back("hideHeader"); }
    void showHeader(PlumoGameWallOfferVideo&) override { heard.push_back("showHeader"); }
    void hideHeader(PlumoGameWallOfferVideo&) override { heard.push_back("hideHeaderAnimated"); }
    void setRewardVideoIdent(const std::string& ident) override { heard.push_back("rewarded " + ident); }
    void enlargeVideoOfferView(PlumoGameWallOfferVideo&) override { heard.push_back("enlarge"); }
    void scrollViewShouldScrollToSeeVideo() override { heard.push_back("scroll"); }
};

class PlumoGameWallOfferVideoTest : public plumo::test::PlumoGameWallTestEnv {
protected:
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        writeWallImage("plumo_currency", 10, 10, pf::Color::rgb(200, 160, 0));
        writeWallImage("plumo_cell_bg_gradient", 4, 40, pf::Color::rgb(230, 230, 230));
        model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    }
    // The preferred languages are global to the process, so they go back to an empty list here;
    // otherwise a language set by one test would reach the next.
    void TearDown() override {
        pf::Locale::setPreferredLanguages({});
        PlumoGameWallTestEnv::TearDown();
    }
    // Video offers in this order; "x" idents are cross-promotion campaigns. clip: every offer's video.
    // installed: games of the user's, without videos.
    void offers(const std::vector<std::string>& idents, const std::string& clip = "",
                const std::vector<std::string>& installed = {}) {
        // Priorities count up through both lists, which keeps the order of the arguments: with "a"
        // and "b" new and "g" installed they are 0, 1 and 2. Only the new offers get a video
        // block.
        nlohmann::json advertisers = nlohmann::json::array();
        int priority = 0;
        for (const auto& id : idents) {
            nlohmann::json e = {{"applicationId", id},
                                {"name", id},
                                {"priority", priority++},
                                {"startURI", id + "://start"},
                                {"clickUrl", "https://127.0.0.1:9/clicks/" + id},
                                {"videoPrequalConfig",
                                 {{"videoUrl", clip.empty() ? "https://127.0.0.1:9/" + id + ".mp4" : clip},
                                  {"creativeUrl", "https://127.0.0.1:9/" + id + ".png"},
                                  {"videoReward", 10}}}};
            if (id[0] == 'x')
                e["offerType"] = "CROSS_PROMO";
            advertisers.push_back(e);
        }
        nlohmann::json games = nlohmann::json::array();
        for (const auto& id : installed)
            games.push_back({{"applicationId", id},
                             {"name", id},
                             {"priority", priority++},
                             {"startURI", id + "://start"},
                             {"clickUrl", "https://127.0.0.1:9/clicks/" + id}});
        // The temporary stream is closed at the end of this statement, so the account list is
        // complete on disk before the configuration is applied below.
        std::ofstream(pf::Sandbox::libraryPath() + "/accounts.json") << nlohmann::json{{"apps", installed}}.dump();
        const nlohmann::json json = {{"enabled", true}, {"advertisers", advertisers}, {"installedAdvertisers", games}};
        std::optional<pf::Error> error;
        model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error), std::nullopt,
                                   false, false, nullptr);
        // A failure here ends only this helper. The calling test carries on with whatever the
        // model holds.
        ASSERT_FALSE(error);
    }
    // Every offer counts as watched and no longer shown as new.
    void allWatched() {
        model->setRewardsCap(0);
        model->setImpressionsCap(0);
    }
    // The two layouts differ only by the 1 in the list under key 0. The layout decides which
    // watched offers become rows and whether an earlier row can come back, so set it before
    // creating the cell.
    void icons(bool on) { model->setGwLayout({{0, on ? std::vector<int>{1, 2} : std::vector<int>{2}}}); }
    // A count of 0 is replaced by 3, so a test can't ask for zero watched rows through this
    // helper. The container is handed over as a plain pointer; it is a fixture member and so
    // outlives the cells that tests hold in local variables.
    std::shared_ptr<PlumoGameWallOfferVideo> cell(PlumoGameWallOfferVideo::Options options = {}) {
        options.numberOfWatchedOffers = options.numberOfWatchedOffers ? options.numberOfWatchedOffers : 3;
        return PlumoGameWallOfferVideo::create({0, 0, 320, 240}, &container, options);
    }
    // Idents of the watched rows from top to bottom.
    static std::vector<std::string> rows(const PlumoGameWallOfferVideo& c) {
        // Works on a copy sorted by vertical position, because the order of the subviews is not
        // the order on screen. Each subview has to be a watched row: another kind of view would
        // make the cast below yield null.
        auto subs = c.watchedView()->subviews();
        std::sort(subs.begin(), subs.end(),
                  [](const auto& a, const auto& b) { return a->frame().origin.y < b->frame().origin.y; });
        std::vector<std::string> out;
        for (const auto& s : subs)
            out.push_back(std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(s)->offer()->ident);
        return out;
    }

    std::shared_ptr<PlumoAppOffersModel> model;
    GameWallOfferVideoContainer container;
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
    // This fixture gives the publisher no exchange rate. The playback fixture does, and there the
    // same title names 250.
    EXPECT_EQ(c->titleLabel()->text(), "Watch and earn 1") << "no configuration: the reward is 1";
    EXPECT_GT(c->titleImageView()->frame().origin.x, c->titleLabel()->frame().origin.x);
    EXPECT_TRUE(c->watchedView()->subviews().empty());
    EXPECT_EQ(c->frame().size.height, 240);
    EXPECT_TRUE(c->canCloseGameWall()) << "nothing plays yet";
}

// The switch is set before the cell exists, as the header's absence is settled at creation. The
// video part moves up by 42 points to -42 and the rows follow from 240 to 198. The container hears
// the version without animation.
TEST_F(PlumoGameWallOfferVideoTest, WithoutVideoRewardsTheHeaderIsNeverAddedAndTheVideoMovesUp) {
    offers({"a"});
    model->setVideoRewards(false);
    const auto c = cell();
    EXPECT_FALSE(c->isHeaderShown());
    EXPECT_FALSE(c->offerHeaderView()->superview());
    EXPECT_EQ(c->movieOfferView()->frame().origin.y, -42);
    EXPECT_EQ(c->watchedView()->frame().origin.y, 240 - 42);
    EXPECT_EQ(container.heard, std::vector<std::string>{"hideHeader"});
}

TEST_F(PlumoGameWallOfferVideoTest, TheCurrencySymbolGoesFirstInArabicAndKoreanAndStaysThereForNewTitles) {
    offers({"a"});
    for (const char* language : {"ar", "ko"}) {
        pf::Locale::setPreferredLanguages({language});
        // The app needs a localisation for the language as well; a user's preference alone doesn't
        // move the symbol, as the reward overlay's last case shows.
        addAppLocalization(language);
        const auto c = cell();
        const pf::Rect symbol = c->titleImageView()->frame(), title = c->titleLabel()->frame();
        EXPECT_EQ(symbol.origin.x, 10) << language << ": at the title's left edge";
        EXPECT_EQ(title.origin.x, 10 + symbol.size.width) << language << ": the text right after it";
        // Two updates in a row catch a layout that works from the current frames: it would push
        // the symbol and the text further along with each call.
        c->updateTitle();
        c->updateTitle();
        EXPECT_EQ(c->titleImageView()->frame(), symbol) << language;
        EXPECT_EQ(c->titleLabel()->frame(), title) << language;
    }
}

// One combination of the icon layout and the cross-promotion button, with the rows it should lead
// to. Each expected row adds 68 points to the cell's height.
struct WatchedCase {
    const char* name;
    bool icons, videoButton;
    std::vector<std::string> rows; // empty: the last watched offer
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
    EXPECT_FALSE(c->shouldAutoplay());
    // Only binding with the icons off, when no offer may be loaded. With them on the expression is
    // false whatever the primary offer is.
    EXPECT_FALSE(c->primaryOffer() && !GetParam().icons);
    // No rows listed: the model's last watched offer (its order puts regular offers first).
    const auto expected =
        GetParam().rows.empty() ? std::vector<std::string>{c->moviesWatched().back()->ident} : GetParam().rows;
    EXPECT_EQ(rows(*c), expected);
    // Only with both switches on is a row restored from the last watched offer, and only then is
    // the container told of one banner. The calls are counted instead of comparing the whole list,
    // so other callbacks don't disturb the check.
    const bool restored = GetParam().icons && GetParam().videoButton;
    EXPECT_EQ(std::count(container.heard.begin(), container.heard.end(), "bannerCount 1"), restored ? 1 : 0);
    EXPECT_EQ(c->frame().size.height, 240 + 68 * GetParam().grownRows);
    const auto top = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(c->watchedView()->subviews().back());
    EXPECT_EQ(top->offer()->ly, 0);
    EXPECT_EQ(top->offer()->lo, 0u);
    EXPECT_TRUE(top->offer()->videoOffer);
}

// All four offers are watched and the cell is asked for three. With the icons off three rows
// appear and the cell is 240 + 3 * 68 = 444 points high. With the icons on and the button off the
// cross-promotions "xa" and "xc" drop out, leaving one row and a height of 308.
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
    // A run of zero seconds still gives the loop its turn. The message is held back until then, so
    // the container doesn't hear from a cell before create has returned it.
    runFor(0);
    EXPECT_EQ(container.heard, std::vector<std::string>{"noOffers"});
    const auto panelText = [](const PlumoGameWallOfferVideo& c) {
        const auto inner = c.moviePlayerView()->subviews().back();
        return std::dynamic_pointer_cast<pf::Label>(inner->subviews().front())->text();
    };
    EXPECT_EQ(panelText(*panel), "No new videos.");
    offers({}, "", {"game"});
    EXPECT_EQ(panelText(*cell()), "No new videos. Play games.") << "with a game of the user's to play";

    container.heard.clear();
    offers({"a"});
    // The offer "a" is there but the option wins: no player area and no video offers. The exact
    // comparison below also shows that nothing is heard from the temporary cell above, which was
    // destroyed before the loop had a turn.
    const auto disabled = cell({.disableVideo = true});
    EXPECT_FALSE(disabled->moviePlayerView());
    EXPECT_TRUE(disabled->videoOffers().empty());
    runFor(0);
    EXPECT_EQ(container.heard, std::vector<std::string>{"noOffersWithoutBanner"});
}

// Adding a, b and a again leaves a single row. The repeated offer moves to the end of the watched
// list, so b comes to the front, and the model records only the row now shown. Three additions
// give one "added", and a gets one impression although it was added twice.
TEST_F(PlumoGameWallOfferVideoTest, ANewRowReplacesTheOldAndSendsItsImpressionOnceAfterATenthOfASecond) {
    offers({"a", "b"});
    icons(false);
    const auto c = cell();
    const auto a = c->videoOffers()[0], b = c->videoOffers()[1];
    c->addOfferWatchedBannerForOffer(a);
    c->addOfferWatchedBannerForOffer(b);
    c->addOfferWatchedBannerForOffer(a);
    EXPECT_EQ(rows(*c), std::vector<std::string>{"a"});
    EXPECT_EQ(c->watchedView()->frame().size.height, 68 * 3) << "the container grows the cell per row";
    EXPECT_EQ(c->moviesWatched().front(), b);
    EXPECT_EQ(model->getAddedOfferBanners(), std::vector<std::string>{"a"});
    // At 0.05 s only the addition has been told; at 0.15 s the impressions have followed.
    runFor(0.05);
    EXPECT_EQ(container.heard, std::vector<std::string>{"added"});
    runFor(0.1);
    EXPECT_EQ(container.heard, (std::vector<std::string>{"added", "impression a", "impression b"}));

    // From here on the cell refuses new rows, so b leaves the row of a in place.
    c->stopVideoBeforeRemoving();
    c->addOfferWatchedBannerForOffer(b);
    EXPECT_EQ(rows(*c), std::vector<std::string>{"a"}) << "nothing moves once the wall closes";
}

TEST_F(PlumoGameWallOfferVideoTest, OnceTheWallIsReadyANewRowSlidesInButTheSameOffersRowIsReplacedAtOnce) {
    offers({"a", "b"});
    icons(false);
    const auto c = cell();
    // This switch is static and so applies to the whole class, not to this cell alone. With it on,
    // changes that otherwise happen at once are animated.
    PlumoGameWallOfferVideo::setGameWallContentReady(true);
    const auto a = c->videoOffers()[0], b = c->videoOffers()[1];
    c->addOfferWatchedBannerForOffer(a);
    // Lets the first row finish its own slide, so that the two subviews counted below can only be
    // the old and the new row of the second one.
    runFor(0.4);
    c->addOfferWatchedBannerForOffer(b);
    runFor(0.1);
    EXPECT_EQ(c->watchedView()->subviews().size(), 2u) << "the old row goes when the slide ends";
    runFor(0.3);
    EXPECT_EQ(rows(*c), std::vector<std::string>{"b"});
    c->addOfferWatchedBannerForOffer(b);
    EXPECT_EQ(c->watchedView()->subviews().size(), 1u) << "no slide for the same offer";
    EXPECT_EQ(rows(*c), std::vector<std::string>{"b"});
    EXPECT_EQ(c->watchedView()->subviews()[0]->frame().origin.y, 0);
}

// The state is worked out per click: 0 for the offer in the player, 2 for another offer picked
// from a row, and 1 when the offer's click origin is 3, the end creative. A tap on the video frame
// first sets origin 9 on the playing offer. A null offer is dropped, so five calls for a click
// leave four entries.
TEST_F(PlumoGameWallOfferVideoTest, AClickCarriesTheVideoStateOfWhereTheOfferWasTapped) {
    offers({"a", "b"});
    const auto c = cell();
    const auto a = c->videoOffers()[0], b = c->videoOffers()[1];
    c->downloadButtonClicked(a);
    EXPECT_EQ(a->videoState, 0u) << "the playing offer";
    c->downloadButtonClicked(b);
    EXPECT_EQ(b->videoState, 2u);
    b->clickOrigin = 3;
    c->downloadButtonClicked(b);
    EXPECT_EQ(b->videoState, 1u) << "the end creative";
    c->videoFrameClicked();
    EXPECT_EQ(a->clickOrigin, 9u);
    EXPECT_EQ(a->videoState, 0u);
    c->downloadButtonClicked(nullptr);
    EXPECT_EQ(container.clicked, (std::vector<std::shared_ptr<PlumoAppOffer>>{a, b, b, a}));
}

TEST_F(PlumoGameWallOfferVideoTest, OnceTheWallIsReadyTheHeaderSlidesOutAndBackOverAThirdOfASecond) {
    offers({"a"});
    const auto c = cell();
    PlumoGameWallOfferVideo::setGameWallContentReady(true);
    c->toggleHeaderIsShown(false);
    EXPECT_FALSE(c->isHeaderShown());
    runFor(0.1);
    EXPECT_EQ(container.heard, std::vector<std::string>{"hideHeaderAnimated"});
    // The presentation value is what is on screen during the slide. The video part is 240 points
    // high, so its centre travels from 120 to 78, and after 0.1 s it must not have arrived.
    EXPECT_GT(c->movieOfferView()->presentationCenter().y, 120 - 42) << "still moving";
    runFor(0.3);
    EXPECT_EQ(c->movieOfferView()->frame().origin.y, -42);
    // Hiding a hidden header does nothing: the recorded list below holds one hide and one show for
    // three calls.
    c->toggleHeaderIsShown(false);
    c->toggleHeaderIsShown(true);
    runFor(0.4);
    EXPECT_EQ(c->movieOfferView()->frame().origin.y, 0);
    EXPECT_EQ(c->watchedView()->frame().origin.y, 240);
    EXPECT_EQ(container.heard, (std::vector<std::string>{"hideHeaderAnimated", "showHeader"}));
}

// Adding a row already counts as reporting its offer, even before the delayed impression goes out,
// so the plain call finds nothing new. A forced call forgets that and returns b. Without rows
// there is no list at all, which differs from an empty one.
TEST_F(PlumoGameWallOfferVideoTest, WatchedRowsReportTheirOffersOnceWhenInView) {
    offers({"a", "b"});
    const auto root = pf::View::make<pf::View>(pf::Rect{0, 0, 320, 480});
    const auto scroll = pf::View::make<pf::ScrollView>(pf::Rect{0, 0, 320, 480});
    root->addSubview(scroll);
    const auto c = cell();
    scroll->addSubview(c);
    EXPECT_FALSE(c->getImpressions(*scroll, *root, false)) << "no rows yet";
    c->addOfferWatchedBannerForOffer(c->videoOffers()[1]);
    EXPECT_TRUE(c->getImpressions(*scroll, *root, false)->empty()) << "already reported when its row was added";
    const auto again = c->getImpressions(*scroll, *root, true);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(again->front()->ident, "b");
    // The row covers 240 to 308 in the content and the view now starts at 400. The call is forced,
    // so the empty answer comes from the position and not from the memory.
    scroll->setContentOffset({0, 400});
    EXPECT_TRUE(c->getImpressions(*scroll, *root, true)->empty()) << "scrolled away";
}

// --- Playback and overlays

using Strings = std::vector<std::string>;

// Records the statistics events as text. In "watched a 37 0" the first number is the percent
// played and the second the reward in points, before conversion into the host's currency; YES
// after a start means that the cell started the video by itself.
struct VideoEvents : PlumoGameWallOfferVideoEvents {
    Strings heard;
    void onVideoStartEvent(const std::string& id, bool autoPlay) override {
        heard.push_back("start " + id + (autoPlay ? " YES" : " NO"));
    }
    void onVideoReplayEvent(const std::string& id) override { heard.push_back("replay " + id); }
    void onVideoWatchedEvent(const std::string& id, int progress, long reward) override {
        heard.push_back("watched " + id + " " + std::to_string(progress) + " " + std::to_string(reward));
    }
    void onVideoMuteEvent(const std::string& id, bool muted) override {
        heard.push_back("mute " + id + (muted ? " YES" : " NO"));
    }
    void onVideoFailedEvent(const std::string& id, const std::string& error) override {
        heard.push_back("failed " + id + " " + error);
    }
};

class PlumoGameWallOfferVideoPlaybackTest : public PlumoGameWallOfferVideoTest {
protected:
    // Marks the tutorial as shown, since a due tutorial keeps videos from starting. The event
    // recorder is registered as a plain pointer, so TearDown has to take it back before the
    // fixture's members go. The exchange rate goes to the publisher, while offers() updates only
    // the model, so the rate stays in force.
    void SetUp() override {
        PlumoGameWallOfferVideoTest::SetUp();
        pf::UserDefaults::standard().setBool("tutorialAlreadyShown", true);
        PlumoGameWallOfferVideo::setEventsForTests(&events);
        // 10 points per video at 25 to the point: 250 of the host's currency.
        const nlohmann::json j = {{"enabled", true}, {"maxCappedAmount", 100}, {"exchangeRate", 25}};
        std::optional<pf::Error> error;
        PlumoDefaultPublisher::sharedInstance().setConfiguration(
            std::make_shared<PlumoPublisherConfiguration>(&j, 0, false, error));
        PlumoDefaultPublisher::sharedInstance().setOnGiveRewardListener(
            [this](const std::shared_ptr<PlumoReward>& r) { rewards.push_back(r->virtualCurrencyAmount()); });
        icons(false);
    }
    void TearDown() override {
        PlumoGameWallOfferVideo::setEventsForTests(nullptr);
        PlumoGameWallOfferVideoTest::TearDown();
    }
    // Each load makes a new scripted video, so this names a different one after a reload or a
    // change of offer. A test that wants to watch an earlier video must keep its own reference to
    // it.
    plumo::test::ScriptedVideoMedia& media() { return medias.latest(); }
    // The latest video opens (10 s) and the cell reacts on the next turns.
    void ready(double seconds = 10) {
        // Becoming ready only marks the media; the short run afterwards gives the cell the turns
        // it needs to react. Checks placed straight after becomeReady would still see the old
        // state.
        media().becomeReady(seconds);
        runFor(0.01);
    }
    // Asks only whether the view exists and is itself not hidden. Its transparency and the state
    // of its parents are not looked at.
    static bool shown(const std::shared_ptr<pf::View>& v) { return v && !v->isHidden(); }
    // Collects labels depth first, in subview order. A hidden label is left out, but the children
    // of a hidden parent are still visited, so the texts of a hidden overlay come back too. Check
    // shown() separately when visibility matters.
    static std::vector<std::string> texts(const pf::View& root) {
        std::vector<std::string> out;
        std::function<void(const pf::View&)> walk = [&](const pf::View& v) {
            if (const auto* l = dynamic_cast<const pf::Label*>(&v); l && !v.isHidden())
                out.push_back(l->text());
            for (const auto& s : v.subviews())
                walk(*s);
        };
        walk(root);
        return out;
    }
    // Looks only at the direct subviews and returns null when there is no such button, which is
    // how the last offer's creative is recognised. A button that exists may still be hidden.
    static std::shared_ptr<pf::Button> nextButton(const PlumoGameWallOfferVideo& c) {
        for (const auto& v : c.overlayNextRewardedVideo()->subviews())
            if (auto b = std::dynamic_pointer_cast<pf::Button>(v))
                return b;
        return nullptr;
    }

    plumo::test::ScriptedVideoMedias medias;
    VideoEvents events;
    std::vector<std::uint32_t> rewards;
};

// Walks through the whole sequence: a starts by itself, ends and pays; b loads behind the
// congratulations; b being ready brings up the end creative with NEXT; NEXT starts b; and after b
// no new video is left. The step from reward to creative depends on b becoming ready, so the
// second ready() is what makes NEXT appear.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, TwoNewOffersThenTheRewardThenNextThenDownloadGamesBelow) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    EXPECT_EQ(c->titleLabel()->text(), "Watch and earn 250");
    EXPECT_EQ(media().url, "https://127.0.0.1:9/a.mp4");
    ready();
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    EXPECT_EQ(c->streamPlayerView()->alpha(), 1);
    EXPECT_FALSE(c->overlayCurrentlyShown());
    EXPECT_EQ(events.heard, Strings{"start a YES"});

    // The clip lasts 10 s, so this passes its end by 0.05 s. The event carries 10 points, while
    // the listener gets 10 * 25 = 250 of the host's currency.
    runFor(10.05);
    EXPECT_TRUE(shown(c->overlayViewReward()));
    EXPECT_EQ(texts(*c->overlayViewReward()), (Strings{"Congratulations!", "You earned 250"}));
    EXPECT_EQ(rewards, std::vector<std::uint32_t>{250});
    EXPECT_EQ(events.heard, (Strings{"start a YES", "watched a 100 10"}));
    EXPECT_NE(std::find(container.heard.begin(), container.heard.end(), "rewarded a"), container.heard.end());
    EXPECT_EQ(rows(*c), Strings{"a"}) << "a row once a second of it played";

    runFor(0.1);
    ASSERT_EQ(c->primaryOffer()->ident, "b");
    EXPECT_EQ(media().url, "https://127.0.0.1:9/b.mp4") << "the next video loads behind the reward";
    EXPECT_FALSE(c->isEndCreativeVisible()) << "NEXT waits for the next video";
    // The primary offer is already b, but the click has to go to a, whose creative is concerned.
    // The cell therefore keeps the finished offer apart from the loaded one.
    c->creativeClicked();
    EXPECT_EQ(container.clicked.back()->ident, "a") << "the creative shows the finished offer";
    EXPECT_EQ(container.clicked.back()->clickOrigin, 3u);

    ready();
    EXPECT_TRUE(c->isEndCreativeVisible());
    EXPECT_FALSE(shown(c->overlayViewReward()));
    const auto next = nextButton(*c);
    ASSERT_TRUE(next);
    EXPECT_TRUE(shown(next));
    EXPECT_EQ(texts(*c->overlayNextRewardedVideo()), Strings{"NEXT"});
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());

    // The second start is recorded with NO because a person pressed the button.
    next->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    EXPECT_FALSE(c->isEndCreativeVisible());
    EXPECT_EQ(events.heard.back(), "start b NO");

    runFor(10.2);
    EXPECT_FALSE(c->primaryOffer());
    EXPECT_FALSE(c->isHeaderShown());
    ASSERT_TRUE(c->isEndCreativeVisible());
    EXPECT_FALSE(nextButton(*c)) << "the last offer's creative has no NEXT";
    EXPECT_EQ(texts(*c->overlayNextRewardedVideo()), Strings{"Download games below"});
    EXPECT_EQ(rewards, (std::vector<std::uint32_t>{250, 250}));
    c->creativeClicked();
    EXPECT_EQ(container.clicked.back()->ident, "b");
    EXPECT_EQ(container.clicked.back()->videoState, 1u);
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, OnceTheWallIsReadyTheNextOfferLoadsNineTenthsOfASecondAfterTheReward) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    PlumoGameWallOfferVideo::setGameWallContentReady(true);
    ready(); // the video fades in over 1.2 s before it plays
    // Waits in steps for the payment, for 15 s at most; fade and clip need about 11.2 s. The
    // reward may have come up to 0.05 s before the loop notices, so the check after 0.8 s is at
    // most 0.85 s late and the one after 0.95 s at least on time for the 0.9 s delay.
    for (int i = 0; i < 300 && rewards.empty(); ++i)
        runFor(0.05);
    ASSERT_TRUE(shown(c->overlayViewReward()));
    runFor(0.8);
    EXPECT_EQ(media().url, "https://127.0.0.1:9/a.mp4") << "the congratulations still show";
    EXPECT_EQ(c->primaryOffer()->ident, "a");
    runFor(0.15);
    EXPECT_EQ(media().url, "https://127.0.0.1:9/b.mp4");
    EXPECT_EQ(c->primaryOffer()->ident, "b");
}

// With rewards off there are no congratulations to wait behind, so the creative comes up as soon
// as a ends and only its NEXT button waits for b. The watched event still reports 100 percent, but
// with 0 points, and the container isn't given a rewarded ident.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, WithoutVideoRewardsTheEndCreativeShowsAtOnceAndNextWhenTheNextIsReady) {
    offers({"a", "b"});
    model->setVideoRewards(false);
    const auto c = cell({.shouldPlay = true});
    ready();
    runFor(10.05);
    EXPECT_TRUE(rewards.empty());
    EXPECT_FALSE(shown(c->overlayViewReward()));
    ASSERT_TRUE(c->isEndCreativeVisible());
    EXPECT_FALSE(shown(nextButton(*c)));
    EXPECT_EQ(events.heard, (Strings{"start a YES", "watched a 100 0"}));
    EXPECT_EQ(std::find(container.heard.begin(), container.heard.end(), "rewarded a"), container.heard.end());

    runFor(0.1);
    ASSERT_EQ(c->primaryOffer()->ident, "b");
    EXPECT_EQ(media().url, "https://127.0.0.1:9/b.mp4");
    ready();
    EXPECT_TRUE(c->isEndCreativeVisible());
    EXPECT_TRUE(shown(nextButton(*c)));
    EXPECT_FALSE(c->streamPlayerView()->isPlaying()) << "NEXT starts it";
}

// The end creative over the phone's 320 x 180 video: the creative under a NEXT strip while new
// videos follow, else above "Download games below" and its arrow.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, TheEndCreativeLeavesRoomForNextOrForDownloadGamesBelow) {
    // The pictures are written before the cells are made because their sizes enter the layout: the
    // 12 point icon widens the button and the 20 point arrow is centred in its strip.
    writeWallImage("plumo_ico_video", 12, 12, pf::Color::white());
    writeWallImage("plumo_btn_next", 20, 20, pf::Color::rgb(0, 160, 0));
    offers({"a", "b"});
    const auto first = cell();
    const auto& overlay = *first->overlayNextRewardedVideo();
    // The strip above takes 40 points, then 130 of creative leave 10 below: 40 + 130 + 10 = 180,
    // the height of the video.
    EXPECT_EQ(overlay.subviews()[0]->frame(), (pf::Rect{10, 40, 300, 130})) << "the creative";
    EXPECT_EQ(overlay.subviews()[1]->frame(), overlay.subviews()[0]->frame()) << "its touch area";
    const auto next = nextButton(*first);
    ASSERT_TRUE(next);
    std::shared_ptr<pf::View> label, icon;
    for (const auto& v : overlay.subviews()) {
        // The tag tells the button's icon from other image views in the overlay. Label and icon
        // are siblings of the button, not its children, so all three have to be shown and hidden
        // together.
        if (std::dynamic_pointer_cast<pf::Label>(v))
            label = v;
        else if (std::dynamic_pointer_cast<pf::ImageView>(v) && v->tag() == 1)
            icon = v;
    }
    ASSERT_TRUE(label && icon);
    const pf::Rect b = next->frame();
    EXPECT_EQ(b.origin.x + b.size.width, 315) << "narrowed, keeping its right edge";
    EXPECT_EQ(b.origin.y, 5);
    EXPECT_EQ(b.size.height, 30);
    EXPECT_NEAR(b.size.width, label->frame().size.width + 12 + 10 + 2, 1e-6);
    // The icon ends at 298 + 12 = 310, 5 points inside the button's right edge at 315. Its middle,
    // 14 + 6 = 20, is also the button's, 5 + 15.
    EXPECT_EQ(icon->frame(), (pf::Rect{298, 14, 12, 12}));
    EXPECT_LT(label->frame().origin.x + label->frame().size.width, icon->frame().origin.x);
    for (const auto& v : {std::shared_ptr<pf::View>(next), label, icon}) {
        EXPECT_EQ(v->tag(), 1);
        EXPECT_TRUE(v->isHidden()) << "until the next video is ready";
    }

    offers({"a"});
    const auto last = cell();
    const auto& lastOverlay = *last->overlayNextRewardedVideo();
    EXPECT_FALSE(nextButton(*last));
    EXPECT_EQ(lastOverlay.subviews()[0]->frame(), (pf::Rect{10, 10, 300, 130}));
    const auto strip = lastOverlay.subviews().back();
    // Without NEXT the creative starts at 10 and ends at 140, where the strip takes the remaining
    // 40 points. The text ends at 270 and the arrow starts at 280, centred by (40 - 20) / 2 = 10.
    EXPECT_EQ(strip->frame(), (pf::Rect{0, 140, 320, 40}));
    ASSERT_EQ(strip->subviews().size(), 2u);
    EXPECT_EQ(strip->subviews()[0]->frame(), (pf::Rect{10, 0, 260, 40}));
    EXPECT_EQ(std::dynamic_pointer_cast<pf::Label>(strip->subviews()[0])->text(), "Download games below");
    EXPECT_EQ(strip->subviews()[1]->frame(), (pf::Rect{280, 10, 20, 20})) << "the arrow";
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, FiveFailuresReloadThreeSecondsApartAndTheSixthShowsTheErrorOverlay) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    // Each round fails the newest video, checks that nothing is loaded after 2.9 s and that one
    // more is there at 3 s. The first load and five reloads make six, the number that stays after
    // the sixth failure.
    for (int failure = 1; failure <= 5; ++failure) {
        const auto made = medias.made.size();
        media().setStatus(PlumoVideoMedia::kStatusFailed);
        EXPECT_EQ(c->retryCount(), failure);
        runFor(2.9);
        EXPECT_EQ(medias.made.size(), made) << "failure " << failure;
        runFor(0.1);
        EXPECT_EQ(medias.made.size(), made + 1) << "failure " << failure;
        EXPECT_FALSE(shown(c->overlayVideoError()));
    }
    media().setStatus(PlumoVideoMedia::kStatusFailed);
    EXPECT_TRUE(shown(c->overlayVideoError()));
    EXPECT_FALSE(c->shouldAutoplay());
    EXPECT_TRUE(c->canCloseGameWall()) << "an error never holds the wall";
    runFor(3);
    EXPECT_EQ(medias.made.size(), 6u);

    // Its reload button replays the offer 2.5 s later.
    c->retryConnectionClicked();
    runFor(2.4);
    EXPECT_EQ(medias.made.size(), 6u);
    // Together with the 2.4 s before, this passes the 2.5 s delay. The new load is counted as a
    // replay, not as another start.
    runFor(0.2);
    EXPECT_EQ(medias.made.size(), 7u);
    EXPECT_EQ(events.heard.back(), "replay a");
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, APauseReportsTheWholePercentPlayedAndNothingAtZero) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    ready();
    c->pauseVideo(true, false);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_EQ(events.heard, Strings{"start a YES"}) << "0 % played";
    EXPECT_TRUE(shown(c->overlayPlayButton()));

    c->pauseVideo(false, true);
    runFor(0.01);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying()) << "the wall came back";
    // 3.79 s of 10 s is 37.9 percent and is reported as 37: the value is cut, not rounded. The
    // reward is 0 because the end wasn't reached.
    media().time = 3.79;
    c->pauseVideo(true, false);
    EXPECT_EQ(events.heard, (Strings{"start a YES", "watched a 37 0"}));

    c->pauseVideo(false, true, true);
    media().time = 5;
    // Picking the offer that is already loaded first closes the current viewing with its 50
    // percent, then starts again by hand. The order of the two events matters to a reader of the
    // statistics.
    c->playBadgeClicked(c->primaryOffer());
    EXPECT_EQ(events.heard, (Strings{"start a YES", "watched a 37 0", "watched a 50 0", "start a NO"}))
        << "a pick of the playing offer";
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, ATapOnThePlayingVideoPausesItAndClicksItsOfferFromTheVideo) {
    offers({"a", "b"});
    const auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
    const auto c = cell({.shouldPlay = true, .lo = 4, .lu = 5, .lx = 6});
    window->addSubview(c);
    window->makeKeyAndVisible();
    ready();
    runFor(3);
    // The middle of the video, below the header.
    window->sendTouch(1, pf::TouchPhase::Began, {160, 140}, 0);
    window->sendTouch(1, pf::TouchPhase::Ended, {160, 140}, 0.1);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_EQ(events.heard.back(), "watched a 30 0");
    ASSERT_EQ(container.clicked.size(), 1u);
    const auto& a = *container.clicked[0];
    EXPECT_EQ(a.ident, "a");
    EXPECT_EQ(a.clickOrigin, 9u);
    EXPECT_EQ(a.videoState, 0u);
    EXPECT_TRUE(a.videoOffer);
    // The cell copies the numbers from its options onto the clicked offer; ly, which was not
    // given, is 0.
    EXPECT_EQ(std::vector<long>({a.lo, a.lu, a.lx, a.ly}), std::vector<long>({4, 5, 6, 0}));
}

// The record of the shown row is kept by the model, so it survives the earlier cell. Two cells
// with the same offers differ only in recreateState: the first brings back b with its row and
// loads its video, the second starts over with a.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, ReopenedWithIconsOnTheLastRecordedRowComesBackAndItsOfferLoads) {
    offers({"a", "b", "c"});
    icons(true);
    const auto earlier = cell();
    earlier->addOfferWatchedBannerForOffer(earlier->videoOffers()[1]);
    earlier->stopVideoBeforeRemoving();
    container.heard.clear();

    const auto restored = cell({.shouldPlay = true, .recreateState = true});
    ASSERT_TRUE(restored->primaryOffer());
    EXPECT_EQ(restored->primaryOffer()->ident, "b");
    EXPECT_EQ(rows(*restored), Strings{"b"});
    EXPECT_EQ(restored->frame().size.height, 240 + 68);
    EXPECT_EQ(std::count(container.heard.begin(), container.heard.end(), "bannerCount 1"), 1);
    EXPECT_EQ(media().url, "https://127.0.0.1:9/b.mp4");

    const auto fresh = cell({.shouldPlay = true});
    EXPECT_EQ(fresh->primaryOffer()->ident, "a") << "without the restore the first new offer plays";
    EXPECT_EQ(rows(*fresh), Strings{"a"});
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, AFailedPlayToTheEndReloadsAfterFiveSecondsUnlessTheBufferRefills) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    // A 30 s clip, because the steps below add up to more than the usual 10 s and the clip's own
    // end would otherwise interfere.
    ready(30);
    runFor(2);
    const auto bufferEmpty = [&](bool empty) {
        media().empty = empty;
        media().fire(PlumoVideoMedia::Event::BufferEmptyChanged);
    };
    media().fire(PlumoVideoMedia::Event::FailedToPlayToEnd);
    runFor(1);
    bufferEmpty(true);
    EXPECT_TRUE(shown(c->spinner()));
    // A refill cancels the pending reload. The 5 s waited next would have been enough to trigger
    // it.
    bufferEmpty(false);
    EXPECT_FALSE(shown(c->spinner()));
    runFor(5);
    EXPECT_EQ(medias.made.size(), 1u) << "the refilled buffer called the reload off";
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());

    media().fire(PlumoVideoMedia::Event::FailedToPlayToEnd);
    runFor(4.9);
    EXPECT_EQ(medias.made.size(), 1u);
    runFor(0.2);
    ASSERT_EQ(medias.made.size(), 2u);
    EXPECT_EQ(media().url, "https://127.0.0.1:9/a.mp4");
    // Both failures count, although the first one never led to a reload.
    EXPECT_EQ(c->retryCount(), 2);
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, StoppedBeforeRemovalTheCellLetsGoOfItsVideoAndEveryPendingStep) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    ready();
    runFor(2);
    // Fails the video just before the stop, so a 3 s reload is waiting when the cell is told to
    // go. The 20 s run below outlasts that reload and the 10 s load limit alike.
    media().setStatus(PlumoVideoMedia::kStatusFailed); // a reload is pending
    const std::weak_ptr<plumo::test::ScriptedVideoMedia> video = medias.made.back();
    c->stopVideoBeforeRemoving();
    EXPECT_FALSE(c->streamPlayerView()->superview());
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    runFor(20);
    EXPECT_EQ(medias.made.size(), 1u) << "no reload";
    EXPECT_EQ(c->primaryOffer()->ident, "a") << "nothing moves on";
    // The old video may be freed or still held by someone; if it exists, it must not be playing.
    EXPECT_TRUE(video.expired() || video.lock()->rate() == 0);
}

// The close button is the host's and outlives the cell: the cell's action on it goes with the cell.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, TheHostsCloseButtonLetsGoOfTheCellWhenItGoes) {
    offers({"a", "b"});
    const auto close = pf::View::make<pf::Button>(pf::Rect{0, 0, 40, 40});
    auto c = cell({.shouldPlay = true});
    c->setCloseButton(close);
    ready();
    ASSERT_TRUE(close->hasActionsForControlEvents(pf::ControlEvent::TouchDown));
    const std::weak_ptr<PlumoGameWallOfferVideo> gone = c;
    c->stopVideoBeforeRemoving();
    c.reset();
    // No timer or callback may hold a strong reference to the cell, or it would still exist here.
    // Its action on the button has to go at the same time, since the button lives on and the press
    // below would otherwise reach a destroyed object.
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(close->hasActionsForControlEvents(pf::ControlEvent::TouchDown));
    close->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    runFor(1);
}

// The key is removed before the cell is created. Neither the video becoming ready nor the wall's
// resume starts it, and 11 s pass the 10 s load limit without a change of offer.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, WhileTheTutorialIsDuePausesAndLoadTimeOutsDoNothing) {
    pf::UserDefaults::standard().removeObjectForKey("tutorialAlreadyShown");
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    ready();
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    c->pauseVideo(false, true);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    runFor(11);
    EXPECT_EQ(c->primaryOffer()->ident, "a");
    EXPECT_EQ(medias.made.size(), 1u);
}

// The limit lies between the checks at 9.9 s and 10.1 s. The skipped offer still gets its row, so
// it can be picked from there, but it pays nothing.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, AVideoNotReadyInTenSecondsIsSkippedWithItsRow) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    runFor(9.9);
    EXPECT_EQ(c->primaryOffer()->ident, "a");
    runFor(0.2);
    EXPECT_EQ(c->primaryOffer()->ident, "b");
    EXPECT_EQ(rows(*c), Strings{"a"});
    EXPECT_EQ(media().url, "https://127.0.0.1:9/b.mp4");
    EXPECT_TRUE(rewards.empty());
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, APickedOfferWithoutAVideoStopsThePlayerAndIsPassedAfterTenSeconds) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    const auto b = c->videoOffers()[1];
    // Changes the offer object that the cell itself holds, so the pick below finds no address to
    // load.
    b->videoUrl.reset();
    ready();
    const std::weak_ptr<plumo::test::ScriptedVideoMedia> first = medias.made.back();
    c->playBadgeClicked(b);
    runFor(0.01);
    // Stopped, or let go of altogether.
    EXPECT_TRUE(first.expired() || first.lock()->rate() == 0) << "the earlier video stops";
    EXPECT_FALSE(c->streamPlayerView()->isItemSet());
    EXPECT_EQ(medias.made.size(), 1u);
    // The same 10 s limit applies although no media was ever made for b. Playback returns to a,
    // which was interrupted and so not yet watched.
    runFor(10);
    EXPECT_EQ(c->primaryOffer()->ident, "a");
    EXPECT_EQ(rows(*c), Strings{"b"});
    EXPECT_EQ(media().url, "https://127.0.0.1:9/a.mp4");
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, WithoutAutoplayTheFirstVideoWaitsBehindThePlayButton) {
    offers({"a"});
    const auto c = cell();
    ready();
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_TRUE(shown(c->overlayPlayButton()));
    // The wall's resume continues only what was started before. Without a first press the video
    // stays behind the play button and no event is recorded.
    c->pauseVideo(false, true);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying()) << "the wall's resume never starts it";
    EXPECT_TRUE(events.heard.empty());
    c->playButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    EXPECT_FALSE(shown(c->overlayPlayButton()));
    EXPECT_EQ(events.heard, Strings{"start a NO"});
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, AStallPausesWithTheSpinnerAndShowsTheErrorUnlessTheStreamCatchesUp) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    ready();
    media().setLikely(false);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_TRUE(shown(c->spinner()));
    runFor(1);
    media().setLikely(true);
    runFor(0.01);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying()) << "caught up";
    // The error is due 3 s after a stall. A timer left over from the first stall would fire 2 s
    // into this wait, so the check shows that catching up cancels it.
    runFor(3);
    EXPECT_FALSE(shown(c->overlayVideoError()));

    media().setLikely(false);
    // A second stall that isn't resolved: no error at 2.9 s, then the error in place of the
    // spinner at 3.1 s.
    runFor(2.9);
    EXPECT_FALSE(shown(c->overlayVideoError()));
    runFor(0.2);
    EXPECT_TRUE(shown(c->overlayVideoError()));
    EXPECT_FALSE(shown(c->spinner()));
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, ClosingDuringARewardedVideoAsksOnceToKeepWatching) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    ready();
    runFor(2);
    // This call is more than a question: the first one during a rewarded video pauses it, reports
    // the percent played and puts up the request to go on. Later calls answer yes, so don't call
    // it merely to look at the state.
    EXPECT_FALSE(c->canCloseGameWall());
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    ASSERT_TRUE(shown(c->overlayViewKeepPlaying()));
    EXPECT_EQ(texts(*c->overlayViewKeepPlaying()), (Strings{"Watch full video\nto get your reward!", "KEEP WATCHING"}));
    EXPECT_EQ(events.heard.back(), "watched a 20 0");
    EXPECT_TRUE(PlumoGameWallOfferVideo::wasKeepWatchingShown());

    c->keepWatchingButtonClicked();
    EXPECT_FALSE(shown(c->overlayViewKeepPlaying()));
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    EXPECT_TRUE(c->canCloseGameWall()) << "asked once";
}

// An ordinary pause at 0 percent reports nothing, but an attempt to close does, so that 0 is
// recorded too.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, AClosingAttemptIsReportedEvenBeforeTheFirstPercent) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    ready();
    EXPECT_FALSE(c->canCloseGameWall());
    EXPECT_EQ(events.heard, (Strings{"start a YES", "watched a 0 0"}));
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, AHostsCloseButtonAsksToKeepWatchingAndIsIdleWhileTheQuestionShows) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    const auto close = pf::Button::custom({0, 0, 40, 40});
    c->setCloseButton(close);
    ready();
    runFor(2);
    close->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    ASSERT_TRUE(shown(c->overlayViewKeepPlaying()));
    // Keeps a copy of the events to show that a press while the question is up adds none.
    const auto heard = events.heard;
    close->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(events.heard, heard) << "the question is up: the button does nothing";

    c->keepWatchingButtonClicked();
    runFor(1);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    // The question has had its one showing, so this press only pauses and reports. Two seconds
    // before the question and one after it make 30 percent.
    close->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_FALSE(shown(c->overlayViewKeepPlaying())) << "asked once";
    EXPECT_EQ(events.heard.back(), "watched a 30 0");
}

// The button's tag is 1 while the sound is off. A press changes the player and the stored
// preference together and records the new state; calling the handler directly takes the same path.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, MuteTogglesThePlayerAndIsRemembered) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true, .startMuted = true});
    ready();
    EXPECT_TRUE(media().muted);
    EXPECT_EQ(c->muteButton()->tag(), 1);
    c->muteButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_FALSE(media().muted);
    EXPECT_FALSE(pf::UserDefaults::standard().boolForKey("plumoVideoMuted"));
    c->muteButtonClicked();
    EXPECT_TRUE(media().muted);
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey("plumoVideoMuted"));
    EXPECT_EQ(events.heard, (Strings{"start a YES", "mute a NO", "mute a YES"}));
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, OnlyWatchedOffersCollapseIntoTheBarUntilOneIsPicked) {
    offers({"a", "b"});
    allWatched();
    const auto c = cell({.shouldPlay = true});
    ASSERT_TRUE(c->isOverlaySmallNoMoreOffers());
    EXPECT_EQ(texts(*c->overlaySmallNoMoreOffers()), Strings{"Download games below"});
    // The open cell is 240 high and the bar 68, so the part shifts by 240 - 68 = 172 and the rows
    // begin right at 68. No video is loaded in this state.
    EXPECT_EQ(c->movieOfferView()->frame(), (pf::Rect{0, -172, 320, 68}));
    EXPECT_EQ(c->watchedView()->frame().origin.y, 240 - 172);
    EXPECT_TRUE(medias.made.empty());

    // Picking a watched offer opens the cell again and asks the container both to enlarge it and
    // to scroll there. The header stays away, hence -42, and the viewing counts as a replay.
    c->playBadgeClicked(c->moviesWatched().back());
    EXPECT_FALSE(c->isOverlaySmallNoMoreOffers());
    runFor(0.01);
    EXPECT_EQ(c->movieOfferView()->frame(), (pf::Rect{0, -42, 320, 240})) << "open again, without the header";
    for (const char* heard : {"enlarge", "scroll"})
        EXPECT_NE(std::find(container.heard.begin(), container.heard.end(), heard), container.heard.end()) << heard;
    ASSERT_FALSE(medias.made.empty());
    EXPECT_EQ(media().url, "https://127.0.0.1:9/" + c->primaryOffer()->ident + ".mp4");
    EXPECT_EQ(events.heard, Strings{"replay " + c->primaryOffer()->ident});
    ready();
    EXPECT_TRUE(c->streamPlayerView()->isPlaying()) << "a picked video plays at once";
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, OfflineAStartShowsTheVideoErrorAndTheLoadTimeOutWaits) {
    offers({"a", "b"});
    const auto c = cell();
    ready();
    // The connection goes after the video is ready, so the refusal comes from the check made at
    // the start and not from a failed load.
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    c->playVideoClicked();
    EXPECT_TRUE(shown(c->overlayVideoError()));
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    // The host ships no reload picture here: a drawn one gives the button its size.
    std::shared_ptr<pf::Button> reload;
    for (const auto& v : c->overlayVideoError()->subviews())
        if (auto b = std::dynamic_pointer_cast<pf::Button>(v))
            reload = b;
    ASSERT_TRUE(reload);
    EXPECT_GT(reload->frame().size.width, 0);
    EXPECT_GT(reload->frame().size.height, 0);
    // Longer than the 10 s limit, which would move on to b if the connection were there.
    runFor(11);
    EXPECT_EQ(c->primaryOffer()->ident, "a") << "no offer is skipped while offline";
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, ErrorLogEntriesAreReportedAndATimeOutEntryStallsThePlayer) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    ready();
    // An entry is reported in any case. This one leaves playback alone, while the one with -12645
    // also pauses the player and shows the spinner, as a stall does.
    media().logError(-1004, "gone");
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    media().logError(-12645, "no response");
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_TRUE(shown(c->spinner()));
    EXPECT_EQ(events.heard, (Strings{"start a YES", "failed a Error: CoreMediaErrorDomain -1004 gone",
                                     "failed a Error: CoreMediaErrorDomain -12645 no response"}));
}

// The same watched offers as in the collapsed bar's test, but with the icons and the
// cross-promotion button on. A row is restored then, and the end creative of the last watched
// offer takes the place of the small bar.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, ARestoredWatchedRowWithoutNewVideosEndsOnDownloadGamesBelow) {
    offers({"a", "b"});
    allWatched();
    icons(true);
    model->setXPromoVideoButtonEnabled(true);
    const auto c = cell();
    EXPECT_FALSE(c->primaryOffer());
    ASSERT_TRUE(c->isEndCreativeVisible());
    EXPECT_EQ(texts(*c->overlayNextRewardedVideo()), Strings{"Download games below"});
    EXPECT_FALSE(c->isOverlaySmallNoMoreOffers());
    EXPECT_EQ(rows(*c), Strings{c->lastWatchedOffer()->ident});
}

// The platform player on real files: the first clip plays to its end on virtual time, pays, and NEXT
// appears once the second is ready.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, RealClipsPlayOneAfterTheOther) {
    // Takes out the scripted factory, so the cell gets the platform's own player. The helper
    // media() is of no use in this test.
    PlumoVideoMedia::setFactoryForTests({});
    // As in the wall, whose content is in place before a clip can end: the congratulations then last
    // their stated times. Without it they last only until the next clip has opened on the player's
    // worker, a real-time race.
    PlumoGameWallOfferVideo::setGameWallContentReady(true);
    // A clip ends once its sound has played: a speaker whose timeline starts on this test's clock,
    // not on an earlier test's.
    pf::AudioBackend::setCurrent(nullptr);
    const std::string clip = pf::joinPath(home(), "clip.mp4");
    ASSERT_TRUE(corvo::test::writeTestClip(clip, 20));
    // Played over http from a loopback peer: the SDK plays no local file. The configuration would
    // move an http address to https, so the offers get theirs after it was read.
    corvo::test::LocalHttpServer peer;
    const auto bytes = pf::readFileText(clip).value_or("");
    // The handler holds its own copy of the clip, so it doesn't depend on this function's
    // variables while the server answers.
    peer.server().Get(
        "/clip.mp4", [bytes](const httplib::Request&, httplib::Response& res) { res.set_content(bytes, "video/mp4"); });
    peer.start();
    offers({"a", "b"});
    // The model hands out the offer objects themselves, so addresses changed here are what the
    // cell loads. It has to happen before the cell is created, because the first load follows from
    // that.
    for (const auto& o : model->currentOrderedAppOffersWithState(0).value_or(PlumoAppOffersModel::Offers{}))
        o->videoUrl = peer.url("/clip.mp4");
    const auto c = cell({.shouldPlay = true});
    auto& loop = pf::RunLoop::main();
    // Virtual time moves in small steps; each lets the background work started in it (a clip's opening)
    // answer first, so every answer comes at the same virtual time.
    const auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            runFor(0.1);
            loop.runUntil([] { return pf::BackgroundWork::isIdle(); }, 30 * corvo::test::kSlowBuildFactor);
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return c->streamPlayerView()->isPlaying(); }));
    ASSERT_TRUE(until([&] { return !rewards.empty(); }));
    EXPECT_TRUE(shown(c->overlayViewReward()));
    ASSERT_TRUE(until([&] { return c->isEndCreativeVisible(); }));
    EXPECT_FALSE(shown(c->overlayViewReward())) << "the end creative takes the congratulations' place";
    EXPECT_EQ(c->primaryOffer()->ident, "b");
    ASSERT_TRUE(nextButton(*c));
    nextButton(*c)->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    ASSERT_TRUE(until([&] { return rewards.size() == 2; }));
    EXPECT_EQ(events.heard, (Strings{"start a YES", "watched a 100 10", "start b NO", "watched b 100 10"}));
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, AfterAnInterruptionTheVideoGoesOnWhereItStopped) {
    offers({"a", "b"});
    const auto c = cell({.shouldPlay = true});
    ready();
    runFor(3);
    // What the wall does when the app goes away and comes back.
    c->pausedAppEvent();
    c->pauseVideo(true, false);
    // With false the player is only taken down; the position of 3 s has to be remembered across
    // the pause. While away, 20 s pass both the clip's end and the load limit without effect.
    c->recreateStreamPlayer(false);
    EXPECT_FALSE(c->streamPlayerView()->isPlaying());
    EXPECT_EQ(events.heard.back(), "watched a 30 0");
    runFor(20);
    EXPECT_EQ(c->primaryOffer()->ident, "a") << "nothing moves on while away";

    // Builds a new player, which is sent to the remembered second before it plays. From 3 s on, 7
    // s of the clip remain, so 7.1 s are enough to reach the end and the full reward.
    c->recreateStreamPlayer(true);
    ASSERT_EQ(media().seeks.size(), 1u);
    EXPECT_NEAR(media().seeks[0], 3, 1e-6);
    media().becomeReady(10);
    c->pauseVideo(false, true);
    runFor(0.01);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
    EXPECT_FALSE(c->overlayCurrentlyShown());
    runFor(7.1);
    EXPECT_EQ(rewards, std::vector<std::uint32_t>{250}) << "played to its end";
}

TEST_F(PlumoGameWallOfferVideoPlaybackTest, UnpluggedHeadphonesDuringAutoplayKeepTheVideoPlaying) {
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    ready();
    // The rate is set to 0 first to copy what the system does. The route change must then start
    // the player again, not merely leave it alone.
    media().setRate(0); // the system stops the sound when its device goes
    c->streamPlayerView()->routeChange(pf::AudioSession::kRouteChangeReasonOldDeviceUnavailable);
    EXPECT_TRUE(c->streamPlayerView()->isPlaying());
}

struct PlayerAreaCase {
    const char* name;
    pf::DeviceProfile device;
    pf::Rect cell, area, muteButton, progress;
};

class PlumoGameWallOfferVideoPlayerArea : public PlumoGameWallOfferVideoPlaybackTest,
                                          public ::testing::WithParamInterface<PlayerAreaCase> {};

TEST_P(PlumoGameWallOfferVideoPlayerArea, TheVideoSitsUnderTheHeaderWithItsControlsShownOnlyWhilePlaying) {
    // The profile comes before the pictures and the cell, since both the measures and the choice
    // between the plain and the @2x picture follow from it.
    pf::Device::setProfile(GetParam().device);
    writeWallImage("plumo_btn_sound_on", 20, 20, pf::Color::white());
    writeWallImage("plumo_btn_sound_on@2x", 40, 40, pf::Color::white()); // what a tablet reads
    offers({"a"});
    const auto c = PlumoGameWallOfferVideo::create(GetParam().cell, &container, {.shouldPlay = true});
    EXPECT_EQ(c->moviePlayerView()->frame(), GetParam().area);
    EXPECT_EQ(c->muteButton()->frame(), GetParam().muteButton);
    EXPECT_EQ(c->progressBar()->frame(), GetParam().progress);
    EXPECT_EQ(c->streamPlayerView()->frame().size, GetParam().area.size);
    const pf::Rect spinner = c->spinner()->frame();
    // A quarter of the area each way: 80 by 45 on the phone and 192 by 105 on the tablet.
    EXPECT_EQ(spinner.size, (pf::Size{GetParam().area.size.width / 4, GetParam().area.size.height / 4}));
    EXPECT_TRUE(shown(c->spinner()));
    EXPECT_FALSE(shown(c->muteButton()));
    EXPECT_FALSE(shown(c->progressBar()));
    ready();
    runFor(0.5);
    EXPECT_FALSE(shown(c->spinner()));
    EXPECT_TRUE(shown(c->muteButton()));
    EXPECT_TRUE(shown(c->progressBar()));
    // Half a second of a 10 s clip is 0.05. The tolerance lets the bar be about a tenth of a
    // second off, as it needn't match the clip at each instant.
    EXPECT_NEAR(c->progressBar()->getProgress(), 0.05, 0.011);
}

// The progress bar's frame is measured from the video area and not from the cell: 177 + 3 = 180
// and 417 + 3 = 420 are the heights of the two areas. The tablet's header space and mute button
// are twice the phone's size.
INSTANTIATE_TEST_SUITE_P(Devices, PlumoGameWallOfferVideoPlayerArea,
                         ::testing::Values(PlayerAreaCase{"Phone",
                                                          pf::DeviceProfile::Phone,
                                                          {0, 0, 320, 240},
                                                          {0, 50, 320, 180},
                                                          {-10, 40, 50, 50},
                                                          {0, 177, 320, 3}},
                                           PlayerAreaCase{"Pad",
                                                          pf::DeviceProfile::Tablet,
                                                          {0, 0, 768, 540},
                                                          {0, 100, 768, 420},
                                                          {-20, 80, 100, 100},
                                                          {0, 417, 768, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A translation is text from outside the program: only its one number is filled in.
TEST_F(PlumoGameWallOfferVideoPlaybackTest, TranslatedTextsGetTheirNumberAndNothingElse) {
    // The translations hold further conversion signs on purpose. Used as a format with a single
    // number they would ask for arguments nobody passes, so the text must replace %d alone and
    // keep the rest letter for letter, wherever the %d stands.
    writeBundleStrings("PlumoGWResources.bundle", "en",
                       "\"Watch and earn %d\" = \"%s%n Gagne %d\";\n"
                       "\"You earned %d\" = \"%d gagnes %x\";\n");
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    EXPECT_EQ(c->titleLabel()->text(), "%s%n Gagne 250");
    ready();
    runFor(10.05);
    ASSERT_TRUE(shown(c->overlayViewReward()));
    EXPECT_EQ(texts(*c->overlayViewReward()), (Strings{"Congratulations!", "250 gagnes %x"}));
    // The strings read here are cached beyond this test, so the cache is emptied for the tests
    // that follow.
    pf::LocalizedStrings::clearCache();
}

// Pairs the user's language with the language the app is translated into, because the symbol's
// place depends on both.
struct RewardCase {
    const char* name;
    const char* language;
    const char* appLocalization; // the app bundle's one localisation
    bool symbolFirst;
};

class PlumoGameWallOfferVideoRewardOverlay : public PlumoGameWallOfferVideoPlaybackTest,
                                             public ::testing::WithParamInterface<RewardCase> {};

TEST_P(PlumoGameWallOfferVideoRewardOverlay, TheCurrencySymbolFollowsTheAmountExceptRightToLeftAndEastAsian) {
    pf::Locale::setPreferredLanguages({GetParam().language});
    addAppLocalization(GetParam().appLocalization);
    offers({"a"});
    const auto c = cell({.shouldPlay = true});
    ready();
    runFor(10.05);
    const auto overlay = c->overlayViewReward();
    ASSERT_TRUE(shown(overlay));
    // The overlay came up with the clip's end, 0.05 s ago, so the value on screen is still on its
    // way to 1.
    EXPECT_LT(overlay->presentationAlpha(), 1) << "fades in";
    ASSERT_EQ(overlay->subviews().size(), 3u);
    const auto earned = std::dynamic_pointer_cast<pf::Label>(overlay->subviews()[1]);
    const auto symbol = overlay->subviews()[2];
    EXPECT_EQ(earned->text(), "You earned 250");
    EXPECT_NEAR(earned->center().y, symbol->center().y, 1e-6);
    // Compares the horizontal positions and not the subview order, which is the same in all cases:
    // heading, amount, symbol.
    EXPECT_EQ(symbol->frame().origin.x < earned->frame().origin.x, GetParam().symbolFirst);
}

// The last case separates the two settings: the user prefers Arabic, but the app has only English,
// so the symbol stays behind the amount.
INSTANTIATE_TEST_SUITE_P(Languages, PlumoGameWallOfferVideoRewardOverlay,
                         ::testing::Values(RewardCase{"English", "en", "en", false},
                                           RewardCase{"Arabic", "ar", "ar", true},
                                           RewardCase{"Japanese", "ja", "ja", true},
                                           RewardCase{"ArabicUserOfAnEnglishApp", "ar", "en", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

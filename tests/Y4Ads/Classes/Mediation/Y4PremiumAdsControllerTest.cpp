/*
 * Tests premium ads at three levels: the controller that requests, shows and removes an ad, the
 * view that lets touches through its clear pixels, and the manager that decides when and at which
 * position an ad may appear. A scripted network answers after a delay, runFor() lets time pass,
 * and the recorded web view finishes loading when a helper tells it to. The manager owns a
 * controller, reached through premiumRichMediaAd(), and adds the start delay, the pause between
 * ads and the notifications. Its state outlives a single manager call, so a "launch" here is the
 * stretch between two calls of Y4PremiumAdManager::resetForTests().
 */
#include <gtest/gtest.h>

#include "AdsTestEnv.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Premium/Y4MoPubTransparentAdView.h"
#include "Y4Ads/Classes/Mediation/Premium/Y4PremiumAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"
#include "support/CaseName.h"
#include "support/RecordingWebView.h"

namespace {

using corvo::test::AdsTestEnv;
using corvo::test::RecordingWebView;

// Both names are looked up as plain text in the ad's page. Host treats kIdle as a floater position
// and kGuitar as an ordinary one, and that choice decides how the ad closes and what is announced.
const std::string kIdle = "y4_ad_pos_idle_anims";
const std::string kGuitar = "y4_ad_pos_guitar_button";

// Records the controller's reports in order. The manager tests do not use it; they watch
// notifications and the Screen instead.
struct PremiumRecorder : Y4PremiumAdsDelegate {
    std::vector<std::string> calls;
    void Y4PremiumAdDidLoad(Y4PremiumAdsController&) override { calls.push_back("load"); }
    void Y4PremiumAdDidFailToLoadWithError(Y4PremiumAdsController&, const std::optional<pf::Error>& e) override {
        // The two words keep a failure with an error object apart from one without, which the
        // no-fill test relies on.
        calls.push_back(e ? "fail with error" : "fail");
    }
    void Y4PremiumAdWillPresentModalView(Y4PremiumAdsController&) override { calls.push_back("present"); }
    void Y4PremiumAdDidDismissModalView(Y4PremiumAdsController&) override { calls.push_back("dismiss"); }
    void Y4PremiumAdWasRemovedFromView(Y4PremiumAdsController&) override { calls.push_back("removed"); }
};

// Stands in for the app around the manager. Setting recording makes the manager refuse to display,
// and interstitialPauses counts how often it asked for the interstitial pause to restart.
struct Host : Y4PremiumAdHost {
    bool recording = false;
    int interstitialPauses = 0;
    std::vector<std::string> getRichMediaAdHtmlSearchQueries() override { return {kIdle, kGuitar}; }
    bool isRichMediaFloaterAdPos(const std::string& p) override { return p == kIdle; }
    bool isRecordingScene() override { return recording; }
    void restartInterstitialAdPause() override { ++interstitialPauses; }
};

// A root controller that is also told about coming ads. Each entry in shown is the floater flag of
// one announcement, so an empty list means that no ad was announced to this screen.
struct Screen : pf::ViewController, Y4PremiumAdManagerObserver {
    std::vector<bool> shown;
    void Y4PremiumAdManagerWillShowAd(bool floater) override { shown.push_back(floater); }
};

class PremiumTestEnv : public AdsTestEnv {
protected:
    // The manager is reset after the base fixture is set up, and in TearDown before the base is
    // taken down, so its reset runs within the base fixture's lifetime both times.
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4PremiumAdManager::resetForTests();
        Y4VontalAdManager::initAds();
        m_root = pf::ViewController::make<Screen>();
        m_root->view()->setFrame({0, 0, 768, 1024});
    }
    void TearDown() override {
        Y4PremiumAdManager::resetForTests();
        AdsTestEnv::TearDown();
    }
    // The network fills with this page after 0.5 s.
    static void fillWith(const std::string& html) {
        // The delay matches the runFor(0.5) in answerAndRender(); a longer one here would leave
        // that helper without a page to finish.
        scriptNetworks({{"mopub", {{"premium", {{"result", "fill"}, {"delay", 0.5}, {"html", html}}}}}});
    }
    // Lets the network answer and the page finish loading.
    void answerAndRender() {
        runFor(0.5);
        // No web view exists if nothing was requested or the network had no ad, and then there is
        // nothing to finish.
        if (auto web = m_web.last())
            web->finish();
        // A last short run gives work that finish() leaves queued its turn before the caller
        // checks the result.
        runFor(0.02);
    }
    RecordingWebView::Install m_web;
    std::shared_ptr<Screen> m_root;
};

// ---- controller -----------------------------------------------------------------------------------

class Y4PremiumAdsControllerTest : public PremiumTestEnv {
protected:
    // Returns a controller whose ad is loaded but not displayed. The delegate and the search names
    // are set before the request, so the "load" report is recorded and the page is searched for
    // both positions. m_recorder belongs to the fixture and so outlives the controllers held by a
    // test body.
    std::shared_ptr<Y4PremiumAdsController> loaded(const std::string& html) {
        fillWith(html);
        auto c = std::make_shared<Y4PremiumAdsController>();
        c->setDelegate(&m_recorder);
        c->setHtmlSearchQueries({kIdle, kGuitar});
        c->requestNewAd();
        answerAndRender();
        return c;
    }
    PremiumRecorder m_recorder;
};

TEST_F(Y4PremiumAdsControllerTest, LoadFindsThePositionsNamedInThePageAndWaitsHidden) {
    auto c = loaded("<html><body><!-- y4_ad_pos_guitar_button --><div>ad</div></body></html>");
    EXPECT_TRUE(c->isAdReady());
    EXPECT_FALSE(c->isAdLoading());
    // Two names were searched for and one is in the page. It stands inside an HTML comment, so the
    // search works on the page's source and not on what is drawn.
    EXPECT_EQ(c->htmlSearchResults(), std::vector<std::string>{kGuitar});
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"load"});
    ASSERT_TRUE(c->adView());
    EXPECT_TRUE(c->adView()->isHidden());
    EXPECT_EQ(c->adView()->frame().size, (pf::Size{768, 1024}));
    EXPECT_FALSE(m_web.last()->drawsBackground()) << "the page is transparent where it paints nothing";

    // Asked again while the loaded ad waits: nothing new is requested.
    c->requestNewAd();
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].network, "mopub");
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].unitId, *Y4AdManager::getAdsSiteId("mopub_premium_id"));
}

TEST_F(Y4PremiumAdsControllerTest, ARequestSetsTheNetworkLogLevelOffUnlessDebugging) {
    for (const auto& [debug, level] : {std::pair{false, 70}, std::pair{true, 0}}) {
        Y4AdManager::setDebugMode(debug);
        // The -1 matches neither expected level, so the value checked below must have been written
        // by this request.
        Y4SimulatedAdNetwork::library("mopub").logLevel = -1;
        auto c = std::make_shared<Y4PremiumAdsController>();
        c->requestNewAd();
        EXPECT_EQ(Y4SimulatedAdNetwork::library("mopub").logLevel, level) << "debug " << debug;
    }
    // The debug flag is static and the last case turned it on; left set, it would carry over into
    // whatever runs next.
    Y4AdManager::setDebugMode(false);
}

// Finding no position is not a load failure: the ad is ready, only its result list is empty.
TEST_F(Y4PremiumAdsControllerTest, APageWithoutEitherPositionLeavesNoResults) {
    auto c = loaded("<html><body>plain</body></html>");
    EXPECT_TRUE(c->isAdReady());
    EXPECT_TRUE(c->htmlSearchResults().empty());
}

TEST_F(Y4PremiumAdsControllerTest, NoFillNoUnitIdOrSwitchedOffRequestNothingUseful) {
    scriptNetworks({{"mopub", {{"premium", {{"result", "nofill"}}}}}});
    auto c = std::make_shared<Y4PremiumAdsController>();
    c->setDelegate(&m_recorder);
    c->requestNewAd();
    runFor(1);
    EXPECT_FALSE(c->isAdReady());
    EXPECT_FALSE(c->isAdLoading());
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"fail"}) << "a failure carries no error object";

    Y4PremiumAdsController::disablePremiumAds(true);
    c->requestNewAd();
    // Premium ads are switched on again before the next request, so that the missing unit id alone
    // has to stop it.
    Y4PremiumAdsController::disablePremiumAds(false);
    Y4AdManager::resetForTests(); // no ids at all
    c->requestNewAd();
    // The one request is the unfilled one from the start; neither the switched-off call nor the
    // one without ids reached the network.
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
}

TEST_F(Y4PremiumAdsControllerTest, AnAdThatDoesNotExpandGoesAfterFiveSecondsAFloaterStays) {
    // The same page is used for both rounds. Only the flag passed to
    // setShouldCreateTransparentView() differs, and it decides whether the five-second timeout
    // applies.
    for (bool floater : {false, true}) {
        SCOPED_TRACE(floater ? "floater" : "guitar");
        m_recorder.calls.clear();
        auto c = loaded("<html><body>ad</body></html>");
        // Drops the "load" report so that the lists below hold only what display and closing
        // cause.
        m_recorder.calls.clear();
        c->setRootViewController(m_root);
        c->setShouldCreateTransparentView(floater);
        ASSERT_TRUE(c->displayAd());
        EXPECT_FALSE(c->adView()->isHidden());
        EXPECT_EQ(c->adView()->superview(), m_root->view());
        EXPECT_FALSE(c->displayAd()) << "shown once";
        // Just past the five-second limit, so an ordinary ad has gone by now and a floater has
        // not.
        runFor(5.1);
        if (floater) {
            EXPECT_TRUE(c->isAdDisplayed());
            EXPECT_TRUE(m_recorder.calls.empty());
            c->closeAdIfDisplayed();
            // Closing by call reports only the removal, while the timeout in the other branch
            // reports a dismissal first.
            EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"removed"});
        } else {
            EXPECT_FALSE(c->isAdDisplayed());
            EXPECT_FALSE(c->adView());
            EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"dismiss", "removed"}));
        }
        EXPECT_TRUE(m_root->view()->subviews().empty());
    }
}

TEST_F(Y4PremiumAdsControllerTest, ExpandingStopsTheTimeoutAndAPageCloseLinkRemovesTheAdTwoSecondsLater) {
    auto c = loaded("<html><body>ad</body></html>");
    c->setRootViewController(m_root);
    ASSERT_TRUE(c->displayAd());
    m_recorder.calls.clear();
    // Calls the network's callback directly, as if the user had tapped the ad open. This has to
    // happen within five seconds of the display, or the timeout removes the ad first.
    c->willPresentModalViewForAd(*c->adView());
    runFor(6);
    EXPECT_TRUE(c->isAdDisplayed()) << "an expanded ad is not timed out";
    auto* page = dynamic_cast<Y4QXMRAIDView*>(c->adView()->contentView().get());
    ASSERT_TRUE(page);
    // The close url comes from the page itself and starts a two-second wait: the ad is still there
    // after 1.9 s and gone after 2.1 s.
    c->adView()->mraidViewNavigateWithURL(*page, Y4MoPubTransparentAdView::kCloseUrl);
    runFor(1.9);
    EXPECT_TRUE(c->isAdDisplayed());
    runFor(0.2);
    EXPECT_FALSE(c->isAdDisplayed());
    // There is no "dismiss" here, because the ad is removed without didDismissModalViewForAd()
    // being called.
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"present", "removed"}));
}

TEST_F(Y4PremiumAdsControllerTest, AutoRefreshAfterCloseOnlyFromFiveSeconds) {
    // An interval of 4.9 s is not merely shorter: it turns the refresh off. The 5.1 s run outlasts
    // both values, yet only 5.0 leads to a second request.
    for (double interval : {4.9, 5.0}) {
        SCOPED_TRACE(interval);
        // Empties the request list, so each round counts from its own first request.
        Y4SimulatedAdNetwork::resetForTests();
        auto c = loaded("<html><body>ad</body></html>");
        c->setAutoRefreshAdAfterCloseTimeInterval(interval);
        c->setRootViewController(m_root);
        c->setShouldCreateTransparentView(true);
        ASSERT_TRUE(c->displayAd());
        c->closeAdIfDisplayed();
        runFor(5.1);
        EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), interval >= 5 ? 2u : 1u);
    }
}

// ---- transparent view -----------------------------------------------------------------------------

class Y4MoPubTransparentAdViewTest : public PremiumTestEnv {
protected:
    // A 100 x 100 ad whose only drawn pixels are the left half.
    std::shared_ptr<Y4MoPubTransparentAdView> halfDrawn() {
        auto v = pf::View::make<Y4MoPubTransparentAdView>(pf::Rect{0, 0, 100, 100}, "unit");
        auto left = pf::View::make<pf::View>(pf::Rect{0, 0, 50, 100});
        left->setBackgroundColor(pf::Color{1, 0, 0, 1});
        v->addSubview(left);
        // Kept so that a test can resize the drawn part after the bitmap has been made.
        m_draw = left;
        return v;
    }
    std::shared_ptr<pf::View> m_draw;
};

TEST_F(Y4MoPubTransparentAdViewTest, TouchesOnTransparentPixelsFallThroughOnlyForAReallyTransparentAd) {
    auto v = halfDrawn();
    EXPECT_TRUE(v->pointInside({75, 50})) << "an ordinary ad takes every touch inside it";
    v->setIsReallyTransparentAd(true);
    EXPECT_TRUE(v->pointInside({25, 50}));
    // x = 75 lies in the right half, where nothing is drawn, so the touch goes to whatever is
    // beneath the ad.
    EXPECT_FALSE(v->pointInside({75, 50}));
    EXPECT_FALSE(v->pointInside({150, 50})) << "outside the view";
    // The bitmap is RGBA with alpha last.
    const auto& b = v->bitmap();
    // One pixel for each point and four bytes for each pixel: 100 x 100 x 4 = 40000 bytes.
    ASSERT_EQ(b.size(), 100u * 100 * 4);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{255, 0, 0, 255}));
}

// Touch tests read alpha from a stored picture instead of drawing the view each time. The price is
// that a change in the ad can go unnoticed for up to half a second.
TEST_F(Y4MoPubTransparentAdViewTest, TheBitmapIsReusedForHalfASecond) {
    auto v = halfDrawn();
    v->setIsReallyTransparentAd(true);
    EXPECT_FALSE(v->pointInside({75, 50}));
    const auto made = v->bitmapLastCreated();
    m_draw->setFrame({0, 0, 100, 100}); // the ad now covers everything
    runFor(0.4);
    EXPECT_FALSE(v->pointInside({75, 50})) << "the old picture still answers";
    EXPECT_EQ(v->bitmapLastCreated(), made);
    // 0.4 s and 0.1 s make exactly 0.5 s, the age at which the next touch test draws a new
    // picture.
    runFor(0.1);
    EXPECT_TRUE(v->pointInside({75, 50}));
    EXPECT_GT(*v->bitmapLastCreated(), *made);
}

TEST_F(Y4MoPubTransparentAdViewTest, AnOffsetOutsideTheBitmapCountsAsDrawn) {
    auto v = halfDrawn();
    // Without a picture the answer is "not transparent", so a touch is kept rather than let
    // through by mistake. The same point turns transparent once refreshBitmap() has run.
    EXPECT_FALSE(v->isPointTransparent(75, 50)) << "no bitmap yet";
    v->refreshBitmap();
    EXPECT_TRUE(v->isPointTransparent(75, 50));
    v->setFrame({0, 0, 100, 200}); // taller than its picture
    v->setIsReallyTransparentAd(true);
    // The picture still has 100 rows. Point (75, 150) would start at byte (150 x 100 + 75) x 4 =
    // 60300, past the end at 40000, so it counts as drawn and the view takes the touch.
    EXPECT_TRUE(v->pointInside({75, 150}));
}

// ---- manager --------------------------------------------------------------------------------------

class Y4PremiumAdManagerTest : public PremiumTestEnv {
protected:
    // The base SetUp resets the manager, so the host is installed after it. A timespan of 60 lies
    // above the minimum of five, and tests that need another value overwrite it.
    void SetUp() override {
        PremiumTestEnv::SetUp();
        m_host = std::make_shared<Host>();
        Y4PremiumAdManager::setHost(m_host);
        m_grid->setAdRichMediaTimespan(60);
    }
    static std::shared_ptr<Y4PremiumAdManager> manager() { return Y4PremiumAdManager::sharedManager(); }
    // The manager set up and its ad loaded with a page naming both positions.
    void loadBoth() {
        fillWith("<html><body>y4_ad_pos_idle_anims y4_ad_pos_guitar_button</body></html>");
        manager()->initAndLoadNewAd();
        // The manager waits five seconds before it sends the request; only then does the network's
        // own 0.5 s delay begin in answerAndRender().
        runFor(5);
        answerAndRender();
        ASSERT_TRUE(manager()->premiumRichMediaAd()->isAdReady());
    }
    std::shared_ptr<Host> m_host;
};

// One row of the pause rule: the timespan must be at least five, and a stored time must lie
// further back than the timespan.
struct TimeCase {
    int timespan;
    double rmtsAgo; // seconds before now; < 0: never stored
    bool allowed;
};

class Y4PremiumAdManagerTimeTest : public Y4PremiumAdManagerTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(Y4PremiumAdManagerTimeTest, ThePauseBetweenPremiumAds) {
    const auto c = GetParam();
    m_grid->setAdRichMediaTimespan(c.timespan);
    runFor(1000);
    if (c.rmtsAgo >= 0)
        pf::UserDefaults::standard().setDouble("rmts", pf::Date::now().secondsSinceReference - c.rmtsAgo);
    // The clock and the stored time may already allow an ad, but without a controller the answer
    // is still no.
    EXPECT_FALSE(manager()->canShowRichMediaAd()) << "no controller yet";
    manager()->initAndLoadNewAd();
    EXPECT_EQ(manager()->canShowRichMediaAd(), c.allowed);
}

// With nothing stored, 5 is allowed and 4 is not. With a timespan of 60, an ad 30 s ago blocks the
// next one, 61 s ago does not, and exactly 60 s ago still does, so the pause must be exceeded and
// not just reached.
INSTANTIATE_TEST_SUITE_P(Cases, Y4PremiumAdManagerTimeTest,
                         ::testing::Values(TimeCase{5, -1, true}, TimeCase{4, -1, false}, TimeCase{60, 30, false},
                                           TimeCase{60, 61, true}, TimeCase{60, 60, false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // gtest needs a unique name for each case, so no two rows may share
                             // both timespan and rmtsAgo.
                             return corvo::test::caseName("span", p.timespan, "stored", p.rmtsAgo, "s_ago");
                         });

TEST_F(Y4PremiumAdManagerTest, OneRequestPerLaunchFiveSecondsAfterTheAsk) {
    fillWith("<html><body>x</body></html>");
    manager()->initAndLoadNewAd();
    // The second ask must not add a request of its own; the count after five seconds is still one.
    manager()->initAndLoadNewAd();
    runFor(4.9);
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
    runFor(0.1);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(manager()->premiumRichMediaAd()->htmlSearchQueries(), (std::vector<std::string>{kIdle, kGuitar}));
    // Removing the ads drops the controller but not the memory of having loaded, so the next
    // controller stays empty until the manager is reset.
    manager()->removeAds();
    manager()->initAndLoadNewAd();
    runFor(6);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u) << "a new controller does not load again this launch";
}

TEST_F(Y4PremiumAdManagerTest, APauseOfFourSecondsNeverRequests) {
    m_grid->setAdRichMediaTimespan(4);
    fillWith("<html><body>x</body></html>");
    manager()->initAndLoadNewAd();
    // Longer than the five-second start delay, so a request that was only late would be seen.
    runFor(6);
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests().empty());
}

TEST_F(Y4PremiumAdManagerTest, PositionsComeFromThePageElseTheDefault) {
    // Without a position there is nothing to look up, and the answer is yes even before a
    // controller exists.
    EXPECT_TRUE(manager()->canShowRichMediaAdForPosition(std::nullopt));
    fillWith("<html><body>nothing named</body></html>");
    manager()->initAndLoadNewAd();
    runFor(5);
    answerAndRender();
    // The page has loaded by now, so the refusal comes from the missing position and not from an
    // ad that is not ready.
    EXPECT_FALSE(manager()->canShowRichMediaAdForPosition(kGuitar)) << "no position found and no default";
    EXPECT_FALSE(manager()->displayRichMediaAdForPositionWithRootController(kGuitar, m_root));
    // A refused display must not announce an ad to the screen.
    EXPECT_TRUE(m_root->shown.empty());
}

TEST_F(Y4PremiumAdManagerTest, ShowingAGuitarAdPausesEverythingAndTellsTheScreen) {
    loadBoth();
    // The ad is loaded and the position is in its page, so recording alone causes this refusal.
    // The same call succeeds once the flag is cleared.
    m_host->recording = true;
    EXPECT_FALSE(manager()->displayRichMediaAdForPositionWithRootController(kGuitar, m_root));
    m_host->recording = false;
    ASSERT_TRUE(manager()->displayRichMediaAdForPositionWithRootController(kGuitar, m_root));
    EXPECT_EQ(m_root->shown, std::vector<bool>{false});
    EXPECT_TRUE(manager()->isAdShown());
    EXPECT_TRUE(Y4PremiumAdManager::isThisLastRootController(m_root));
    EXPECT_FALSE(Y4PremiumAdManager::isThisLastRootController(pf::ViewController::make<pf::ViewController>()));
    // One pause for one shown ad; the attempt refused during recording added none.
    EXPECT_EQ(m_host->interstitialPauses, 1);
    // The display stores the current time under "rmts", which is where the pause before the next
    // premium ad is counted from.
    EXPECT_NEAR(pf::UserDefaults::standard().doubleForKey("rmts"), pf::Date::now().secondsSinceReference, 1e-6);
    EXPECT_EQ(manager()->lastRichMediaAdPos(), kGuitar);
    EXPECT_FALSE(Y4PremiumAdManager::closeRichMediaFloaterAdIfShown()) << "not a floater";
}

TEST_F(Y4PremiumAdManagerTest, NotificationsFollowTheAdOnScreen) {
    std::vector<std::string> posts;
    // Declared after posts and therefore destroyed before it, which matters because the callbacks
    // hold a reference to posts.
    pf::Subscriptions observers;
    for (const char* name : {"y4_padmngr_will_show", "y4_padmngr_dismissed", "y4_padmngr_removed"})
        observers += pf::NotificationCenter::defaultCenter().observe(
            name, nullptr, [&posts, name](const pf::Notification&) { posts.push_back(name); });

    loadBoth();
    ASSERT_TRUE(manager()->displayRichMediaAdForPositionWithRootController(kIdle, m_root));
    EXPECT_EQ(m_root->shown, std::vector<bool>{true});
    EXPECT_TRUE(manager()->isRichMediaFloaterAdShown());
    EXPECT_TRUE(Y4PremiumAdManager::closeRichMediaFloaterAdIfShown());
    EXPECT_EQ(posts, std::vector<std::string>{"y4_padmngr_removed"}) << "a removed floater is announced";
    EXPECT_FALSE(manager()->isAdShown());

    // Expanding and closing a guitar ad (a new launch's ad).
    posts.clear();
    // Three things from the first half would block another ad: the one load per launch, which the
    // reset clears, the host, which has to be set again after it, and the "rmts" time just stored,
    // which would start the 60 s pause.
    Y4PremiumAdManager::resetForTests();
    Y4PremiumAdManager::setHost(m_host);
    pf::UserDefaults::standard().removeObjectForKey("rmts");
    loadBoth();
    ASSERT_TRUE(manager()->displayRichMediaAdForPositionWithRootController(kGuitar, m_root));
    auto c = manager()->premiumRichMediaAd();
    c->willPresentModalViewForAd(*c->adView());
    EXPECT_TRUE(manager()->isRichMediaAdExpanded());
    // An expanded ad is in use, so this call leaves it on screen and returns false.
    EXPECT_FALSE(manager()->closeRichMediaAdIfNotExpanded());
    c->didDismissModalViewForAd(*c->adView());
    // The removal is complete only after the run loop has had a turn, so isAdShown() is checked
    // after this.
    runFor(0.02);
    EXPECT_EQ(posts, (std::vector<std::string>{"y4_padmngr_will_show", "y4_padmngr_dismissed"}))
        << "a removed non-floater is not announced";
    EXPECT_FALSE(manager()->isAdShown());
}

TEST_F(Y4PremiumAdManagerTest, OnlyTheFirstNonIdlePositionOfALaunchIsHandedToAnalytics) {
    // The idle position returns nothing and does not use up the launch's single event, which is
    // why the next call still gets one. That call has no position and is written as "unknown":
    // "default"; after it, even the guitar position returns nothing.
    EXPECT_FALSE(Y4PremiumAdManager::logInContextAdRequestEvent(kIdle));
    EXPECT_EQ(Y4PremiumAdManager::logInContextAdRequestEvent(std::nullopt), (nlohmann::json{{"unknown", "default"}}));
    EXPECT_FALSE(Y4PremiumAdManager::logInContextAdRequestEvent(kGuitar));
}

TEST_F(Y4PremiumAdsControllerTest, PrintSubViewsLogsTheViewAndItsChildrenOneLevelDeeper) {
    // Logging is turned on before the call, since adLog() is read back afterwards.
    logAds();
    auto root = pf::View::make<pf::View>(pf::Rect{0, 0, 320, 50});
    root->setBackgroundColor(pf::Color{1, 0, 0, 1});
    auto child = pf::View::make<pf::Label>(pf::Rect{5, 6, 70, 8});
    // Would be written at level 4 if the method went all the way down; the last check looks for
    // exactly that.
    child->addSubview(pf::View::make<pf::View>()); // two levels down: not written
    root->addSubview(child);
    root->addSubview(pf::View::make<pf::View>(pf::Rect{1, 2, 3, 4}));
    Y4PremiumAdsController controller;
    // The 2 is the level written for the root itself, and its direct children get 3. The
    // controller needs no ad or request for this.
    controller.printSubViewsWithL(*root, 2);
    const auto log = adLog();
    EXPECT_NE(log.find("printSubViews 2: <pf::View: frame = (0 0; 320 50)> color=RGBA(1, 0, 0, 1)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("printSubViews 3: <pf::Label: frame = (5 6; 70 8)>"), std::string::npos) << log;
    EXPECT_NE(log.find("printSubViews 3: <pf::View: frame = (1 2; 3 4)>"), std::string::npos) << log;
    EXPECT_EQ(log.find("printSubViews 4"), std::string::npos);
}

} // namespace

/*
 * Drives the interstitial controller through its waterfall with scripted network answers and a
 * clock that the tests move on themselves. A list of names becomes a queue of adapters; the
 * current one is asked, and a failure, refusal or timeout passes the turn to the next until one
 * has an ad or the queue runs out. The delegate's calls, the recorded ad events and the requests
 * that reached the simulated network show what happened. Scripts and attributes have to be set
 * before start(), because the first request goes out inside that call. The controller is shared
 * between tests, so the fixture resets it before and after each one.
 */
#include <gtest/gtest.h>

#include "AdsTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4LibraryInterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsY4Video.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "support/CaseName.h"

namespace {

using corvo::test::AdsTestEnv;

// Writes down the controller's calls in order, so that a test can compare the whole history and
// notice a call that came twice or should not have come at all.
struct RecordingScreen : Y4InterstitialAdsControllerDelegate {
    std::vector<std::string> calls;
    // The answer to the controller's question; it must be set before a load starts to reach that
    // load's request.
    bool childDirected = false;
    void Y4InterstitialAdReady() override { calls.push_back("ready"); }
    void Y4InterstitialAdFailed() override { calls.push_back("failed"); }
    void pauseForY4InterstitialAdDisplay() override { calls.push_back("pause"); }
    void resumeAfterY4InterstitialAdDisplay() override { calls.push_back("resume"); }
    bool Y4InterstitialIsChildDirected() override { return childDirected; }
};

class Y4InterstitialAdsControllerTest : public AdsTestEnv {
protected:
    void SetUp() override {
        AdsTestEnv::SetUp();
        // The shared controller outlives a single test, so a queue or a loaded ad left from an
        // earlier one is cleared before anything is set up on it.
        Y4InterstitialAdsController::resetForTests();
        Y4VontalAdManager::initAds();
        m_screen = std::make_shared<RecordingScreen>();
        m_presenter = pf::ViewController::make<pf::ViewController>();
        m_presenter->view()->setFrame(pf::Rect{0, 0, 768, 1024});
        controller()->setDelegate(m_screen);
    }
    void TearDown() override {
        // Goes before the base class's TearDown, in the reverse order of SetUp, so the controller
        // is reset while the test environment still exists.
        Y4InterstitialAdsController::resetForTests();
        AdsTestEnv::TearDown();
    }
    // Fetched anew on each use, so no test keeps a pointer from before a reset.
    static std::shared_ptr<Y4InterstitialAdsController> controller() {
        return Y4InterstitialAdsController::sharedController();
    }
    void start(const std::vector<std::string>& names) {
        controller()->setAdProviders(names);
        controller()->startLoadingNewAd();
    }
    // Lists the adapters in the order they are asked. The current one is no longer in the queue,
    // so it is put in front; with no current adapter the list holds just the queue.
    std::vector<std::string> queuedIds() const {
        std::vector<std::string> ids;
        if (auto c = controller()->currentProvider())
            ids.push_back(c->providerId());
        for (const auto& a : controller()->adProvidersQueue())
            ids.push_back(a->providerId());
        return ids;
    }
    std::shared_ptr<RecordingScreen> m_screen;
    std::shared_ptr<pf::ViewController> m_presenter;
};

TEST_F(Y4InterstitialAdsControllerTest, QueueSkipsUnknownNamesAndMatchesIgnoringCase) {
    start({"NoSuchNet", "admob", "ADMOB", "vungle", "ChartBoost", "chartboost"});
    EXPECT_EQ(queuedIds(), (std::vector<std::string>{"AdMob", "AdMob", "vungle", "ChartBoost", "ChartBoost"}));
    // Unknown names take no index: "admob" is second in the list but gets 0, as NoSuchNet was
    // dropped.
    EXPECT_EQ(controller()->currentProvider()->priorityIndexInList(), 0);
    auto shared = controller()->adProvidersQueue().back();
    // The current AdMob is not in this queue, which holds AdMob, vungle, ChartBoost, ChartBoost,
    // so index 2 is the first ChartBoost and back() the second.
    EXPECT_EQ(shared, controller()->adProvidersQueue()[2]) << "a shared adapter is queued twice";
    EXPECT_EQ(shared->priorityIndexInList(), 4) << "with its last entry's index";
}

TEST_F(Y4InterstitialAdsControllerTest, ServerToServerNamesKeepTheirParameters) {
    const auto clip = Y4InterstitialAdsController::adapterForName("s2s:prov_clip:1:{}");
    const auto plain = Y4InterstitialAdsController::adapterForName("s2s:prov:1:{}");
    // Both names end up with the same parameters: the "s2s:" in front goes, and "_clip:" shrinks
    // to ":". The suffix survives just in the adapter's type, checked below.
    EXPECT_EQ(clip->s2sParams(), "prov:1:{}");
    EXPECT_EQ(plain->s2sParams(), "prov:1:{}");
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4InterstitialAdsY4Video>(clip));
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4InterstitialAdsS2SMP>(plain));
    EXPECT_EQ(plain->providerId(), "s2s:prov:1:{}");
    // The id keeps the full entry, while the name stops before the second colon, so entries that
    // differ in their parameters share a name.
    EXPECT_EQ(plain->providerName(), "s2s:prov");
    // Every "_clip:" of a clip's name goes, in one pass.
    EXPECT_EQ(Y4InterstitialAdsController::adapterForName(R"(s2s:prov_clip:1:{"a_clip:":"b_clip:c"})")->s2sParams(),
              std::string(R"(prov:1:{"a:":"b:c"})"));
    // The replaced text isn't searched again: "p_clip_clip:" becomes "p_clip:", which still
    // contains "_clip:" and stays that way.
    EXPECT_EQ(Y4InterstitialAdsController::adapterForName("s2s:p_clip_clip:x_clip_clip:")->s2sParams(),
              std::string("p_clip:x_clip:"));
}

struct InterstitialAdsControllerTimeoutCase {
    nlohmann::json iLTS; // null: absent
    std::string name;
    // Seconds until the controller gives up on the first network.
    double expected;
};

class Y4InterstitialAdsControllerTimeoutTest
    : public Y4InterstitialAdsControllerTest,
      public ::testing::WithParamInterface<InterstitialAdsControllerTimeoutCase> {};

TEST_P(Y4InterstitialAdsControllerTimeoutTest, LoadTimeoutMovesOnWithReasonTimeout) {
    const auto& c = GetParam();
    nlohmann::json ad = nlohmann::json::object();
    // A null leaves the key out altogether instead of sending a JSON null.
    if (!c.iLTS.is_null())
        ad["iLTS"] = c.iLTS;
    setAdAttributes(ad);
    // The answer is due long after the longest timeout tested, 30 s, so nothing but the timeout
    // can move the queue on.
    scriptNetworks({{"admob", {{"result", "fill"}, {"delay", 100}}}});
    recordAdEvents();
    start({c.name, "MoPub"});
    EXPECT_TRUE(controller()->isAdLoading());
    // Stops 0.1 s short of the timeout and then steps 0.1 s past it: for 15 s the checks fall at
    // 14.9 s and 15.1 s, so a timeout that is too short fails as well as one that is too long.
    runFor(c.expected - 0.1);
    EXPECT_EQ(controller()->currentAdProviderName(), "AdMob");
    runFor(0.2);
    EXPECT_EQ(controller()->currentAdProviderName(), "MoPub");
    const auto events = adEvents();
    // The first two events are AdMob's request and its failure; MoPub's may follow, so the count
    // is a lower bound.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1]->eid(), "interstitial-load-failed");
    EXPECT_EQ(events[1]->params()["p5"], "timeout");
    // The time spent waiting, in whole milliseconds as text: 15 s gives "15000".
    EXPECT_EQ(events[1]->params()["p3"], std::to_string(static_cast<int>(c.expected * 1000)));
}

// The wait is 15 s without the attribute and also with a value of 1, while "30" is accepted as
// text. In the last case the entry's own "t" of 8 wins over the attribute's 30.
INSTANTIATE_TEST_SUITE_P(Values, Y4InterstitialAdsControllerTimeoutTest,
                         ::testing::Values(InterstitialAdsControllerTimeoutCase{nullptr, "AdMob", 15},
                                           InterstitialAdsControllerTimeoutCase{1, "AdMob", 15},
                                           InterstitialAdsControllerTimeoutCase{"30", "AdMob", 30},
                                           InterstitialAdsControllerTimeoutCase{30, R"(AdMob:{"_c":{"t":8}})", 8}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("iLTS", p.iLTS.dump(), p.name);
                         });

// A landscape app whose windows do not turn themselves reads the screen sideways.
TEST_F(Y4InterstitialAdsControllerTest, TheSpinnerCoverTurnsForALandscapeApp) {
    const pf::Size screen = Y4BaseViewController::currentOrientationScreenSize();
    Y4AdManager::setIsLandscapeApp(true);
    EXPECT_EQ(Y4InterstitialAdsController::activityCoverSize(), screen) << "before iOS 8";
    // Starts from the current facts so that the system version is the one thing that changes.
    pf::DeviceFacts facts = pf::Device::current();
    facts.systemVersion = "8.0";
    pf::Device::setFacts(facts);
    // From 8.0 on, width and height swap as long as the overlay's own iOS 8 orientation is off;
    // turning that on below gives the plain screen size again.
    EXPECT_EQ(Y4InterstitialAdsController::activityCoverSize(), (pf::Size{screen.height, screen.width}));
    Y4KeyOverlayView::enableiOS8Orientation(true);
    EXPECT_EQ(Y4InterstitialAdsController::activityCoverSize(), screen);
    // Both switches are set through static methods and would carry over into later tests, so they
    // are put back.
    Y4KeyOverlayView::enableiOS8Orientation(false);
    Y4AdManager::setIsLandscapeApp(false);
}

TEST_F(Y4InterstitialAdsControllerTest, ReadyShowPauseDismissResumeWithEvents) {
    // AdMob has nothing, so the queue moves on to MoPub, whose ad arrives 1 s after it is asked.
    scriptNetworks({{"admob", {{"result", "nofill"}}}, {"mopub", {{"result", "fill"}, {"delay", 1}}}});
    recordAdEvents();
    int hides = 0, shows = 0;
    // Declared after the counters its observers refer to, so it is destroyed before them.
    pf::Subscriptions observers;
    auto& center = pf::NotificationCenter::defaultCenter();
    observers += center.observe("y4_banner_fingerprint_hide", nullptr, [&](const pf::Notification&) { ++hides; });
    observers += center.observe("y4_banner_fingerprint_show", nullptr, [&](const pf::Notification&) { ++shows; });
    start({"AdMob", "MoPub"});
    EXPECT_FALSE(controller()->displayLoadedAd(m_presenter)) << "nothing ready yet";
    runFor(2);
    ASSERT_TRUE(controller()->isAdReady());
    // The display attempt made too early left no trace: the screen was neither paused nor told of
    // a failure.
    EXPECT_EQ(m_screen->calls, std::vector<std::string>{"ready"});

    ASSERT_TRUE(controller()->displayLoadedAd(m_presenter));
    EXPECT_TRUE(controller()->isAdShown());
    EXPECT_FALSE(controller()->adWillBeShown());
    EXPECT_FALSE(controller()->activityView()) << "the cover goes when the ad shows";
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(m_screen->calls, (std::vector<std::string>{"ready", "pause"}));
    EXPECT_EQ(m_presenter->view()->subviews().size(), 1u) << "the creative covers the screen";

    // Asking for a load while an ad is on screen must not replace the ad being shown, so the count
    // stays at 1.
    controller()->startLoadingNewAd();
    EXPECT_EQ(controller()->loadRequestCount(), 1) << "no new load while shown";
    runFor(3);
    auto adapter = std::dynamic_pointer_cast<Y4NetworkInterstitialAdapter>(controller()->currentProvider());
    adapter->networkAd()->close();
    // At 0.15 s the close is still unreported, and the next 0.1 s takes the clock to 0.25 s, past
    // MoPub's 0.2 s. The app must stay paused and the strip hidden until that report.
    runFor(0.15);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(m_screen->calls.back(), "pause") << "MoPub reports the close 0.2 s later";
    runFor(0.1);
    EXPECT_EQ(m_screen->calls, (std::vector<std::string>{"ready", "pause", "resume"}));
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(controller()->isAdShown());
    // A shown ad is used up, so the controller needs a new load before it can display again.
    EXPECT_FALSE(controller()->isAdReady());

    // AdMob's request and failure come first, then MoPub's request and load. Showing sends two
    // events that differ in the part after the slash, and closing sends one.
    EXPECT_EQ(adEventNames(), (std::vector<std::string>{"interstitial-requested/ads", "interstitial-load-failed/ads",
                                                        "interstitial-requested/ads", "interstitial-loaded/ads",
                                                        "interstitial-shown/ads", "interstitial-shown/ads-show",
                                                        "interstitial-closed/ads"}));
    const auto events = adEvents();
    // A network without an ad is reported as "other", which keeps it apart from "timeout".
    EXPECT_EQ(events[1]->params()["p5"], "other");
    EXPECT_EQ(events[3]->params()["p2"], "MoPub");
    EXPECT_EQ(events[3]->params()["p4"], 1);
    EXPECT_EQ(events[3]->params()["p3"], "1000");
    // Of these milliseconds, 3000 are the run with the ad on screen and 200 are MoPub's delay in
    // reporting the close.
    EXPECT_EQ(events[6]->params()["p3"], "3210");
    EXPECT_FALSE(events[0]->params().contains("p1")) << "no carrier on a desktop";
}

TEST_F(Y4InterstitialAdsControllerTest, StaleReportsAreIgnoredAndAllFailingTellsTheAppOnce) {
    scriptNetworks({{"admob", {{"result", "fill"}, {"delay", 20}}}, {"mopub", {{"result", "error"}, {"delay", 1}}}});
    start({"AdMob", "MoPub"});
    // AdMob's default timeout ends at 15 s, and MoPub's error is due 1 s after it is asked, so at
    // 15.5 s MoPub is still current.
    runFor(15.5);
    EXPECT_EQ(controller()->currentAdProviderName(), "MoPub");
    // Runs past MoPub's error at about 16 s and AdMob's late fill at 20 s. By then the queue is
    // empty and the app has heard "failed", so the fill must not turn into a "ready".
    runFor(10);
    EXPECT_FALSE(controller()->isAdReady()) << "the timed-out AdMob fill came too late";
    EXPECT_EQ(m_screen->calls, std::vector<std::string>{"failed"});
    EXPECT_FALSE(controller()->currentProvider());
}

TEST_F(Y4InterstitialAdsControllerTest, RefusingAdaptersAreSkippedWithoutARequestEvent) {
    scriptNetworks({{"mopub", {{"result", "fill"}}}});
    recordAdEvents();
    pf::UserDefaults::standard().setString(Y4AdManager::kDisableHardcodedIdsKey, "yes");
    Y4AdManager::setAdTrackingDisabled(true);
    // The first three entries refuse before a request leaves, each passing the turn on at once.
    // MoPub's entry brings its own placement, which arrives at the network as the unit id.
    start({"AdMob", "mopub-twitter", "InMobi:{\"placement\":\"0\"}", "MoPub:{\"placement\":\"dyn\"}"});
    runFor(1);
    EXPECT_TRUE(controller()->isAdReady());
    // One request and one load, both MoPub's: an adapter that refuses sends neither a request
    // event nor a failure event.
    EXPECT_EQ(adEventNames(), (std::vector<std::string>{"interstitial-requested/ads", "interstitial-loaded/ads"}));
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests()[0].unitId, "dyn");
    EXPECT_NE(Y4SimulatedAdNetwork::requests()[0].keywords.find("y4platform:iPad"), std::string::npos);
}

TEST_F(Y4InterstitialAdsControllerTest, OfflineDisplayIsRefused) {
    scriptNetworks({{"admob", {{"result", "fill"}}}});
    start({"AdMob"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    // The connection goes after the ad has loaded, so the refusal comes from the display call and
    // not from a failed load.
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(controller()->displayLoadedAd(m_presenter));
    EXPECT_FALSE(controller()->adWillBeShown());
}

TEST_F(Y4InterstitialAdsControllerTest, RefusedDisplayClearsTheWaitAndAllowsANewLoad) {
    scriptNetworks({{"admob", {{"result", "fill"}}}});
    recordAdEvents();
    start({"AdMob"});
    runFor(1);
    // The ad is ready and the network reachable, so the missing presenter alone makes the display
    // fail. The cover and the waiting state must both go, or the app would be stuck behind the
    // spinner.
    EXPECT_FALSE(controller()->displayLoadedAd(nullptr)) << "nothing to present over";
    EXPECT_FALSE(controller()->adWillBeShown());
    EXPECT_FALSE(controller()->activityView());
    EXPECT_EQ(adEventNames().back(), "interstitial-failed/ads");
    controller()->startLoadingNewAd();
    // Unlike an ad on screen, a refused display doesn't hold back the next load.
    EXPECT_EQ(controller()->loadRequestCount(), 2);
}

TEST_F(Y4InterstitialAdsControllerTest, AControllerThatGoesTakesItsLoadTimeoutWithIt) {
    scriptNetworks({{"admob", {{"result", "fill"}, {"delay", 100}}}});
    // A controller of its own, since the shared one couldn't be destroyed by dropping a pointer
    // here.
    auto own = std::make_shared<Y4InterstitialAdsController>();
    own->setAdProviders({"AdMob"});
    own->startLoadingNewAd();
    ASSERT_TRUE(own->isAdLoading());
    // The load timeout is still pending at this point. If it kept a plain pointer to the
    // controller, it would fire at 15 s on a destroyed object.
    own.reset();
    runFor(20); // past the load timeout; the network has not answered yet
    // There is no value to check: the test passes by getting here without a crash.
    SUCCEED();
}

TEST_F(Y4InterstitialAdsControllerTest, ChildDirectedFlagReachesTheNetwork) {
    scriptNetworks({{"admob", {{"result", "fill"}}}});
    m_screen->childDirected = true;
    start({"AdMob"});
    // No time has run yet, which shows that the request leaves within start() and that the flag
    // had to be set before it.
    ASSERT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u);
    EXPECT_TRUE(Y4SimulatedAdNetwork::requests()[0].childDirected);
}

TEST_F(Y4InterstitialAdsControllerTest, SharedAdapterReportsACachedAdAgainFromTheNextQueue) {
    scriptNetworks({{"supersonic", {{"result", "fill"}}}});
    // The site key has to be in place before the adapter is asked to load.
    Y4AdManager::setAdsSiteIds({{"supersonic_key", "key"}});
    start({"Supersonic"});
    runFor(1);
    ASSERT_TRUE(controller()->isAdReady());
    controller()->startLoadingNewAd();
    // The cached ad isn't reported inside the call: the new load begins as not ready, and the
    // report follows a moment later.
    EXPECT_FALSE(controller()->isAdReady());
    runFor(0.02);
    EXPECT_TRUE(controller()->isAdReady());
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), 1u) << "answered from the cache";
}

// A shared adapter that records what the controller asks of it.
struct RecordingSharedAdapter : Y4InterstitialAdsVungle {
    std::vector<std::string> calls;
    // Accepts the request but never reports back, so the controller keeps waiting until the test
    // itself reports a failure.
    bool requestNewAd() override {
        calls.push_back("request");
        return true;
    }
    // Never ready, so a load can't be answered from an earlier ad and has to come through
    // requestNewAd.
    bool isAdReady() override { return false; }
    void releaseAd() override { calls.push_back("release"); }
};

// The adapter that stops being current gets releaseAd, also when it is the shared one that is current
// again: in a new queue, or next in the same one.
TEST_F(Y4InterstitialAdsControllerTest, ASharedAdapterCurrentAgainReleasesItsAdFirst) {
    auto shared = std::make_shared<RecordingSharedAdapter>();
    Y4InterstitialAdapters::setSharedAdapterForTests("vungle", shared);
    start({"vungle", "vungle"});
    // Queued twice but asked once: the second entry waits until the first one fails.
    EXPECT_EQ(shared->calls, std::vector<std::string>{"request"});
    // The failed entry and the next one are the same object. Its release has to come before the
    // new request; the other way round it would throw away the ad just asked for.
    controller()->interstitalAdFailed(*shared);
    EXPECT_EQ(shared->calls, (std::vector<std::string>{"request", "release", "request"}));
    // Here the adapter is current in the old queue and first in the new one, so the same order
    // must hold across queues.
    controller()->startLoadingNewAd();
    EXPECT_EQ(shared->calls, (std::vector<std::string>{"request", "release", "request", "release", "request"}));
    EXPECT_EQ(controller()->currentProvider(), shared);
}

} // namespace

namespace {

// A Chartboost library that caches only after 12 s, ahead of networks that answer at once: with its
// own 25 s the waterfall waits for it and shows it; with the controller's 8 s it moves on.
struct LateChartboostCase {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    std::string name;
    std::string chartboost; // the queue entry
    std::string heardFrom;  // the network whose ad the controller holds
    double readyAt;         // seconds after the start
    // Counts the requests that reached the simulated networks, which shows whether the later
    // entries were left alone.
    std::size_t networksAsked;
};

class Y4InterstitialAdsControllerLateChartboostTest : public Y4InterstitialAdsControllerTest,
                                                      public ::testing::WithParamInterface<LateChartboostCase> {};

TEST_P(Y4InterstitialAdsControllerLateChartboostTest, WaterfallWaitsAsLongAsTheEntryAllows) {
    const auto& c = GetParam();
    // The "*" entry answers for networks not named here. The delays run from the moment each
    // network is asked, not from the start of the test.
    scriptNetworks({{"*", {{"result", "nofill"}}},
                    {"chartboost", {{"interstitial", {{"result", "fill"}, {"delay", 12}}}}},
                    {"admob", {{"result", "error"}, {"code", 3}, {"delay", 0.5}}},
                    {"mopub", {{"result", "fill"}, {"delay", 1.5}}}});
    setAdAttributes({{"iLTS", "8"}});
    start({c.chartboost, "AdMob", "MoPub"});
    // The ad has to arrive within half a second either side of readyAt: for 12 s, nothing at 11.5
    // s and "ready" at 12.5 s.
    runFor(c.readyAt - 0.5);
    // An empty list also means that moving past Chartboost and AdMob sent the app no "failed".
    EXPECT_EQ(m_screen->calls, std::vector<std::string>{});
    runFor(1);
    EXPECT_EQ(m_screen->calls, std::vector<std::string>{"ready"});
    ASSERT_TRUE(controller()->currentProvider());
    EXPECT_EQ(controller()->currentProvider()->providerName(), c.heardFrom);
    EXPECT_EQ(Y4SimulatedAdNetwork::requests().size(), c.networksAsked);
    ASSERT_TRUE(controller()->displayLoadedAd(m_presenter));
    EXPECT_EQ(m_screen->calls, (std::vector<std::string>{"ready", "pause"}));
}

// The two entries differ just in their own "t": Chartboost's 12 s lie within 25 s but beyond the 8
// s from iLTS. The second case ends at 10.5 s, before Chartboost would have cached its ad.
const LateChartboostCase kLateChartboostCases[] = {
    // Found by the poll right after the library cached it; the others are never asked.
    {"OwnTimeoutWaits", R"(ChartBoost:{"appId":"a","appSignature":"s","_c":{"t":25}})", "ChartBoost", 12, 1},
    // 8 s, then AdMob's error at 8.5 s and MoPub's ad at 10 s.
    {"ControllerTimeoutMovesOn", R"(ChartBoost:{"appId":"a","appSignature":"s"})", "MoPub", 10, 3},
};

INSTANTIATE_TEST_SUITE_P(Values, Y4InterstitialAdsControllerLateChartboostTest,
                         ::testing::ValuesIn(kLateChartboostCases),
                         [](const ::testing::TestParamInfo<LateChartboostCase>& info) { return info.param.name; });

} // namespace

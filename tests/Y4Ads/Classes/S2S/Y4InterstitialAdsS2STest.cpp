/*
 * Exercises two interstitial adapters: one keeps the ad's HTML and builds its view at display, the
 * other renders the ad in an MRAID screen first and is ready once that has loaded. The fixture
 * makes adapters from names such as s2s:acme:1:{} and points them at one recorder, whose ordered
 * calls are the main evidence. Templates on the loopback server script the ad's side, while
 * several tests call the adapter's callbacks directly to stand in for taps, closes and failures.
 * Network answers come through the run loop, so steps that depend on them wait first.
 */
#include <gtest/gtest.h>

#include "Platform/UI/Application.h"
#include "S2SAdapterTestEnv.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"
#include "support/DesktopLinks.h"
#include "support/RecordingWebView.h"

namespace {

class Y4InterstitialAdsS2STest : public corvo::test::S2SAdapterTestEnv {
protected:
    void SetUp() override {
        S2SAdapterTestEnv::SetUp();
        controller.root = root;
    }
    void TearDown() override {
        // The recorder is detached from each adapter before the references go, so a late notice is
        // not recorded while the fixture is being taken down.
        for (auto& a : adapters)
            a->setDelegate(nullptr);
        adapters.clear();
        S2SAdapterTestEnv::TearDown();
    }
    // Gives null when the factory returns nothing or an adapter of another type, and then
    // registers nothing, so callers assert the result. Tests that need particular ad settings call
    // startServer with them before they come here.
    template <class T> std::shared_ptr<T> make(const std::string& name) {
        auto adapter = std::dynamic_pointer_cast<T>(Y4InterstitialAdapters::serverToServerAdapterForName(name));
        if (adapter) {
            adapter->setDelegate(&controller);
            adapters.push_back(adapter);
        }
        return adapter;
    }
    // The count covers the whole test, over all adapters made in it, and does not start again with
    // a new adapter.
    bool waitForCalls(std::size_t n) {
        return waitFor([&] { return controller.calls.size() >= n; });
    }
    corvo::test::ControllerRecorder controller;
    // Holds a reference to each adapter, so one made here outlives the test body and is released
    // in TearDown.
    std::vector<std::shared_ptr<Y4InterstitialAdsProviderBase>> adapters;
};

TEST_F(Y4InterstitialAdsS2STest, AStoredAdIsReadyAtOnceAndDisplayBuildsAndShowsIt) {
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<div style='background:#f00'>stored</div>", "text/html");
    });
    server.server().Get(R"(/(beacon|imp))", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // The template fetches /ad and passes the answer to storeAd, which keeps the HTML without
    // rendering it. The beacon and the impression tracker it sets are requested later, around the
    // display.
    startServer({{"interstitial-acme.1", fetchAndHand("/ad", "storeAd",
                                                      "y4s2s.setBeacon('@SERVER@/beacon');"
                                                      "y4s2s.setImpressionTrackers('@SERVER@/imp');")}},
                {{"s2SC", {{"e", "nexage"}}}});
    auto adapter = make<Y4InterstitialAdsS2S>("s2s:acme:1:{}");
    ASSERT_TRUE(adapter);
    EXPECT_TRUE(adapter->requestNewAd());
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(controller.calls, std::vector<std::string>{"ready"});
    EXPECT_TRUE(adapter->isAdReady());
    EXPECT_FALSE(adapter->adView()) << "nothing is rendered before display";

    EXPECT_TRUE(adapter->displayAd());
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"ready", "willBeShown"}));
    // The template, the ad, the beacon and the impression make four requests. The two trackers may
    // arrive in either order, so each is searched for in the log.
    ASSERT_TRUE(waitFor([&] { return server.log().size() >= 4; }));
    auto log = server.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "GET /beacon"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "GET /imp"), log.end());

    // Closing its browser closes the shown ad, whose own close reports it: dismissed once.
    adapter->mraidServiceOpenBrowserWithUrlString("http://127.0.0.1:9/shop/");
    adapter->vandrelBrowserClosed(*adapter->browser());
    // Leaves time for a second dismissal to turn up, which the exact comparison below would then
    // catch.
    runFor(2);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"ready", "willBeShown", "dismissed"}));

    // A new request starts over: the stored HTML of the first is gone.
    adapter->requestNewAd();
    EXPECT_FALSE(adapter->storedData());
    EXPECT_FALSE(adapter->isAdReady());
}

// A store link in the ad's browser leaves the app: the browser says so and closes, and the ad is
// dismissed once; that link and the ad's video link each reach the desktop once.
TEST_F(Y4InterstitialAdsS2STest, LeavingTheAppFromItsBrowserDismissesTheAdOnceAndOpensEachLinkOnce) {
    // Installed before the adapter opens its browser, so that the browser's web view is a
    // recording one and the test can drive its navigation by hand.
    corvo::test::RecordingWebView::Install install;
    corvo::test::DesktopLinks links;
    // The template's script is empty and no ad is requested. The test calls the adapter's MRAID
    // callbacks itself.
    startServer({{"interstitial-acme.1", "<script></script>"}}, {{"s2SC", {{"e", "nexage"}}}});
    auto adapter = make<Y4InterstitialAdsS2S>("s2s:acme:1:{}");
    ASSERT_TRUE(adapter);
    adapter->mraidServicePlayVideoWithUrlString("https://videos.example/clip.mp4");
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://videos.example/clip.mp4"});

    adapter->mraidServiceOpenBrowserWithUrlString("https://127.0.0.1:9/shop/");
    runFor(1);
    ASSERT_TRUE(adapter->browser());
    ASSERT_TRUE(install.last());
    const std::string store = std::string("https://") + Y4QXBrowser::kAppStoreHost + "/app/1";
    // False means that the web view must not load the link; it is handed to the system instead.
    EXPECT_FALSE(install.last()->navigate(store, pf::WebNavigationType::LinkClicked));
    runFor(2);
    // No ad was loaded or shown here, so the dismissal stands alone in the list.
    EXPECT_EQ(controller.calls, std::vector<std::string>{"dismissed"});
    EXPECT_EQ(links.opened(), (std::vector<std::string>{"https://videos.example/clip.mp4", store}));
    EXPECT_EQ(pf::Application::shared().openedURLs(), links.opened());
}

TEST_F(Y4InterstitialAdsS2STest, AStoredAdMakesTheEngineAdapterReadyAtOnce) {
    auto adapter = make<Y4InterstitialAdsS2SMP>("s2s:acme:1:{}");
    ASSERT_TRUE(adapter);
    // Hands the HTML over directly, with no template or request involved. The ready notice comes
    // within the call, so nothing is waited for.
    adapter->adDataReceivedForStoring(std::string("<div>stored</div>"));
    EXPECT_TRUE(adapter->isInterstitialReady());
    EXPECT_TRUE(adapter->isAdReady());
    EXPECT_EQ(controller.calls, std::vector<std::string>{"ready"});
    adapter->adFailed();
    EXPECT_FALSE(adapter->isInterstitialReady());
}

TEST_F(Y4InterstitialAdsS2STest, TheEngineScreenIsReadyOnlyOnceRenderedAndFiresClickTrackersOnTaps) {
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<div>engine interstitial</div>", "text/html");
    });
    server.server().Get("/click", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // In the acme template got runs once /ad has answered. It reads the result twice before
    // passing it on, which shows that reading does not use it up. The broken template fails at
    // once and serves the second adapter below.
    startServer({{"interstitial-acme.1",
                  "<script>function got() { y4s2s.getResult(); y4s2s.getResult();"
                  " y4s2s.setClickTrackers('@SERVER@/click'); y4s2s.loadAd(y4s2s.getResult()); y4s2s.finish(); }"
                  "y4s2s.getWithNextFunction('@SERVER@/ad', 'got');</script>"},
                 {"interstitial-broken.1", "<script>y4s2s.fail();</script>"}});
    auto adapter = make<Y4InterstitialAdsS2SMP>("s2s:acme:1:{}");
    ASSERT_TRUE(adapter);
    adapter->requestNewAd();
    // The screen exists before its page has finished loading. The test stops at that point to show
    // that the ready notice belongs to the end of the load and not to the creation of the screen.
    ASSERT_TRUE(waitFor([&] { return adapter->mraidController() != nullptr; }));
    EXPECT_TRUE(controller.calls.empty()) << "not ready before the screen has loaded";
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(controller.calls, std::vector<std::string>{"ready"});
    EXPECT_TRUE(adapter->isAdReady());
    // The value 2 has a single bit set, so the screen offers one orientation, and it refuses to
    // rotate as well.
    EXPECT_EQ(adapter->mraidController()->supportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(adapter->mraidController()->shouldAutorotate());

    adapter->displayAd();
    runFor(1); // the presentation's animation
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"ready", "willBeShown", "wasShown"}));
    adapter->interstitialDidReceiveTapEvent(*adapter->mraidController());
    // The tracker is requested in the background after the tap, so the test waits until it is the
    // latest entry in the server's log.
    ASSERT_TRUE(waitFor([&] { return server.log().back() == "GET /click"; }));
    adapter->interstitialDidDisappear(*adapter->mraidController());
    EXPECT_EQ(controller.calls.back(), "dismissed");
    // The adapter drops its screen on closing; another ad needs a new request.
    EXPECT_FALSE(adapter->mraidController());

    auto broken = make<Y4InterstitialAdsS2SMP>("s2s:broken:1");
    broken->requestNewAd();
    // The first adapter has left four calls: ready, willBeShown, wasShown and dismissed. The
    // failure of this one is therefore the fifth.
    ASSERT_TRUE(waitForCalls(5));
    EXPECT_EQ(controller.calls.back(), "failed");
    EXPECT_FALSE(broken->isAdReady());
}

TEST_F(Y4InterstitialAdsS2STest, LeavingTheAppFromTheEngineScreenDismissesTheAd) {
    logAds();
    // The level is set because the end of the test looks for a line in the ad log.
    Y4AdManager::setAdLoggingLevel(3);
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<div>engine interstitial</div>", "text/html");
    });
    startServer({{"interstitial-acme.1", "<script>function got() { y4s2s.loadAd(y4s2s.getResult()); y4s2s.finish(); }"
                                         "y4s2s.getWithNextFunction('@SERVER@/ad', 'got');</script>"}});
    auto adapter = make<Y4InterstitialAdsS2SMP>("s2s:acme:1:{}");
    ASSERT_TRUE(adapter);
    adapter->requestNewAd();
    ASSERT_TRUE(waitForCalls(1));
    ASSERT_TRUE(adapter->mraidController());
    // Goes through the screen's delegate, as the screen itself would, so this also shows that the
    // adapter is wired up as that delegate.
    adapter->mraidController()->delegate()->interstitialWillLeaveApplication(*adapter->mraidController());
    // The ad was never displayed, yet leaving the app still counts as its dismissal and releases
    // the screen.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"ready", "dismissed"}));
    EXPECT_FALSE(adapter->mraidController());
    EXPECT_NE(adLog().find("== S2S == interstitialWillLeaveApplication"), std::string::npos);
}

TEST_F(Y4InterstitialAdsS2STest, AFailedDisplayWebViewFailsTheMRAIDInterstitial) {
    logAds();
    Y4AdManager::setAdLoggingLevel(3);
    startServer({}, {{"s2SC", {{"e", "nexage"}}}});
    auto adapter = make<Y4InterstitialAdsS2S>("s2s:acme:1:{}");
    ASSERT_TRUE(adapter);
    corvo::test::RecordingWebView::Install install;
    // This web view merely fills the callback's argument; the adapter has requested nothing. The
    // failure must still reach the controller, and the log line joins the error's domain, code and
    // text.
    auto web = pf::WebView::make(pf::Rect{0, 0, 320, 480});
    adapter->webViewDidFailLoadWithError(*web, pf::Error{"web", -1001, "timed out"});
    EXPECT_EQ(controller.calls, std::vector<std::string>{"failed"});
    EXPECT_NE(adLog().find("== S2S == display web view failed with error: web -1001: timed out"), std::string::npos)
        << adLog();
}

} // namespace

namespace {

TEST_F(Y4InterstitialAdsS2STest, TheFingerprintStripIsReplacedOnTheKeyWindowAndLeavesWithTheAdapter) {
    setAdAttributes({{"useBannerFingerPrinting", true}});
    // Made directly and not through make, which would keep a second reference in adapters. The
    // reset below has to destroy the adapter for the strip to be taken down.
    auto adapter = std::make_shared<Y4InterstitialAdsS2SMP>();
    adapter->addFingerprint(2);
    // Keeping the old strip in a local lets the test see that it has left its window after the
    // adapter has replaced it.
    auto first = adapter->fingerprintView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview().get(), window.get());
    adapter->addFingerprint(3);
    EXPECT_FALSE(first->superview());
    auto second = adapter->fingerprintView();
    ASSERT_TRUE(second);
    // The strip sits at the top edge of the window.
    EXPECT_EQ(second->frame().y(), 0);
    adapter.reset();
    EXPECT_FALSE(second->superview());

    // With the setting off the same call adds no view.
    setAdAttributes({{"useBannerFingerPrinting", false}});
    auto plain = std::make_shared<Y4InterstitialAdsS2SMP>();
    plain->addFingerprint(2);
    EXPECT_FALSE(plain->fingerprintView());
}

} // namespace

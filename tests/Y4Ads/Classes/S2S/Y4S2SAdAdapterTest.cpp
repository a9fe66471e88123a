/*
 * Takes S2S banner adapters from the provider factory, loads an ad from a local test server and
 * reads the outcome from the calls the banner recorded. A test registers its routes, starts the
 * server with template pages and ad attributes, makes an adapter, and then pumps the run loop
 * until the banner is called or a wait runs out. The attributes decide the type that comes out:
 * with "e" set to "nexage" it is Y4S2SAdAdapter, without it Y4S2SMPAdAdapter. The server must
 * therefore be started before the adapter is made.
 */
#include <gtest/gtest.h>

#include "Platform/UI/WebView.h"
#include "S2SAdapterTestEnv.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"
#include "Y4Ads/Classes/S2S/Y4S2SAdAdapter.h"
#include "support/RecordingWebView.h"

namespace {

class Y4S2SAdAdapterTest : public corvo::test::S2SAdapterTestEnv {
protected:
    // The parameters pick the template: "acme:1:{}" and "acme:1" both load the page registered as
    // "banner-acme.1". They are set before the adapter is handed out, so a test can call
    // loadNewAd() at once.
    std::shared_ptr<Y4S2SBannerAdapter> make(const std::string& s2sParams) {
        auto adapter = std::dynamic_pointer_cast<Y4S2SBannerAdapter>(
            Y4BannerAdapters::adapterForProviderId(Y4AdProvider::kS2S, &banner));
        adapter->setS2sParams(s2sParams);
        adapters.push_back(adapter);
        return adapter;
    }
    // The adapters were given a pointer to the fixture's banner, so they are detached and released
    // before the base class tears its own state down.
    void TearDown() override {
        for (auto& a : adapters)
            a->setDelegate(nullptr);
        adapters.clear();
        S2SAdapterTestEnv::TearDown();
    }
    // Holds a strong reference to each adapter, so one made inside a single expression, as in
    // make("failing:1")->loadNewAd(), lives on while its load is still running.
    std::vector<std::shared_ptr<Y4S2SBannerAdapter>> adapters;
};

TEST_F(Y4S2SAdAdapterTest, WithNexageTheTemplatesAdIsAnMRAIDViewAndItsBrowserEndsTheAd) {
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<div style='background:#00f;width:728px;height:90px'>ad</div>", "text/html");
    });
    // The page fetches /ad and passes the body to loadAd; its extra script sets the fingerprint
    // that is read back as the number 2 below.
    startServer({{"banner-acme.1", fetchAndHand("/ad", "loadAd", "y4s2s.setFingerPrint('2');")}},
                {{"s2SC", {{"e", "nexage"}}}});
    auto adapter = std::dynamic_pointer_cast<Y4S2SAdAdapter>(make("acme:1:{}"));
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(adapter->getAdView());
    EXPECT_TRUE(adapter->loadNewAd());
    // The true from loadNewAd() comes before any result: the ad arrives later through the run
    // loop, so the view may be asked for only after this wait.
    ASSERT_TRUE(waitFor([&] { return !banner.calls.empty(); }));
    EXPECT_EQ(banner.calls, std::vector<std::string>{"loaded"});
    auto view = std::dynamic_pointer_cast<Y4QXMRAIDView>(adapter->getAdView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), (pf::Rect{0, 0, 728, 90}));
    EXPECT_EQ(adapter->s2sInterface()->fingerprintIndexValue(), 2);
    // It is viewable while the banner view shows it on screen, which it is not yet.
    EXPECT_TRUE(view->tracksViewability());
    EXPECT_FALSE(view->isViewable());

    // A resize may take the ad past the screen's edge, never its close area (top right by default).
    EXPECT_EQ(adapter->mraidViewShouldResizeToPositionAllowOffscreen(*view, {-50, 0, 768, 1024}, true), true);
    // The screen is 768 wide. Here the right edge lies at 100 + 768 = 868, so the top right corner
    // is off the screen; in the case before it lies at -50 + 768 = 718 and stays on.
    EXPECT_EQ(adapter->mraidViewShouldResizeToPositionAllowOffscreen(*view, {100, 0, 768, 1024}, true), false);
    // The right edge, 320, is on the screen this time, but the top is 20 above it and takes the
    // close area along.
    EXPECT_EQ(adapter->mraidViewShouldResizeToPositionAllowOffscreen(*view, {0, -20, 320, 250}, true), false);

    // A link opens the in-app browser; closing it dismisses and spends the adapter.
    adapter->mraidServiceOpenBrowserWithUrlString("http://127.0.0.1:9/shop/");
    ASSERT_TRUE(adapter->browser());
    adapter->vandrelBrowserClosed(*adapter->browser());
    EXPECT_EQ(banner.calls, (std::vector<std::string>{"loaded", "willPresent", "didDismiss"}));
    // The view, the bridge and the template are all dropped, so this adapter cannot show a second
    // ad.
    EXPECT_FALSE(adapter->adView());
    EXPECT_FALSE(adapter->s2sInterface());
    EXPECT_FALSE(adapter->s2sTemplate());
}

TEST_F(Y4S2SAdAdapterTest, TheEngineBannerFiresClickTrackersOnAClickAndEndsWithTheAd) {
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<div>engine ad</div>", "text/html");
    });
    // An empty 204 answer is enough for a tracker, since the test looks only at the server's log.
    server.server().Get("/click", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    startServer({{"banner-acme.1", fetchAndHand("/ad", "loadAd", "y4s2s.setClickTrackers('@SERVER@/click');")}});
    auto adapter = std::dynamic_pointer_cast<Y4S2SMPAdAdapter>(make("acme:1"));
    ASSERT_TRUE(adapter);
    adapter->loadNewAd();
    ASSERT_TRUE(waitFor([&] { return !banner.calls.empty(); }));
    EXPECT_EQ(banner.calls, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(adapter->getAdView());
    // The markup gives no size of its own, so 728 by 90 does not come from the page's HTML.
    EXPECT_EQ(adapter->getAdView()->frame().size, (pf::Size{728, 90}));
    EXPECT_TRUE(adapter->mraidController()->tracksViewability());

    // Suspending the app for the ad is what counts as the click. The banner is told before the
    // call returns, while the tracker is a network request and has to be waited for.
    adapter->appShouldSuspendForAd(*adapter->mraidController());
    EXPECT_EQ(banner.calls.back(), "willPresent");
    // The size is tested first because back() must not be called on an empty log.
    ASSERT_TRUE(waitFor([&] { return server.log().size() > 1 && server.log().back() == "GET /click"; }));
    adapter->adDidClose(*adapter->mraidController());
    EXPECT_EQ(banner.calls.back(), "didDismiss");
    EXPECT_FALSE(adapter->mraidController());
    EXPECT_FALSE(adapter->s2sInterface());
}

TEST_F(Y4S2SAdAdapterTest, AFailedDisplayWebViewFailsTheAdWithTheWebErrorAndCleansUp) {
    logAds();
    Y4AdManager::setAdLoggingLevel(3);
    startServer({}, {{"s2SC", {{"e", "nexage"}}}});
    auto adapter = std::dynamic_pointer_cast<Y4S2SAdAdapter>(make("acme:1:{}"));
    ASSERT_TRUE(adapter);
    // Has to come before WebView::make, so that the view made next is a recording one and needs no
    // web engine.
    corvo::test::RecordingWebView::Install install;
    auto web = pf::WebView::make(pf::Rect{0, 0, 320, 50});
    // The delegate method is called directly, without loading an ad. The banner's entry shows the
    // error's domain and code, while its text "offline" is looked for in the log.
    adapter->webViewDidFailLoadWithError(*web, pf::Error{"web", -1009, "offline"});
    EXPECT_EQ(banner.calls, std::vector<std::string>{"failed web -1009"});
    EXPECT_NE(adLog().find("== Banners S2S == display web view failed with error: web -1009: offline"),
              std::string::npos)
        << adLog();
    EXPECT_FALSE(adapter->s2sParams());
}

TEST_F(Y4S2SAdAdapterTest, FailuresReachTheBannerViewOnceAndAStoredAdNever) {
    server.server().Get("/ad", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<div>stored</div>", "text/html");
    });
    startServer(
        {{"banner-failing.1", "<script>y4s2s.fail();</script>"}, {"banner-storing.1", fetchAndHand("/ad", "storeAd")}},
        {{"s2SC", {{"e", "nexage"}}}});
    make("failing:1")->loadNewAd();
    ASSERT_TRUE(waitFor([&] { return !banner.calls.empty(); }));
    EXPECT_EQ(banner.calls, std::vector<std::string>{"failed ad load error 10037003"});

    // Cleared so that the next wait ends on a new call and not on the one left from the step
    // before.
    banner.calls.clear();
    // No page is registered under this name, and the banner gets the same error code as when a
    // page calls fail().
    make("missing:1")->loadNewAd();
    ASSERT_TRUE(waitFor([&] { return !banner.calls.empty(); }));
    EXPECT_EQ(banner.calls, std::vector<std::string>{"failed ad load error 10037003"});

    banner.calls.clear();
    auto storing = make("storing:1");
    storing->loadNewAd();
    ASSERT_TRUE(waitFor([&] { return server.log().size() > 1 && server.log().back() == "GET /ad"; }));
    // Once the server has seen the request, the loop runs for up to one more second, so that a
    // wrongly sent banner call would have time to arrive.
    pf::RunLoop::main().runUntil([&] { return !banner.calls.empty(); }, 1);
    EXPECT_TRUE(banner.calls.empty());
    EXPECT_FALSE(storing->getAdView());
}

} // namespace

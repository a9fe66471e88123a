/*
 * Takes one interstitial ad through its life against a recording web view and checks what its two
 * delegates hear. The fixture builds the ad from HTML, the recorder turns callbacks into texts in
 * one list, and the tests compare that list along the way. Order matters: the load has to finish
 * before showing works, and closing ends the ad, so a later show or close adds nothing to the
 * list.
 */
#include <gtest/gtest.h>

#include "MRAIDTestSupport.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDInterstitial.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/LogCapture.h"
#include "support/RecordingWebView.h"

using corvo::test::RecordingWebView;

namespace {

struct InterstitialRecorder : Y4QXMRAIDInterstitialDelegate {
    std::vector<std::string> calls;
    void mraidInterstitialAdReady(Y4QXMRAIDInterstitial& ad) override {
        // Readiness is asked inside the callback, so "ready YES" also shows that the flag is set
        // before the delegate is told.
        calls.push_back(std::string("ready ") + (ad.isAdReady() ? "YES" : "NO"));
    }
    void mraidInterstitialAdFailed(Y4QXMRAIDInterstitial&) override { calls.push_back("failed"); }
    void mraidInterstitialWillShow(Y4QXMRAIDInterstitial&) override { calls.push_back("willShow"); }
    void mraidInterstitialDidHide(Y4QXMRAIDInterstitial&) override { calls.push_back("didHide"); }
    void mraidInterstitialNavigateWithURL(Y4QXMRAIDInterstitial&, const std::string& url) override {
        calls.push_back("navigate " + url);
    }
};

class Y4QXMRAIDInterstitialTest : public corvo::test::MRAIDTestEnv {
protected:
    void TearDown() override {
        // The level is static and outlives the test, so a raised one would carry over into the
        // next.
        Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
        MRAIDTestEnv::TearDown();
    }
    std::shared_ptr<Y4QXMRAIDInterstitial> make(const std::string& html) {
        return Y4QXMRAIDInterstitial::
            initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewController(
                {}, html, "", &delegate, &recorder, root);
    }
    RecordingWebView::Install install;
    InterstitialRecorder delegate;
};

TEST_F(Y4QXMRAIDInterstitialTest, RefusedHtmlFailsBeforeTheInitialiserReturns) {
    auto ad = make("<body>x</body>");
    // The object still comes back after a refusal, so a caller learns of it from the delegate or
    // from isAdReady, not from a null pointer.
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"failed"});
    EXPECT_FALSE(ad->isAdReady());
    EXPECT_THROW(Y4QXMRAIDInterstitial::init(), std::logic_error);
}

TEST_F(Y4QXMRAIDInterstitialTest, ShowsOnlyWhenReadyAndHidesForGood) {
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelWarning);
    auto ad = make("<div>ad</div>");
    ASSERT_EQ(ad->mraidView()->frame(), (pf::Rect{0, 0, 768, 1024}));
    ad->show();
    EXPECT_TRUE(log.contains("MRAID - Interstitial: (W) interstitial is not ready to show"));
    EXPECT_FALSE(root->presentedViewController());

    install.last()->finish();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"ready YES"});
    ad->show();
    EXPECT_EQ(delegate.calls.back(), "willShow");
    EXPECT_TRUE(root->presentedViewController());
    pf::RunLoop::main().runFor(1);

    // Links and outside requests pass through; a resize changes nothing.
    auto web = install.last();
    web->navigate("http://127.0.0.1:9/shop/", pf::WebNavigationType::LinkClicked);
    // The address is percent-encoded in the command and decoded before it reaches the service
    // delegate: %3A%2F%2F comes out as ://.
    web->navigate("mraid://open?url=http%3A%2F%2Fx.test", pf::WebNavigationType::Other);
    web->navigate("mraid://setResizeProperties?width=100&height=100&offsetX=0&offsetY=0&customClosePosition=center&"
                  "allowOffscreen=true",
                  pf::WebNavigationType::Other);
    web->navigate("mraid://resize", pf::WebNavigationType::Other);
    // The link is still the last entry, which shows that the open and resize commands sent after
    // it told this delegate nothing.
    EXPECT_EQ(delegate.calls.back(), "navigate http://127.0.0.1:9/shop/");
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"open http://x.test"});
    EXPECT_FALSE(ad->mraidView()->resizeView());

    ad->setIsViewable(false);
    ad->setIsViewable(true);
    EXPECT_TRUE(ad->isViewable());

    ad->mraidView()->closeEventRegion()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate.calls.back(), "didHide");
    EXPECT_FALSE(ad->isAdReady());
    EXPECT_FALSE(ad->mraidView());
    // The view is dropped at once, but the dismissal is checked only after the loop has run.
    pf::RunLoop::main().runFor(1);
    EXPECT_FALSE(root->presentedViewController());

    const auto count = delegate.calls.size();
    ad->show();
    ad->close();
    EXPECT_EQ(delegate.calls.size(), count);
}

} // namespace

/*
 * Tests the full-screen MRAID view controller: which orientations it accepts, how it loads,
 * replaces and closes an ad, and which web view kind the system version selects. A recording web
 * view stands in for the real one, so a page finishes loading when the test calls finish and the
 * scripts sent to it can be read back. The screen passes events on to its delegate, here a
 * recorder that keeps them in order. Presentation and dismissal are animated, so the run loop is
 * given time after each.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/S2S/Y4MRAIDInterstitialViewController.h"
#include "support/RecordingWebView.h"

using corvo::test::RecordingWebView;

namespace {

struct ScreenRecorder : Y4MRAIDInterstitialViewControllerDelegate {
    std::vector<std::string> calls;
    void interstitialDidLoadAd(Y4MRAIDInterstitialViewController&) override { calls.push_back("load"); }
    void interstitialWillAppear(Y4MRAIDInterstitialViewController&) override { calls.push_back("willAppear"); }
    void interstitialDidAppear(Y4MRAIDInterstitialViewController&) override { calls.push_back("didAppear"); }
    void interstitialWillDisappear(Y4MRAIDInterstitialViewController&) override { calls.push_back("willDisappear"); }
    void interstitialDidDisappear(Y4MRAIDInterstitialViewController&) override { calls.push_back("didDisappear"); }
    void interstitialDidReceiveTapEvent(Y4MRAIDInterstitialViewController&) override { calls.push_back("tap"); }
};

class Y4MRAIDInterstitialViewControllerTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = pf::View::make<pf::Window>();
        root = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The orientation test sets no delegate and the last test makes no screen, so null is
        // allowed for. Detaching first keeps the release from reaching the recorder.
        if (screen)
            screen->setDelegate(nullptr);
        screen.reset();
        UiTestEnv::TearDown();
    }
    RecordingWebView::Install install;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> root;
    std::shared_ptr<Y4MRAIDInterstitialViewController> screen;
    ScreenRecorder recorder;
};

TEST_F(Y4MRAIDInterstitialViewControllerTest, ALandscapeScreenWithTheLandscapeRightMaskPrefersIt) {
    screen = Y4MRAIDInterstitialViewController::initWithFrame({0, 0, 1024, 768});
    // The kind follows from the frame: 1024 wide by 768 high is wider than it is high.
    EXPECT_EQ(screen->orientationType(), Y4MRAIDInterstitialViewController::kOrientationLandscape);
    screen->setSupportedOrientationMask(pf::ViewController::kMaskLandscapeRight);
    // The mask decides here. With landscape right alone the screen prefers 3 and refuses 1; with
    // the full mask it prefers 1, although the frame is still landscape.
    EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), 3);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(1));
    screen->setSupportedOrientationMask(pf::ViewController::kMaskAll);
    EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), 1);
    screen->disableAutorotate(true);
    EXPECT_FALSE(screen->shouldAutorotate());
}

TEST_F(Y4MRAIDInterstitialViewControllerTest, TheAdLoadsIsShownAndClosesThroughItsButton) {
    screen = Y4MRAIDInterstitialViewController::initWithFrame({0, 0, 768, 1024});
    screen->setDelegate(&recorder);
    screen->setFingerprintIndexType(2, 1);
    screen->startLoadingWithContent("<p>ad</p>");
    // The newest recording web view, which is the one that this load has just created.
    auto web = install.last();
    EXPECT_EQ(web->loads, std::vector<std::string>{"html:"});
    EXPECT_TRUE(screen->mraidController()->mraidWebView()->usesUIWebView()) << "system 7.1";
    EXPECT_FALSE(web->allowsInlineMediaPlayback());
    // Ends the page load by hand. The load notice and the set-up scripts follow from it.
    web->finish();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"load"});
    EXPECT_NE(std::find(web->scripts.begin(), web->scripts.end(), "mraid.setSupports('calendar',false);"),
              web->scripts.end());
    // The ready event goes last, so the page has heard its set-up by the time its own code starts
    // on it.
    EXPECT_EQ(web->scripts.back(), "mraid.fireReadyEvent()");
    // Held in a local so that the test can see it leave the screen when the second ad takes its
    // place.
    auto first = screen->interstitialView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), screen->view());
    EXPECT_FALSE(screen->configuration()) << "no ad network configuration";
    EXPECT_FALSE(screen->adConfiguration());
    screen->view()->setFrame({0, 0, 1024, 768});
    EXPECT_EQ(first->frame().size, (pf::Size{1024, 768})) << "the ad follows the screen's size";
    screen->view()->setFrame({0, 0, 768, 1024});

    // A second ad replaces the first view.
    screen->startLoadingWithContent("<p>second</p>");
    // The second load made a web view of its own, so the newest one is asked for again; web still
    // refers to the first.
    install.last()->finish();
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(screen->view()->subviews().size(), 1u);

    screen->presentInterstitialFromViewController(root);
    pf::RunLoop::main().runFor(1);
    // A tap on a link is a tap of the ad; requests wait until the screen has been shown.
    screen->mraidController()->setAppstoreUrl("");
    // Drops the entries from loading and appearing, which leaves the closing pair to compare.
    recorder.calls.clear();
    ASSERT_TRUE(screen->mraidController()->closeButton());
    // The touch travels from the button through the MRAID controller to the screen, which
    // dismisses itself, reports both steps and lets go of its ad view.
    screen->mraidController()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    pf::RunLoop::main().runFor(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"willDisappear", "didDisappear"}));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(screen->interstitialView());
}

TEST_F(Y4MRAIDInterstitialViewControllerTest, TheNewerWebViewKindFromSystemEightOn) {
    auto device = pf::Device::current();
    device.systemVersion = "8.1";
    pf::Device::setFacts(device);
    // The choice is a static function that reads the device facts when called, so no screen or
    // controller is needed. On 7.1, in the test above, the answer is the older kind.
    EXPECT_FALSE(Y4MRController::shouldUseUIWebView());
}

} // namespace

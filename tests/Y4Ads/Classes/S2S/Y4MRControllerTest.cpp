#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"
#include "Y4Ads/Classes/S2S/Y4MRController.h"
#include "support/RecordingWebView.h"

using corvo::test::RecordingWebView;
using pf::WebNavigationType;

namespace {

// Records the notices in order and marks a load that came without a view, so that a missing view
// shows up in the comparison. The presenter is the screen that the browser is presented on.
struct MRControllerRecorder : Y4MRControllerDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<pf::ViewController> presenter;
    void adDidLoad(Y4MRController&, const std::shared_ptr<pf::View>& view) override {
        calls.push_back(view ? "loaded" : "loaded without a view");
    }
    void adDidFailToLoad(Y4MRController&) override { calls.push_back("failed"); }
    void adWillClose(Y4MRController&) override { calls.push_back("willClose"); }
    void adDidClose(Y4MRController&) override { calls.push_back("didClose"); }
    void appShouldSuspendForAd(Y4MRController&) override { calls.push_back("suspend"); }
    void appShouldResumeFromAd(Y4MRController&) override { calls.push_back("resume"); }
    std::shared_ptr<pf::ViewController> viewControllerForPresentingModalView() override { return presenter; }
};

class Y4MRControllerTest : public corvo::test::AdsTestEnv {
protected:
    void SetUp() override {
        AdsTestEnv::SetUp();
        // The application object is shared, so it is reset before and after each test.
        pf::Application::resetForTests();
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
        root = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        recorder.presenter = root;
    }
    void TearDown() override {
        // The parameterised and static checks may leave no controller. It is detached and released
        // before the window and the root screen that its ad can be shown in.
        if (controller)
            controller->setDelegate(nullptr);
        controller.reset();
        window.reset();
        root.reset();
        recorder.presenter.reset();
        pf::Application::resetForTests();
        AdsTestEnv::TearDown();
    }
    // Starts a load and returns its web view with the page still pending, so the test chooses
    // between finish and fail. The delegate is set before the load starts, so no notice is missed.
    std::shared_ptr<RecordingWebView> load(int placement, const pf::Rect& frame = {0, 0, 728, 90}) {
        controller = Y4MRController::initWithAdViewFrameAdPlacementType(frame, placement);
        controller->setDelegate(&recorder);
        controller->loadAdWithContent("<p>ad</p>");
        return install.last();
    }
    // Keeps the scripts that begin with mraid. and leaves out the others, such as the margin
    // reset. A match at position 0 makes it a test of the prefix.
    static std::vector<std::string> mraidScripts(const std::shared_ptr<RecordingWebView>& web) {
        std::vector<std::string> out;
        for (const auto& s : web->scripts)
            if (s.rfind("mraid.", 0) == 0)
                out.push_back(s);
        return out;
    }

    RecordingWebView::Install install;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> root;
    std::shared_ptr<Y4MRController> controller;
    MRControllerRecorder recorder;
};

TEST_F(Y4MRControllerTest, AnInlineAdLoadsItsHtmlAndTellsThePageAFixedSetUpOnce) {
    auto web = load(Y4MRController::kInline);
    EXPECT_EQ(web->loads, std::vector<std::string>{"html:"}) << "no base URL";
    EXPECT_EQ(web->lastHtml, "<p>ad</p>");
    EXPECT_TRUE(controller->isLoading());
    ASSERT_EQ(web->userScripts.size(), 1u) << "the page script, in every document";
    ASSERT_TRUE(controller->adView());
    EXPECT_EQ(controller->adView()->frame(), (pf::Rect{0, 0, 728, 90}));
    EXPECT_FALSE(controller->closeButton()) << "a banner has no close control";
    EXPECT_FALSE(web->allowsInlineMediaPlayback());
    EXPECT_FALSE(web->isScrollEnabled());
    EXPECT_TRUE(recorder.calls.empty());

    web->finish();
    EXPECT_FALSE(controller->isLoading());
    // The margins are reset before anything MRAID is sent.
    EXPECT_EQ(web->scripts.front(), "document.body.style.margin='0';document.body.style.padding='0'");
    // The order matters to the page: what is supported, the placement, the state and the sizes
    // come first, and the ready event closes the list. The sizes are the 768 by 1024 screen and
    // the ad's own frame of 728 by 90.
    EXPECT_EQ(mraidScripts(web), (std::vector<std::string>{
                                     "mraid.setSupports('sms',false);", "mraid.setSupports('tel',false);",
                                     "mraid.setSupports('calendar',false);", "mraid.setSupports('storePicture',false);",
                                     "mraid.setSupports('inlineVideo',false);", "mraid.setPlacementType('inline');",
                                     "mraid.fireStateChangeEvent('default');",
                                     "mraid.setScreenSize(768,1024);mraid.setMaxSize(768,1024);"
                                     "mraid.setDefaultPosition(0,0,728,90);mraid.setCurrentPosition(0,0,728,90);",
                                     "mraid.fireReadyEvent()"}));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"loaded"});

    // A later page (a link followed inside the ad) only gets its margins reset.
    web->scripts.clear();
    web->finish();
    EXPECT_TRUE(mraidScripts(web).empty());
    EXPECT_EQ(recorder.calls.size(), 1u);
    // A failure after the ad has loaded is no load failure.
    web->fail(pf::Error{"web", -1, "gone"});
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(Y4MRControllerTest, AnAdThatFailsToLoadIsReportedOnce) {
    auto web = load(Y4MRController::kInline);
    web->fail(pf::Error{"web", -1009, "offline"});
    // The load has already ended with the first failure, so a repeat adds no notice.
    web->fail(pf::Error{"web", -1009, "offline"});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"failed"});
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(Y4MRControllerTest, AnInterstitialClosesThroughItsButtonOrThePage) {
    auto web = load(Y4MRController::kInterstitial, {0, 0, 768, 1024});
    web->finish();
    EXPECT_NE(std::find(web->scripts.begin(), web->scripts.end(), "mraid.setPlacementType('interstitial');"),
              web->scripts.end());
    ASSERT_TRUE(controller->closeButton());
    // The button is 50 wide and sits in the top right corner: 768 - 50 = 718.
    EXPECT_EQ(controller->closeButton()->frame(), (pf::Rect{718, 0, 50, 50}));
    EXPECT_TRUE(controller->closeButton()->currentBackgroundImage());
    recorder.calls.clear();
    controller->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"willClose", "didClose"}));

    recorder.calls.clear();
    EXPECT_FALSE(web->navigate("mraid://close", WebNavigationType::Other));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"willClose", "didClose"}));
    // Changing the type takes the existing button away at once, without another load.
    controller->setCloseButtonType(Y4MRController::kCloseButtonNone);
    EXPECT_FALSE(controller->closeButton());
}

TEST_F(Y4MRControllerTest, ClicksGoToTheAgentAndWaitWhileRequestsAreOff) {
    auto web = load(Y4MRController::kInline);
    web->finish();
    // The ad is put on a visible screen, as an owner would do with the loaded view.
    root->view()->addSubview(controller->adView());
    recorder.calls.clear();

    // Requests are ignored while the owner has them switched off (a screen in transition).
    controller->setRequestHandlingEnabled(false);
    // The navigation is refused either way; the empty list of calls is what shows that the close
    // had no effect.
    EXPECT_FALSE(web->navigate("mraid://close", WebNavigationType::Other));
    EXPECT_FALSE(web->navigate("http://127.0.0.1:9/shop/", WebNavigationType::LinkClicked));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(root->presentedViewController());
    // Switches requests on again. The calls are still empty afterwards, so what arrived in the
    // meantime was dropped and is not carried out late.
    controller->handlePresentation();
    EXPECT_TRUE(controller->isRequestHandlingEnabled());

    // A telephone link opens nothing; a clicked link suspends the app for the agent's browser.
    EXPECT_FALSE(web->navigate("tel:5550100", WebNavigationType::LinkClicked));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(web->navigate("http://127.0.0.1:9/shop/", WebNavigationType::LinkClicked));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"suspend"});
    ASSERT_TRUE(controller->destinationDisplayAgent()->browser());
    EXPECT_EQ(root->presentedViewController(), controller->destinationDisplayAgent()->browser());
    // Other navigations (the ad's own frames, reloads) load inside.
    EXPECT_TRUE(web->navigate("http://127.0.0.1:9/frame.html", WebNavigationType::Other));
}

TEST_F(Y4MRControllerTest, AnOpenRequestSuspendsTheAppAndResumesItWhenNothingWasShown) {
    auto web = load(Y4MRController::kInline);
    web->finish();
    recorder.calls.clear();
    // A telephone link shows nothing, so the app resumes at once.
    EXPECT_FALSE(web->navigate("mraid://open?url=tel%3A5550100", WebNavigationType::Other));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"suspend", "resume"}));
    EXPECT_FALSE(root->presentedViewController());

    recorder.calls.clear();
    EXPECT_FALSE(web->navigate("mraid://open?url=http%3A%2F%2F127.0.0.1%3A9%2Fshop%2F", WebNavigationType::Other));
    // There is no resume this time, because the browser has been presented and covers the app.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"suspend"});
    ASSERT_TRUE(controller->destinationDisplayAgent()->browser());
    EXPECT_EQ(root->presentedViewController(), controller->destinationDisplayAgent()->browser());
}

// One row of the table below: the system version, the ad settings as the server would send them,
// and whether the older web view kind is expected. The name becomes part of the test's name.
struct WebViewKindCase {
    const char* name;
    const char* systemVersion;
    nlohmann::json adSettings;
    bool uiWebView;
};

class Y4MRControllerWebViewKindTest : public Y4MRControllerTest,
                                      public ::testing::WithParamInterface<WebViewKindCase> {};

TEST_P(Y4MRControllerWebViewKindTest, TheOlderKindOnOldSystemsOrWhenTheServerAsks) {
    auto device = pf::Device::current();
    device.systemVersion = GetParam().systemVersion;
    // The version and the settings are put in place before the load, because the kind is settled
    // when the web view is created.
    pf::Device::setFacts(device);
    setAdAttributes(GetParam().adSettings);
    load(Y4MRController::kInline);
    EXPECT_EQ(Y4MRController::shouldUseUIWebView(), GetParam().uiWebView);
    // The rule and the web view that was made are checked separately, so a controller that ignored
    // the rule would be noticed.
    EXPECT_EQ(controller->mraidWebView()->usesUIWebView(), GetParam().uiWebView);
}

// Version 7.1 gives the older kind without any switch. From 8.0 on the switch decides: true and
// the number 1 turn the older kind on, while false, a missing switch and the text yes leave it
// off.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Y4MRControllerWebViewKindTest,
    ::testing::Values(WebViewKindCase{"System7WithoutSwitch", "7.1", nlohmann::json::object(), true},
                      WebViewKindCase{"System8WithoutSwitch", "8.0", nlohmann::json::object(), false},
                      WebViewKindCase{"System9WithSwitchOn", "9.3", {{"s2SC", {{"uUWV", true}}}}, true},
                      WebViewKindCase{"System9WithSwitchAsNumber", "9.3", {{"s2SC", {{"uUWV", 1}}}}, true},
                      WebViewKindCase{"System9WithSwitchOff", "9.3", {{"s2SC", {{"uUWV", false}}}}, false},
                      WebViewKindCase{"System9WithSwitchAsText", "9.3", {{"s2SC", {{"uUWV", "yes"}}}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4MRControllerTest, ATrackedBannerTellsThePageWhetherItCanBeSeen) {
    // Built by hand and not with load, because tracking has to be on before the content is loaded.
    controller = Y4MRController::initWithAdViewFrameAdPlacementType({0, 0, 728, 90}, Y4MRController::kInline);
    controller->setDelegate(&recorder);
    controller->setTracksViewability(true);
    controller->loadAdWithContent("<p>ad</p>");
    auto web = install.last();
    EXPECT_FALSE(controller->isViewable()) << "not in a window yet";
    auto adView = controller->adView();
    // Lies fully inside the 768 by 1024 window: 20 + 728 = 748 across, and 934 + 90 = 1024 puts it
    // on the bottom edge.
    adView->setFrame({20, 934, 728, 90});
    root->view()->addSubview(adView);
    // Visibility is measured at intervals, so one interval must pass before the change is seen.
    pf::RunLoop::main().runFor(Y4QXViewabilityTracker::kInterval);
    EXPECT_TRUE(controller->isViewable());

    // The page hears it with its set-up, before ready, and every change after.
    web->finish();
    auto setup = mraidScripts(web);
    // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(setup.size(), 2u);
    EXPECT_EQ(setup[setup.size() - 2], "mraid.fireViewableChangeEvent(true);");
    web->scripts.clear();
    // Another screen on top covers the banner although it stays in its window. That counts as not
    // viewable, and the page is told so once.
    root->presentViewController(pf::ViewController::make<pf::ViewController>(), false);
    pf::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(controller->isViewable());
    EXPECT_EQ(mraidScripts(web), std::vector<std::string>{"mraid.fireViewableChangeEvent(false);"});

    // Without tracking the page hears nothing.
    controller->setTracksViewability(false);
    root->dismissViewControllerAnimated(false);
    pf::RunLoop::main().runFor(0.5);
    // The covering screen is gone and the banner is in sight again, but with tracking off the
    // controller no longer takes notice.
    EXPECT_FALSE(controller->isViewable());
}

} // namespace

// The scene's screen services: the store button and its page, the grid load, the controls after a
// full premium ad, the news and child-mode answers, and the older info views and helpers of the
// base screen.
#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Classes/Shell/Y4HTMLStoreAdAppsGridViewController.h"
#include "Classes/Shell/Y4UpdateAppBanner.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"
#include "support/RecordingWebView.h"

using scenetest::SceneFixture;

namespace {

// The scene is put into a real window as its root screen, so that it can present pages and show
// banners. Tests then change the shared grid, delegate or ad flags, send the event the scene
// reacts to, and let time run before they look at its buttons and presented screen.
class ParlinoViewControllerServicesTest : public SceneFixture {
protected:
    // The base fixture goes first because it supplies the scene used below. The shared objects are
    // reset before the window makes the scene appear, so that its appearance finds a known state.
    void SetUp() override {
        SceneFixture::SetUp();
        // The child-mode setting, whatever registry an earlier test of this process left.
        Y4SettingsController::resetSharedControllerForTests();
        Y4CorvoSettingsController::install();
        AppsGridNews::resetSharedForTests();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4UpdateAppBanner::resetForTests();
        MurrelAppDelegate::getDelegate(); // the shell's host
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(std::static_pointer_cast<pf::ViewController>(scene));
        // Half a second lets the appearance finish before a test acts.
        runFor(0.5);
    }
    void TearDown() override {
        // A page the scene presents goes before the environment waits for its load.
        if (scene->presentedViewController())
            scene->dismissViewControllerAnimated(false);
        window.reset();
        AppsGridNews::resetSharedForTests();
        Y4UpdateAppBanner::resetForTests();
        pf::Reachability::setStandIn(std::nullopt);
        SceneFixture::TearDown();
    }
    // A configuration that offers the store page.
    static void offerStore() {
        // The grid first takes a dictionary with the info page, passed with the cached-data flag
        // set, and then gets the store button's page directly. Callers must still post the grid
        // load, since the scene refreshes its button on that notification.
        auto grid = AppsGridNews::sharedAppGrid();
        grid->updateAppsGridWithJSONDictIsCachedData({{"infoShopUrl", "https://shop.test/info"}}, true);
        grid->setButtonShopUrl(std::string("https://shop.test/page.html"));
    }
    // Posting the notification by hand takes the place of a grid download, so a test chooses the
    // moment at which the scene hears of it.
    static void postGridLoad() { pf::NotificationCenter::defaultCenter().post("y4n_gridHasBeenLoaded"); }

    // As a member it is in place before SetUp() and lasts until after TearDown(), so it covers the
    // whole life of the window and of the pages opened in it.
    corvo::test::RecordingWebView::Install webViews;
    std::shared_ptr<pf::Window> window;
};

TEST_F(ParlinoViewControllerServicesTest, TheStoreButtonShowsOnceTheGridOffersAStoreAndOpensItsPage) {
    ASSERT_TRUE(scene->btnStoreAd());
    // The button exists from the start but stays hidden until a grid load finds a store page.
    EXPECT_TRUE(scene->btnStoreAd()->isHidden());
    offerStore();
    postGridLoad();
    runFor(0.5);
    EXPECT_FALSE(scene->btnStoreAd()->isHidden()) << "a grid load refreshes the store button";
    scene->hideControls();
    EXPECT_TRUE(scene->btnStoreAd()->isHidden()) << "it goes with the basic controls";
    scene->showControls();
    EXPECT_FALSE(scene->btnStoreAd()->isHidden());

    // The store opens on touch down, unlike the record and close buttons of the sharing tests,
    // which act on touch up inside.
    scene->btnStoreAd()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    runFor(1);
    // The cast gives null when nothing is presented and also when another kind of screen is, so
    // one check covers both.
    EXPECT_TRUE(std::dynamic_pointer_cast<Y4HTMLStoreAdAppsGridViewController>(scene->presentedViewController()));
    EXPECT_TRUE(scene->animationsPaused()) << "the scene pauses before the store shows";
}

TEST_F(ParlinoViewControllerServicesTest, WithoutAStoreTheButtonStaysHiddenAndDoesNothing) {
    postGridLoad();
    runFor(0.5);
    EXPECT_TRUE(scene->btnStoreAd()->isHidden());
    // The handler is called directly because a hidden button cannot be tapped. It has to check for
    // a store page itself and must neither present nor pause without one.
    scene->touchStoreAd();
    runFor(1);
    EXPECT_FALSE(scene->presentedViewController());
    EXPECT_FALSE(scene->animationsPaused());
}

TEST_F(ParlinoViewControllerServicesTest, AGridLoadOffersTheUpdateBannerOnTheVisibleScreen) {
    auto grid = AppsGridNews::sharedAppsGridNews();
    grid->setUpdateUrl(std::string("https://store.test/corvo"));
    grid->setUpdateTitle(std::string("Corvo 2 is here"));
    // Setting the address and title alone brings no banner. It takes the grid load to put it on
    // screen.
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView());
    postGridLoad();
    runFor(1);
    auto banner = Y4UpdateAppBanner::getUpdateBannerView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview(), scene->view());
}

TEST_F(ParlinoViewControllerServicesTest, TheControlsComeBackAfterAFullPremiumAd) {
    scene->setIsRichMediaAdDisplayed(true);
    // The ad is announced before the pause, in the order a full ad goes through. With the
    // displayed flag set, the pause hides the controls, and the resume shows them again and clears
    // the flag.
    scene->Y4PremiumAdManagerWillShowAd(false);
    scene->pauseAnimations();
    EXPECT_TRUE(scene->aboutButton()->isHidden());
    EXPECT_TRUE(scene->btnCorvoGuitar()->isHidden());
    EXPECT_TRUE(scene->recordVideoButton()->isHidden());
    scene->resumeAnimations();
    EXPECT_FALSE(scene->isRichMediaAdDisplayed());
    EXPECT_FALSE(scene->aboutButton()->isHidden());
    EXPECT_FALSE(scene->btnCorvoGuitar()->isHidden());
    EXPECT_FALSE(scene->recordVideoButton()->isHidden());
    EXPECT_FALSE(scene->basicControlsHidden());

    // A floater (no full ad) leaves the controls as they are.
    scene->hideControls();
    // The flag was cleared by the resume above, so this second pause and resume must not bring
    // back controls that were hidden on purpose.
    scene->pauseAnimations();
    scene->resumeAnimations();
    EXPECT_TRUE(scene->aboutButton()->isHidden());
}

TEST_F(ParlinoViewControllerServicesTest, TheSceneAnswersNoToAPushStart) {
    // The delegate really holds a push start here, so the scene's answer is shown to be
    // independent of it.
    MurrelAppDelegate::getDelegate()->setDidReceivePushNotification(true);
    EXPECT_FALSE(scene->didReceivePushNotification());
}

// One answer to the child-mode question: the index of the button pressed, the setting it must lead
// to, and the name the test run shows for the case.
struct ChildModeCase {
    const char* name;
    int index;
    bool childMode;
};

class ParlinoViewControllerChildModeTest : public ParlinoViewControllerServicesTest,
                                           public ::testing::WithParamInterface<ChildModeCase> {};

TEST_P(ParlinoViewControllerChildModeTest, TheAnswerByButtonSetsChildModeAndResumes) {
    const auto& c = GetParam();
    // The setting starts as the opposite of the expected one, so the answer has to change it. For
    // button 0 it starts off and must end up on.
    MurrelAppDelegate::getDelegate()->setChildMode(!c.childMode);
    scene->pauseAnimations();
    scene->childModeSelectedWithButtonIndex(c.index);
    EXPECT_EQ(MurrelAppDelegate::getDelegate()->childMode(), c.childMode);
    EXPECT_FALSE(scene->animationsPaused());
    // Child mode hides the record button: button 0 leaves it hidden, button 1 leaves it visible.
    EXPECT_EQ(scene->recordVideoButton()->isHidden(), c.childMode) << "the controls follow child mode";
    // The delegate is shared by the whole process, so the setting goes back to off for the tests
    // that follow.
    MurrelAppDelegate::getDelegate()->setChildMode(false);
}

// The last argument names each case after its own field instead of a number. GoogleTest accepts
// only unique names made of letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(Buttons, ParlinoViewControllerChildModeTest,
                         ::testing::Values(ChildModeCase{"YesTurnsItOn", 0, true},
                                           ChildModeCase{"NoTurnsItOff", 1, false}),
                         [](const ::testing::TestParamInfo<ChildModeCase>& info) { return info.param.name; });

TEST_F(ParlinoViewControllerServicesTest, AMediaScreenClosingBringsTheSceneBack) {
    // The media preview tells the scene, its delegate, when it closes.
    auto gallery = MediaPreviewViewController::initWithDelegate(scene);
    // The scene must hold the gallery before it closes, so that the checks below can show that
    // closing dismisses it, drops this reference and resumes the animations.
    scene->setMediaView(gallery);
    scene->presentViewController(gallery, true);
    scene->pauseAnimations();
    runFor(1);
    gallery->close();
    runFor(1);
    EXPECT_FALSE(scene->presentedViewController());
    EXPECT_FALSE(scene->mediaView());
    EXPECT_FALSE(scene->animationsPaused());
}

TEST_F(ParlinoViewControllerServicesTest, TheOlderInfoViewsCloseAndTheHelpersAnswer) {
    auto about = pf::View::make<pf::View>(pf::Rect{0, 0, 10, 10});
    auto tabletAbout = pf::ViewController::make<AboutViewControllerIpad>();
    tabletAbout->setDelegate(scene);
    scene->view()->addSubview(about);
    scene->setAboutView(about);
    scene->setAboutViewControllerIpad(tabletAbout);
    scene->presentViewController(tabletAbout, false);
    runFor(1);
    // An empty set of touches and no event are enough, so the screen closes wherever it is
    // touched.
    tabletAbout->touchesEnded({}, nullptr); // the about screen tells the scene, its delegate
    runFor(1);
    EXPECT_FALSE(scene->presentedViewController());
    EXPECT_FALSE(scene->aboutViewControllerIpad());

    // The answer is no simple threshold: 5 counts as slow although 3 does not.
    EXPECT_TRUE(MurrelViewController::isDeviceSlow(1));
    EXPECT_TRUE(MurrelViewController::isDeviceSlow(5));
    EXPECT_FALSE(MurrelViewController::isDeviceSlow(3));
    EXPECT_EQ(MurrelViewController::bundlePath("AboutQoz.txt"), pf::Sandbox::bundlePath() + "/AboutQoz.txt");
    EXPECT_EQ(MurrelViewController::documentsPath("x.plist"), pf::Sandbox::documentsPath() + "/x.plist");
    EXPECT_FALSE(scene->getIsShowingMicPopup());
    EXPECT_FALSE(scene->getIsShowingAgeScreeningPopup());
    // Addresses opened by earlier tests may still be in the list, so the check is on one more than
    // before.
    const auto opened = pf::Application::shared().openedURLs().size();
    scene->openAboutUrl();
    ASSERT_EQ(pf::Application::shared().openedURLs().size(), opened + 1);
    // A search that starts at position 0 and finds the text there means the address begins with
    // it. The size check above makes sure that the list has a last entry.
    EXPECT_EQ(pf::Application::shared().openedURLs().back().rfind("https://", 0), 0u);
}

} // namespace

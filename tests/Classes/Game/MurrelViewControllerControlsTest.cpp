/*
 * Tests the game screen's buttons and the views laid over its scene: their frames on each device,
 * when they hide, what they open and how one view replaces another. A test starts the screen
 * through the shared fixture, calls its methods or sends touches, then reads back frames, hidden
 * flags and parents. Much of what decides the result lives outside the screen, in user defaults,
 * the shared grid, the settings and the gallery helper, so it has to be set before the call that
 * reads it. Delays and animations pass only as far as runFor moves the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Classes/Shell/Y4UpdateAppBanner.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryPicker.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"
#include "support/DesktopLinks.h"
#include "support/ScriptedPlatformPlayer.h"

namespace murreltest {
namespace {

// The comparison is exact, with no tolerance, so the expected numbers in the case tables have to
// be the very values the layout produces.
bool sameRect(const pf::Rect& a, const pf::Rect& b) {
    return a.origin == b.origin && a.size == b.size;
}

// Used as the failure message, since EXPECT_TRUE over sameRect would otherwise report only "false"
// and not the frame that was found.
std::string str(const pf::Rect& r) {
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
           ", " + std::to_string(r.size.height) + ")";
}

class MurrelViewControllerControlsTest : public MurrelFixture {};

// The expected layout for one device. Sizes are in the screen's coordinates from the top left,
// except infoLeft, which counts from the right edge, and labelRise, which counts up from the
// record button's bottom.
struct LayoutCase {
    const char* name;
    pf::DeviceProfile profile;
    double button;   // record and gallery buttons' side
    double infoLeft; // info x from the right edge, with the grid button hidden (shifted)
    double infoTop;
    double infoSide;
    double labelRise; // the countdown label starts this far above the record button's bottom
    double labelHeight;
    pf::ContentMode contentMode;
};

class MurrelViewControllerLayoutTest : public MurrelFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MurrelViewControllerLayoutTest, ButtonsPerDevice) {
    const LayoutCase c = GetParam();
    // The profile has to be in place before start(), because the buttons get their frames while
    // the screen is set up.
    pf::Device::setProfile(c.profile);
    start();
    const double w = Y4CatUtils::realScreenWidth();
    const double b = c.button;
    EXPECT_TRUE(sameRect(screen->recordVideoButton()->frame(), pf::Rect(0, 0, b, b)))
        << str(screen->recordVideoButton()->frame());
    // The gallery button stands directly to the right of the record button with the same side, so
    // its x equals the button side: 120 on the tablet, 60 on the phones.
    EXPECT_TRUE(sameRect(screen->btnMedia()->frame(), pf::Rect(b, 0, b, b))) << str(screen->btnMedia()->frame());
    // The infoLeft values hold only while the grid button is hidden. This is asserted first, so a
    // wrong starting state is not reported as a wrong info frame.
    ASSERT_TRUE(screen->isGridButtonHidden());
    EXPECT_TRUE(sameRect(screen->aboutButton()->frame(), pf::Rect(w - c.infoLeft, c.infoTop, c.infoSide, c.infoSide)))
        << str(screen->aboutButton()->frame());
    // The label may reach below the button. On the tablet it starts at 120 - 20 = 100 and is 24
    // high, so it ends at 124; on the phones it runs from 60 - 5 = 55 to 75.
    EXPECT_TRUE(sameRect(screen->countDownLabel()->frame(), pf::Rect(0, b - c.labelRise, b, c.labelHeight)))
        << str(screen->countDownLabel()->frame());
    // Checked twice: the mode the screen would choose, and the mode the animated view was really
    // given.
    EXPECT_EQ(screen->getAnimatedViewContentMode(), c.contentMode);
    EXPECT_EQ(screen->myAnimatedView()->contentMode(), c.contentMode);
}

// The info offsets are written as a distance less the shift for the hidden grid button: 190 - 116
// = 74 on the tablet and 100 - 53 = 47 on the phones. On a 768 wide tablet that puts the info
// button at x = 694.
INSTANTIATE_TEST_SUITE_P(Devices, MurrelViewControllerLayoutTest,
                         ::testing::Values(LayoutCase{"Tablet", pf::DeviceProfile::Tablet, 120, 190 - 116, 40, 40, 20,
                                                      24, pf::ContentMode::Top},
                                           LayoutCase{"Phone", pf::DeviceProfile::Phone, 60, 100 - 53, 17, 30, 5, 20,
                                                      pf::ContentMode::Center},
                                           LayoutCase{"TallPhone", pf::DeviceProfile::TallPhone, 60, 100 - 53, 17, 30,
                                                      5, 20, pf::ContentMode::Top}),
                         [](const auto& info) { return std::string(info.param.name); });

// A view moves to the other half only when it is on the wrong side for its default and mirroring.
struct MirrorCase {
    const char* name;
    double x;
    // Together with mirror this fixes the wanted side: the view belongs on the left when the two
    // flags differ, and on the right when they are equal.
    bool defaultLeft;
    bool mirror;
    // A move reflects the view about the middle of the screen: new x = 768 - x - 120. So 0 becomes
    // 648 and 648 becomes 0.
    double expectedX;
};

class MurrelViewControllerMirrorTest : public MurrelFixture, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MurrelViewControllerMirrorTest, CornerMirroring) {
    const MirrorCase c = GetParam();
    start();
    // The view is never added to the screen, so its place must be judged by the screen's width and
    // not by a parent's. The y of 7 must come through unchanged, as mirroring is horizontal only.
    auto v = pf::View::make<pf::View>(pf::Rect(c.x, 7, 120, 120));
    screen->mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(v, c.defaultLeft, c.mirror);
    EXPECT_TRUE(sameRect(v->frame(), pf::Rect(c.expectedX, 7, 120, 120))) << str(v->frame());
}

// The last case guards against mirroring twice: a default-left view that already stands on the
// right has to stay there when the call is repeated.
INSTANTIATE_TEST_SUITE_P(Cases, MurrelViewControllerMirrorTest,
                         ::testing::Values(MirrorCase{"LeftStaysLeft", 0, true, false, 0},
                                           MirrorCase{"LeftGoesRight", 0, true, true, 768 - 120},
                                           MirrorCase{"RightGoesLeft", 768 - 120, false, true, 0},
                                           MirrorCase{"RightStaysRight", 768 - 120, false, false, 768 - 120},
                                           MirrorCase{"AlreadyMirroredStays", 768 - 120, true, true, 768 - 120}),
                         [](const auto& info) { return std::string(info.param.name); });

// The info button turns round to each image of its rotation.
TEST_F(MurrelViewControllerControlsTest, InfoButtonImagesFlipFromLeft) {
    start();
    // The address is given before the rotation is scheduled, and the list of five images is
    // checked only after both.
    AppsGridNews::sharedAppsGridNews()->updateAppsGridWithJSONDictIsCachedData(
        {{"aboutFBUrl", "https://social.example/corvo"}}, true);
    screen->scheduleAboutButtonImageRotation();
    ASSERT_EQ(screen->aboutImagesArray().size(), 5u);
    auto button = screen->aboutButton();
    EXPECT_FALSE(button->isInTransition());
    // Called directly so the test need not wait for the rotation's own timer. The transition flag
    // is then read on both sides of the flip, which is over within 0.5 s.
    screen->changeAboutButtonImage(); // the switch the rotation schedules
    EXPECT_TRUE(button->isInTransition());
    EXPECT_EQ(screen->aboutImagesArrayIndex(), 2);
    runFor(0.5);
    EXPECT_FALSE(button->isInTransition());
}

TEST_F(MurrelViewControllerControlsTest, HidingControlsKeepsTheRecordButtonUnlessAllAreHidden) {
    start();
    screen->hideControls();
    EXPECT_TRUE(screen->basicControlsHidden());
    EXPECT_FALSE(screen->recordVideoButton()->isHidden());
    EXPECT_TRUE(screen->aboutButton()->isHidden());
    EXPECT_TRUE(screen->btnGrid()->isHidden());
    // hideControls covers only the basic controls, while this call takes the record button away as
    // well. The way back is checked in two steps: the info button after showControls, the record
    // button after updateControls.
    screen->toggleAllControls(false);
    EXPECT_TRUE(screen->recordVideoButton()->isHidden());
    screen->showControls();
    EXPECT_FALSE(screen->aboutButton()->isHidden());
    screen->updateControls();
    EXPECT_FALSE(screen->recordVideoButton()->isHidden());
}

TEST_F(MurrelViewControllerControlsTest, ChildModeHidesTheRecordButton) {
    // The app delegate keeps child mode in the shared settings, so the controller that holds the
    // setting is installed before the screen starts. The ASSERT below confirms that the value was
    // taken.
    Y4SettingsController::resetSharedControllerForTests();
    Y4CorvoSettingsController::install();
    start();
    auto delegate = MurrelAppDelegate::getDelegate();
    delegate->setChildMode(true);
    ASSERT_TRUE(delegate->childMode());
    // Asks for every control to be shown, yet child mode wins for the record button; the info
    // button is not affected.
    screen->toggleAllControls(true);
    EXPECT_TRUE(screen->recordVideoButton()->isHidden());
    EXPECT_FALSE(screen->aboutButton()->isHidden());
    delegate->setChildMode(false);
    // The toggle is repeated after leaving child mode, so the test does not claim that changing
    // the setting alone brings the button back.
    screen->toggleAllControls(true);
    EXPECT_FALSE(screen->recordVideoButton()->isHidden());
}

TEST_F(MurrelViewControllerControlsTest, GalleryBadgeFollowsItsTextAndTimestamps) {
    start();
    auto& defaults = pf::UserDefaults::standard();
    defaults.setObject("video_gallery_badge", pf::Plist(std::string("1")));
    defaults.setInteger("video_gallery_badge_timestamp", 20);
    defaults.setInteger("video_gallery_badge_timestamp_shown", 20);
    screen->showBtnMediaPreview(true);
    EXPECT_FALSE(screen->vgBadge()); // seen already

    // A badge shows only while its timestamp is newer than the last one shown: 20 against 20 gives
    // none, 20 against 19 gives one.
    defaults.setInteger("video_gallery_badge_timestamp_shown", 19);
    screen->showBtnMediaPreview(true);
    ASSERT_TRUE(screen->vgBadge());
    EXPECT_EQ(screen->vgBadge()->superview(), screen->btnMedia()); // even on the hidden button
    EXPECT_TRUE(screen->btnMedia()->isHidden());
    const pf::Rect shortBadge = screen->vgBadge()->frame();
    EXPECT_EQ(shortBadge.size.width, 40); // the image's width
    // The badge starts one and a half of its widths in from the button's right edge. With a 120
    // wide button and a 40 wide badge that is 120 - 60 = 60, which leaves 20 free at the right.
    EXPECT_EQ(shortBadge.origin.x, std::floor(120 - 1.5 * 40));
    EXPECT_EQ(shortBadge.origin.y, 20);

    // The timestamps are left alone and only the text changes, so the badge has to be laid out
    // again for the new text and grow past the image's own width.
    defaults.setObject("video_gallery_badge", pf::Plist(std::string("A MUCH LONGER BADGE TEXT")));
    screen->showBtnMediaPreview(true);
    ASSERT_TRUE(screen->vgBadge());
    EXPECT_GT(screen->vgBadge()->frame().size.width, 40);

    // An empty text counts as no badge, even though the test has not touched the timestamps that
    // allowed it before.
    defaults.setObject("video_gallery_badge", pf::Plist(std::string("")));
    screen->showBtnMediaPreview(true);
    EXPECT_FALSE(screen->vgBadge());
    // Makes sure the badge view has really left the button and that the screen has not merely
    // forgotten its pointer, which would leave an old badge on display.
    EXPECT_TRUE(screen->btnMedia()->subviews().empty() ||
                std::none_of(screen->btnMedia()->subviews().begin(), screen->btnMedia()->subviews().end(),
                             [](const auto& v) { return std::dynamic_pointer_cast<pf::ResizableImageView>(v); }));
}

// The grid's update banner comes on the screen's view 0.2 s after the grid loads, unless the
// screen's banner is off or one of its popups shows; the screen can take it away.
TEST_F(MurrelViewControllerControlsTest, GridLoadBringsTheUpdateBanner) {
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    start();
    // Reset after start(), so nothing from the screen's own start-up can be taken for a banner
    // brought by gridHasBeenLoaded.
    Y4UpdateAppBanner::resetForTests();
    auto grid = std::make_shared<Y4AppsGrid>();
    grid->setUpdateUrl(std::string("https://store.example/corvo"));
    Y4AppsGrid::setSharedAppsGrid(grid);

    screen->setIsShowingMicPopup(true);
    screen->gridHasBeenLoaded();
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView()) << "not over a microphone popup";
    // The first obstacle is lifted before the second is set, so each refusal is down to one
    // condition alone.
    screen->setIsShowingMicPopup(false);
    screen->setUpdateBannerDisabled(true);
    screen->gridHasBeenLoaded();
    EXPECT_FALSE(Y4UpdateAppBanner::getUpdateBannerView());
    screen->setUpdateBannerDisabled(false);

    screen->gridHasBeenLoaded();
    auto banner = Y4UpdateAppBanner::getUpdateBannerView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview(), screen->view());
    // The banner waits just above the top edge, at y = -height, and slides down to 0. The
    // presentation frame is read because it gives the place during the animation.
    const double hiddenY = -banner->frame().height();
    // 0.19 s stops just short of the 0.2 s delay. The next 1.6 s bring the total to 1.79 s, by
    // which time the slide has ended.
    runFor(0.19);
    EXPECT_DOUBLE_EQ(banner->presentationFrame().origin.y, hiddenY) << "waits 0.2 s";
    runFor(1.6);
    EXPECT_DOUBLE_EQ(banner->presentationFrame().origin.y, 0);
    screen->closeUpdateBanner();
    EXPECT_FALSE(banner->superview());

    // The banner, the grid and the forced network state are shared and outlive the test, so they
    // are put back by hand.
    Y4UpdateAppBanner::resetForTests();
    Y4AppsGrid::setSharedAppsGrid(nullptr);
    pf::Reachability::setStandIn(std::nullopt);
}

// In child mode the grid button leads nowhere without native promo or an HTML grid, so it hides;
// without a grid image it hides as well.
TEST_F(MurrelViewControllerControlsTest, GridButtonFollowsTheGridImageAndChildMode) {
    Y4SettingsController::resetSharedControllerForTests();
    Y4CorvoSettingsController::install();
    start();
    auto image = pf::Image::filled(240, 240, pf::Color::rgb(0, 0, 200), 2.0);
    // The image and the visible state are set by hand, so a change in either one must come from
    // setGridButton.
    screen->btnGrid()->setBackgroundImage(image);
    screen->btnGrid()->setHidden(false);
    MurrelAppDelegate::getDelegate()->setChildMode(true);
    screen->setGridButton();
    EXPECT_TRUE(screen->btnGrid()->isHidden());
    EXPECT_EQ(screen->btnGrid()->backgroundImageForState(pf::ControlState::Normal), image) << "left as it was";

    MurrelAppDelegate::getDelegate()->setChildMode(false);
    // Out of child mode the button takes whatever image the grid has. There is none, so it loses
    // the one set by hand and stays hidden, whereas the child-mode path hides the button without
    // touching its image.
    screen->setGridButton();
    EXPECT_TRUE(screen->btnGrid()->isHidden()) << "no grid, no image";
    EXPECT_FALSE(screen->btnGrid()->backgroundImageForState(pf::ControlState::Normal));
}

TEST_F(MurrelViewControllerControlsTest, GalleryButtonOpensTheGalleryAndItsCloseClearsTheBadge) {
    Y4MediaGalleryHelper::resetSharedForTests();
    corvo::test::ScriptedPlayers players;
    start();
    auto& defaults = pf::UserDefaults::standard();
    defaults.setObject("video_gallery_badge", pf::Plist(std::string("NEW")));
    defaults.setInteger("video_gallery_badge_timestamp", 30);
    // Content that opens the native gallery at once, and a configuration that makes the gallery ready.
    pf::createDirectories(Y4Utils::cachesPath("y4gallery"));
    ASSERT_TRUE(pf::writeFileAtomically(Y4MediaGalleryHelper::getCachedGalleryJSON(),
                                        std::string(R"({"forceVG":"true","videoCharts":{"videos":[{"title":"A",)"
                                                    R"("vimeoUrl":"http://m.example/a.mp4"}]}})")));
    // Writing the content file is not enough. The preview becomes possible only after the address
    // is set and the helper has taken in the content, and mediaGalleryReady then shows the button.
    EXPECT_FALSE(screen->canShowMediaPreview());
    Y4AppsGrid::sharedAppsGrid()->setVideoGalleryRedirectUrl(std::string("https://videos.example/"));
    Y4MediaGalleryHelper::sharedGalleryHelper()->downloadNewContentAndGalleryIfNeeded([] {});
    screen->mediaGalleryReady();
    EXPECT_FALSE(screen->btnMedia()->isHidden());
    // Nothing of the scene lies over it: a touch at its centre reaches it.
    const pf::Rect frame = screen->btnMedia()->frame();
    // The point is worked out in the screen view's coordinates. For a button at (120, 0) with a
    // side of 120 it is (180, 60).
    EXPECT_EQ(screen->view()->hitTest({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2}),
              screen->btnMedia());

    screen->showMedia();
    runFor(1);
    auto gallery = std::dynamic_pointer_cast<Y4MediaGalleryViewControllerV3>(screen->presentedViewController());
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->videoTitle()->text(), "A");
    gallery->closeBtn()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    runFor(1);
    EXPECT_FALSE(screen->presentedViewController());
    // Closing the gallery marks the badge as seen: its text goes and the shown timestamp rises to
    // the badge's own 30. With 30 against 30 the same badge would not come back.
    EXPECT_FALSE(defaults.objectForKey("video_gallery_badge"));
    EXPECT_EQ(defaults.integerForKey("video_gallery_badge_timestamp_shown"), 30);
    Y4AppsGrid::sharedAppsGrid()->setVideoGalleryRedirectUrl(std::nullopt);
    Y4MediaGalleryHelper::resetSharedForTests();
}

// A view handed to the screen takes the old one's place: the same parent, the same order among its
// siblings; the gallery button also takes the badge and the gallery action, and the old one no
// longer opens anything. Handing over nothing takes the old view out.
TEST_F(MurrelViewControllerControlsTest, ViewSettersPutTheNewViewInTheOldOnesPlace) {
    Y4MediaGalleryHelper::resetSharedForTests();
    start();
    auto root = screen->view();
    // Gives a view's position among its parent's subviews. For a view that is not there the result
    // is the number of subviews, which is no valid position and so cannot pass for one.
    auto indexIn = [](const std::shared_ptr<pf::View>& parent, const std::shared_ptr<pf::View>& v) {
        const auto& list = parent->subviews();
        return std::find(list.begin(), list.end(), v) - list.begin();
    };
    auto& defaults = pf::UserDefaults::standard();
    defaults.setObject("video_gallery_badge", pf::Plist(std::string("NEW")));
    defaults.setInteger("video_gallery_badge_timestamp", 30);
    screen->showBtnMediaPreview(true);
    // The old button and badge are held by the test, so their parents can still be read after the
    // screen has let go of them.
    const auto oldButton = screen->btnMedia();
    const auto badge = screen->vgBadge();
    ASSERT_TRUE(oldButton && badge);
    ASSERT_EQ(oldButton->superview(), root);
    const auto place = indexIn(root, oldButton);

    auto button = pf::Button::custom();
    screen->setBtnMedia(button);
    EXPECT_EQ(screen->btnMedia(), button);
    EXPECT_FALSE(oldButton->superview());
    EXPECT_EQ(button->superview(), root);
    EXPECT_EQ(indexIn(root, button), place);
    EXPECT_EQ(indexIn(root, screen->myAnimatedView()) + 1, place) << "still just above the animated view";
    EXPECT_EQ(badge->superview(), button);

    auto newBadge = pf::View::make<pf::ImageView>();
    screen->setVgBadge(newBadge);
    EXPECT_FALSE(badge->superview());
    EXPECT_EQ(newBadge->superview(), button);

    corvo::test::DesktopLinks links;
    // With a redirect address the gallery action opens a link and presents no screen, which makes
    // it easy to see which button still carries the action.
    Y4AppsGrid::sharedAppsGrid()->setVideoGalleryRedirectUrl(std::string("https://videos.example/watch"));
    oldButton->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_TRUE(links.opened().empty()) << "the old button is no longer the gallery's";
    button->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    // The whole list is compared, so the new button must open the gallery exactly once; an action
    // attached twice would fail here.
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://videos.example/watch"});
    runFor(0.1);

    // The placeholder is gone after the set-up: a new one is only held, and one given in its place
    // later stands where it stood.
    ASSERT_FALSE(screen->backgroundImage());
    auto first = pf::View::make<pf::ImageView>();
    screen->setBackgroundImage(first);
    EXPECT_FALSE(first->superview());
    // The first image was only held, with no parent, so the test gives it a place of its own.
    // Index 1 is then what the second image has to take over.
    root->insertSubviewAtIndex(first, 1);
    auto second = pf::View::make<pf::ImageView>();
    screen->setBackgroundImage(second);
    EXPECT_EQ(indexIn(root, second), 1);
    EXPECT_FALSE(first->superview());
    screen->setBackgroundImage(nullptr);
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(screen->backgroundImage());

    Y4AppsGrid::sharedAppsGrid()->setVideoGalleryRedirectUrl(std::nullopt);
    Y4MediaGalleryHelper::resetSharedForTests();
}

// Neither a cancelled wait nor a picker that yields no gallery screen leaves the scene behind
// nothing: it runs again, the banner returns and news is no longer held back by a gallery.
TEST_F(MurrelViewControllerControlsTest, AGalleryThatNeverCameLeavesTheSceneRunning) {
    Y4MediaGalleryHelper::resetSharedForTests();
    start();
    ASSERT_TRUE(screen->bannerAd());
    corvo::test::DesktopLinks links;
    // The state that both paths have to end in; the path name labels a failure.
    auto expectRunning = [&](const char* path) {
        EXPECT_FALSE(screen->animationsPaused()) << path;
        EXPECT_TRUE(screen->shouldShowBannerAd()) << path;
        EXPECT_FALSE(screen->mediaView()) << path;
        EXPECT_FALSE(screen->presentedViewController()) << path;
        // The picker is checked after a short run of the clock, since the screen may let go of it
        // only after the call in progress has returned.
        runFor(0.1);
        EXPECT_FALSE(screen->mediaGalleryPicker()) << path << ": the news gate counts no gallery";
    };

    // The gallery is a link outside the app: nothing is presented over the scene.
    Y4AppsGrid::sharedAppsGrid()->setVideoGalleryRedirectUrl(std::string("https://videos.example/watch"));
    screen->showMedia(false);
    // Once, through the application, which records it.
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://videos.example/watch"});
    EXPECT_EQ(pf::Application::shared().openedURLs(), std::vector<std::string>{"https://videos.example/watch"});
    expectRunning("redirect");

    // The wait for the gallery's ad (from a provider that answers later) is cancelled.
    Y4AppsGrid::sharedAppsGrid()->setVideoGalleryRedirectUrl(std::nullopt);
    // With the redirect cleared, showMedia no longer opens a link. The video ad provider set here
    // gives the picker something to wait for before it shows the gallery.
    Y4AppsGrid::sharedAppsGrid()->setVastAdProvidersList(std::make_shared<const nlohmann::json>(
        nlohmann::json::array({R"(liverail:{"LR_BASE_URL":"http://127.0.0.1:9/vast","LR_PUBLISHER_ID":"42"})"})));
    pf::createDirectories(Y4Utils::cachesPath("y4gallery"));
    // Unlike the content in the gallery button test, this has no "forceVG", so the gallery does
    // not open at once and the wait can be cancelled.
    ASSERT_TRUE(pf::writeFileAtomically(Y4MediaGalleryHelper::getCachedGalleryJSON(),
                                        std::string(R"({"videoCharts":{"videos":[{"title":"A",)"
                                                    R"("vimeoUrl":"http://m.example/a.mp4"}]}})")));
    screen->showMedia(false);
    // Held by the test, so the picker stays alive after the screen drops it and its two delegates
    // can still be read.
    auto picker = screen->mediaGalleryPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(screen->animationsPaused()) << "paused while the picker waits";
    ASSERT_TRUE(picker->delegate());
    // Calls the picker's own cancel callback. The delegate was asserted just before, because
    // without one the cancellation could not reach the screen.
    picker->Y4VASTAdCanceled();
    expectRunning("cancelled wait");
    // The picker let go is cut loose from the screen, which may go before it.
    EXPECT_FALSE(screen->mediaGalleryPicker());
    EXPECT_EQ(picker->delegate(), nullptr);
    EXPECT_EQ(picker->galleryDelegate(), nullptr);
    Y4AppsGrid::sharedAppsGrid()->setVastAdProvidersList(nullptr);
    Y4MediaGalleryHelper::resetSharedForTests();
}

} // namespace
} // namespace murreltest

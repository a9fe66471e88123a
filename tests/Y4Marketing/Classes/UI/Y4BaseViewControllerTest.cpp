/*
 * Checks how screens choose their size and orientations, and how they are presented, by changing
 * the simulated device and status bar and asking again. Orientations are numbers from 1 to 4, and
 * a set of them is a mask with bit 1 << orientation. A base controller fixes its answer when it is
 * made, a plain screen asks the installed host at the time of the call, and a navigation
 * controller passes on its top screen's mask. The order of setup and creation therefore matters in
 * these tests.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "Y4Marketing/Classes/UI/Y4UINavigationController.h"
#include "Y4Marketing/Classes/UI/Y4UIWindow.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

class Y4BaseViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    // Changes only the version and screen size; the other facts are copied from the current
    // device.
    void setSystemVersion(const std::string& v, double w = 768, double h = 1024) {
        DeviceFacts facts = Device::current();
        facts.systemVersion = v;
        facts.screenWidth = w;
        facts.screenHeight = h;
        Device::setFacts(facts);
    }
};

// The usable size in an orientation: swapped for landscape before iOS 8, less the status bar.
TEST_F(Y4BaseViewControllerTest, SizeInOrientation) {
    EXPECT_FALSE(Y4BaseViewController::isiOS8Size());
    // The 768 x 1024 screen is swapped to 1024 x 768, then loses 20 for the status bar: 748 high.
    EXPECT_EQ(Y4BaseViewController::sizeInOrientation(3), Size(1024, 748));
    EXPECT_EQ(Y4BaseViewController::sizeInOrientation(1), Size(768, 1004));
    Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(Y4BaseViewController::sizeInOrientation(3), Size(1024, 768));
    Application::shared().setStatusBarHidden(false);
    // The bar is visible again, but with the flag on it counts as having no height, so the full
    // 1024 remains.
    Y4Velhaven::setStatusBarZeroSizeOniOS7(true);
    EXPECT_EQ(Y4BaseViewController::sizeInOrientation(1), Size(768, 1024));
    // The flag is static and would carry over: the iOS 8 sizes below need the 20 taken off again.
    Y4Velhaven::setStatusBarZeroSizeOniOS7(false);
    // iOS 8: the screen's bounds already follow the orientation.
    setSystemVersion("8.0", 1024, 768);
    EXPECT_TRUE(Y4BaseViewController::isiOS8Size());
    Application::shared().setStatusBarOrientation(3);
    // The screen is already 1024 wide, so a second swap would give 768 x 1004 here.
    EXPECT_EQ(Y4BaseViewController::sizeInOrientation(3), Size(1024, 748));
    EXPECT_EQ(Y4BaseViewController::currentOrientationScreenFrame(), Rect(0, 0, 1024, 748));
}

TEST_F(Y4BaseViewControllerTest, KeepsTheOrientationItWasMadeIn) {
    // Must come before the controller is made, because that is when it takes its orientation.
    Application::shared().setStatusBarOrientation(4);
    auto landscape = pf::ViewController::make<Y4BaseViewController>();
    EXPECT_TRUE(landscape->isBaseOrientationLandscape());
    // 8 + 16, the bits for orientations 3 and 4.
    EXPECT_EQ(landscape->supportedInterfaceOrientations(), 24u);
    EXPECT_FALSE(landscape->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_TRUE(landscape->shouldAutorotateToInterfaceOrientation(3));
    // 40 is beyond the bits of a 32-bit mask, so it has to be refused without shifting by it.
    EXPECT_FALSE(landscape->shouldAutorotateToInterfaceOrientation(40));
    Application::shared().setStatusBarOrientation(1);
    EXPECT_TRUE(landscape->isBaseOrientationLandscape()) << "fixed at creation";

    Device::setProfile(DeviceProfile::Phone);
    auto portrait = pf::ViewController::make<Y4BaseViewController>();
    EXPECT_TRUE(portrait->isBaseOrientationPortrait());
    // 1 << 1: on a phone a portrait controller allows orientation 1 alone, which is why 2 is
    // refused below.
    EXPECT_EQ(portrait->supportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(portrait->shouldAutorotateToInterfaceOrientation(2));
}

// The app's own policy: portrait both ways on the tablet, upright only on a phone.
class PortraitAppHost : public Y4ShellHost {
public:
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override {
        // The range is tested before the shift, since shifting by a negative number or by 32 and
        // more is undefined.
        return orientation >= 0 && orientation < 32 && ((supportedInterfaceOrientations() >> orientation) & 1u);
    }
    // 6 is 2 + 4, orientations 1 and 2; 2 is orientation 1 alone.
    unsigned supportedInterfaceOrientations() const override { return Device::isPad() ? 6u : 2u; }
};

TEST_F(Y4BaseViewControllerTest, ScreensFollowTheAppWidePolicy) {
    auto host = std::make_shared<PortraitAppHost>();
    Y4ShellHost::install(host);
    auto screen = pf::ViewController::make<Y4ViewController>();
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 6u);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(2));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(3));
    Device::setProfile(DeviceProfile::Phone);
    // The same screen object gives a new answer after the profile changes, so it must not store
    // the mask.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(2));
}

TEST_F(Y4BaseViewControllerTest, PresentsAndDismissesWithCompletions) {
    auto screen = pf::ViewController::make<Y4ViewController>();
    window->setRootViewController(screen);
    auto info = pf::ViewController::make<Y4ViewController>();
    int shown = 0, gone = 0;
    screen->presentCompatibleViewControllerAnimatedCompletion(info, true, [&] { ++shown; });
    // Runs just past the transition, as the completion of an animated presentation is due at its
    // end.
    runFor(ViewController::kTransitionDuration + 0.01);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(screen->presentedViewController(), info);
    screen->dismissCompatibleViewControllerAnimatedCompletion(false, [&] { ++gone; });
    // Without animation a short turn of the run loop is enough for the completion.
    runFor(0.01);
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(Y4BaseViewControllerTest, NavigationLetsTheTopScreenDecide) {
    Application::shared().setStatusBarOrientation(3);
    auto top = pf::ViewController::make<Y4BaseViewController>(); // landscape
    auto nav = pf::ViewController::make<Y4UINavigationController>(top);
    EXPECT_EQ(nav->supportedInterfaceOrientations(), 24u);
    // The status bar is in landscape 3, yet the preferred orientation falls back to 1. On the
    // tablet 2 is kept when the bar is already there, while the phone goes back to 1.
    EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), 1);
    Application::shared().setStatusBarOrientation(2);
    EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), 2);
    Device::setProfile(DeviceProfile::Phone);
    EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), 1);
}

TEST_F(Y4BaseViewControllerTest, TheAppWindowBecomesKeyAndVisible) {
    auto appWindow = View::make<Y4UIWindow>();
    // A new window starts hidden, so the visible state below comes from makeKeyAndVisible().
    EXPECT_TRUE(appWindow->isHidden());
    appWindow->makeKeyAndVisible();
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_FALSE(appWindow->isHidden());
}

} // namespace

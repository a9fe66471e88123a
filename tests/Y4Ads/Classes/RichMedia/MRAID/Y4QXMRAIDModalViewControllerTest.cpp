/*
 * Checks which orientations a full-screen ad screen prefers, allows and rotates to, given its
 * orientation record, the current interface and device orientations and those the app's Info.plist
 * declares. All but the record are process-wide, so the tests set what they rely on before asking,
 * and TearDown resets the status bar and the bundle. A forced turn takes several steps:
 * forceToOrientation picks the preferred orientation and marks the screen as rotated, the run loop
 * presents it again, and the delegate then hears of it once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MRAIDTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDModalViewController.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/LogCapture.h"

namespace {

struct RotationRecorder : Y4QXMRAIDModalViewControllerDelegate {
    int rotations = 0;
    void mraidModalViewControllerDidRotate(Y4QXMRAIDModalViewController&) override { ++rotations; }
};

class Y4QXMRAIDModalViewControllerTest : public corvo::test::MRAIDTestEnv {
protected:
    void TearDown() override {
        pf::Application::shared().setStatusBarOrientation(1);
        if (!oldBundle.empty())
            pf::Sandbox::setBundlePath(oldBundle);
        MRAIDTestEnv::TearDown();
    }
    // In force, 0 asks for portrait, 1 for landscape and 2 for neither. A locked record with 2
    // keeps to the pair the interface is in, so with the status bar at 3 both landscape masks are
    // allowed.
    static std::shared_ptr<Y4QXMRAIDOrientationProperties> props(bool allow, int force) {
        auto p = std::make_shared<Y4QXMRAIDOrientationProperties>();
        p->setAllowOrientationChange(allow);
        p->setForceOrientation(force);
        return p;
    }
    // The bundle of this test: a fresh folder with an Info.plist declaring these orientations.
    void declare(const std::vector<std::string>& names) {
        const std::string bundle = pf::Sandbox::home() + "/Bundle";
        std::filesystem::create_directories(bundle);
        // The old path is read before it is replaced, as TearDown needs it. A second call in the
        // same test would save the test's own folder instead, so call this once.
        oldBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(bundle);
        // The stream closes as the function returns, so the file is complete before a screen can
        // read it.
        std::ofstream out(bundle + "/Info.plist");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>UISupportedInterfaceOrientations</key><array>";
        for (const auto& n : names)
            out << "<string>" << n << "</string>";
        out << "</array></dict></plist>";
    }
    std::string oldBundle;
};

std::shared_ptr<Y4QXMRAIDModalViewController>
mraidModalTestScreen(std::shared_ptr<Y4QXMRAIDOrientationProperties> properties = nullptr) {
    return pf::ViewController::make<Y4QXMRAIDModalViewController>(std::move(properties));
}

TEST_F(Y4QXMRAIDModalViewControllerTest, PreferredAndAllowedOrientationsFollowTheRecord) {
    pf::Application::shared().setStatusBarOrientation(3);
    auto free = mraidModalTestScreen(props(true, 2));
    EXPECT_EQ(free->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(free->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(free->preferredOrientation(), 3);
    EXPECT_EQ(free->supportedInterfaceOrientations(), pf::ViewController::kMaskAll);
    EXPECT_TRUE(free->shouldAutorotate());

    auto portrait = mraidModalTestScreen(props(false, 0));
    EXPECT_EQ(portrait->preferredOrientation(), 1);
    EXPECT_EQ(portrait->supportedInterfaceOrientations(),
              pf::ViewController::kMaskPortrait | pf::ViewController::kMaskPortraitUpsideDown);
    EXPECT_TRUE(portrait->shouldAutorotate()) << "the app declares all four when it declares none";

    auto fixed = mraidModalTestScreen(props(false, 2));
    EXPECT_EQ(fixed->supportedInterfaceOrientations(),
              pf::ViewController::kMaskLandscapeLeft | pf::ViewController::kMaskLandscapeRight);
    EXPECT_EQ(mraidModalTestScreen()->preferredOrientation(), 3);
    EXPECT_EQ(Y4QXMRAIDModalViewController::stringfromUIInterfaceOrientation(4), "landscape left");
    EXPECT_EQ(Y4QXMRAIDModalViewController::stringfromUIInterfaceOrientation(9), "unknown");
}

TEST_F(Y4QXMRAIDModalViewControllerTest, AutorotationAsksWhatTheAppDeclares) {
    declare({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"});
    // With orientation changes locked, the declared list holds just one member of each pair and
    // the answer is no. With changes allowed it is yes, though only two of the four are declared.
    EXPECT_FALSE(mraidModalTestScreen(props(false, 0))->shouldAutorotate());
    EXPECT_FALSE(mraidModalTestScreen(props(false, 1))->shouldAutorotate());
    EXPECT_TRUE(mraidModalTestScreen(props(true, 2))->shouldAutorotate());
    EXPECT_FALSE(mraidModalTestScreen(props(false, 2))->shouldAutorotate());
}

TEST_F(Y4QXMRAIDModalViewControllerTest, ForcingAnOrientationPresentsTheScreenAgainAndTellsTheViewOnce) {
    auto modal = pf::ViewController::make<Y4QXMRAIDModalViewController>(props(false, 2));
    RotationRecorder rotations;
    modal->setDelegate(&rotations);
    root->presentViewController(modal, false);
    pf::RunLoop::main().runFor(1);

    modal->forceToOrientation(props(false, 1));
    // Forcing 1, landscape, gives 4, landscape left. The flag stays up until the screen is
    // presented again and the delegate told.
    EXPECT_EQ(modal->preferredOrientation(), 4);
    EXPECT_TRUE(modal->hasRotated());
    pf::RunLoop::main().runFor(1);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(pf::Application::shared().statusBarOrientation(), 4);
    EXPECT_EQ(rotations.rotations, 1);
    EXPECT_FALSE(modal->hasRotated());

    // Already in landscape: nothing is presented again.
    modal->forceToOrientation(props(false, 1));
    EXPECT_FALSE(modal->hasRotated());
    // A later turn of the interface tells the view too, and names both orientations (below 8.0).
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);
    // The turn from 4 to 3 is reported and logged within this call, so the level can drop again
    // right after it.
    pf::Application::shared().setStatusBarOrientation(3);
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
    EXPECT_EQ(rotations.rotations, 2);
    EXPECT_TRUE(log.contains(
        "Y4QXMRAIDModalViewController didRotateFromInterfaceOrientation:from landscape left to landscape right"));
    // The recorder dies with this test body, while root still presents the screen and TearDown
    // turns the interface back to 1, which could otherwise call a dead delegate.
    modal->setDelegate(nullptr);
}

TEST_F(Y4QXMRAIDModalViewControllerTest, NothingForcedFollowsTheDeviceWithinTheDeclaredOrientations) {
    auto modal = mraidModalTestScreen(props(true, 2));
    pf::Device::setOrientation(5); // face up
    modal->forceToOrientation(props(true, 2));
    // Face up names no side of the interface, so it cannot be followed and portrait, 1, is the
    // answer.
    EXPECT_EQ(modal->preferredOrientation(), 1);

    declare({"UIInterfaceOrientationLandscapeRight"});
    // The device is held in portrait, but only landscape right is declared, so the answer is 3 and
    // not the device's 1.
    pf::Device::setOrientation(1);
    modal->forceToOrientation(props(true, 2));
    EXPECT_EQ(modal->preferredOrientation(), 3);
}

} // namespace

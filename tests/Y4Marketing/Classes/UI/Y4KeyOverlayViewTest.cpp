/*
 * Checks the overlay that covers a window: how it turns and sizes itself with the status bar, how
 * it moves its content in and out, and how the active overlays are listed. Overlays are added to a
 * window that already has a root view, because they refuse to be its first subview. Animated
 * changes set the final frame at once, while presentationFrame() follows the movement as runFor()
 * advances time. Leaving the window also takes an overlay off the shared list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "support/CaseName.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

class Y4KeyOverlayViewTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        // Without a root view already in the window, adding an overlay would throw.
        addRootView();
    }
    // Reads the turn from the matrix: a = 0, b = 1 gives a quarter turn, pi / 2.
    static double angle(const Transform& t) { return std::atan2(t.b, t.a); }
};

struct FrameCase {
    int orientation;
    Rect frame;
    double angle;
};

class Y4KeyOverlayFrameTest : public Y4KeyOverlayViewTest, public ::testing::WithParamInterface<FrameCase> {};

// Before iOS 8 the overlay turns itself with the status bar and leaves room for it.
TEST_P(Y4KeyOverlayFrameTest, FollowsTheStatusBar) {
    const FrameCase c = GetParam();
    // Made before the orientation changes, so the test covers the reaction to a change and not
    // just the first layout.
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    Application::shared().setStatusBarOrientation(c.orientation);
    EXPECT_EQ(overlay->frame(), c.frame);
    EXPECT_NEAR(angle(overlay->transform()), c.angle, 1e-9);
}

// The 20 for the bar comes off a different side in each row. In 1 it moves the top down, and in 2
// it shortens the far end, leaving y at 0. In 3 and 4 it comes off the width, 768 - 20 = 748, and
// only 4 starts at x = 20.
INSTANTIATE_TEST_SUITE_P(Orientations, Y4KeyOverlayFrameTest,
                         ::testing::Values(FrameCase{1, {0, 20, 768, 1004}, 0},
                                           FrameCase{2, {0, 0, 768, 1004}, std::numbers::pi},
                                           FrameCase{3, {0, 0, 748, 1024}, std::numbers::pi / 2},
                                           FrameCase{4, {20, 0, 748, 1024}, -std::numbers::pi / 2}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("orientation", p.orientation);
                         });

TEST_F(Y4KeyOverlayViewTest, HiddenOrZeroStatusBarsTakeNoRoom) {
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(overlay->frame(), Rect(0, 0, 768, 1024));
    Application::shared().setStatusBarHidden(false);
    // The bar is shown again here, so the height of 0 comes from the flag.
    Y4Velhaven::setStatusBarZeroSizeOniOS7(true);
    EXPECT_EQ(Y4KeyOverlayView::getStatusBarHeight(), 0);
}

TEST_F(Y4KeyOverlayViewTest, OnIOS8TheFlagTurnsOnlyByTheDifference) {
    DeviceFacts facts = Device::current();
    facts.systemVersion = "8.1";
    Device::setFacts(facts);
    Application::shared().setStatusBarOrientation(2);
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    // A half turn may be read as pi or as -pi, hence the absolute value.
    EXPECT_NEAR(std::abs(angle(overlay->transform())), std::numbers::pi, 1e-9);
    EXPECT_EQ(overlay->frame(), Rect(0, 20, 768, 1004)) << "iOS 8 frames ignore the orientation";
    Y4KeyOverlayView::enableiOS8Orientation(true);
    // With the flag on, the turn goes back to 0 although the status bar is still in orientation 2.
    overlay->rotateAccordingToStatusBarOrientationAndSupportedOrientations();
    EXPECT_NEAR(angle(overlay->transform()), 0, 1e-9);
}

TEST_F(Y4KeyOverlayViewTest, DesiredOrientationFallsBackInOrder) {
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    // 2 + 4 + 8 + 16, the bits of orientations 1 to 4.
    EXPECT_EQ(overlay->supportedInterfaceOrientations(), 30u);
    overlay->setSupportedInterfaceOrientations(8); // landscape right only
    EXPECT_EQ(overlay->desiredOrientation(), 3);
    overlay->setSupportedInterfaceOrientations(16 | 8);
    // With both landscape bits set, 4 is preferred to 3.
    EXPECT_EQ(overlay->desiredOrientation(), 4);
    overlay->setSupportedInterfaceOrientations(0);
    // An empty mask still has to give a usable orientation, and that is 2.
    EXPECT_EQ(overlay->desiredOrientation(), 2);
}

// Takes part in both roles: a view in the tree and a listener for the overlay's notices, which it
// counts.
struct Child : View, Y4KeyOverlayViewSubview {
    Child() : View(Rect(0, 0, 200, 100)) {}
    int changed = 0, touched = 0;
    void parentFrameChanged() override { ++changed; }
    void parentFrameTouchBegan() override { ++touched; }
};

TEST_F(Y4KeyOverlayViewTest, TellsItsSubviewsOfLayoutAndTouches) {
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    auto child = pf::View::make<Child>();
    overlay->addSubview(child);
    auto plain = View::make<View>(Rect(0, 0, 10, 10));
    overlay->addSubview(plain); // answers neither: skipped
    // Nothing moves, yet the subviews hear of it.
    Application::shared().setStatusBarHidden(true);
    // The bar is already hidden. Three calls are made up to the check, yet two notices are
    // expected, so one of the calls must stay silent.
    Application::shared().setStatusBarHidden(true);
    overlay->statusBarFrameOrOrientationChanged();
    EXPECT_EQ(child->changed, 2);
    HeadlessBackend backend;
    // This point is outside both subviews, so the child hears of a touch that began on the overlay
    // and not on itself.
    backend.tap({600, 900});
    EXPECT_EQ(child->touched, 1);
}

// The centred view starts one overlay height below its place and slides up in 0.4 s while
// the screen dims.
TEST_F(Y4KeyOverlayViewTest, SlidesUpIntoTheMiddleOnVirtualTime) {
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    // The odd sizes make the centre fall between pixels: (768 - 301) / 2 = 233.5 and (1004 -
    // 200.5) / 2 = 401.75. The place must then be made whole by integral().
    auto box = View::make<View>(Rect(0, 0, 301, 200.5));
    bool done = false;
    overlay->addSubviewAndCenterItWithSlideUpAnimationOnDone(box, [&] { done = true; });
    const Rect target = Rect(233.5, 401.75, 301, 200.5).integral();
    // The frame already holds the end position; only the presentation frame is still on its way.
    EXPECT_EQ(box->frame(), target);
    EXPECT_EQ(overlay->backgroundColor(), Color::black(0.8));
    EXPECT_TRUE(overlay->isOpaque());
    const double startY = box->presentationFrame().y();
    EXPECT_NEAR(startY, target.y() + 1004, 1);
    runFor(0.2);
    const double midY = box->presentationFrame().y();
    EXPECT_LT(midY, startY);
    EXPECT_GT(midY, target.y());
    EXPECT_FALSE(done);
    // The small extra time keeps rounding in 0.2 + 0.2 from stopping just short of the end.
    runFor(0.2 + 1e-6);
    EXPECT_TRUE(done);
    EXPECT_EQ(box->presentationFrame(), target);
}

TEST_F(Y4KeyOverlayViewTest, SlideDownRemovesTheOverlayAfterwards) {
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    auto box = View::make<View>(Rect(0, 0, 100, 100));
    overlay->addSubviewAndFillBoundsWithSlideUpAnimationOnDone(box);
    runFor(0.5);
    EXPECT_EQ(box->frame(), overlay->bounds());
    bool done = false;
    overlay->slideDownSubviewsAndRemoveFromSuperview([&] { done = true; });
    // The frame jumps to one overlay height down at once, before any movement is seen.
    EXPECT_EQ(box->frame().y(), overlay->bounds().height());
    EXPECT_EQ(overlay->backgroundColor(), Color::black(0));
    runFor(0.3);
    // The overlay must stay while its content is still sliding; by 0.5 s it has to be gone.
    EXPECT_TRUE(overlay->window());
    runFor(0.2);
    EXPECT_TRUE(done);
    EXPECT_FALSE(overlay->window());
    EXPECT_TRUE(Y4KeyOverlayView::allActiveWindowViews().empty());
}

TEST_F(Y4KeyOverlayViewTest, ActiveListFollowsWindowsInOrder) {
    auto first = Y4KeyOverlayView::initAndAddToKeyWindow();
    auto second = Y4KeyOverlayView::initAndAddToKeyWindow();
    ASSERT_EQ(Y4KeyOverlayView::allActiveWindowViews().size(), 2u);
    EXPECT_TRUE(second->isInFront());
    // Accepting a view doesn't end the search: with no stop, the last one accepted is returned,
    // here the newest.
    auto last = Y4KeyOverlayView::firstActiveWindowViewPassingTest([](Y4KeyOverlayView&, bool&) { return true; });
    EXPECT_EQ(last, second);
    // Stopping at the first visit returns the oldest overlay, so the list runs from oldest to
    // newest.
    auto stopped = Y4KeyOverlayView::firstActiveWindowViewPassingTest([](Y4KeyOverlayView&, bool& stop) {
        stop = true;
        return true;
    });
    EXPECT_EQ(stopped, first);
    auto inner = View::make<View>(Rect(0, 0, 5, 5));
    first->addSubview(inner);
    // The view is found through its superview, so a view inside an overlay leads to that overlay.
    EXPECT_EQ(Y4KeyOverlayView::activeWindowViewContainingView(inner.get()), first);
    first->fadeOutAndRemoveFromSuperview();
    runFor(0.5);
    EXPECT_EQ(Y4KeyOverlayView::allActiveWindowViews().size(), 1u);
    EXPECT_EQ(Y4KeyOverlayView::allActiveWindowViews()[0], second);
}

TEST_F(Y4KeyOverlayViewTest, RefusesWrongPlaces) {
    // A fresh window with no root view, unlike the fixture's, so the overlay would become its
    // first subview.
    auto bare = View::make<Window>();
    bare->makeKeyAndVisible();
    try {
        Y4KeyOverlayView::initAndAddToWindow(bare);
        FAIL() << "the first subview of a window";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Y4KeyOverlayView is not meant to be first subview on window since UIWindow "
                               "automatically rotates the first view for you.");
    }
    auto holder = View::make<View>(Rect(0, 0, 10, 10));
    window->addSubview(holder);
    try {
        // Making a detached overlay is allowed; the refusal comes when it is added to a plain
        // view.
        holder->addSubview(Y4KeyOverlayView::initWithFrame({}));
        FAIL() << "not directly on a window";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Y4KeyOverlayView should only be added directly on UIWindow");
    }
    auto overlay = Y4KeyOverlayView::initWithFrame({});
    // The overlay has no window and the view no superview, so there is no position on screen to
    // keep.
    EXPECT_THROW(overlay->addSubViewAndKeepSamePosition(View::make<View>()), std::logic_error);
}

TEST_F(Y4KeyOverlayViewTest, KeepsAMovedViewWhereItWas) {
    auto holder = View::make<View>(Rect(100, 300, 200, 200));
    window->addSubview(holder);
    auto moved = View::make<View>(Rect(10, 10, 50, 50));
    holder->addSubview(moved);
    auto overlay = Y4KeyOverlayView::initAndAddToKeyWindow();
    overlay->addSubViewAndKeepSamePosition(moved);
    EXPECT_EQ(moved->superview(), overlay);
    // Compared on screen, because the local frame has to change: with the overlay starting at y =
    // 20, a screen y of 300 + 10 = 310 is 290 inside it.
    EXPECT_EQ(moved->convertRectToView(moved->bounds(), nullptr), Rect(110, 310, 50, 50));
}

} // namespace

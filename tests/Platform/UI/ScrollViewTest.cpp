/*
 * Drives a 300-point-wide scroll view over 900 points of content with simulated touches, and an
 * activity indicator with the clock alone. The scroll view hangs in a visible window because
 * touches are given as points, with no view named. Offsets are read straight after a drag; what
 * takes time, such as the end of paging, needs runFor().
 */
#include <gtest/gtest.h>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class ScrollViewTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = View::make<Window>();
        window->makeKeyAndVisible();
        scroll = View::make<ScrollView>(Rect(0, 0, 300, 200));
        scroll->setContentSize({900, 200});
        window->addSubview(scroll);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scroll;
};

TEST_F(ScrollViewTest, DraggingMovesTheContentWithinItsLimits) {
    HeadlessBackend backend;
    backend.drag({250, 100}, {100, 100});
    // The finger moves 150 points left, so the offset grows by 150; the drag back of 190 would
    // give -40.
    EXPECT_EQ(scroll->contentOffset(), Point(150, 0));
    backend.drag({100, 100}, {290, 100}); // past the start: held at 0
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    scroll->setContentOffset({5000, 0});
    EXPECT_EQ(scroll->contentOffset(), Point(5000, 0)) << "code may set any offset";
    // The content's 900 points less the 300 visible.
    EXPECT_EQ(scroll->maximumContentOffset(), Point(600, 0));
}

TEST_F(ScrollViewTest, PagingSettlesOnTheNearestPageOverTime) {
    struct Delegate : ScrollViewDelegate {
        int ended = 0;
        void scrollViewDidEndDecelerating(ScrollView&) override { ++ended; }
    };
    auto delegate = std::make_shared<Delegate>();
    scroll->setDelegate(delegate);
    scroll->setPagingEnabled(true);
    HeadlessBackend backend;
    backend.drag({250, 100}, {60, 100}); // 190 points: more than half a page
    // 190 / 300 is 0.63 of a page, so page 1 is nearest; the offset already reads 300 while the
    // slide is still running.
    EXPECT_EQ(scroll->contentOffset(), Point(300, 0));
    EXPECT_TRUE(scroll->isDecelerating());
    runFor(ScrollView::kScrollAnimationDuration + 0.01);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->ended, 1);
}

TEST_F(ScrollViewTest, ATapIsNotADrag) {
    // Covers the whole content, so the tap lands on a subview rather than on bare scroll view.
    auto inner = View::make<View>(Rect(0, 0, 900, 200));
    scroll->addSubview(inner);
    HeadlessBackend backend;
    backend.tap({100, 100});
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    EXPECT_FALSE(scroll->isDragging());
}

class ActivityIndicatorViewTest : public corvo::test::UiTestEnv {};

TEST_F(ActivityIndicatorViewTest, StepsTwelveTimesASecondWhileAnimating) {
    auto spinner = View::make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame().size, Size(37, 37));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    // Half a second holds 6 steps; the extra millisecond carries the clock past the sixth.
    runFor(0.5 + 0.001);
    EXPECT_EQ(spinner->step(), 6);
    spinner->stopAnimating();
    runFor(1);
    EXPECT_EQ(spinner->step(), 6);
    EXPECT_TRUE(spinner->isHidden());
}

} // namespace

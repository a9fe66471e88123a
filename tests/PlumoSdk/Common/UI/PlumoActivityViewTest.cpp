/*
 * Lays the activity overlay over a sibling view of the same size and checks that it takes the
 * touches, dims what is below and has its spinner running in the middle.
 */
#include <gtest/gtest.h>

#include "PlumoSdk/Common/UI/PlumoActivityView.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoActivityViewTest : public plumo::test::PlumoTestEnv {};

TEST_F(PlumoActivityViewTest, ATouchAnywhereOnTheOverlayReachesNothingBelow) {
    auto parent = pf::View::make<pf::View>(pf::Rect{{0, 0}, {300, 200}});
    auto below = pf::View::make<pf::View>(pf::Rect{{0, 0}, {300, 200}});
    parent->addSubview(below);
    auto overlay = PlumoActivityView::initWithFrame(parent->bounds());
    parent->addSubview(overlay);
    // Opposite corners and the centre, where a child of the overlay, such as the spinner, may take
    // the hit.
    for (const pf::Point p : {pf::Point{1, 1}, pf::Point{150, 100}, pf::Point{299, 199}}) {
        const auto hit = parent->hitTest(p);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit == overlay || hit->isDescendantOf(overlay.get())) << p.x << "," << p.y;
    }
    EXPECT_NEAR(overlay->backView()->backgroundColor().a, 120.0 / 255.0, 1e-9);
    EXPECT_TRUE(overlay->spinner()->isAnimating());
    EXPECT_DOUBLE_EQ(overlay->spinner()->center().x, 150);
}

} // namespace

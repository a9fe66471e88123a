/*
 * Checks view animation against the test clock. A change made inside an animate block sets the
 * model value at once, while the presentation value moves towards it as runFor() passes time.
 * Completions are logged as true when the animation ran its course and false when it was cut
 * short. They arrive from the loop, so a test has to run it, if only with runFor(0), before
 * reading the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "Platform/UI/View.h"
#include "UiTestEnv.h"
#include "support/CaseName.h"

using namespace pf;

namespace {

class ViewAnimationTest : public corvo::test::UiTestEnv {
protected:
    std::vector<bool> completions;
    // The callback writes into the fixture through this, so it must not be called after the test
    // is gone.
    View::AnimationCompletion record() {
        return [this](bool finished) { completions.push_back(finished); };
    }
};

TEST_F(ViewAnimationTest, ModelJumpsPresentationFollowsTheClock) {
    auto v = View::make(Rect(0, 0, 10, 10));
    v->setAlpha(0);
    View::animate(
        1.0, [&] { v->setAlpha(1); }, record());
    EXPECT_EQ(v->alpha(), 1);             // the model answers the final value at once
    EXPECT_EQ(v->presentationAlpha(), 0); // what is shown has not moved yet
    EXPECT_TRUE(v->hasAnimations());
    EXPECT_TRUE(View::anyAnimationsRunning());
    runFor(0.5);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6); // ease-in-out is symmetric about the middle
    runFor(0.25);
    EXPECT_GT(v->presentationAlpha(), 0.75); // and faster than linear in the middle
    EXPECT_TRUE(completions.empty());
    runFor(0.25);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(v->presentationAlpha(), 1);
    EXPECT_FALSE(v->hasAnimations());
    EXPECT_FALSE(View::anyAnimationsRunning());
}

struct CurveCase {
    unsigned option;
    // From 0 at the start value to 1 at the final one.
    double atQuarter; // progress shown a quarter of the way through
};

class ViewAnimationCurveTest : public ViewAnimationTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(ViewAnimationCurveTest, CurvesShapeTheProgress) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(2.0, 0, GetParam().option, [&] { v->setCenter({105, 5}); }, {});
    runFor(0.5);
    // A quarter of two seconds is 0.5. The centre starts at (5, 5) and travels 100 points, so a
    // progress of 0.129 shows x near 17.9; the tolerance of 0.5 points equals 0.005 of progress.
    EXPECT_NEAR(v->presentationCenter().x, 5 + 100 * GetParam().atQuarter, 0.5);
    EXPECT_EQ(v->presentationCenter().y, 5);
}

INSTANTIATE_TEST_SUITE_P(Curves, ViewAnimationCurveTest,
                         ::testing::Values(CurveCase{AnimationOption::CurveLinear, 0.25},
                                           CurveCase{AnimationOption::CurveEaseInOut, 0.129},
                                           CurveCase{AnimationOption::CurveEaseIn, 0.093},
                                           CurveCase{AnimationOption::CurveEaseOut, 0.378}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // GoogleTest needs a different name for each case of a suite, and the
                             // option is what tells these apart.
                             return corvo::test::caseName("option", p.option);
                         });

TEST_F(ViewAnimationTest, DelayShowsTheStartValueUntilItBegins) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(
        1.0, 2.0, AnimationOption::CurveLinear,
        [&] {
            v->setFrame({100, 0, 20, 10});
        },
        record());
    // Still inside the two-second delay: the old frame is shown, though the model holds the new
    // one.
    runFor(1.5);
    EXPECT_EQ(v->presentationFrame(), Rect(0, 0, 10, 10));
    EXPECT_EQ(v->frame(), Rect(100, 0, 20, 10));
    runFor(1.0); // half way through the animation itself
    const Rect mid = v->presentationFrame();
    // Halfway from x 0 to 100, and below from width 10 to 20.
    EXPECT_NEAR(mid.x(), 50, 1e-6);
    EXPECT_NEAR(mid.width(), 15, 1e-6);
    runFor(0.5);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(v->presentationFrame(), Rect(100, 0, 20, 10));
}

TEST_F(ViewAnimationTest, ReplacingAnAnimationReportsItUnfinishedAndStartsFromWhatIsShown) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(
        1.0, 0, AnimationOption::CurveLinear,
        [&] {
            v->setCenter({105, 5});
        },
        record());
    runFor(0.5);
    // The first animation has carried x from 5 halfway to 105, so this one sets out from 55.
    View::animate(
        1.0, 0, AnimationOption::CurveLinear,
        [&] {
            v->setCenter({5, 5});
        },
        record());
    EXPECT_NEAR(v->presentationCenter().x, 55, 1e-6); // no jump
    runFor(0);                                        // the replaced one reports on the next turn of the loop
    EXPECT_EQ(completions, std::vector<bool>{false});
    runFor(0.5);
    // Half of the way from 55 to 5: 55 - 25 = 30.
    EXPECT_NEAR(v->presentationCenter().x, 30, 1e-6);
    runFor(0.5);
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
    EXPECT_EQ(v->presentationCenter().x, 5);
}

TEST_F(ViewAnimationTest, OnlyTheSamePropertyInterrupts) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(
        1.0,
        [&] {
            v->setAlpha(0.5);
            v->setCenter({50, 50});
        },
        record());
    runFor(0.2);
    // Starts at 0.2 s and so ends at 1.2 s, after the group above, which ends at 1.0 s.
    View::animate(
        1.0, [&] { v->setTransform(Transform::scale(2, 2)); }, record());
    v->setBackgroundColor(Color::white()); // not animated at all
    runFor(0.8);
    // Only the group has ended. The transform has 0.2 s left, and neither it nor the background
    // change cut the group short.
    EXPECT_EQ(completions, std::vector<bool>{true});
    // A change of one property of a group cuts the group short, even though the rest ran on.
    View::animate(
        1.0,
        [&] {
            v->setAlpha(1);
            v->setCenter({0, 0});
        },
        record());
    // Long enough for the transform to finish too, which gives the second true.
    runFor(0.5);
    v->setAlpha(0.2); // a plain change also ends the running animation of that property
    EXPECT_EQ(v->presentationAlpha(), 0.2);
    runFor(1.0);
    EXPECT_EQ(completions, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(v->presentationCenter(), (Point{0, 0}));
}

TEST_F(ViewAnimationTest, RotationsTurnRatherThanSquash) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(1.0, 0, AnimationOption::CurveLinear,
                  [&] { v->setTransform(Transform::rotation(std::numbers::pi / 2)); }, {});
    runFor(0.5);
    const Transform t = v->presentationTransform();
    EXPECT_NEAR(std::atan2(t.b, t.a), std::numbers::pi / 4, 1e-9);
    // Blending the matrix entries one by one would give (0.5, 0.5) here, a length of about 0.71,
    // and the view would shrink on its way.
    EXPECT_NEAR(std::hypot(t.a, t.b), 1.0, 1e-9);
    // From a small turn one way to one the other way across ±π goes the short way round.
    v->setTransform(Transform::rotation(3.0));
    View::animate(1.0, 0, AnimationOption::CurveLinear, [&] { v->setTransform(Transform::rotation(-3.0)); }, {});
    runFor(0.5);
    const Transform u = v->presentationTransform();
    // From 3.0 to -3.0 the short way is 2π - 6, about 0.28, with π at its middle; the long way
    // would be at 0 by now. At π the angle may come out with either sign, hence the abs().
    EXPECT_NEAR(std::abs(std::atan2(u.b, u.a)), std::numbers::pi, 1e-9);
}

TEST_F(ViewAnimationTest, ImmediateAndEmptyAnimationsComplete) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(
        0, [&] { v->setAlpha(0.3); }, record());
    EXPECT_FALSE(v->hasAnimations());
    EXPECT_EQ(v->presentationAlpha(), 0.3);
    EXPECT_TRUE(completions.empty()); // never inside the call
    runFor(0);
    EXPECT_EQ(completions, std::vector<bool>{true});

    // Nothing changed: the completion still waits for the animation's time.
    View::animate(
        0.4, [] {}, record());
    runFor(0.3);
    EXPECT_EQ(completions.size(), 1u);
    runFor(0.1);
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));

    View::performWithoutAnimation([&] { View::animate(1.0, [&] { v->setAlpha(1); }, {}); });
    EXPECT_TRUE(v->hasAnimations()); // the inner animate() is its own context
    // Nested the other way round, the inner block decides again: the centre changes without
    // animation and is shown at once.
    View::animate(1.0, [&] { View::performWithoutAnimation([&] { v->setCenter({40, 40}); }); }, {});
    EXPECT_EQ(v->presentationCenter(), (Point{40, 40}));
}

TEST_F(ViewAnimationTest, CompletionCanChainTheNextAnimation) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(
        0.4,
        [&] {
            v->setCenter({5, 100});
        },
        [&](bool) {
            // Called from the loop at about 0.4 s; an animation started here counts its time from
            // that moment.
            View::animate(
                0.4,
                [&] {
                    v->setCenter({5, 5});
                },
                record());
        });
    // At 0.6 s the second animation is about halfway from 100 back to 5, and at 0.9 s it is past
    // its end at 0.8 s.
    runFor(0.6);
    EXPECT_LT(v->presentationCenter().y, 100);
    EXPECT_GT(v->presentationCenter().y, 5);
    runFor(0.3);
    // Only the chained animation was given record(), hence a single entry.
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, AnimatingViewsIgnoreTouchesUnlessAllowed) {
    auto root = View::make(Rect(0, 0, 100, 100));
    auto v = View::make(Rect(0, 0, 50, 50));
    root->addSubview(v);
    View::animate(1.0, [&] { v->setAlpha(0.5); }, {});
    // The point lies in both views; while v animates it is passed over and the touch falls to its
    // parent.
    EXPECT_EQ(root->hitTest({10, 10}), root);
    runFor(1.0);
    EXPECT_EQ(root->hitTest({10, 10}), v);
    // With this option the view can be hit even while its animation runs.
    View::animate(1.0, 0, AnimationOption::AllowUserInteraction, [&] { v->setAlpha(1); }, {});
    EXPECT_EQ(root->hitTest({10, 10}), v);
}

TEST_F(ViewAnimationTest, ADestroyedViewStillCompletesItsAnimation) {
    auto v = View::make(Rect(0, 0, 10, 10));
    View::animate(
        0.5, [&] { v->setAlpha(0); }, record());
    v.reset();
    // Nothing is left to animate, yet the completion keeps its time and reports true.
    EXPECT_FALSE(View::anyAnimationsRunning());
    runFor(0.5);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

} // namespace

namespace {

// The recording button's pulse: each pass goes to the new alpha and back, and the model value
// shows once every pass is done.
TEST_F(ViewAnimationTest, AutoreversingRepeatsGoThereAndBackThenShowTheModel) {
    auto view = View::make<View>(Rect(0, 0, 10, 10));
    View::animateRepeated(
        1.0, 0, AnimationOption::Autoreverse | AnimationOption::CurveLinear, 3, [&] { view->setAlpha(0.4); }, record());
    EXPECT_DOUBLE_EQ(view->alpha(), 0.4);
    // Pairs of seconds to add and the alpha then shown. A pass lasts 2 s, from 1.0 down to 0.4 and
    // back. The times add up to 0.5, 1.0, 1.5, 2.0, 3.25 and 4.5 s; at 3.25 s the second pass is
    // 1.25 s in, a quarter of the way back up: 0.4 + 0.6 * 0.25 = 0.55.
    const std::vector<std::pair<double, double>> expected{{0.5, 0.7}, {0.5, 0.4},   {0.5, 0.7},
                                                          {0.5, 1.0}, {1.25, 0.55}, {1.25, 0.7}};
    for (const auto& [step, alpha] : expected) {
        runFor(step);
        EXPECT_NEAR(view->presentationAlpha(), alpha, 1e-9);
    }
    EXPECT_TRUE(completions.empty());
    runFor(1.6); // past six seconds: three passes there and back
    // The last pass ends at 1.0, and then the shown value drops to the model's 0.4.
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.4);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(View::anyAnimationsRunning());
}

TEST_F(ViewAnimationTest, RepeatRunsUntilReplaced) {
    auto view = View::make<View>(Rect(0, 0, 10, 10));
    View::animate(
        1.0, 0, AnimationOption::Repeat | AnimationOption::CurveLinear, [&] { view->setAlpha(0); }, record());
    runFor(100.25);
    // Without Autoreverse each pass starts again from 1, so 100.25 s is a quarter into a pass: 1 -
    // 0.25 = 0.75.
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
    // A plain change of the same property ends the endless repeat, which therefore reports false
    // rather than true.
    view->setAlpha(1);
    runFor(0);
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_FALSE(View::anyAnimationsRunning());
}

} // namespace

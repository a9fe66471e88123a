/*
 * Checks a stepper through taps on its two halves, with a counter on ValueChanged, and then
 * through its setters alone, which need no window. Taps and setters keep to the same limits, but
 * in the counted test only the taps that move the value add to the count.
 */
#include <gtest/gtest.h>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Stepper.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

namespace {

class StepperTest : public corvo::test::UiTestEnv {};

TEST_F(StepperTest, TapsStepWithinTheLimitsAndReportOnlyRealChanges) {
    auto window = pf::View::make<pf::Window>();
    window->makeKeyAndVisible();
    auto stepper = pf::View::make<pf::Stepper>(pf::Rect(10, 10, 300, 300));
    // The 300 by 300 asked for is ignored: the control keeps its own size, and the tap positions
    // below rely on that width.
    EXPECT_EQ(stepper->frame().size, pf::Size(pf::Stepper::kWidth, pf::Stepper::kHeight));
    stepper->setMinimumValue(1);
    stepper->setMaximumValue(3);
    stepper->setValue(2);
    window->addSubview(stepper);
    int changes = 0;
    auto action = stepper->addAction(pf::ControlEvent::ValueChanged, [&] { ++changes; });

    pf::HeadlessBackend backend;
    backend.tap({10 + pf::Stepper::kWidth * 0.75, 20}); // "+"
    EXPECT_EQ(stepper->value(), 3);
    EXPECT_FALSE(stepper->incrementButton()->isEnabled());
    stepper->increment(); // at the maximum: no change, no report
    EXPECT_EQ(changes, 1);
    backend.tap({10 + pf::Stepper::kWidth * 0.25, 20}); // "-"
    backend.tap({10 + pf::Stepper::kWidth * 0.25, 20});
    // Two taps take 3 to 2 and then to 1, two more reports on top of the first.
    EXPECT_EQ(stepper->value(), 1);
    EXPECT_FALSE(stepper->decrementButton()->isEnabled());
    EXPECT_EQ(changes, 3);

    stepper->setValue(99); // by code: clamped, no report
    EXPECT_EQ(stepper->value(), 3);
    EXPECT_EQ(changes, 3);
}

TEST_F(StepperTest, LimitsAndStepStayConsistent) {
    auto stepper = pf::View::make<pf::Stepper>();
    stepper->setValue(50);
    stepper->setMaximumValue(10);
    EXPECT_EQ(stepper->value(), 10) << "a lower maximum pulls the value in";
    // A minimum of 20 above the maximum of 10 pushes the maximum up to 20, and the value follows.
    stepper->setMinimumValue(20);
    EXPECT_EQ(stepper->maximumValue(), 20) << "the range never inverts";
    EXPECT_EQ(stepper->value(), 20);
    stepper->setStepValue(0);
    EXPECT_EQ(stepper->stepValue(), 1) << "a step of 0 is refused";
}

} // namespace

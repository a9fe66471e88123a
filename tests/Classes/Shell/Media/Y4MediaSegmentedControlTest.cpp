/*
 * Checks a control made of three buttons that share one selected index. The tests follow how its
 * layout depends on the device profile, how a selection reaches the buttons and the ValueChanged
 * action, and that a press is enough to select.
 */
#include <gtest/gtest.h>

#include "Classes/Shell/Media/Y4MediaSegmentedControl.h"
#include "Platform/Core/Device.h"
#include "support/ShellTestEnv.h"

using namespace pf;

namespace {

class Y4MediaSegmentedControlTest : public corvo::test::ShellTestEnv {};

TEST_F(Y4MediaSegmentedControlTest, SegmentsSitSideBySideFromTheirImages) {
    for (auto profile : {DeviceProfile::Tablet, DeviceProfile::Phone}) {
        Device::setProfile(profile);
        // Only the origin of this frame is kept. The size becomes three segments side by side: 3 *
        // 200 = 600 by 72 on the tablet, 300 by 36 on the phone.
        auto control = Y4MediaSegmentedControl::initWithFrame({{10, 20}, {1, 1}});
        const double w = profile == DeviceProfile::Tablet ? 200 : 100, h = profile == DeviceProfile::Tablet ? 72 : 36;
        EXPECT_EQ(control->frame(), Rect(10, 20, 3 * w, h));
        EXPECT_EQ(control->btn2()->frame(), Rect(w, 0, w, h));
        EXPECT_EQ(control->btn1()->currentTitle(), "Top");
        EXPECT_EQ(control->btn3()->currentTitle(), std::nullopt);
        // The real width never exceeds the real height: the portrait insets.
        const EdgeInsets first = control->btn1()->titleEdgeInsets();
        EXPECT_EQ(first.left, profile == DeviceProfile::Tablet ? 30 : 14);
        EXPECT_EQ(first.right, profile == DeviceProfile::Tablet ? 15 : 7);
    }
}

TEST_F(Y4MediaSegmentedControlTest, SelectionMarksOneSegmentAndAlwaysSendsValueChanged) {
    auto control = Y4MediaSegmentedControl::initWithFrame({});
    int changes = 0;
    auto action = control->addAction(ControlEvent::ValueChanged, [&] { ++changes; });
    control->setSelectedIndex(1);
    EXPECT_TRUE(control->btn2()->isSelected());
    EXPECT_FALSE(control->btn1()->isSelected());
    // An index out of range changes no segment but is kept and announced.
    control->selectButton(5);
    EXPECT_EQ(control->selectedSegmentIndex(), 5);
    EXPECT_TRUE(control->btn2()->isSelected());
    // One change for setSelectedIndex(1) and one for selectButton(5), although the second moved no
    // mark.
    EXPECT_EQ(changes, 2);
    // The index comes as a floating-point number: 2.0 marks the third button and clears the
    // second.
    control->doHighlight(2.0);
    EXPECT_TRUE(control->btn3()->isSelected());
    EXPECT_FALSE(control->btn2()->isSelected());
}

TEST_F(Y4MediaSegmentedControlTest, ATouchDownSelectsBeforeTheFingerLifts) {
    auto root = addRootView();
    auto control = Y4MediaSegmentedControl::initWithFrame({{0, 100}, {1, 1}});
    root->addSubview(control);
    // Touches are sent to the window, so the point inside the third segment is converted out of
    // the button's own coordinates.
    const Point p = control->btn3()->convertPointToView({10, 10}, nullptr);
    window->sendTouch(1, TouchPhase::Began, p, 0);
    // Read between Began and Ended, so the selection cannot come from the finger lifting.
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    EXPECT_TRUE(control->btn3()->isSelected());
    window->sendTouch(1, TouchPhase::Ended, p, 0.1);
}

} // namespace

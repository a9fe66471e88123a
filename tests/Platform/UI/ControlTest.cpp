/*
 * Tests controls by sending them touches through a headless backend, or events directly, and
 * looking at the handlers that run and the pixels drawn. The button fixture logs touch events as
 * short names, so a whole gesture reads as one list. Further tests cover how a stretchable image
 * keeps its corners, when a switch reports a change, and how long an action lives compared with
 * its handle and its control.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

class ButtonTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = View::make<Window>();
        window->makeKeyAndVisible();
        // Covers x 100 to 200 and y 100 to 140; the touch points in the tests are chosen against
        // these edges.
        button = Button::custom(Rect(100, 100, 100, 40));
        window->addSubview(button);
        const std::pair<unsigned, const char*> names[] = {
            {ControlEvent::TouchDown, "down"},          {ControlEvent::TouchDownRepeat, "repeat"},
            {ControlEvent::TouchDragInside, "drag-in"}, {ControlEvent::TouchDragOutside, "drag-out"},
            {ControlEvent::TouchDragEnter, "enter"},    {ControlEvent::TouchDragExit, "exit"},
            {ControlEvent::TouchUpInside, "up-in"},     {ControlEvent::TouchUpOutside, "up-out"},
            {ControlEvent::TouchCancel, "cancel"}};
        for (const auto& [event, name] : names)
            button->addTarget(this, event, [this, n = std::string(name)] { events.push_back(n); });
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Button> button;
    std::vector<std::string> events;
};

TEST_F(ButtonTest, TapInsideSendsDownThenUpInside) {
    HeadlessBackend backend;
    backend.touchDown({150, 120});
    EXPECT_TRUE(button->isHighlighted());
    backend.touchUp({150, 120});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up-in"}));
}

// Leaving the button by more than the touch slop exits it; lifting out there is "up outside".
TEST_F(ButtonTest, DraggingAwayExitsAndLiftingOutsideIsUpOutside) {
    HeadlessBackend backend;
    backend.touchDown({150, 120});
    // Ten points below the lower edge at 140, and still reported as a drag inside.
    backend.touchMove({150, 150}); // within the slop
    // 160 points below the edge: one move gives both "drag-out" and "exit".
    backend.touchMove({150, 300}); // well below
    EXPECT_FALSE(button->isHighlighted());
    // Already outside, so this move adds another "drag-out" but no second "exit".
    backend.touchMove({150, 310});
    backend.touchUp({150, 310});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "drag-in", "drag-out", "exit", "drag-out", "up-out"}));
}

TEST_F(ButtonTest, ComingBackEntersAgainAndCancelIsReported) {
    HeadlessBackend backend;
    backend.touchDown({150, 120});
    backend.touchMove({150, 400});
    // Back over the button, the move reports "drag-in" and then "enter", and the highlight
    // returns.
    backend.touchMove({150, 125});
    EXPECT_TRUE(button->isHighlighted());
    // A cancel ends tracking without either of the touch-up events.
    backend.touchCancel();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "drag-out", "exit", "drag-in", "enter", "cancel"}));
    EXPECT_FALSE(button->isTracking());
}

TEST_F(ButtonTest, DisabledButtonsIgnoreTouchesAndRemovedTargetsAreSilent) {
    HeadlessBackend backend;
    button->setEnabled(false);
    backend.tap({150, 120});
    EXPECT_TRUE(events.empty());
    button->setEnabled(true);
    // The event masks combine with a bitwise or. Handlers of this target for other events stay, so
    // the tap still logs "up-in".
    button->removeTarget(this, ControlEvent::TouchDown | ControlEvent::TouchDownRepeat);
    backend.tap({150, 120});
    EXPECT_EQ(events, (std::vector<std::string>{"up-in"}));
}

TEST_F(ButtonTest, StatesWithoutTheirOwnValuesUseTheNormalOnes) {
    button->setTitle("Go");
    button->setTitleColor(Color::rgb(10, 20, 30));
    // Only the title has a highlighted value; the colour is set for the normal state alone and
    // must carry over.
    button->setTitle("Going", ControlState::Highlighted);
    EXPECT_EQ(button->currentTitle(), "Go");
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Going");
    EXPECT_EQ(button->titleLabel()->text(), "Going");
    EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(10, 20, 30));
    button->setEnabled(false);
    // No title was given for the disabled state, so the normal one is returned and not the
    // highlighted "Going".
    EXPECT_EQ(button->titleForState(ControlState::Disabled), "Go");
}

// The title is laid out inside the title insets and shrinks its font when asked to fit.
TEST_F(ButtonTest, TitleFitsBetweenItsInsets) {
    button->setTitle("A rather long title for a small button");
    // With 10 points left and right, the 100 point wide button leaves x 10 to 90 for the title.
    button->setTitleEdgeInsets({0, 10, 0, 10});
    button->titleLabel()->setFont(Font::boldSystemFont(17));
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // The label's frame is set by layout, so it has to run before the frame is read.
    button->layoutIfNeeded();
    const Rect t = button->titleLabel()->frame();
    EXPECT_GE(t.x(), 10);
    EXPECT_LE(t.maxX(), 90);
    EXPECT_LT(button->titleLabel()->effectiveFont().pointSize(), 17);
}

TEST_F(ButtonTest, HighlightDarkensABackgroundWithoutAHighlightedImage) {
    button->setBackgroundImage(Image::filled(10, 10, Color::rgb(200, 200, 200)));
    HeadlessBackend backend;
    // Ten points in from the button's top left corner, where the background image shows.
    const Rgb normal = rgbAt(*backend.renderScreen(), 110, 110);
    backend.touchDown({150, 120});
    const Rgb pressed = rgbAt(*backend.renderScreen(), 110, 110);
    EXPECT_EQ(normal, (Rgb{200, 200, 200}));
    // No highlighted image was set, so the drop from 200 to under 160 is the button's own
    // darkening.
    EXPECT_LT(pressed.r, 160);
    backend.touchUp({150, 120});
}

// Corners keep their pixels; only the middle stretches.
TEST(ResizableImageViewTest, StretchesOnlyBetweenTheCaps) {
    std::vector<std::uint8_t> px(4 * 4 * 4, 255); // 4x4 white, opaque
    auto image = Image::fromPixels(4, 4, px);
    ASSERT_TRUE(image);
    // A red top-left pixel, so the corner can be found after stretching.
    Canvas c(4, 4);
    c.drawImage(*image, {0, 0, 4, 4});
    // Drawn after the white image, or the white would cover the mark.
    c.fillRect({0, 0, 1, 1}, Color::rgb(255, 0, 0));
    auto marked = c.makeImage();
    Canvas out(40, 20);
    // Caps of one pixel on each side: the red corner must stay one pixel in size while the inner
    // 2x2 grows to 38x18.
    ResizableImageView::drawResizable(out, *marked, {1, 1, 1, 1}, {0, 0, 40, 20});
    auto result = out.makeImage();
    EXPECT_EQ(rgbAt(*result, 0, 0), (Rgb{255, 0, 0}));
    // The first pixel past the corner; red here would mean the corner had been stretched too.
    EXPECT_EQ(rgbAt(*result, 1, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgbAt(*result, 20, 10), (Rgb{255, 255, 255}));
}

class SwitchTest : public corvo::test::UiTestEnv {};

TEST_F(SwitchTest, TapFlipsAndReportsTheValue) {
    auto window = View::make<Window>();
    window->makeKeyAndVisible();
    auto sw = View::make<Switch>(Rect(10, 10, 100, 100));
    // The switch has a fixed size, so the 100 x 100 it was asked for is ignored.
    EXPECT_EQ(sw->frame().size, Size(Switch::kWidth, Switch::kHeight));
    window->addSubview(sw);
    int changes = 0;
    sw->addTarget(nullptr, ControlEvent::ValueChanged, [&] { ++changes; });
    HeadlessBackend backend;
    backend.tap({20, 20});
    EXPECT_TRUE(sw->isOn());
    // The count stays at 1, from the tap.
    sw->setOn(false); // by code: no event
    EXPECT_EQ(changes, 1);
}

} // namespace

namespace {

// Caps of half the image leave no middle: the row where they meet stretches, with no gap.
TEST(ResizableImageViewTest, CapsWithoutAMiddleStretchTheirSeam) {
    auto image = Image::filled(10, 10, Color::rgb(0, 200, 0));
    Canvas out(10, 40);
    // Red under a green image, so a gap between the slices would show up in the samples.
    out.clear(Color::rgb(255, 0, 0));
    ResizableImageView::drawResizable(out, *image, {5, 5, 5, 5}, {0, 0, 10, 40});
    auto result = out.makeImage();
    // With 5 pixel caps, rows 1 and 38 lie in the top and bottom caps, and 10, 20 and 30 in the 30
    // rows stretched between them.
    for (int y : {1, 10, 20, 30, 38})
        EXPECT_EQ(rgbAt(*result, 5, y), (Rgb{0, 200, 0})) << y;
}

} // namespace

namespace {

class ControlActionTest : public corvo::test::UiTestEnv {};

TEST_F(ControlActionTest, AnActionEndsWithItsHandleWhicheverGoesFirst) {
    auto button = View::make<Button>(Rect(0, 0, 10, 10));
    std::vector<std::string> ran;
    // The handle must be kept, because the action ends with it.
    auto first = button->addAction(ControlEvent::TouchUpInside, [&] { ran.push_back("first"); });
    button->addTarget(&ran, ControlEvent::TouchUpInside, [&] { ran.push_back("target"); });
    auto second = button->addAction(ControlEvent::TouchUpInside, [&] { ran.push_back("second"); });
    // A null target matches any target, but the event mask still limits what is removed.
    button->removeTarget(nullptr, ControlEvent::TouchDown); // other events: nothing changes
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // Actions and targets share one list and run in the order they were added.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "target", "second"}));

    first.cancel();
    // Without an event mask the target's handlers go for all events. The second action has no part
    // in this and stays.
    button->removeTarget(&ran);
    ran.clear();
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});

    button.reset(); // the handle outlives the control harmlessly
    EXPECT_FALSE(second.isActive());
    // Cancelling after the control is gone must do nothing, not reach for the destroyed button.
    second.cancel();
}

TEST_F(ControlActionTest, AnActionRemovedByAnEarlierOneOfTheSameEventDoesNotRun) {
    auto button = View::make<Button>(Rect(0, 0, 10, 10));
    std::vector<std::string> ran;
    // Declared before the first action, whose handler captures it by reference, and filled in once
    // the second is added.
    pf::Subscription later;
    auto first = button->addAction(ControlEvent::TouchDown, [&] {
        ran.push_back("first");
        later.cancel();
    });
    later = button->addAction(ControlEvent::TouchDown, [&] { ran.push_back("later"); });
    // Both are registered when the event starts, so the send has to notice a cancel made halfway
    // through.
    button->sendActionsForControlEvents(ControlEvent::TouchDown);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
}

} // namespace

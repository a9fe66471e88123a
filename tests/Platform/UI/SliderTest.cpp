#include "Platform/UI/Slider.h"

#include <gtest/gtest.h>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/Window.h"

namespace {

class SliderTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
        slider = pf::View::make<pf::Slider>(pf::Rect(100, 100, 204, 40));
        window->addSubview(slider);
    }
    void TearDown() override {
        window.reset();
        UiTestEnv::TearDown();
    }
    // The thumb's centre on the screen at a value.
    pf::Point thumbAt(double value) const {
        const pf::Rect b = slider->bounds();
        return slider->convertPointToView(
            slider->thumbRectForBoundsTrackRectValue(b, slider->trackRectForBounds(b), value).center(), nullptr);
    }
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::Slider> slider;
};

// A drag from the thumb moves the value with the finger; continuous sliders report every move, the
// others once at the end; a touch beside the thumb does nothing; setValue() reports nothing.
TEST_F(SliderTest, DragFromTheThumbMovesTheValue) {
    for (bool continuous : {true, false}) {
        SCOPED_TRACE(continuous);
        slider->setValue(0);
        slider->setContinuous(continuous);
        int changes = 0;
        auto counting = slider->addAction(pf::ControlEvent::ValueChanged, [&] { ++changes; });
        pf::HeadlessBackend backend;
        const pf::Point from = thumbAt(0);
        const double travel = thumbAt(1).x - from.x; // 200 − 28
        backend.drag(from, {from.x + travel * 0.75, from.y}, 0.3, 10);
        EXPECT_NEAR(slider->value(), 0.75, 1e-9);
        EXPECT_EQ(continuous ? changes > 1 : changes == 1, true) << changes;
        changes = 0;
        backend.tap(thumbAt(0.1));
        EXPECT_NEAR(slider->value(), 0.75, 1e-9);
        slider->setValue(7);
        EXPECT_EQ(slider->value(), 1);
        EXPECT_EQ(changes, 0);
    }
}

// The track left of the thumb shows the minimum track's tint, the rest the maximum's.
TEST_F(SliderTest, DrawsTheFillUpToTheThumb) {
    slider->setMinimumTrackTintColor(pf::Color::rgb(255, 0, 0));
    slider->setMaximumTrackTintColor(pf::Color::rgb(0, 0, 255));
    slider->setValue(0.5);
    pf::Canvas canvas(204, 40, 1);
    slider->drawHierarchy(canvas);
    auto image = canvas.makeImage();
    EXPECT_EQ(corvo::test::rgbAt(*image, 20, 20), (corvo::test::Rgb{255, 0, 0}));
    EXPECT_EQ(corvo::test::rgbAt(*image, 190, 20), (corvo::test::Rgb{0, 0, 255}));
    EXPECT_EQ(corvo::test::rgbAt(*image, 102, 20), (corvo::test::Rgb{255, 255, 255})); // the thumb
}

} // namespace

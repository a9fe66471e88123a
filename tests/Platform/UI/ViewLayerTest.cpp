/*
 * Draws small view trees into a 200 x 200 canvas and reads single pixels back to check shadows,
 * rounded corners, borders and animated transitions. A test hangs its views on a white backdrop
 * and calls draw(), which returns a picture of that moment, so a property changed afterwards needs
 * another draw() to be seen. No window is involved in drawing. The transition tests also let time
 * pass with runFor and collect the finished flags that the completions receive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/View.h"
#include "UiTestEnv.h"

using namespace pf;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

// A white 200 x 200 backdrop holding the view under test.
class ViewLayerTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        backdrop = View::make<View>(Rect(0, 0, 200, 200));
        backdrop->setBackgroundColor(Color::white());
    }
    // Uses a fresh canvas on each call, so nothing of an earlier picture remains. The opaque
    // backdrop fills the canvas, and so anything the view under test leaves unpainted reads as
    // white.
    std::shared_ptr<Image> draw() {
        Canvas canvas(200, 200);
        backdrop->drawHierarchy(canvas);
        return canvas.makeImage();
    }
    std::shared_ptr<View> backdrop;
};

// Looks at the red channel alone, which is enough to tell how dark a shadow has made a light
// ground: 255 is untouched white.
int grey(const Image& image, int x, int y) {
    return rgbAt(image, x, y).r;
}

TEST_F(ViewLayerTest, ShadowDarkensThePixelsBelowAndFadesWithDistance) {
    auto card = View::make<View>(Rect(50, 50, 100, 50));
    card->setBackgroundColor(Color::white());
    card->setShadowOpacity(1);
    card->setShadowOffset({0, 6});
    card->setShadowRadius(6);
    backdrop->addSubview(card);
    auto image = draw();
    // The card ends at y = 100 and its shadow, moved down by 6, at 106 before blurring. So 102
    // lies under the shadow proper, 110 in its blurred edge and 130 beyond its reach.
    const int near = grey(*image, 100, 102), middle = grey(*image, 100, 110), far = grey(*image, 100, 130);
    EXPECT_LT(near, 200);
    EXPECT_LT(near, middle);
    EXPECT_LT(middle, far);
    EXPECT_EQ(far, 255);
    // The shadow's upper edge is at 50 + 6 = 56, so y = 47 is 9 points outside it, while y = 102
    // is 4 points inside the lower edge.
    EXPECT_GT(grey(*image, 100, 47), near) << "the offset puts more shadow below than above";
    EXPECT_EQ(grey(*image, 100, 75), 255) << "the card itself covers its shadow";

    card->setShadowOpacity(0);
    // Zero opacity alone turns the shadow off, with the offset and the radius still set.
    EXPECT_EQ(grey(*draw(), 100, 102), 255);
}

// With no background the shadow takes the shape of what the view draws.
TEST_F(ViewLayerTest, ShadowFollowsTheContentOrThePath) {
    auto holder = View::make<View>(Rect(0, 0, 200, 200));
    auto dot = View::make<View>(Rect(20, 20, 20, 20));
    dot->setBackgroundColor(Color::rgb(255, 0, 0));
    holder->addSubview(dot);
    holder->setShadowOpacity(1);
    holder->setShadowOffset({0, 10});
    holder->setShadowRadius(2);
    backdrop->addSubview(holder);
    auto image = draw();
    // The dot covers y from 20 to 40 and its shadow, 10 lower, from 30 to 50. At y = 45 the shadow
    // is therefore seen without the dot over it.
    EXPECT_LT(grey(*image, 30, 45), 128) << "under the dot";
    EXPECT_EQ(grey(*image, 150, 150), 255) << "no shadow where nothing is drawn";

    // A path takes the place of the content as the shape of the shadow. Moved down by the offset
    // it covers y from 110 to 160, so (125, 135) turns dark although nothing is drawn there, and
    // the dot's own shadow disappears.
    holder->setShadowPath(Rect(100, 100, 50, 50));
    image = draw();
    EXPECT_EQ(grey(*image, 30, 45), 255);
    EXPECT_LT(grey(*image, 125, 135), 128);
}

TEST_F(ViewLayerTest, RoundedCornersClipOnlyWhenAsked) {
    auto tile = View::make<View>(Rect(50, 50, 100, 100));
    tile->setBackgroundColor(Color::rgb(255, 0, 0));
    tile->setCornerRadius(20);
    auto inner = View::make<View>(Rect(0, 0, 100, 100));
    backdrop->addSubview(tile);
    auto image = draw();
    // The corner's circle has its centre at (70, 70) and a radius of 20. The pixel at (51, 51) is
    // about 26 away from that centre, hence outside the rounded shape.
    EXPECT_EQ(rgbAt(*image, 51, 51), (Rgb{255, 255, 255})) << "the background is rounded";
    EXPECT_EQ(rgbAt(*image, 100, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*image, 60, 100), (Rgb{255, 0, 0})) << "straight edges stay";

    inner->setBackgroundColor(Color::rgb(0, 0, 255));
    tile->addSubview(inner);
    EXPECT_EQ(rgbAt(*draw(), 51, 51), (Rgb{0, 0, 255})) << "without clipping subviews reach the corner";
    // Clipping follows the rounded outline, not the plain rectangle, so the square subview loses
    // its corner as well.
    tile->setClipsToBounds(true);
    image = draw();
    EXPECT_EQ(rgbAt(*image, 51, 51), (Rgb{255, 255, 255})) << "the corner pixel stays clear";
    EXPECT_EQ(rgbAt(*image, 100, 100), (Rgb{0, 0, 255}));
}

TEST_F(ViewLayerTest, BorderIsDrawnInsideTheBoundsOverTheContent) {
    auto tile = View::make<View>(Rect(50, 50, 100, 100));
    tile->setBorderWidth(4);
    tile->setBorderColor(Color::rgb(0, 128, 0));
    auto inner = View::make<View>(Rect(0, 0, 100, 100));
    inner->setBackgroundColor(Color::rgb(0, 0, 255));
    // The subview fills the whole tile, so a green edge can only be seen if the border is drawn
    // after the subviews.
    tile->addSubview(inner);
    backdrop->addSubview(tile);
    auto image = draw();
    // A width of 4 covers x from 50 to 54 and from 146 to 150. The samples at 51 and 148 are on
    // the border, 56 is just inside it and 48 just outside the tile, which shows that the border
    // does not grow outwards.
    EXPECT_EQ(rgbAt(*image, 51, 100), (Rgb{0, 128, 0}));
    EXPECT_EQ(rgbAt(*image, 148, 100), (Rgb{0, 128, 0}));
    EXPECT_EQ(rgbAt(*image, 56, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgbAt(*image, 48, 100), (Rgb{255, 255, 255}));
}

// Later opaque siblings paint over part of a shadow; the picture is the same as when they are drawn
// from a transparent holder (which no shadow trusts to cover it): the covered pixels are repainted
// whole, and views that do not paint their whole frame (translucent, clipped to a rounded corner,
// turned) leave the shadow under them alone.
TEST_F(ViewLayerTest, ViewsDrawnLaterOverAShadowGiveTheSamePicture) {
    // Builds the same scene twice over, with the later views either directly in the panel or
    // inside a clear holder. Only their parent differs.
    auto scene = [](bool held) {
        auto panel = View::make<View>(Rect(10, 10, 180, 180));
        panel->setBackgroundColor(Color::rgb(230, 240, 250));
        panel->setCornerRadius(16);
        panel->setClipsToBounds(true);
        auto card = View::make<View>(Rect(20, 20, 120, 100));
        card->setBackgroundColor(Color::white());
        card->setCornerRadius(4);
        card->setShadowOpacity(0.8);
        card->setShadowRadius(8);
        card->setShadowOffset({4, 6});
        panel->addSubview(card);
        // Its frame equals the panel's bounds, so a child has the same position whether it is
        // added to the holder or to the panel.
        auto holder = View::make<View>(Rect(0, 0, 180, 180));
        View& parent = held ? *holder : *panel;
        auto add = [&](Rect frame, Color colour, double corner) {
            auto v = View::make<View>(frame);
            v->setBackgroundColor(colour);
            v->setCornerRadius(corner);
            parent.addSubview(v);
            return v;
        };
        add(Rect(30, 110, 100, 30), Color::rgb(200, 30, 30), 6);               // opaque, rounded
        add(Rect(0, 60, 30, 140), Color::rgb(20, 120, 20), 0);                 // under the panel's corner
        add(Rect(120, 40, 40, 40), Color::rgb(20, 20, 200).withAlpha(0.5), 0); // translucent
        add(Rect(60, 20.5, 50, 9.5), Color::rgb(90, 90, 90), 0);               // off the pixel grid
        add(Rect(130, 100, 30, 30), Color::rgb(0, 0, 0), 0)->setTransform(pf::Transform::rotation(0.4));
        // The holder goes in after the card, so its views are still drawn later than the card's
        // shadow, in the same order as without it.
        if (held)
            panel->addSubview(holder);
        return panel;
    };
    std::vector<std::shared_ptr<Image>> pictures;
    for (bool held : {false, true}) {
        backdrop->addSubview(scene(held));
        pictures.push_back(draw());
        // Empties the backdrop again; otherwise the second picture would be drawn over the first
        // scene.
        backdrop->subviews().back()->removeFromSuperview();
    }
    const auto& a = *pictures[0];
    const auto& b = *pictures[1];
    // Compares the pixel memory byte for byte, row padding included, so even a difference of one
    // level in one channel fails.
    EXPECT_EQ(std::memcmp(a.pixels(), b.pixels(), std::size_t(a.stride()) * a.pixelHeight()), 0);
    // Guards against two pictures that agree because neither has a shadow. The card ends at x =
    // 150 on the backdrop, and none of the later views covers (153, 95).
    EXPECT_LT(grey(a, 153, 95), 200) << "the shadow shows right of the card";
}

class ViewTransitionTest : public ViewLayerTest {
protected:
    std::vector<bool> completions;
    // The callback captures the fixture and appends to its list, so with several transitions the
    // list also shows the order in which they ended.
    View::AnimationCompletion record() {
        return [this](bool finished) { completions.push_back(finished); };
    }
};

TEST_F(ViewTransitionTest, CrossDissolveMiddleFrameBlendsBothPictures) {
    auto tile = View::make<View>(Rect(0, 0, 200, 200));
    tile->setBackgroundColor(Color::rgb(255, 0, 0));
    backdrop->addSubview(tile);
    View::transitionWithView(
        tile, 1.0, AnimationOption::TransitionCrossDissolve | AnimationOption::CurveLinear,
        [&] { tile->setBackgroundColor(Color::rgb(0, 0, 255)); }, record());
    // The model has the new value as soon as the call returns; the old picture lives on only in
    // what is drawn.
    EXPECT_EQ(tile->backgroundColor().b, 1) << "the change itself is made at once";
    EXPECT_TRUE(View::anyAnimationsRunning());
    runFor(0.5);
    const Rgb middle = rgbAt(*draw(), 100, 100);
    // With a linear curve half the time means an even mix, 255 / 2, which is about 128 in both
    // channels. The tolerance of 8 allows for rounding and for a frame that is not exactly in the
    // middle.
    EXPECT_NEAR(middle.r, 128, 8);
    EXPECT_NEAR(middle.b, 128, 8);
    runFor(0.6);
    EXPECT_EQ(rgbAt(*draw(), 100, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(View::anyAnimationsRunning());
}

TEST_F(ViewTransitionTest, FlipMiddleFramesAreNarrowerThanTheView) {
    auto tile = View::make<View>(Rect(0, 50, 200, 100));
    tile->setBackgroundColor(Color::rgb(255, 0, 0));
    backdrop->addSubview(tile);
    View::transitionWithView(
        tile, 1.0, AnimationOption::TransitionFlipFromLeft | AnimationOption::CurveLinear,
        [&] { tile->setBackgroundColor(Color::rgb(0, 0, 255)); }, record());
    runFor(0.3); // the old picture, turned part way
    auto image = draw();
    EXPECT_EQ(rgbAt(*image, 100, 100), (Rgb{255, 0, 0}));
    // Both edges show the white backdrop, so the picture narrows towards its vertical middle line
    // and not towards one side.
    EXPECT_EQ(rgbAt(*image, 5, 100), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgbAt(*image, 195, 100), (Rgb{255, 255, 255}));
    runFor(0.4); // the new content coming round
    image = draw();
    EXPECT_EQ(rgbAt(*image, 100, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgbAt(*image, 5, 100), (Rgb{255, 255, 255}));
    // 0.3 + 0.4 + 0.4 = 1.1 seconds, past the duration of 1.
    runFor(0.4);
    EXPECT_EQ(rgbAt(*draw(), 5, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewTransitionTest, ANewTransitionReplacesTheRunningOneUnfinished) {
    auto tile = View::make<View>(Rect(0, 0, 100, 100));
    backdrop->addSubview(tile);
    // The change blocks are empty, because this test is about which completion is called, with
    // which flag and when.
    View::transitionWithView(
        tile, 1.0, AnimationOption::TransitionFlipFromRight, [] {}, record());
    runFor(0.2);
    View::transitionWithView(
        tile, 1.0, AnimationOption::TransitionCrossDissolve, [] {}, record());
    // Gives the loop a turn without letting time pass. The replaced transition reports false right
    // away, long before its own second would be over.
    runFor(0);
    EXPECT_EQ(completions, std::vector<bool>{false});
    runFor(1.0);
    // Just one entry per transition: the replaced one is not reported again when its original end
    // time passes.
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
    EXPECT_FALSE(tile->isInTransition());
}

} // namespace

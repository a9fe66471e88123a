#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Y4Marketing/Classes/UI/Y4ProgressBar.h"
#include "support/CaseName.h"
#include "support/ShellTestEnv.h"

using namespace pf;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

class Y4ProgressBarTest : public corvo::test::ShellTestEnv {};

struct StyleCase {
    unsigned style;
    bool tablet;
    Size frame;       // the view's size (styles 1-4 keep the given origin)
    int labelHeight;  // reserved above the bar
    double fontSize;  // of the text line
    Point fillOrigin; // where the visible fill goes
};

class Y4ProgressBarStyleTest : public Y4ProgressBarTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(Y4ProgressBarStyleTest, SizesItselfFromItsImages) {
    const StyleCase c = GetParam();
    Device::setProfile(c.tablet ? DeviceProfile::Tablet : DeviceProfile::Phone);
    auto bar = View::make<Y4ProgressBar>(Rect(30, 40, 10, 10), c.style);
    EXPECT_EQ(bar->frame().size, c.frame);
    EXPECT_EQ(bar->frame().origin, (c.style == 0 ? Point{0, 0} : Point{30, 40}));
    EXPECT_EQ(bar->labelHeight(), c.labelHeight);
    EXPECT_EQ(bar->label()->font().pointSize(), c.fontSize);
    EXPECT_EQ(bar->layerBackground()->frame().y(), c.labelHeight);
    bar->setProgress(0.5f);
    // The text line, the fill, and the frame image above the fill.
    const auto& subs = bar->subviews();
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0], bar->label());
    EXPECT_EQ(subs[2], bar->layerBackground());
    EXPECT_EQ(bar->layerProgress()->superview(), bar);
    EXPECT_EQ(bar->layerProgress()->frame().origin, c.fillOrigin);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, Y4ProgressBarStyleTest,
    ::testing::Values(StyleCase{0, true, {452, 90}, 0, 12, {26, 25}}, StyleCase{0, false, {226, 44}, 0, 12, {13, 12}},
                      StyleCase{1, true, {240, 34}, 18, 12, {0, 18}}, StyleCase{2, true, {240, 35}, 19, 17, {0, 19}},
                      StyleCase{2, false, {240, 34}, 18, 12, {0, 18}}, StyleCase{3, true, {400, 56}, 28, 24, {0, 28}},
                      StyleCase{3, false, {240, 34}, 18, 12, {0, 18}}, StyleCase{4, true, {400, 46}, 18, 12, {0, 18}}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName("style", p.style, p.tablet ? "tablet" : "phone");
    });

TEST_F(Y4ProgressBarTest, IgnoresValuesOutsideZeroToOneAndTooSmallToShow) {
    auto bar = View::make<Y4ProgressBar>(Rect(0, 0, 0, 0), 1); // a 240-point mask
    bar->setProgress(0.25f);
    auto shown = bar->layerProgress()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), Size(240, 16));
    for (float bad : {1.5f, -0.1f}) {
        bar->setProgress(bad);
        EXPECT_FLOAT_EQ(bar->progress(), 0.25f);
        EXPECT_EQ(bar->layerProgress()->image(), shown);
    }
    bar->setProgress(0.004f); // int(0.004 x 240) = 0: accepted, nothing redrawn
    EXPECT_FLOAT_EQ(bar->progress(), 0.004f);
    EXPECT_EQ(bar->layerProgress()->image(), shown);
    bar->setProgress(0.0f); // exactly 0: an empty bar
    EXPECT_NE(bar->layerProgress()->image(), shown);
}

// The filled half of the fill image shows on the left up to the progress, the empty half after
// it, and nothing outside the mask's rounded ends.
TEST_F(Y4ProgressBarTest, TheFillFollowsTheProgressInsideTheMask) {
    auto bar = View::make<Y4ProgressBar>(Rect(0, 0, 0, 0), 2);
    bar->setProgress(0.5f);
    auto image = bar->layerProgress()->image();
    ASSERT_TRUE(image);
    const int mid = image->pixelHeight() / 2;
    EXPECT_GT(image->pixelColor(60, mid).a, 0.9);
    EXPECT_GT(image->pixelColor(180, mid).a, 0.9);
    EXPECT_GT(image->pixelColor(60, mid).r, 0.8) << "orange fill";
    EXPECT_LT(image->pixelColor(60, mid).b, 0.4);
    EXPECT_GT(image->pixelColor(180, mid).b, 0.6) << "grey empty track";
    EXPECT_LT(image->pixelColor(0, 0).a, 0.1) << "masked away at the rounded end";
}

TEST_F(Y4ProgressBarTest, OddFrameImagesRoundUpToEvenSizes) {
    // A bundle of its own with a 101 x 33 frame image for style 0.
    const std::string dir = corvo::test::makeTempDir("corvo-pb");
    for (const auto& name : {"pb-layer2Ipad.png", "pb-maskIpad.png"})
        ASSERT_TRUE(ShellArtwork::make(name)->writePng(joinPath(dir, name)));
    ASSERT_TRUE(Image::filled(101, 33, Color::black())->writePng(joinPath(dir, "pb-layer1Ipad.png")));
    Sandbox::setBundlePath(dir);
    auto bar = View::make<Y4ProgressBar>(Rect(50, 50, 10, 10), 0);
    EXPECT_EQ(bar->frame(), Rect(0, 0, 102, 34));
    removeAll(dir);
}

// Every style at a few values, drawn on one canvas for a look.
TEST_F(Y4ProgressBarTest, Screenshot) {
    auto root = View::make<View>(Rect(0, 0, 520, 560));
    root->setBackgroundColor(Color::rgb(92, 140, 180));
    double y = 10;
    const float values[] = {0.0f, 0.35f, 1.0f};
    for (unsigned style = 0; style <= 4; ++style) {
        for (float v : values) {
            auto bar = View::make<Y4ProgressBar>(Rect(10, y, 0, 0), style);
            bar->setText("Preparing " + std::to_string(int(v * 100)) + " %");
            bar->setProgress(v);
            if (style == 0)
                bar->setFrame(bar->frame().offsetBy(10, y)); // style 0 always starts at the origin
            root->addSubview(bar);
            y += bar->frame().height() + 8;
        }
        y += 8;
    }
    root->setFrame({0, 0, 520, y});
    Canvas canvas(520, int(y), 1);
    root->drawHierarchy(canvas);
    ASSERT_TRUE(canvas.writePng(home() + "/shell_progress_bars.png"));
}

} // namespace

/*
 * Tests where an image view places its image, what size it takes from it and which pixels it
 * draws. Placement is checked as a rectangle for a range of content modes, then by drawing a small
 * coloured image into a canvas and sampling it. The last test draws a stretched image at
 * fractional scales and counts the pixels where the background shows through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ResizableImageView.h"
#include "UiTestEnv.h"

using namespace pf;
using corvo::test::Rgb;
using corvo::test::rgbAt;

namespace {

class ImageViewTest : public corvo::test::UiTestEnv {};

struct ModeCase {
    const char* name;
    ContentMode mode;
    Rect expected; // for a 40x20 image in a 100x50 view with bounds origin (0, 0)
};

// Joins the UI environment with a parameter, so each mode runs as a test of its own in a fresh
// setup.
class ImageViewModeTest : public ImageViewTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ImageViewModeTest, PlacesTheImageForItsContentMode) {
    // The view is 100x80 and the image 40x20, so the width allows a scale of 2.5 and the height 4.
    // Fit takes 2.5, giving 100x50 with 15 points above and below. Fill takes 4, giving 160x80,
    // which starts at x -30. Center keeps the size: (100 - 40) / 2 and (80 - 20) / 2 are both 30.
    auto view = View::make<ImageView>(Rect(0, 0, 100, 80));
    view->setImage(Image::filled(40, 20, Color::white()));
    view->setContentMode(GetParam().mode);
    EXPECT_EQ(view->imageRect(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ImageViewModeTest,
    ::testing::Values(ModeCase{"ScaleToFill", ContentMode::ScaleToFill, Rect(0, 0, 100, 80)},
                      ModeCase{"ScaleAspectFit", ContentMode::ScaleAspectFit, Rect(0, 15, 100, 50)},
                      ModeCase{"ScaleAspectFill", ContentMode::ScaleAspectFill, Rect(-30, 0, 160, 80)},
                      ModeCase{"Center", ContentMode::Center, Rect(30, 30, 40, 20)},
                      ModeCase{"Top", ContentMode::Top, Rect(30, 0, 40, 20)},
                      ModeCase{"Bottom", ContentMode::Bottom, Rect(30, 60, 40, 20)},
                      ModeCase{"Left", ContentMode::Left, Rect(0, 30, 40, 20)},
                      ModeCase{"Right", ContentMode::Right, Rect(60, 30, 40, 20)},
                      ModeCase{"TopLeft", ContentMode::TopLeft, Rect(0, 0, 40, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageViewTest, SizesFromTheImageInPoints) {
    // 60x40 pixels at scale 2 make 30x20 points.
    auto retina = Image::filled(60, 40, Color::white(), 2.0);
    auto view = View::make<ImageView>(retina);
    EXPECT_EQ(view->frame(), Rect(0, 0, 30, 20));
    EXPECT_EQ(View::make<ImageView>(nullptr)->frame(), Rect());

    auto framed = View::make<ImageView>(Rect(5, 5, 100, 100));
    framed->setImage(retina);
    // Takes the image's size but keeps the origin at (5, 5).
    framed->sizeToFit();
    EXPECT_EQ(framed->frame(), Rect(5, 5, 30, 20));
    framed->setImage(nullptr);
    EXPECT_EQ(framed->imageRect(), Rect());
}

TEST_F(ImageViewTest, DrawsTheImageWhereItsModePutsIt) {
    // A 2x2 image: red, green / blue, white.
    std::vector<std::uint8_t> px = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    auto image = Image::fromPixels(2, 2, px);
    auto root = View::make(Rect(0, 0, 100, 100));
    auto view = View::make<ImageView>(Rect(10, 10, 80, 40));
    view->setImage(image);
    view->setContentMode(ContentMode::ScaleAspectFit); // 40x40 at (20, 0) inside the view: (30..70, 10..50)
    view->setBackgroundColor(Color::rgb(50, 50, 50));
    root->addSubview(view);

    Canvas canvas(100, 100);
    canvas.clear(Color::black());
    root->drawHierarchy(canvas);
    auto img = canvas.makeImage();
    // The image covers x 30 to 70 and y 10 to 50 on the canvas; the four samples lie 5 pixels in
    // from its corners, away from the blending in the middle.
    EXPECT_EQ(rgbAt(*img, 35, 15), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*img, 65, 15), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgbAt(*img, 35, 45), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgbAt(*img, 65, 45), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgbAt(*img, 20, 30), (Rgb{50, 50, 50})); // letterbox shows the background
    // Outside the view, which starts at (10, 10), so the canvas colour remains.
    EXPECT_EQ(rgbAt(*img, 5, 5), (Rgb{0, 0, 0}));

    // Faded without a background: the image alone at half strength.
    view->setBackgroundColor(Color::clear());
    view->setAlpha(0.5);
    canvas.clear(Color::black());
    root->drawHierarchy(canvas);
    img = canvas.makeImage();
    // Half of 255 over black is about 128; the comparison leaves room for rounding.
    EXPECT_TRUE(corvo::test::near(rgbAt(*img, 65, 45), Rgb{128, 128, 128})) << rgbAt(*img, 65, 45);
    EXPECT_EQ(rgbAt(*img, 20, 30), (Rgb{0, 0, 0}));
}

} // namespace

namespace {

// A stretched image drawn at a fractional scale (a window scaled down to fit the display) covers its
// whole frame: its nine slices meet on whole pixels, with no line of the background between them.
TEST_F(ImageViewTest, AStretchedImageLeavesNoSeamsAtAFractionalScale) {
    auto image = Image::filled(20, 20, Color::rgb(200, 40, 40));
    auto root = View::make(Rect(0, 0, 768, 1024));
    auto panel = View::make<ResizableImageView>(image, EdgeInsets{10, 10, 10, 10});
    // Far larger than the 20x20 image, whose caps of 10 leave no middle, so the slices stretch
    // from where the caps meet.
    panel->setFrame(Rect(74, 162, 620, 700));
    root->addSubview(panel);
    // 0.7 and 0.73 put the canvas size between whole pixels, as 768 * 0.7 = 537.6; the last gives
    // exactly 678 x 904.
    for (const double scale : {0.7, 0.73, 0.8828125}) {
        SCOPED_TRACE(scale);
        Canvas canvas(int(std::lround(768 * scale)), int(std::lround(1024 * scale)), scale);
        canvas.clear(Color::black());
        root->drawHierarchy(canvas);
        auto img = canvas.makeImage();
        // Every pixel well inside the frame is the image's colour.
        const int x0 = int(std::ceil(75 * scale)), x1 = int(693 * scale);
        const int y0 = int(std::ceil(163 * scale)), y1 = int(861 * scale);
        int seams = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (rgbAt(*img, x, y) != (Rgb{200, 40, 40}))
                    ++seams;
        EXPECT_EQ(seams, 0);
    }
}

} // namespace

/*
 * Checks tinting and the turning of a stored image upright. The images used for turning carry
 * their own coordinates in their colours, so a pixel of the result tells which stored pixel landed
 * there. The screen scale comes from the device facts, set to 2 where it matters to tell it apart
 * from the images' scale of 1.
 */
#include "Classes/Game/Utils/UIImage_Utils.h"

#include <cmath>
#include <vector>

#include "Classes/Game/Utils/NSThread_Utils.h"
#include "Platform/Core/Device.h"
#include "support/CaseName.h"
#include "support/TestEnv.h"

namespace {

// A stored image whose pixel (x, y) is opaque with red 40x+10 and green 40y+10.
std::shared_ptr<pf::Image> gridImage(int w, int h, double scale = 1.0) {
    // Four bytes per pixel, rows packed without padding, in the order blue, green, red, alpha. The
    // colour formula fits a byte only up to an x or y of 6, where 40 * 6 + 10 is 250.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = 200;                                    // blue
            p[1] = static_cast<std::uint8_t>(40 * y + 10); // green
            p[2] = static_cast<std::uint8_t>(40 * x + 10); // red
            p[3] = 255;
        }
    return pf::Image::fromPixels(w, h, std::move(px), scale);
}

// Where the stored pixel shows in an image made by gridImage.
pf::Point storedPixelOf(const pf::Color& c) {
    // Undoes the formula: red 90 gives (90 - 10) / 40 = 2. Rounding absorbs small drawing errors.
    return {std::round((c.r * 255 - 10) / 40), std::round((c.g * 255 - 10) / 40)};
}

class UIImage_UtilsTest : public corvo::test::TestEnv {
protected:
    void useScale(double scale) {
        pf::DeviceFacts facts = pf::Device::current();
        facts.scale = scale;
        pf::Device::setFacts(facts);
    }
};

TEST_F(UIImage_UtilsTest, TintReplacesThePaintedColourKeepsCoverageAndTakesTheScreensScale) {
    useScale(2);
    // Left half opaque red, right half clear, at scale 1.
    std::vector<std::uint8_t> px(4 * 2 * 4, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * 4 + x) * 4];
            p[2] = 255;
            p[3] = 255;
        }
    auto image = pf::Image::fromPixels(4, 2, std::move(px), 1.0);
    auto tinted = UIImage_Utils::tintImageWithcColor(image, pf::Color::rgb(0, 0, 255));
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->scale(), 2);
    EXPECT_EQ(tinted->size(), image->size());
    EXPECT_FALSE(tinted->isOpaque());
    // The size in points stays 4 x 2, so at scale 2 the result has 8 x 4 pixels; (1, 1) lies in
    // the painted half and (7, 2) in the clear one.
    const pf::Color painted = tinted->pixelColor(1, 1);
    EXPECT_NEAR(painted.b, 1.0, 0.01);
    EXPECT_NEAR(painted.r, 0.0, 0.01);
    EXPECT_NEAR(painted.a, 1.0, 0.01);
    EXPECT_NEAR(tinted->pixelColor(7, 2).a, 0.0, 0.01);
    EXPECT_FALSE(UIImage_Utils::tintImageWithcColor(nullptr, pf::Color::rgb(0, 0, 255)));
}

// Two corners and the size are enough to tell the seven turns apart, mirrored ones included.
struct TurnCase {
    int orientation;
    int width, height;        // of the upright image, from a 3 x 2 stored image
    pf::Point topLeftGoesTo;  // where stored (0, 0) shows
    pf::Point topRightGoesTo; // where stored (2, 0) shows
};

class UIImage_UtilsTurnTest : public UIImage_UtilsTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(UIImage_UtilsTurnTest, DrawsTheStoredImageUpright) {
    useScale(2);
    const TurnCase c = GetParam();
    auto upright = UIImage_Utils::y4imageByRotatingImage(gridImage(3, 2), c.orientation);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelWidth(), c.width);
    EXPECT_EQ(upright->pixelHeight(), c.height);
    // Unlike tinting, turning keeps the number of stored pixels and takes only the scale from the
    // screen.
    EXPECT_EQ(upright->scale(), 2);
    EXPECT_EQ(storedPixelOf(upright->pixelColor(int(c.topLeftGoesTo.x), int(c.topLeftGoesTo.y))), (pf::Point{0, 0}));
    EXPECT_EQ(storedPixelOf(upright->pixelColor(int(c.topRightGoesTo.x), int(c.topRightGoesTo.y))), (pf::Point{2, 0}));
}

// In orientation 3 the stored top row runs down the right-hand column, from (1, 0) to (1, 2), a
// quarter turn clockwise; 4 to 7 are the mirrored forms. Orientation 0 is absent, as it returns
// the image itself.
INSTANTIATE_TEST_SUITE_P(Orientations, UIImage_UtilsTurnTest,
                         ::testing::Values(TurnCase{1, 3, 2, {2, 1}, {0, 1}}, TurnCase{2, 2, 3, {0, 2}, {0, 0}},
                                           TurnCase{3, 2, 3, {1, 0}, {1, 2}}, TurnCase{4, 3, 2, {2, 0}, {0, 0}},
                                           TurnCase{5, 3, 2, {0, 1}, {2, 1}}, TurnCase{6, 2, 3, {0, 0}, {0, 2}},
                                           TurnCase{7, 2, 3, {1, 2}, {1, 0}}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("orientation", p.orientation);
                         });

TEST_F(UIImage_UtilsTest, UpIsTheImageItselfAndUnknownOrientationsThrow) {
    auto image = gridImage(3, 2);
    // The very same image object comes back, as the shared pointers are equal.
    EXPECT_EQ(UIImage_Utils::y4imageByRotatingImage(image, 0), image);
    EXPECT_FALSE(UIImage_Utils::y4imageByRotatingImage(nullptr, 3));
    for (int bad : {-1, 8}) {
        try {
            UIImage_Utils::y4imageByRotatingImage(image, bad);
            // Reached only when no exception came.
            ADD_FAILURE() << bad;
        } catch (const InternalInconsistencyException& e) {
            EXPECT_STREQ(e.what(), "Invalid image orientation");
        }
    }
}

} // namespace

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "GraphicsTestUtil.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Canvas.h"
#include "support/TestEnv.h"

using corvo::test::colorNear;
using corvo::test::makeImage;
using pf::Canvas;
using pf::Color;
using pf::Image;
using pf::Rect;

namespace {

using CanvasRgba = std::array<int, 4>;
const Color kCanvasRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kClear = Color::clear();
constexpr double kTol = 1.5 / 255;

// Straight colour of one canvas pixel.
Color at(const Canvas& canvas, int x, int y) {
    return canvas.makeImage()->pixelColor(x, y);
}

class CanvasTest : public corvo::test::TestEnv {};

TEST_F(CanvasTest, ContentScaledImageLandsOnWholePixels) {
    Canvas canvas(200, 200, 2.0); // 100 x 100 points
    EXPECT_EQ(canvas.size(), (pf::Size{100, 100}));
    const auto image = Image::filled(20, 20, kCanvasRed, 2.0); // 10 x 10 points
    canvas.drawImage(*image, Rect(Rect({10, 10}, image->size())));
    const auto snap = canvas.makeImage();
    EXPECT_EQ(snap->scale(), 2.0);
    EXPECT_TRUE(colorNear(snap->pixelColor(20, 20), kCanvasRed, 0));
    EXPECT_TRUE(colorNear(snap->pixelColor(39, 39), kCanvasRed, 0));
    EXPECT_TRUE(colorNear(snap->pixelColor(19, 30), kClear, 0));
    EXPECT_TRUE(colorNear(snap->pixelColor(40, 30), kClear, 0));
    EXPECT_TRUE(colorNear(snap->pixelColor(30, 40), kClear, 0));
}

TEST_F(CanvasTest, ImageAlphaBlendsOverWhatIsThere) {
    Canvas canvas(10, 10);
    canvas.clear(Color::black());
    canvas.drawImage(*Image::filled(10, 10, Color::white()), Rect(0, 0, 10, 10), 0.5);
    EXPECT_TRUE(colorNear(at(canvas, 5, 5), {0.5, 0.5, 0.5, 1}, kTol));

    Canvas empty(10, 10);
    empty.drawImage(*Image::filled(10, 10, kBlue), Rect(0, 0, 5, 10), 0.25);
    EXPECT_TRUE(colorNear(at(empty, 2, 5), kBlue.withAlpha(0.25), kTol));
    EXPECT_TRUE(colorNear(at(empty, 7, 5), kClear, 0));
}

TEST_F(CanvasTest, InterpolationQualityPicksTheFilter) {
    const auto pair = makeImage(2, 1, [](int x, int) -> CanvasRgba {
        return x ? CanvasRgba{255, 255, 255, 255} : CanvasRgba{0, 0, 0, 255};
    });
    Canvas sharp(20, 1), smooth(20, 1), best(20, 1);
    sharp.drawImage(*pair, Rect(0, 0, 20, 1), 1, pf::InterpolationQuality::None);
    smooth.drawImage(*pair, Rect(0, 0, 20, 1), 1, pf::InterpolationQuality::Low);
    best.drawImage(*pair, Rect(0, 0, 20, 1), 1, pf::InterpolationQuality::High);
    EXPECT_TRUE(colorNear(at(sharp, 9, 0), Color::black(), 0));
    EXPECT_TRUE(colorNear(at(sharp, 10, 0), Color::white(), 0));
    // Bilinear: pixel centres 9.5 and 10.5 sit 0.45 and 0.55 of the way between the source centres.
    EXPECT_NEAR(at(smooth, 9, 0).r, 0.45, 0.02);
    EXPECT_NEAR(at(smooth, 10, 0).r, 0.55, 0.02);
    EXPECT_GT(at(best, 9, 0).r, 0.02);
    EXPECT_LT(at(best, 10, 0).r, 0.98);
    // Edges are padded, never faded towards transparent.
    EXPECT_TRUE(colorNear(at(smooth, 0, 0), Color::black(), kTol));
    EXPECT_TRUE(colorNear(at(smooth, 19, 0), Color::white(), kTol));
}

TEST_F(CanvasTest, ClipAndTransformsFollowSaveAndRestore) {
    Canvas canvas(40, 40);
    canvas.save();
    canvas.clipToRect(Rect(10, 10, 10, 10));
    EXPECT_EQ(canvas.clipBounds(), Rect(10, 10, 10, 10));
    canvas.fillRect(Rect(0, 0, 40, 40), kCanvasRed);
    canvas.restore();
    EXPECT_TRUE(colorNear(at(canvas, 15, 15), kCanvasRed, 0));
    EXPECT_TRUE(colorNear(at(canvas, 25, 15), kClear, 0));
    EXPECT_TRUE(colorNear(at(canvas, 5, 5), kClear, 0));

    // translate, then scale: a unit square lands at (30, 30) .. (40, 40)
    canvas.save();
    canvas.translate(30, 30);
    canvas.scaleBy(10, 10);
    EXPECT_EQ(canvas.currentTransform(), (pf::Transform{10, 0, 0, 10, 30, 30}));
    canvas.fillRect(Rect(0, 0, 1, 1), kBlue);
    canvas.restore();
    EXPECT_TRUE(colorNear(at(canvas, 35, 35), kBlue, 0));
    EXPECT_TRUE(colorNear(at(canvas, 29, 35), kClear, 0));
    EXPECT_TRUE(canvas.currentTransform().isIdentity());

    // a quarter turn about the origin, then a move: (x, y) -> (-y + 10, x)
    Canvas turned(20, 20);
    turned.concat(pf::Transform::rotation(M_PI / 2).concat(pf::Transform::translation(10, 0)));
    turned.fillRect(Rect(0, 0, 5, 2), kCanvasRed);
    EXPECT_TRUE(colorNear(at(turned, 9, 3), kCanvasRed, kTol));
    EXPECT_TRUE(colorNear(at(turned, 3, 9), kClear, kTol));
}

TEST_F(CanvasTest, LayerIsCompositedOnceWithItsAlpha) {
    Canvas canvas(30, 10);
    canvas.beginLayer(0.5);
    canvas.fillRect(Rect(0, 0, 20, 10), kCanvasRed);
    canvas.fillRect(Rect(10, 0, 20, 10), kCanvasRed); // overlaps the first in x 10..20
    canvas.endLayer();
    // Inside a layer, overlap does not add up: every covered pixel is red at half opacity.
    EXPECT_TRUE(colorNear(at(canvas, 5, 5), kCanvasRed.withAlpha(0.5), kTol));
    EXPECT_TRUE(colorNear(at(canvas, 15, 5), kCanvasRed.withAlpha(0.5), kTol));
    EXPECT_TRUE(colorNear(at(canvas, 25, 5), kCanvasRed.withAlpha(0.5), kTol));
}

TEST_F(CanvasTest, UnbalancedCallsLeaveTheCanvasUsable) {
    Canvas canvas(10, 10);
    canvas.restore();
    canvas.endLayer();
    canvas.beginLayer(1.0);
    canvas.save();
    canvas.clipToRect(Rect(0, 0, 1, 1));
    canvas.endLayer(); // closes the save made inside the layer too
    canvas.scaleBy(0, 1);
    canvas.fillRect(Rect(0, 0, 10, 10), kBlue);
    EXPECT_TRUE(colorNear(at(canvas, 8, 8), kBlue, 0));
}

TEST_F(CanvasTest, ImagePartSamplesOnlyThePart) {
    const CanvasRgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    const auto strip = makeImage(4, 1, [&](int x, int) { return colours[x]; });
    Canvas canvas(20, 10);
    canvas.drawImagePart(*strip, Rect(2, 0, 2, 1), Rect(0, 0, 20, 10));
    EXPECT_TRUE(colorNear(at(canvas, 0, 5), kBlue, kTol)); // no green bleeding in from pixel 1
    EXPECT_TRUE(colorNear(at(canvas, 19, 5), Color::white(), kTol));

    // A source rectangle reaching past the image draws only the part that exists, in proportion.
    Canvas partial(40, 10);
    partial.drawImagePart(*strip, Rect(3, 0, 2, 1), Rect(0, 0, 40, 10));
    EXPECT_TRUE(colorNear(at(partial, 10, 5), Color::white(), kTol));
    EXPECT_TRUE(colorNear(at(partial, 30, 5), kClear, 0));
}

TEST_F(CanvasTest, MaskedImageShowsThroughTheMaskAlpha) {
    const auto image = Image::filled(10, 10, kCanvasRed);
    const auto mask = makeImage(2, 1, [](int x, int) -> CanvasRgba {
        return x ? CanvasRgba{0, 0, 0, 0} : CanvasRgba{0, 0, 0, 255};
    });
    Canvas canvas(20, 10);
    canvas.drawImageMasked(*image, *mask, Rect(0, 0, 20, 10));
    EXPECT_TRUE(colorNear(at(canvas, 2, 5), kCanvasRed, kTol));
    EXPECT_TRUE(colorNear(at(canvas, 17, 5), kClear, kTol));
}

TEST_F(CanvasTest, ShapesCoverTheirArea) {
    Canvas canvas(40, 20);
    canvas.fillEllipse(Rect(0, 0, 20, 20), kCanvasRed);
    canvas.fillRoundedRect(Rect(20, 0, 20, 20), 8, kBlue);
    canvas.strokeRect(Rect(0.5, 0.5, 39, 19), Color::black(), 1);
    EXPECT_TRUE(colorNear(at(canvas, 10, 10), kCanvasRed, 0));
    EXPECT_TRUE(colorNear(at(canvas, 1, 1), kClear, 0)); // outside the circle
    EXPECT_TRUE(colorNear(at(canvas, 30, 10), kBlue, 0));
    EXPECT_TRUE(colorNear(at(canvas, 21, 1), kClear, 0)); // the rounded corner
    EXPECT_TRUE(colorNear(at(canvas, 15, 0), Color::black(), 0));
}

TEST_F(CanvasTest, SnapshotAndPngKeepPixelsAndScale) {
    Canvas canvas(6, 4, 2.0);
    canvas.fillRect(Rect(0, 0, 1.5, 2), kCanvasRed.withAlpha(0.5));
    EXPECT_EQ(canvas.stride(), 24);
    const std::string path = pf::joinPath(home(), "canvas.png");
    ASSERT_TRUE(canvas.writePng(path));
    const auto read = Image::fromFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixelWidth(), 6);
    EXPECT_TRUE(colorNear(read->pixelColor(2, 3), kCanvasRed.withAlpha(0.5), kTol));
    EXPECT_TRUE(colorNear(read->pixelColor(3, 0), kClear, 0));
}

} // namespace

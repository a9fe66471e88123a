/*
 * Draws small scenes through Canvas and checks the resulting pixels. The simpler tests read single
 * colours back from a snapshot, often just inside and just outside an edge. The parameterised
 * tests prepare several canvases alike, draw on one by the call under test and on another by a
 * reference route, then compare raw bytes with no tolerance. The blur tests compare bytes too,
 * against a plain box blur and against a blur of the whole box. Canvas sizes are given in pixels,
 * but drawing coordinates are points, multiplied by the constructor's third argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <cairo.h>

#include "GraphicsTestUtil.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Blur.h"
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
// A step and a half of an 8-bit channel: 0.5 may be stored as 127 or 128, and either is within it.
constexpr double kTol = 1.5 / 255;

// Straight colour of one canvas pixel.
Color at(const Canvas& canvas, int x, int y) {
    // The coordinates are device pixels, not points, so on a canvas of scale 2 the point (10, 10)
    // is read at (20, 20).
    return canvas.makeImage()->pixelColor(x, y);
}

class CanvasTest : public corvo::test::TestEnv {};

TEST_F(CanvasTest, ContentScaledImageLandsOnWholePixels) {
    Canvas canvas(200, 200, 2.0); // 100 x 100 points
    EXPECT_EQ(canvas.size(), (pf::Size{100, 100}));
    const auto image = Image::filled(20, 20, kCanvasRed, 2.0); // 10 x 10 points
    // The 10 point image at point 10 covers pixels 20 to 39 in both directions. The checks below
    // use zero tolerance on both sides of those edges, so resampling that softened the border
    // would fail them.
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
    // Over a transparent canvas the colour stays pure blue and just the alpha drops to 0.25,
    // because pixels are read back as straight colour and not multiplied by alpha.
    EXPECT_TRUE(colorNear(at(empty, 2, 5), kBlue.withAlpha(0.25), kTol));
    EXPECT_TRUE(colorNear(at(empty, 7, 5), kClear, 0));
}

TEST_F(CanvasTest, InterpolationQualityPicksTheFilter) {
    // One black and one white pixel stretched to 20 put the source boundary at x = 10, so pixels 9
    // and 10 tell the filters apart: a hard step without interpolation, a mix with it.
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
    // The high quality filter is not held to exact values; the test just asks that both pixels
    // next to the boundary take something from the other side.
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
    // The later call acts on coordinates first: the corner (1, 1) is scaled to (10, 10) and then
    // moved to (40, 40). With the two calls swapped, the offset would be scaled as well and come
    // out as 300.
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
    // The receiver of concat is applied first, so the shape turns and then moves. The 5 x 2
    // rectangle ends up at x 8 to 10 and y 0 to 5, which holds pixel (9, 3) but not (3, 9).
    turned.concat(pf::Transform::rotation(M_PI / 2).concat(pf::Transform::translation(10, 0)));
    turned.fillRect(Rect(0, 0, 5, 2), kCanvasRed);
    EXPECT_TRUE(colorNear(at(turned, 9, 3), kCanvasRed, kTol));
    EXPECT_TRUE(colorNear(at(turned, 3, 9), kClear, kTol));
}

TEST_F(CanvasTest, LayerIsCompositedOnceWithItsAlpha) {
    Canvas canvas(30, 10);
    // The alpha belongs to the layer, while both fills inside it are opaque. Had each fill been
    // drawn at 0.5 on its own, the overlap would reach 1 - 0.5 * 0.5 = 0.75.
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
    // Neither call has a partner to close, and both must do nothing. Passed straight to Cairo, an
    // unmatched restore would put the context in an error state in which later drawing is ignored.
    canvas.restore();
    canvas.endLayer();
    canvas.beginLayer(1.0);
    canvas.save();
    canvas.clipToRect(Rect(0, 0, 1, 1));
    canvas.endLayer(); // closes the save made inside the layer too
    // A zero factor makes the matrix impossible to invert, which Cairo also treats as a lasting
    // error. The fill below reaching pixel (8, 8) shows that the scale was ignored, and that the 1
    // x 1 clip went away with the layer.
    canvas.scaleBy(0, 1);
    canvas.fillRect(Rect(0, 0, 10, 10), kBlue);
    EXPECT_TRUE(colorNear(at(canvas, 8, 8), kBlue, 0));
}

TEST_F(CanvasTest, ImagePartSamplesOnlyThePart) {
    const CanvasRgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    const auto strip = makeImage(4, 1, [&](int x, int) { return colours[x]; });
    Canvas canvas(20, 10);
    // The part holds the blue and white pixels, each stretched to 10. The centre of target pixel 0
    // maps to 2.05 in the strip, so a bilinear filter free to read outside the part would take 45%
    // of its value from the green pixel centred at 1.5.
    canvas.drawImagePart(*strip, Rect(2, 0, 2, 1), Rect(0, 0, 20, 10));
    EXPECT_TRUE(colorNear(at(canvas, 0, 5), kBlue, kTol)); // no green bleeding in from pixel 1
    EXPECT_TRUE(colorNear(at(canvas, 19, 5), Color::white(), kTol));

    // A source rectangle reaching past the image draws only the part that exists, in proportion.
    Canvas partial(40, 10);
    // The part spans 3 to 5 but the strip ends at 4, so half of it exists: target x 0 to 20 turns
    // white and 20 to 40 stays untouched, instead of the one pixel being stretched over the full
    // width.
    partial.drawImagePart(*strip, Rect(3, 0, 2, 1), Rect(0, 0, 40, 10));
    EXPECT_TRUE(colorNear(at(partial, 10, 5), Color::white(), kTol));
    EXPECT_TRUE(colorNear(at(partial, 30, 5), kClear, 0));
}

TEST_F(CanvasTest, MaskedImageShowsThroughTheMaskAlpha) {
    const auto image = Image::filled(10, 10, kCanvasRed);
    // Both mask pixels are black and differ just in alpha, so a mask read by brightness would
    // fail. The probes at x 2 and 17 lie outside the source centres at 5 and 15, clear of the ramp
    // that smoothing makes between them.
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
    // A line of width 1 centred on 0.5 covers 0 to 1, so the stroke fills the outermost ring of
    // pixels exactly. That is why the probes for clear corners sit at (1, 1) and (21, 1), one
    // pixel further in.
    canvas.strokeRect(Rect(0.5, 0.5, 39, 19), Color::black(), 1);
    EXPECT_TRUE(colorNear(at(canvas, 10, 10), kCanvasRed, 0));
    EXPECT_TRUE(colorNear(at(canvas, 1, 1), kClear, 0)); // outside the circle
    EXPECT_TRUE(colorNear(at(canvas, 30, 10), kBlue, 0));
    EXPECT_TRUE(colorNear(at(canvas, 21, 1), kClear, 0)); // the rounded corner
    EXPECT_TRUE(colorNear(at(canvas, 15, 0), Color::black(), 0));
}

TEST_F(CanvasTest, SnapshotAndPngKeepPixelsAndScale) {
    Canvas canvas(6, 4, 2.0);
    // At scale 2 the rectangle covers pixels 0 to 2 across and the full 4 down. Pixel (2, 3) is
    // therefore its last one, and (3, 0) lies just beyond it.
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

// Content under the shapes that every blend has to respect, rounding included: colours and
// transparency that change from pixel to pixel, and an opaque band.
void canvasPaintBackdrop(Canvas& canvas) {
    // Built once and shared by the tests that use it. Above the band the alpha runs from 90 to
    // 255, since the remainder is at most 165; rows 141 to 159 are opaque.
    static const auto backdrop = makeImage(200, 160, [](int x, int y) -> CanvasRgba {
        return {(x * 5) % 256, (y * 3) % 256, (x + y) % 256, y > 140 ? 255 : 90 + (x * 7 + y * 13) % 166};
    });
    // Filling the canvas's size in points keeps one backdrop pixel to each device pixel of a 200 x
    // 160 canvas, at scale 2 as well, where that size is 100 x 80 points.
    canvas.drawImage(*backdrop, Rect(Rect({0, 0}, canvas.size())));
}

// Pixels that differ between two canvases of the same size.
int canvasDifferingPixels(const Canvas& a, const Canvas& b) {
    // Raw bytes are compared, so a single step in one channel counts as a difference. Each canvas
    // uses its own stride, but the loop bounds come from the first, so the second must be at least
    // as large.
    int count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            count += std::memcmp(a.pixels() + y * a.stride() + x * 4, b.pixels() + y * b.stride() + x * 4, 4) != 0;
    return count;
}

enum class CanvasTestClip { None, Rect, Rounded };

// The rectangle, radius and line width are in points, and the scale turns them into pixels. At
// scale 2 the 200 x 160 pixel canvas is just 100 x 80 points, which limits how large a shape still
// fits.
struct CanvasRoundedShapeCase {
    std::string name;
    double scale;
    Rect rect;
    double radius, lineWidth; // lineWidth 0: filled
    double alpha;
    CanvasTestClip clip = CanvasTestClip::None;
};

class CanvasRoundedShapeTest : public corvo::test::TestEnv,
                               public ::testing::WithParamInterface<CanvasRoundedShapeCase> {};

// Rounded fills and strokes give exactly the pixels of Cairo drawing the whole path, on the pixel
// grid or off it, clipped or not.
TEST_P(CanvasRoundedShapeTest, MatchesTheWholePathDrawnByCairo) {
    const auto& c = GetParam();
    const Color colour{0.8, 0.3, 0.1, c.alpha};
    Canvas drawn(200, 160, c.scale), expected(200, 160, c.scale);
    // The backdrop goes down before the clip so that it fills the whole canvas. Painted afterwards
    // it would be cut off, and a shape leaking past the clip would be harder to tell. The clips
    // are offset from the shape so that they cut through its edges and corners.
    for (Canvas* canvas : {&drawn, &expected}) {
        canvasPaintBackdrop(*canvas);
        if (c.clip == CanvasTestClip::Rect)
            canvas->clipToRect(Rect(c.rect.x() + 3, c.rect.y() + 1, c.rect.width(), c.rect.height() / 2));
        else if (c.clip == CanvasTestClip::Rounded)
            canvas->clipToRoundedRect(Rect(c.rect.x() + 2, c.rect.y() + 2, 40, 30), 9);
    }
    if (c.lineWidth > 0)
        drawn.strokeRoundedRect(c.rect, c.radius, colour, c.lineWidth);
    else
        drawn.fillRoundedRect(c.rect, c.radius, colour);
    // The reference uses the same point coordinates as the call above, so it relies on the native
    // context already carrying the canvas's scale and clip.
    cairo_t* cr = expected.native();
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    pf::roundedRectPath(cr, c.rect, c.radius);
    if (c.lineWidth > 0) {
        cairo_set_line_width(cr, c.lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
    EXPECT_EQ(canvasDifferingPixels(drawn, expected), 0);
}

// Edges on the pixel grid depend on scale and line width: x 5.5 at scale 2 is pixel 11, and a
// stroke of width 3 centred on 6.5 runs from 5 to 8, whereas width 2 centred on 6.3 starts at 5.3.
// A radius of 6 leaves 2 points of straight edge on a side of 14 and none on a side of 12. Alphas
// 0.997 and 0.995 lie on either side of 255/256, about 0.9961. A new case needs a unique name, as
// the name becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CanvasRoundedShapeTest,
    ::testing::Values(
        CanvasRoundedShapeCase{"FillOnGrid", 1, Rect(5, 7, 160, 56), 5, 0, 1},
        CanvasRoundedShapeCase{"FillSmallCorner", 1, Rect(4, 30, 120, 90), 2, 0, 1},
        CanvasRoundedShapeCase{"FillLargeCorner", 1, Rect(10, 10, 100, 100), 20, 0, 1},
        CanvasRoundedShapeCase{"FillFractionalRadius", 1, Rect(5, 7, 60, 40), 2.5, 0, 1},
        CanvasRoundedShapeCase{"FillTranslucent", 1, Rect(5, 7, 60, 40), 6, 0, 0.6},
        CanvasRoundedShapeCase{"FillOffTheGrid", 1, Rect(5.5, 7.25, 60, 40), 6, 0, 1},
        CanvasRoundedShapeCase{"FillDoubleScale", 2, Rect(5.5, 7, 60, 40), 5, 0, 1},
        CanvasRoundedShapeCase{"FillJustLargeEnough", 1, Rect(5, 7, 14, 14), 6, 0, 1},
        CanvasRoundedShapeCase{"FillHalfRound", 1, Rect(5, 7, 12, 40), 6, 0, 1},
        CanvasRoundedShapeCase{"FillRectClip", 1, Rect(20, 20, 80, 50), 8, 0, 0.7, CanvasTestClip::Rect},
        CanvasRoundedShapeCase{"FillRoundedClip", 1, Rect(20, 20, 80, 50), 8, 0, 1, CanvasTestClip::Rounded},
        CanvasRoundedShapeCase{"FillOpaqueRectClip", 1, Rect(20, 20, 80, 50), 8, 0, 1, CanvasTestClip::Rect},
        CanvasRoundedShapeCase{"FillNearlyOpaque", 1, Rect(5, 7, 60, 40), 6, 0, 0.997},
        CanvasRoundedShapeCase{"FillJustNotOpaque", 1, Rect(5, 7, 60, 40), 6, 0, 0.995},
        CanvasRoundedShapeCase{"StrokeThin", 1, Rect(5.5, 7.5, 159, 55), 4.5, 1, 1},
        CanvasRoundedShapeCase{"StrokeOddWidth", 1, Rect(6.5, 8.5, 77, 60), 10.5, 3, 1},
        CanvasRoundedShapeCase{"StrokeEvenWidth", 1, Rect(6, 8, 50, 40), 7, 2, 0.6},
        CanvasRoundedShapeCase{"StrokeDoubleScale", 2, Rect(6.25, 8.25, 50, 40), 4.75, 0.5, 1},
        CanvasRoundedShapeCase{"StrokeOffTheGrid", 1, Rect(6.3, 8.5, 50, 40), 7, 2, 1},
        CanvasRoundedShapeCase{"StrokeRectClip", 1, Rect(20.5, 20.5, 79, 49), 7.5, 1, 1, CanvasTestClip::Rect},
        CanvasRoundedShapeCase{"StrokeRoundedClip", 1, Rect(20.5, 20.5, 79, 49), 7.5, 1, 1, CanvasTestClip::Rounded}),
    [](const auto& info) { return info.param.name; });

// The origin is in points and places the 50 x 30 shape. The layer field chooses whether the
// drawing goes straight to the canvas, into a layer opened with beginLayer, or into a group pushed
// directly on the Cairo context.
struct CanvasImageExceptCase {
    std::string name;
    double scale;
    pf::Point origin;
    CanvasTestClip clip = CanvasTestClip::None;
    enum { NoLayer, CanvasLayer, NativeGroup } layer = NoLayer;
};

class CanvasImageExceptTest : public corvo::test::TestEnv,
                              public ::testing::WithParamInterface<CanvasImageExceptCase> {};

// A soft picture drawn around covered boxes gives drawImage's pixels everywhere else and leaves the
// boxes as they were.
TEST_P(CanvasImageExceptTest, BlendsLikeDrawImageOutsideTheCoveredBoxes) {
    const auto& c = GetParam();
    const auto shape = pf::blurShape(
        pf::Size{50, 30}, 6, c.scale, Color::rgb(40, 0, 90),
        [](Canvas& off, Color colour) { off.fillRoundedRect(Rect(0, 0, 50, 30), 4, colour); }, 0.7);
    ASSERT_TRUE(shape.image && shape.inked);
    EXPECT_LT(shape.inked->width(), shape.image->pixelWidth()) << "the blur's far reach rounds to nothing";
    const Rect box(Rect(c.origin, pf::Size{50, 30}));
    // One canvas gets the drawing with boxes left out, one the full drawing, and one no shape at
    // all. The last supplies the expected pixels inside the boxes, so it goes through the same
    // clip and layer steps as the others.
    Canvas drawn(200, 160, c.scale), expected(200, 160, c.scale), before(200, 160, c.scale);
    std::vector<Rect> covered;
    for (Canvas* canvas : {&drawn, &expected, &before}) {
        canvasPaintBackdrop(*canvas);
        if (c.clip == CanvasTestClip::Rect)
            canvas->clipToRect(Rect(box.x() - 4, box.y() + 10, 45, 40));
        else if (c.clip == CanvasTestClip::Rounded)
            canvas->clipToRoundedRect(Rect(box.x() - 4, box.y() - 4, 45, 40), 10);
        if (c.layer == CanvasImageExceptCase::CanvasLayer)
            canvas->beginLayer(0.5);
        else if (c.layer == CanvasImageExceptCase::NativeGroup)
            cairo_push_group(canvas->native());
    }
    // The boxes are reduced to whole device pixels: on the grid, the width of 20.5 becomes 20. The
    // second box reaches past the shape's lower right corner, over its soft edge. With the origin
    // at y 140 it starts at 160, below the last row, and must still yield a rectangle for the
    // assertion to hold.
    for (const Rect& r : {Rect(box.x() + 5, box.y() + 5, 20.5, 10), Rect(box.x() + 30, box.y() + 20, 40, 40)})
        if (const auto pixels = drawn.pixelsInside(r))
            covered.push_back(*pixels);
    ASSERT_EQ(covered.size(), 2u);
    shape.drawExcept(drawn, box, 1, covered);
    // The reference is drawn without interpolation, so off the grid too the drawing around the
    // boxes has to pick the same source pixels.
    shape.draw(expected, box, 1, pf::InterpolationQuality::None);
    // Until the layer or group is closed, its drawing sits in a separate surface and not in the
    // canvas's own pixels, so this has to come before the comparison. The native branch paints the
    // group back at 0.5, the same alpha as beginLayer above.
    for (Canvas* canvas : {&drawn, &expected, &before})
        if (c.layer == CanvasImageExceptCase::CanvasLayer) {
            canvas->endLayer();
        } else if (c.layer == CanvasImageExceptCase::NativeGroup) {
            cairo_pop_group_to_source(canvas->native());
            cairo_paint_with_alpha(canvas->native(), 0.5);
        }
    int wrong = 0;
    for (int y = 0; y < drawn.pixelHeight(); ++y)
        for (int x = 0; x < drawn.pixelWidth(); ++x) {
            // The boxes have whole-pixel edges, so testing the pixel's centre never lands on a
            // border, and each pixel belongs clearly inside or outside.
            const bool inCovered = std::any_of(covered.begin(), covered.end(),
                                               [&](const Rect& r) { return r.contains(pf::Point(x + 0.5, y + 0.5)); });
            const Canvas& reference = inCovered ? before : expected;
            wrong += std::memcmp(drawn.pixels() + y * drawn.stride() + x * 4,
                                 reference.pixels() + y * reference.stride() + x * 4, 4) != 0;
        }
    EXPECT_EQ(wrong, 0);
}

// Doubling 20.5 gives pixel 41, so the scale 2 case is still on the grid. The origin (-12, 140)
// puts the 50 x 30 shape over both the left and the bottom edge of the canvas.
INSTANTIATE_TEST_SUITE_P(
    Placements, CanvasImageExceptTest,
    ::testing::Values(
        CanvasImageExceptCase{"OnTheGrid", 1, {40, 50}}, CanvasImageExceptCase{"OffTheGrid", 1, {40.5, 50.25}},
        CanvasImageExceptCase{"DoubleScale", 2, {20.5, 25}}, CanvasImageExceptCase{"PartlyOffTheCanvas", 1, {-12, 140}},
        CanvasImageExceptCase{"RectClip", 1, {40, 50}, CanvasTestClip::Rect},
        CanvasImageExceptCase{"RoundedClip", 1, {40, 50}, CanvasTestClip::Rounded},
        CanvasImageExceptCase{"InALayer", 1, {40, 50}, CanvasTestClip::None, CanvasImageExceptCase::CanvasLayer},
        CanvasImageExceptCase{"InANativeGroup", 1, {40, 50}, CanvasTestClip::None, CanvasImageExceptCase::NativeGroup}),
    [](const auto& info) { return info.param.name; });

TEST_F(CanvasTest, PixelsInsideAreTheWholeDevicePixels) {
    Canvas canvas(100, 100, 2.0);
    // Near edges round up and far edges round down: x runs from 2.5 to 22.5 in pixels, leaving 3
    // to 22, and y from 4 to 14.2, leaving 4 to 14.
    EXPECT_EQ(canvas.pixelsInside(Rect(1.25, 2, 10, 5.1)), Rect(3, 4, 19, 10));
    canvas.translate(0.3, 0);
    EXPECT_EQ(canvas.pixelsInside(Rect(0, 0, 10, 10)), Rect(1, 0, 19, 20));
    // With the translation, the rectangle spans pixels 0.6 to 1.0, which rounds inwards to
    // nothing.
    EXPECT_EQ(canvas.pixelsInside(Rect(0, 0, 0.2, 10)), std::nullopt) << "no whole pixel";
    canvas.rotate(0.3);
    EXPECT_EQ(canvas.pixelsInside(Rect(0, 0, 10, 10)), std::nullopt) << "not upright";
}

// The box blur reads rows in memory order, a pixel at a time: each pass is still a box over the pixel's
// row, then over its column, with edge pixels repeated outwards. Compared with that box computed plainly,
// on noise, for radii below and past the picture's sides, and one too wide for a pixel at a time.
TEST_F(CanvasTest, BoxBlurIsThreeBoxPassesWithRepeatedEdges) {
    // The picture is taken by value, so the caller's noise stays intact for other uses.
    // Coordinates are clamped on lookup, which is what repeats the edge pixels outwards.
    const auto plain = [](std::vector<std::uint8_t> px, int w, int h, int radius) {
        const auto at = [&](const std::vector<std::uint8_t>& p, int x, int y, int c) {
            return int(
                p[(std::size_t(std::clamp(y, 0, h - 1)) * std::size_t(w) + std::size_t(std::clamp(x, 0, w - 1))) * 4 +
                  std::size_t(c)]);
        };
        for (int pass = 0; pass < 3; ++pass) {
            // The row averages go to a buffer of their own, and the column step reads just from
            // there. Writing in place would feed averaged neighbours into later sums.
            std::vector<std::uint8_t> rows(px.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;
                        for (int d = -radius; d <= radius; ++d)
                            sum += at(px, x + d, y, c);
                        // The division truncates after each direction of each pass, so up to six
                        // roundings add up, and the tested blur must round at the same points to
                        // match byte for byte.
                        rows[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] =
                            std::uint8_t(sum / (2 * radius + 1));
                    }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;
                        for (int d = -radius; d <= radius; ++d)
                            sum += at(rows, x, y + d, c);
                        px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] =
                            std::uint8_t(sum / (2 * radius + 1));
                    }
        }
        return px;
    };
    // A fixed seed makes the noise the same on each run. The unsigned product wraps at 32 bits,
    // and the top byte is taken because the low bits of such a generator repeat quickly.
    std::uint32_t seed = 12345;
    // Radius 6 gives a window of 13, wider than both sides of the 5 x 9 picture, and a 1 x 1
    // picture must come out unchanged. Radius 130 gives a window of 261, whose sum can reach 255 *
    // 261 = 66555, more than 16 bits hold.
    for (const auto& [w, h, radius] : {std::array<int, 3>{13, 7, 2}, {5, 9, 6}, {1, 1, 3}, {20, 3, 1}, {6, 4, 130}}) {
        std::vector<std::uint8_t> noise(std::size_t(w) * std::size_t(h) * 4);
        for (auto& byte : noise)
            byte = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        std::vector<std::uint8_t> blurred = noise;
        pf::boxBlur(blurred, w, h, radius);
        EXPECT_EQ(blurred, plain(noise, w, h, radius)) << w << "x" << h << " radius " << radius;
    }
}

// A shape is blurred only around its ink, with the pixels a blur of its whole box gives: a small mark
// in a wide box, one at its edge, one at each corner, at two scales and radii.
TEST_F(CanvasTest, AShapeIsBlurredAroundItsInkAsItsWholeBoxWouldBe) {
    const pf::Size box{300, 60};
    for (const double scale : {1.0, 2.0})
        for (const double blur : {4.0, 9.0})
            for (const Rect& mark : {Rect(140, 25, 10, 8), Rect(0, 20, 6, 6), Rect(0, 0, 3, 3), Rect(297, 57, 3, 3),
                                     Rect(0, 0, 300, 60)}) {
                // The same painter feeds blurShape and the reference below, so the two start from
                // identical ink.
                const auto paint = [&](Canvas& off, Color c) { off.fillRect(mark, c); };
                const auto shape = pf::blurShape(box, blur, scale, Color::rgb(10, 20, 200), paint);
                ASSERT_TRUE(shape.image);
                const int w = shape.image->pixelWidth(), h = shape.image->pixelHeight();
                Canvas whole(w, h, scale);
                // The image is larger than the box by the margin, so the reference is shifted by
                // the same amount before painting. Without the shift, the ink would land in the
                // wrong place.
                whole.translate(shape.margin, shape.margin);
                paint(whole, Color::rgb(10, 20, 200));
                std::vector<std::uint8_t> expected;
                // Rows are copied one at a time because the canvas's stride may include padding,
                // while boxBlur takes tightly packed pixels.
                for (int y = 0; y < h; ++y)
                    expected.insert(expected.end(), whole.pixels() + std::size_t(y) * std::size_t(whole.stride()),
                                    whole.pixels() + std::size_t(y) * std::size_t(whole.stride()) + std::size_t(w) * 4);
                // The radius is half the blur in device pixels, rounded: a blur of 9 gives 4.5,
                // hence 5, at scale 1, and 9 at scale 2. It has to agree with what blurShape uses.
                pf::boxBlur(expected, w, h, int(std::lround(blur / 2 * scale)));
                // Reading the image as one run of bytes relies on its rows being packed without
                // padding.
                EXPECT_EQ(std::vector<std::uint8_t>(shape.image->pixels(), shape.image->pixels() + expected.size()),
                          expected)
                    << "scale " << scale << " blur " << blur << " mark at " << mark.x() << "," << mark.y();
            }
}

} // namespace

/*
 * Draws the app's stock pictures with cairo from a table of names, sizes and drawing functions. A
 * file name is split by parseFileName into a base name and a scale, the base name selects a Spec
 * in catalogue, and render runs the Spec's function on a new canvas. The functions work in points
 * and mostly in shares of the width and height, so one function serves phone, tablet and
 * double-resolution sizes. They paint from back to front, and a later shape covers an earlier one.
 * fileNames lists what the table can produce, and makeAll and writeAll go through that list.
 */
#include "Y4Marketing/Classes/UI/ShellArtwork.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Canvas.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Rgb {
    double r, g, b;
};
constexpr Rgb hex(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
// Replaces the context's current source, gradients included, and stays in force for every later
// fill or stroke until the next change or a cairo_restore.
void source(cairo_t* cr, Rgb c, double a = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

// Only lays down the outline. The caller decides whether to fill, stroke or clip it, and may
// gather several outlines for one fill.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    pf::roundedRectPath(cr, pf::Rect{x, y, w, h}, r);
}

// The ends y0 and y1 are positions in the drawing and not in the shape being filled. Beyond them
// cairo carries on the end colours, so a shape that reaches past the range still gets painted.
void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double a = 1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, a);
    cairo_set_source(cr, p);
    // The context keeps its own reference to the pattern, so letting go of ours here does not take
    // the source away.
    cairo_pattern_destroy(p);
}

// --- The parrot, shared by the popup icon and the app icons -----------------------------------

void parrotHead(cairo_t* cr, double cx, double cy, double r) {
    // Crest.
    const Rgb red = hex(0xE2452B), orange = hex(0xF6A623);
    // The three feathers stand at -0.55, -0.13 and +0.29 radians from straight up, and the middle
    // one is red. With r as the radius of the head alone, a feather's tip lies 0.72r + 1.6 * 0.45r
    // = 1.44r from the centre and the beak reaches about 1.09r to the right, so callers must leave
    // that much room.
    for (int i = 0; i < 3; ++i) {
        const double a = -kPi / 2 - 0.55 + i * 0.42;
        cairo_save(cr);
        cairo_translate(cr, cx + std::cos(a) * r * 0.72, cy + std::sin(a) * r * 0.72);
        cairo_rotate(cr, a + kPi / 2);
        cairo_scale(cr, r * 0.18, r * 0.45);
        // A unit circle under the scaled matrix becomes an ellipse 0.18r by 0.45r in half-axes.
        // The -0.6 moves it outwards along the feather by 0.27r.
        cairo_arc(cr, 0, -0.6, 1, 0, 2 * kPi);
        // Points are transformed when they join the path, so the ellipse keeps its shape after the
        // restore. The colour has to be set afterwards, because the restore also brings back the
        // old source.
        cairo_restore(cr);
        source(cr, i == 1 ? red : orange);
        cairo_fill(cr);
    }
    // Head.
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    // The inner circle sits up and to the left of the centre, which puts the light spot there and
    // lets the green darken towards the rim.
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.85, 0.35);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.55, 0.18);
    cairo_set_source(cr, g);
    // The preserving fill keeps the circle in the path, so that the stroke below outlines the same
    // shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    source(cr, hex(0x1E5E1A));
    cairo_set_line_width(cr, r * 0.05);
    cairo_stroke(cr);
    // Cheek patch.
    cairo_save(cr);
    // The same way of making an ellipse as in the crest: move, scale, add a unit circle, then
    // restore before painting.
    cairo_translate(cr, cx + r * 0.28, cy + r * 0.12);
    cairo_scale(cr, r * 0.42, r * 0.36);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    source(cr, hex(0xFFF3C4));
    cairo_fill(cr);
    // Beak: a hooked upper part over a small lower one.
    cairo_move_to(cr, cx + r * 0.45, cy - r * 0.18);
    // The first curve runs over the top of the beak and down to the hook at (0.95r, 0.55r); the
    // second comes back along the underside. Both are relative to the head's centre, and y grows
    // downwards.
    cairo_curve_to(cr, cx + r * 1.05, cy - r * 0.25, cx + r * 1.25, cy + r * 0.25, cx + r * 0.95, cy + r * 0.55);
    cairo_curve_to(cr, cx + r * 0.9, cy + r * 0.3, cx + r * 0.7, cy + r * 0.2, cx + r * 0.45, cy + r * 0.22);
    cairo_close_path(cr);
    verticalGradient(cr, cy - r * 0.25, cy + r * 0.55, hex(0xFFD54A), hex(0xF08A1C));
    cairo_fill_preserve(cr);
    source(cr, hex(0xA65A0C));
    cairo_set_line_width(cr, r * 0.04);
    cairo_stroke(cr);
    cairo_move_to(cr, cx + r * 0.48, cy + r * 0.24);
    cairo_curve_to(cr, cx + r * 0.7, cy + r * 0.3, cx + r * 0.8, cy + r * 0.45, cx + r * 0.72, cy + r * 0.6);
    cairo_curve_to(cr, cx + r * 0.6, cy + r * 0.55, cx + r * 0.5, cy + r * 0.45, cx + r * 0.48, cy + r * 0.24);
    source(cr, hex(0x5A5A5A));
    cairo_fill(cr);
    // Eye.
    cairo_arc(cr, cx + r * 0.12, cy - r * 0.22, r * 0.2, 0, 2 * kPi);
    source(cr, hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    source(cr, hex(0x1E3A1A));
    cairo_set_line_width(cr, r * 0.035);
    cairo_stroke(cr);
    // The pupil lies 0.05r to the right of the white's centre, so the bird looks towards its beak.
    // White, pupil and glint must be painted in this order, as each one covers part of the one
    // before.
    cairo_arc(cr, cx + r * 0.17, cy - r * 0.21, r * 0.1, 0, 2 * kPi);
    source(cr, hex(0x111111));
    cairo_fill(cr);
    cairo_arc(cr, cx + r * 0.2, cy - r * 0.25, r * 0.035, 0, 2 * kPi);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
}

void skyBackground(cairo_t* cr, double x, double y, double w, double h, double radius) {
    roundedRect(cr, x, y, w, h, radius);
    verticalGradient(cr, y, y + h, hex(0x8FDAF9), hex(0x2E9BD8));
    cairo_fill(cr);
}

// --- Popup skins and buttons -------------------------------------------------------------------

void popupCard(cairo_t* cr, double w, double h) {
    // A stroke lies half on each side of its path, so the outline is moved in by half the line
    // width to keep the whole border inside the picture. For 280 by 180 the line is 2.52, the
    // inset 1.26 and the corner radius 16.2.
    const double r = std::min(w, h) * 0.09, line = std::min(w, h) * 0.014;
    roundedRect(cr, line / 2, line / 2, w - line, h - line, r);
    verticalGradient(cr, 0, h, hex(0xFFFFFF), hex(0xF4F0E4));
    cairo_fill_preserve(cr);
    source(cr, hex(0x4C9A2A));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // A thin inner rim of light.
    roundedRect(cr, line * 1.8, line * 1.8, w - line * 3.6, h - line * 3.6, r - line);
    // The border ends one line width in, and this rim covers 1.55 to 2.05 line widths, so a narrow
    // strip of the card shows between the two.
    source(cr, hex(0xFFFFFF), 0.9);
    cairo_set_line_width(cr, line * 0.5);
    cairo_stroke(cr);
}

void greenButton(cairo_t* cr, double w, double h) {
    // Corner and border follow the height only, so a wide button keeps the same ends as a short
    // one. At height 30 they are 9.6 and 1.05, at height 60 exactly double; the 0.5 keeps the
    // border visible on very low buttons.
    const double r = h * 0.32, line = std::max(0.5, h * 0.035);
    roundedRect(cr, line / 2, line / 2, w - line, h - line, r);
    verticalGradient(cr, 0, h, hex(0x86D157), hex(0x3C8C20));
    cairo_fill_preserve(cr);
    source(cr, hex(0x2C6A15));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    roundedRect(cr, line * 2, line * 2, w - line * 4, h * 0.45, r * 0.8);
    // Both stops are the same white at a quarter opacity, so the gloss is an even tint over the
    // upper part and not a fade.
    verticalGradient(cr, line * 2, h * 0.45, hex(0xFFFFFF), hex(0xFFFFFF), 0.25);
    cairo_fill(cr);
}

void lineSplitter(cairo_t* cr, double w, double h) {
    // The grey is clear at both ends and solid from 45 to 55 percent of the width. In the 40 by 2
    // picture that is from 18 to 22 points, on a line one point high.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    const Rgb c = hex(0xB9B3A2);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.45, c.r, c.g, c.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.55, c.r, c.g, c.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_rectangle(cr, 0, 0, w, h / 2);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The lower half is a white line under the grey one, which makes the splitter look engraved.
    cairo_rectangle(cr, 0, h / 2, w, h / 2);
    source(cr, hex(0xFFFFFF), 0.8);
    cairo_fill(cr);
}

void lightButton(cairo_t* cr, double w, double h) {
    const double r = h * 0.2;
    // With a line one point wide, the half-point inset lets the border cover exactly the outermost
    // point on each side.
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
    verticalGradient(cr, 0, h, hex(0xFFFFFF), hex(0xDCDCD6));
    cairo_fill_preserve(cr);
    source(cr, hex(0x9C9C94));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// --- Info web page and video pages -------------------------------------------------------------

void headerStrip(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    verticalGradient(cr, 0, h, hex(0x4FB23A), hex(0x2C7A1C));
    cairo_fill(cr);
}

// The info screen's footer: the header's green, darker at the bottom, under a thin light edge.
void footerStrip(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    verticalGradient(cr, 0, h, hex(0x3E9B2C), hex(0x1F5C14));
    cairo_fill(cr);
    // The light edge is painted over the gradient, at 3 percent of the height but never thinner
    // than one point: 1.74 points on the 58-point footer.
    cairo_rectangle(cr, 0, 0, w, std::max(1.0, h * 0.03));
    source(cr, hex(0xFFFFFF), 0.5);
    cairo_fill(cr);
}

// The info screen's settings box: a see-through dark card with a light rim, so the white row titles
// read over the sky.
void settingsCard(cairo_t* cr, double w, double h) {
    // The rim is 2 percent of the height and at least one point, which gives 1.5 for the 75-point
    // box. It is half transparent and its inner half lies over the dark fill, so it looks darker
    // there than at the outside.
    const double line = std::max(1.0, h * 0.02);
    roundedRect(cr, line / 2, line / 2, w - line, h - line, std::min(w, h) * 0.14);
    source(cr, hex(0x0B3550), 0.55);
    cairo_fill_preserve(cr);
    source(cr, hex(0xFFFFFF), 0.7);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void closeCircle(cairo_t* cr, double w, double h) {
    // Every length comes from the width, so this function expects a square picture. The ring's
    // outer edge is at 0.36 + 0.04 = 0.40 of the width, which leaves a clear margin of a tenth on
    // each side.
    const double cx = w / 2, cy = h / 2, r = w * 0.36, line = w * 0.08;
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    source(cr, hex(0xE0262B));
    cairo_fill_preserve(cr);
    source(cr, hex(0xFFFFFF));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // The cross uses the white and the line width that were set for the ring.
    cairo_move_to(cr, cx - r * 0.45, cy - r * 0.45);
    cairo_line_to(cr, cx + r * 0.45, cy + r * 0.45);
    cairo_move_to(cr, cx + r * 0.45, cy - r * 0.45);
    cairo_line_to(cr, cx - r * 0.45, cy + r * 0.45);
    cairo_stroke(cr);
}

void backArrow(cairo_t* cr, double w, double h) {
    // Starts from the finished green button; its last fill left the path empty, so the chevron
    // begins a path of its own.
    greenButton(cr, w, h);
    cairo_move_to(cr, w * 0.62, h * 0.25);
    cairo_line_to(cr, w * 0.36, h * 0.5);
    cairo_line_to(cr, w * 0.62, h * 0.75);
    source(cr, hex(0xFFFFFF));
    cairo_set_line_width(cr, h * 0.1);
    cairo_stroke(cr);
}

void plainSky(cairo_t* cr, double w, double h) {
    skyBackground(cr, 0, 0, w, h, 0);
}

// --- Native promotion ---------------------------------------------------------------------------

// A white chevron on a dark disc, pointing left or right.
void promoArrow(cairo_t* cr, double w, double h, bool right) {
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.4, 0, 2 * kPi);
    source(cr, hex(0x000000), 0.45);
    cairo_fill(cr);
    // The sign mirrors the chevron about the middle. In a picture 60 wide the right arrow goes
    // from x = 25.2 to its tip at 37.2, the left one from 34.8 to 22.8.
    const double dx = right ? -1 : 1;
    cairo_move_to(cr, w / 2 + dx * w * 0.08, h * 0.3);
    cairo_line_to(cr, w / 2 - dx * w * 0.12, h * 0.5);
    cairo_line_to(cr, w / 2 + dx * w * 0.08, h * 0.7);
    source(cr, hex(0xFFFFFF));
    cairo_set_line_width(cr, w * 0.08);
    // The cap style stays set in the context after this function; the save and restore in render
    // keep it within one picture.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void promoDot(cairo_t* cr, double w, double h, bool selected) {
    // In the 13-point picture both states have a radius of 5.2, so switching between them changes
    // the colour and not the size.
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.4, 0, 2 * kPi);
    source(cr, selected ? hex(0xFFFFFF) : hex(0x9A9A9A), selected ? 1 : 0.8);
    cairo_fill(cr);
}

// A stretchable pill of one colour with a lighter top half.
void promoButton(cairo_t* cr, double w, double h, Rgb colour) {
    // A radius of half the inner height makes the ends semicircles: 24 for a button 50 high. The
    // inset of 1 matches half of the 2-point border.
    roundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2);
    verticalGradient(cr, 0, h, colour, Rgb{colour.r * 0.7, colour.g * 0.7, colour.b * 0.7});
    cairo_fill_preserve(cr);
    source(cr, hex(0xFFFFFF), 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The page shown when a creative has no usable picture: sky, the parrot and a frame.
void defaultNews(cairo_t* cr, double w, double h) {
    skyBackground(cr, 0, 0, w, h, 0);
    // The shorter side sets the head's size, so the 384 by 512 page and the 512 by 384 page show
    // the same parrot, with a radius of about 84.5.
    parrotHead(cr, w / 2, h * 0.42, std::min(w, h) * 0.22);
}

// The grid button's own picture while no creative image is available: a tile of app squares.
void defaultGridButton(cairo_t* cr, double w, double h) {
    roundedRect(cr, 2, 2, w - 4, h - 4, w * 0.18);
    verticalGradient(cr, 0, h, hex(0xFFC04D), hex(0xF08A1C));
    cairo_fill(cr);
    // The factors below centre the four squares. For a side of 60 the cell is 18.67, the squares
    // start at 11.33 and 31.87 and are 16.8 wide, so the last one ends at 48.67 and 11.33 remain
    // on both sides.
    const double cell = (w - 4) / 3;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            roundedRect(cr, 2 + cell * (0.5 + i * 1.1), 2 + cell * (0.5 + j * 1.1), cell * 0.9, cell * 0.9, cell * 0.2);
            source(cr, hex(0xFFFFFF), 0.9);
            cairo_fill(cr);
        }
}

// --- Parental gate, child-mode bubble and info screen ------------------------------------------

// An X of half-size d centred in the image, in the current colour and line width.
void strokeCross(cairo_t* cr, double w, double h, double d) {
    cairo_move_to(cr, w / 2 - d, h / 2 - d);
    cairo_line_to(cr, w / 2 + d, h / 2 + d);
    cairo_move_to(cr, w / 2 + d, h / 2 - d);
    cairo_line_to(cr, w / 2 - d, h / 2 + d);
    cairo_stroke(cr);
}

void textField(cairo_t* cr, double w, double h) {
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, h * 0.25);
    verticalGradient(cr, 0, h, hex(0x3A3F45), hex(0x62686F));
    cairo_fill(cr);
}

void clearGlyph(cairo_t* cr, double w, double h) {
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 1, 0, 2 * kPi);
    source(cr, hex(0xC9CDD2));
    cairo_fill(cr);
    // strokeCross sets neither colour nor width, so both must be ready before the call. At 24
    // points the line is 2.4 wide and the cross reaches 4.8 from the centre.
    source(cr, hex(0x3A3F45));
    cairo_set_line_width(cr, std::max(1.0, w * 0.1));
    strokeCross(cr, w, h, w * 0.2);
}

void speechBubble(cairo_t* cr, double w, double h) {
    roundedRect(cr, 1, 1, w - 2, h - 2, h * 0.3);
    verticalGradient(cr, 0, h, hex(0x5FB6F0), hex(0x2677B8));
    cairo_fill_preserve(cr);
    source(cr, hex(0xFFFFFF));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void darkCard(cairo_t* cr, double w, double h) {
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(w, h) * 0.12);
    source(cr, hex(0x000000), 0.75);
    cairo_fill(cr);
}

// --- Microphone popups -------------------------------------------------------------------------

void micCard(cairo_t* cr, double w, double h) {
    // The corner radius and the line are fixed in points and do not grow with the card; a second,
    // larger size would get relatively sharper corners.
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 14);
    source(cr, hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    source(cr, hex(0xC8C8CC));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void micButton(cairo_t* cr, double w, double h) {
    // Leaves a clear margin of 6 points around the button: in the 120 by 48 picture the visible
    // part is 108 by 36. The gradient is limited to the same range, so its end colours fall on the
    // button's edges.
    roundedRect(cr, 6.5, 6.5, w - 13, h - 13, 9);
    verticalGradient(cr, 6, h - 6, hex(0xF7FAFF), hex(0xE3ECF8));
    cairo_fill_preserve(cr);
    source(cr, hex(0xAFC4E2));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void characterIcon(cairo_t* cr, double w, double h) {
    // JPEG has no transparency, and this picture is listed as one, so the area outside the rounded
    // sky must be painted white first.
    cairo_rectangle(cr, 0, 0, w, h);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    skyBackground(cr, 2, 2, w - 4, h - 4, w * 0.18);
    parrotHead(cr, w * 0.42, h * 0.56, w * 0.3);
}

void crossSign(cairo_t* cr, double w, double h) {
    // The sign sits in the lower right and the rest of the picture stays transparent. The white
    // disc goes beyond the red ring: at 100 points the ring ends at 22 + 3.5 = 25.5 and the disc
    // at 28.3, which leaves a white edge of 2.8.
    const double cx = w * 0.72, cy = h * 0.72, r = w * 0.22, line = w * 0.07;
    cairo_arc(cr, cx, cy, r + line * 0.9, 0, 2 * kPi);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    source(cr, hex(0xE0262B));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // Ends 0.7r away on both axes are 0.99r from the centre, so the single bar meets the ring
    // without sticking out.
    cairo_move_to(cr, cx - r * 0.7, cy - r * 0.7);
    cairo_line_to(cr, cx + r * 0.7, cy + r * 0.7);
    cairo_stroke(cr);
}

void appTile(cairo_t* cr, double w, double h, Rgb top, Rgb bottom) {
    roundedRect(cr, 0, 0, w, h, w * 0.225);
    verticalGradient(cr, 0, h, top, bottom);
    cairo_fill(cr);
}

void settingsIcon(cairo_t* cr, double w, double h) {
    appTile(cr, w, h, hex(0xA6A6AD), hex(0x6E6E76));
    const double cx = w / 2, cy = h / 2, r = w * 0.3;
    // Eight teeth, 45 degrees apart, reach from 0.72r to 1.22r, so each one overlaps the disc of
    // radius r. Teeth and disc collect in one path and run in the same direction, so under the
    // winding rule the overlaps are filled and not cut out.
    for (int i = 0; i < 8; ++i) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, i * kPi / 4);
        cairo_rectangle(cr, -w * 0.06, -r * 1.22, w * 0.12, r * 0.5);
        cairo_restore(cr);
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    // The hole is a grey disc painted over the white, not a transparent opening.
    cairo_arc(cr, cx, cy, r * 0.45, 0, 2 * kPi);
    source(cr, hex(0x8A8A91));
    cairo_fill(cr);
}

void privacyIcon(cairo_t* cr, double w, double h) {
    appTile(cr, w, h, hex(0x5A9BFF), hex(0x2662E0));
    source(cr, hex(0xFFFFFF));
    // A raised hand: palm, four fingers and a thumb.
    roundedRect(cr, w * 0.3, h * 0.45, w * 0.4, h * 0.35, w * 0.1);
    cairo_fill(cr);
    // Left edges and tops of the fingers as shares of the picture. The height 0.6 - top makes all
    // four end at 0.6 of the height, inside the palm that starts at 0.45, so no gap shows between
    // them.
    const double fx[4] = {0.3, 0.4, 0.5, 0.6}, top[4] = {0.3, 0.2, 0.22, 0.3};
    for (int i = 0; i < 4; ++i) {
        roundedRect(cr, w * fx[i], h * top[i], w * 0.085, h * (0.6 - top[i]), w * 0.04);
        cairo_fill(cr);
    }
    cairo_save(cr);
    cairo_translate(cr, w * 0.27, h * 0.55);
    // A negative angle turns anticlockwise on the screen, which tilts the thumb to the left, away
    // from the palm.
    cairo_rotate(cr, -0.6);
    roundedRect(cr, -w * 0.05, -h * 0.18, w * 0.09, h * 0.25, w * 0.04);
    cairo_restore(cr);
    // The white was set before the save, so it is still the current source after the restore.
    cairo_fill(cr);
}

void micIcon(cairo_t* cr, double w, double h) {
    appTile(cr, w, h, hex(0xFFB13B), hex(0xF07F00));
    source(cr, hex(0xFFFFFF));
    roundedRect(cr, w * 0.38, h * 0.16, w * 0.24, h * 0.42, w * 0.12);
    cairo_fill(cr);
    cairo_set_line_width(cr, w * 0.06);
    // Since y grows downwards, the arc from 0 to pi is the lower half of the circle, the cradle
    // under the microphone. In a square picture its lowest point is 0.44 + 0.2 = 0.64 of the side,
    // exactly where the stem begins.
    cairo_arc(cr, w / 2, h * 0.44, w * 0.2, 0, kPi);
    cairo_stroke(cr);
    cairo_move_to(cr, w / 2, h * 0.64);
    cairo_line_to(cr, w / 2, h * 0.78);
    cairo_stroke(cr);
    cairo_move_to(cr, w * 0.36, h * 0.8);
    cairo_line_to(cr, w * 0.64, h * 0.8);
    cairo_stroke(cr);
}

void arrowDown(cairo_t* cr, double w, double h) {
    cairo_move_to(cr, w * 0.12, h * 0.15);
    cairo_line_to(cr, w * 0.88, h * 0.15);
    cairo_line_to(cr, w * 0.5, h * 0.9);
    cairo_close_path(cr);
    source(cr, hex(0x9A9AA0));
    cairo_fill(cr);
}

void onSwitch(cairo_t* cr, double w, double h) {
    roundedRect(cr, 0, 0, w, h, h / 2);
    source(cr, hex(0x4CD964));
    cairo_fill(cr);
    // The knob's diameter leaves 1.5 points of green above, below and to the right. For 51 by 31
    // it is 28 wide with its centre at x = 35.5, the right end that stands for on.
    const double k = h - 3;
    // The shadow is the same circle 0.6 lower. It has to come before the knob, which then leaves
    // only a thin edge of it visible.
    cairo_arc(cr, w - 1.5 - k / 2, h / 2 + 0.6, k / 2, 0, 2 * kPi);
    source(cr, hex(0x000000), 0.15);
    cairo_fill(cr);
    cairo_arc(cr, w - 1.5 - k / 2, h / 2, k / 2, 0, 2 * kPi);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
}

// --- The video list and its rows ------------------------------------------------------------------

// A list row: white fading to a pale grey, a thin line at its foot.
void rowBackground(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    verticalGradient(cr, 0, h, hex(0xFFFFFF), hex(0xECEFF2));
    cairo_fill(cr);
    // Painted over the gradient's last point, so the line lies inside the row's height and adds
    // nothing to it.
    cairo_rectangle(cr, 0, h - 1, w, 1);
    source(cr, hex(0xC4C9CF));
    cairo_fill(cr);
}

// A raised thumb on a light button, pointing up (like) or down (dislike).
void thumbButton(cairo_t* cr, double w, double h, bool up) {
    // The button is drawn before the flip below, so its light stays at the top for both
    // directions.
    lightButton(cr, w, h);
    cairo_save(cr);
    if (!up) {
        // Turns the drawing upside down about its middle: the three steps together map y to h - y
        // and leave x alone.
        cairo_translate(cr, w / 2, h / 2);
        cairo_scale(cr, 1, -1);
        cairo_translate(cr, -w / 2, -h / 2);
    }
    // One unit is a tenth of the shorter side, which keeps the hand in proportion in any button.
    // At 45 by 36 a unit is 3.6 and the cuff's corner lies at (11.7, 14.4).
    const double u = std::min(w, h) / 10;
    const double x = w / 2 - u * 3, y = h / 2 - u * 1;
    roundedRect(cr, x, y, u * 1.6, u * 4.2, u * 0.4);                   // the cuff
    roundedRect(cr, x + u * 2, y, u * 4.2, u * 4.2, u * 0.9);           // the fist
    roundedRect(cr, x + u * 2.2, y - u * 3, u * 1.8, u * 3.8, u * 0.9); // the thumb
    source(cr, up ? hex(0x3C9A3A) : hex(0xC8443A));
    cairo_fill(cr);
    cairo_restore(cr);
}

// A small red flag on a light button: report this video.
void reportButton(cairo_t* cr, double w, double h) {
    lightButton(cr, w, h);
    // The same tenth-of-the-shorter-side unit as in thumbButton. The flag starts at the pole's
    // right edge, 0.6 units in, so the two touch.
    const double u = std::min(w, h) / 10;
    const double x = w / 2 - u * 2.2, y = h / 2 - u * 3;
    cairo_rectangle(cr, x, y, u * 0.6, u * 6);
    source(cr, hex(0x55555A));
    cairo_fill(cr);
    cairo_move_to(cr, x + u * 0.6, y);
    cairo_line_to(cr, x + u * 4.6, y + u * 1.2);
    cairo_line_to(cr, x + u * 0.6, y + u * 2.6);
    cairo_close_path(cr);
    source(cr, hex(0xE0262B));
    cairo_fill(cr);
}

// The rating's little thumb, drawn bare.
void miniThumb(cairo_t* cr, double w, double h) {
    const double u = std::min(w, h) / 10;
    // Three overlapping shapes, cuff, fist and thumb, become one silhouette through a single fill.
    // Cuff and fist both end at the bottom edge, as 0.42 + 0.58 is the whole height.
    roundedRect(cr, 0, h * 0.42, w * 0.22, h * 0.58, u);
    roundedRect(cr, w * 0.28, h * 0.42, w * 0.72, h * 0.58, u * 2);
    roundedRect(cr, w * 0.3, 0, w * 0.3, h * 0.6, u * 1.5);
    source(cr, hex(0x2E8B2E));
    cairo_fill(cr);
}

// The banner's "Ad" tag: rounded on the side away from the banner (above it at the bottom position).
void adLabel(cairo_t* cr, double w, double h, bool aboveBanner) {
    const double r = h * 0.45;
    // cairo_arc draws a line from an existing current point to its start, so a leftover point
    // would add a stray edge.
    cairo_new_path(cr);
    if (aboveBanner) {
        // The arcs follow the outline clockwise, and cairo joins one to the next with a straight
        // line. Only the square corners need points of their own.
        cairo_arc(cr, r, r, r, kPi, 1.5 * kPi);
        cairo_arc(cr, w - r, r, r, 1.5 * kPi, 2 * kPi);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
    } else {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, w, 0);
        cairo_arc(cr, w - r, h - r, r, 0, 0.5 * kPi);
        cairo_arc(cr, r, h - r, r, 0.5 * kPi, kPi);
    }
    cairo_close_path(cr);
    source(cr, hex(0xF2B705));
    cairo_fill(cr);
    // The text is measured below instead of assuming its size, so it stays centred with whatever
    // face cairo finds for this name.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.72);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "Ad", &e);
    // Extents are measured from the text's origin on the baseline, and y_bearing is negative for
    // ink above it. Taking the bearings away centres the visible letters and not the origin.
    cairo_move_to(cr, (w - e.width) / 2 - e.x_bearing, (h - e.height) / 2 - e.y_bearing);
    source(cr, hex(0x202020));
    cairo_show_text(cr, "Ad");
}

// Grey masks: black where the picture shows, white where it is hidden.
void iconMask(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    // The corner share of 0.225 is the one appTile uses, so both have the same shape. The white is
    // opaque, so the mask is carried by the grey value and works in a JPEG too.
    roundedRect(cr, 0, 0, w, h, w * 0.225);
    source(cr, hex(0x000000));
    cairo_fill(cr);
}

// The cross-promotion SDK's currency: a gold coin with a darker rim and a star struck in it.
void currencyCoin(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2 - 1;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    source(cr, hex(0xC48214));
    cairo_fill(cr);
    // The rim is what remains visible of the darker disc: at 40 points the radius is 19 and the
    // rim 0.18 * 19 = 3.42 wide.
    cairo_arc(cr, w / 2, h / 2, r * 0.82, 0, 2 * kPi);
    verticalGradient(cr, h / 2 - r, h / 2 + r, hex(0xFFD75A), hex(0xF0AE1E));
    cairo_fill(cr);
    for (int i = 0; i < 10; ++i) {
        // Ten points in steps of 36 degrees, starting at the top. Even ones lie on the outer
        // radius and odd ones on the inner, 9.5 and 4.18 in the 40-point coin, which gives five
        // tips.
        const double a = -kPi / 2 + i * kPi / 5, k = i % 2 ? 0.22 : 0.5;
        const double x = w / 2 + std::cos(a) * r * k, y = h / 2 + std::sin(a) * r * k;
        i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    cairo_close_path(cr);
    source(cr, hex(0xC48214));
    cairo_fill(cr);
}

void appIcon(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    verticalGradient(cr, 0, h, hex(0x8FDAF9), hex(0x2E9BD8));
    cairo_fill(cr);
    // A counter top along the bottom: the kitchen the parrot lives in.
    cairo_rectangle(cr, 0, h * 0.8, w, h * 0.2);
    verticalGradient(cr, h * 0.8, h, hex(0xC98C55), hex(0x8E5A2E));
    cairo_fill(cr);
    // Painted last, so the head stands in front of the counter: in a square icon its lower edge is
    // at 0.52 + 0.3 = 0.82 of the side, just below the counter's edge at 0.8.
    parrotHead(cr, w * 0.44, h * 0.52, w * 0.3);
}

// --- Progress bars -----------------------------------------------------------------------------

void barMask(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    // Half the height as radius gives round ends, the same outer edge that barRim strokes for a
    // bar of this size.
    roundedRect(cr, 0, 0, w, h, h / 2);
    source(cr, hex(0x000000));
    cairo_fill(cr);
}

// The looks in the table are built by position, so a new field or a changed order here must be
// followed in each of them.
struct FillLook {
    Rgb top, bottom;   // the filled half
    Rgb empty;         // the empty half
    double emptyAlpha; // its opacity
    bool stripes;
};

// Twice the bar's width: the filled half on the left, the empty half on the right.
void barFill(cairo_t* cr, double w, double h, const FillLook& look) {
    // A window as wide as the bar can show any progress by its position over this picture. With
    // 400 by 20 the bar is 200 wide; a window starting at 150 covers 50 filled points and 150
    // empty ones, a quarter.
    const double half = w / 2;
    cairo_rectangle(cr, 0, 0, half, h);
    verticalGradient(cr, 0, h, look.top, look.bottom);
    cairo_fill(cr);
    if (look.stripes) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, half, h);
        // The bands start left of the picture and run past the middle, so without the clip they
        // would spill into the empty half. The restore below lifts the clip again.
        cairo_clip(cr);
        source(cr, hex(0xFFFFFF), 0.18);
        // Each band is 0.6h wide and leans 0.6h to the right on its way up, and the step of 1.2h
        // leaves a gap of the same width. At height 20 that means 12-point bands every 24 points.
        for (double x = -h; x < half + h; x += h * 1.2) {
            cairo_move_to(cr, x, h);
            cairo_line_to(cr, x + h * 0.6, h);
            cairo_line_to(cr, x + h * 1.2, 0);
            cairo_line_to(cr, x + h * 0.6, 0);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Gloss along the top of the filled part.
    cairo_rectangle(cr, 0, 0, half, h * 0.45);
    source(cr, hex(0xFFFFFF), 0.22);
    cairo_fill(cr);
    cairo_rectangle(cr, half, 0, half, h);
    source(cr, look.empty, look.emptyAlpha);
    cairo_fill(cr);
    // A faint dark strip along the top, where the filled half has its gloss, makes the empty half
    // look sunken.
    cairo_rectangle(cr, half, 0, half, h * 0.35);
    source(cr, hex(0x000000), 0.12);
    cairo_fill(cr);
}

// A rim around the bar's shape (transparent inside) with a highlight on its upper half.
void barRim(cairo_t* cr, double x, double y, double w, double h, Rgb rim) {
    // The outline is moved in by half of this width, so the rim's outer edge falls on the given
    // rectangle. A bar 16 high gets 1.44, and one below about 11 gets the minimum of 1.
    const double line = std::max(1.0, h * 0.09);
    roundedRect(cr, x + line / 2, y + line / 2, w - line, h - line, (h - line) / 2);
    source(cr, rim);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    cairo_save(cr);
    roundedRect(cr, x + line, y + line, w - 2 * line, h - 2 * line, (h - 2 * line) / 2);
    // Keeps the highlight within the rounded space inside the rim. Clipping also uses up the path,
    // so the rectangle below starts a new one.
    cairo_clip(cr);
    cairo_rectangle(cr, x, y, w, y + h * 0.42 - y);
    source(cr, hex(0xFFFFFF), 0.16);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Style 0: a dark plate around the bar, the bar at (inset x, inset y) inside it.
void plateFrame(cairo_t* cr, double w, double h, double ix, double iy) {
    const double bw = w - 2 * ix, bh = h - 2 * iy;
    // With the even-odd rule the inner of the two nested outlines counts as outside, so one fill
    // paints the plate and leaves the bar's area transparent.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    roundedRect(cr, 1, 1, w - 2, h - 2, h * 0.3);
    roundedRect(cr, ix, iy, bw, bh, bh / 2);
    verticalGradient(cr, 0, h, hex(0x4A4F55), hex(0x24272B));
    cairo_fill(cr);
    // Back to cairo's default, since the rule would otherwise also apply to the clip and fill
    // inside barRim.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    roundedRect(cr, 1.5, 1.5, w - 3, h - 3, h * 0.3);
    source(cr, hex(0x14161A));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The rim is drawn one point larger on each side than the opening, so it overlaps the plate
    // and no gap shows between them.
    barRim(cr, ix - 1, iy - 1, bw + 2, bh + 2, hex(0x111315));
}

// A five-pointed star, filled gold or drawn as an outline, with a mouth that tells its kind
// (mood: 1 smiling, -1 frowning, 0 straight, anything else none).
void rateStar(cairo_t* cr, double w, double h, bool filled, int mood) {
    // A star's lower tips reach only 0.81 of the outer radius, so the centre sits below the middle
    // to balance it. In the 50-point picture the top tip is 3.5 from the edge and the lower ones
    // about 4.
    const double cx = w / 2, cy = h * 0.54, outer = std::min(w, h) * 0.47, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        // The same zigzag between two radii as the star in currencyCoin.
        const double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? inner : outer;
        const double x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
        i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    cairo_close_path(cr);
    // An unfilled star skips only this step; the path is still there for the outline, and the
    // inside stays transparent.
    if (filled) {
        verticalGradient(cr, cy - outer, cy + outer, hex(0xFFE066), hex(0xF2A516));
        cairo_fill_preserve(cr);
    }
    source(cr, filled ? hex(0xB86E0B) : hex(0xC9CDD2));
    cairo_set_line_width(cr, std::max(1.0, w * 0.04));
    cairo_stroke(cr);
    if (mood < -1 || mood > 1)
        return;
    source(cr, filled ? hex(0x7A4A05) : hex(0xC9CDD2));
    cairo_set_line_width(cr, std::max(1.0, w * 0.035));
    // Positive y is down, so mood 1 pulls the curve's middle below the corners into a smile, -1
    // lifts it and 0 leaves a straight line. At 50 points the mouth is 13.2 wide and its middle
    // moves by about 3.
    const double my = cy + outer * 0.12, mw = outer * 0.28;
    cairo_move_to(cr, cx - mw, my);
    cairo_curve_to(cr, cx - mw / 2, my + mood * mw * 0.6, cx + mw / 2, my + mood * mw * 0.6, cx + mw, my);
    cairo_stroke(cr);
}

// --- The catalogue -----------------------------------------------------------------------------

struct Spec {
    // The size in points at scale 1; render passes the same two numbers to draw for either scale.
    double w, h;
    // Takes plain functions as well as lambdas that add further arguments, such as a colour or a
    // look. It is kept for the whole run, so it must capture by value.
    std::function<void(cairo_t*, double, double)> draw;
    // Decides the extension a name is listed and accepted with. Entries that leave it out are PNG.
    bool jpeg = false;
};

const FillLook kSharingFill{hex(0x8BE05A), hex(0x3E9B1E), hex(0x2A2D31), 1, true};
const FillLook kListFill{hex(0xFFC04D), hex(0xF08A1C), hex(0xD9DCDF), 1, false};
const FillLook kDetailFill{hex(0x6CC4FF), hex(0x1F7FD6), hex(0xFFFFFF), 0.35, false};
const FillLook kTovikFill{hex(0xC8E64A), hex(0x4FA82A), hex(0x1D3B22), 0.85, true};

// The table is filled on the first call and never changes afterwards, so references into it stay
// valid. Setting a name twice silently keeps the later entry. The map sorts its keys, and
// fileNames returns them in that order.
const std::map<std::string, Spec>& catalogue() {
    static const std::map<std::string, Spec> specs = [] {
        std::map<std::string, Spec> m;
        // Keys carry neither an extension nor the "@2x" mark, as parseFileName removes both before
        // it looks here.
        m["general_popup"] = {280, 180, popupCard};
        m["general_popup_ipad"] = {560, 360, popupCard};
        m["general_popup_button"] = {100, 30, greenButton};
        m["general_popup_button_ipad"] = {200, 60, greenButton};
        m["popup_lineSplitter"] = {40, 2, lineSplitter};
        m["niceButton"] = {200, 44, lightButton};
        m["niceButtonIpad"] = {300, 64, lightButton};
        m["niceButtonResizable"] = {45, 44, lightButton};
        m["niceButtonResizableIpad"] = {47, 64, lightButton};
        m["parental_textfield"] = {60, 40, textField};
        m["input_clear_btn"] = {24, 24, clearGlyph};
        m["square_btn"] = {50, 44, lightButton};
        m["childlock_bubble"] = {260, 70, speechBubble};
        m["childlock_bubble_ipad"] = {420, 110, speechBubble};
        m["tapalertview_background"] = {280, 120, darkCard};
        m["tapalertview_background_ipad"] = {480, 200, darkCard};
        m["about_small_button"] = {300, 54, lightButton};
        m["about_small_button_ipad"] = {500, 80, lightButton};
        m["about_arrow"] = {16, 12, arrowDown};
        m["about_arrow_ipad"] = {24, 18, arrowDown};
        m["about_toys"] = {300, 90, greenButton};
        m["about_toys_ipad"] = {500, 120, greenButton};
        m["about_website"] = {300, 90, lightButton};
        m["about_website_ipad"] = {500, 120, lightButton};
        m["about_htp"] = {300, 90, greenButton};
        m["about_htp_ipad"] = {500, 120, greenButton};
        m["mic_push_popup"] = {300, 170, micCard}; // fits a phone's 320 points
        m["mic_push_button"] = {120, 48, micButton};
        // The fourth value makes this a JPEG, so only "mic_character_icon.jpg" and its "@2x" form
        // are found; the same name with "png" is refused.
        m["mic_character_icon"] = {100, 100, characterIcon, true};
        m["mic_popup_cross"] = {100, 100, crossSign};
        m["mic_push_settings_icon"] = {40, 40, settingsIcon};
        m["mic_push_popup_privacy_icon"] = {40, 40, privacyIcon};
        m["mic_popup_mic_icon"] = {40, 40, micIcon};
        m["mic_push_popup_arrow"] = {16, 12, arrowDown};
        m["mic_popup_on_switch"] = {51, 31, onSwitch};
        m["mic_push_appicon_mask"] = {40, 40, iconMask};
        // The host's icon and the cross-promotion SDK's resource bundle, which the SDK's screens read.
        m["Icon"] = {57, 57, appIcon};
        // Slashes in a key are folders below the output folder, which writeAll creates as needed.
        m["PlumoGWResources.bundle/gamewall/plumo_currency"] = {40, 40, currencyCoin};
        m["PlumoGWResources.bundle/gamewall/plumo_icon_mask"] = {57, 57, iconMask, true};
        m["Icon-76"] = {76, 76, appIcon};
        m["Icon-60"] = {60, 60, appIcon};
        m["Icon-Small-50"] = {50, 50, appIcon};
        // The notification guide.
        m["push_popup_push_icon"] = {40, 40, settingsIcon};
        // The switch drawn at this size is a long pill: the knob is 57 wide and centred at x = 190
        // of 220.
        m["push_popup_push_settings_images"] = {220, 60, onSwitch};
        // The update and privacy banner.
        m["updatebanner_bg"] = {310, 80, darkCard};
        m["updatebanner_bg_ipad"] = {620, 156, darkCard};
        m["updatebanner_button"] = {150, 30, lightButton};
        m["updatebanner_button_ipad"] = {300, 56, lightButton};
        m["updatebanner_arrow"] = {24, 22, arrowDown};
        m["updatebanner_arrow_ipad"] = {46, 44, arrowDown};
        // Progress bars: style 0 on a plate, the list, detail and "tovik" bars with a rim.
        m["pb-mask"] = {200, 20, barMask};
        // barFill needs a look besides the size, so a lambda supplies it. The picture is twice as
        // wide as its mask, because it holds a full bar and an empty one side by side.
        m["pb-layer2"] = {400, 20, [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kSharingFill); }};
        // The insets must leave the mask's size: 226 - 2 * 13 = 200 and 44 - 2 * 12 = 20. The
        // tablet plate does the same with 452 - 52 = 400 and 90 - 50 = 40.
        m["pb-layer1"] = {226, 44, [](cairo_t* cr, double w, double h) { plateFrame(cr, w, h, 13, 12); }};
        m["pb-maskIpad"] = {400, 40, barMask};
        m["pb-layer2Ipad"] = {800, 40, [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kSharingFill); }};
        m["pb-layer1Ipad"] = {452, 90, [](cairo_t* cr, double w, double h) { plateFrame(cr, w, h, 26, 25); }};
        m["addons-pb-mask"] = {240, 16, barMask};
        m["addons-pb-mask_iPad"] = {400, 28, barMask};
        m["addons-pb-layer2-list"] = {480, 16, [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kListFill); }};
        m["addons-pb-layer1-list"] = {240, 16,
                                      [](cairo_t* cr, double w, double h) { barRim(cr, 0, 0, w, h, hex(0x8F969C)); }};
        m["addons-pb-layer2-detail"] = {480, 16,
                                        [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kDetailFill); }};
        m["addons-pb-layer1-detail"] = {240, 16,
                                        [](cairo_t* cr, double w, double h) { barRim(cr, 0, 0, w, h, hex(0xFFFFFF)); }};
        m["addons-pb-layer2-detail_iPad"] = {800, 28,
                                             [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kDetailFill); }};
        m["addons-pb-layer1-detail_iPad"] = {
            400, 28, [](cairo_t* cr, double w, double h) { barRim(cr, 0, 0, w, h, hex(0xFFFFFF)); }};
        m["pb-layer2-tovik"] = {480, 16, [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kTovikFill); }};
        m["pb-layer1-tovik"] = {240, 16,
                                [](cairo_t* cr, double w, double h) { barRim(cr, 0, 0, w, h, hex(0xF6C445)); }};
        m["pb-layer2-tovik_iPad"] = {800, 28, [](cairo_t* cr, double w, double h) { barFill(cr, w, h, kTovikFill); }};
        m["pb-layer1-tovik_iPad"] = {400, 28,
                                     [](cairo_t* cr, double w, double h) { barRim(cr, 0, 0, w, h, hex(0xF6C445)); }};
        // Info web page, video page and the media list's segments (phone and tablet sizes).
        m["general_about_background"] = {384, 512, plainSky, true};
        m["about_bg"] = {320, 480, plainSky};
        m["about_bg_ipad"] = {768, 1024, plainSky};
        m["about_header"] = {320, 50, headerStrip};
        m["about_header_ipad"] = {768, 100, headerStrip};
        m["about_close_button"] = {44, 44, closeCircle};
        m["about_close_button_ipad"] = {88, 88, closeCircle};
        // The info screen with settings: sky behind, the settings box (sized to hold its two rows), the footer.
        m["about_info_background"] = {320, 480, plainSky};
        m["about_info_background_ipad"] = {540, 620, plainSky};
        m["about_settings_background"] = {304, 75, settingsCard};
        m["about_settings_background_ipad"] = {508, 105, settingsCard};
        m["about_info_footer"] = {320, 58, footerStrip};
        m["about_footer_ipad"] = {540, 80, footerStrip};
        // The news screens' close buttons.
        m["Y4Resources.bundle/images/y4newsClose"] = {30, 30, closeCircle};
        m["Y4Resources.bundle/images/y4newsCloseIpad"] = {60, 60, closeCircle};
        // The rate dialog.
        m["Y4Resources.bundle/rateapp/rateBg"] = {300, 300, darkCard};
        m["Y4Resources.bundle/rateapp/yellowBtn"] = {120, 40, greenButton};
        m["Y4Resources.bundle/rateapp/btn"] = {120, 40, lightButton};
        m["Y4Resources.bundle/rateapp/textField"] = {200, 80, textField};
        // Makes eight entries, a full and an empty star for each kind. The 9 is outside the range
        // -1 to 1, so the plain star gets no mouth.
        for (const auto& [kind, mood] :
             std::vector<std::pair<std::string, int>>{{"", 9}, {"_happy", 1}, {"_sad", -1}, {"_neutral", 0}}) {
            m["Y4Resources.bundle/rateapp/fullStar" + kind] = {
                50, 50, [mood](cairo_t* cr, double w, double h) { rateStar(cr, w, h, true, mood); }};
            m["Y4Resources.bundle/rateapp/emptyStar" + kind] = {
                50, 50, [mood](cairo_t* cr, double w, double h) { rateStar(cr, w, h, false, mood); }};
        }
        m["Y4Resources.bundle/images/close"] = {30, 30, closeCircle};
        m["Y4Resources.bundle/images/ipad-close"] = {60, 60, closeCircle};
        // Native promotion: the viewer's controls, action buttons and default pages, the grid button.
        const std::string promo = "Y4Resources.bundle/images/PROMO/";
        m[promo + "close"] = {30, 30, closeCircle};
        m[promo + "close_ipad"] = {60, 60, closeCircle};
        // The suffix and the side belong together: "arrow-left" is 60 points square and
        // "arrow-left_ipad" 120.
        for (const auto& [suffix, side] : std::vector<std::pair<std::string, double>>{{"", 60}, {"_ipad", 120}}) {
            m[promo + "arrow-left" + suffix] = {side, side,
                                                [](cairo_t* cr, double w, double h) { promoArrow(cr, w, h, false); }};
            m[promo + "arrow-right" + suffix] = {side, side,
                                                 [](cairo_t* cr, double w, double h) { promoArrow(cr, w, h, true); }};
        }
        m[promo + "dot"] = {13, 13, [](cairo_t* cr, double w, double h) { promoDot(cr, w, h, false); }};
        m[promo + "dotSelected"] = {13, 13, [](cairo_t* cr, double w, double h) { promoDot(cr, w, h, true); }};
        m[promo + "default_grid_button"] = {60, 60, defaultGridButton};
        m[promo + "default_grid_button_ipad"] = {120, 120, defaultGridButton};
        // Both suffixes get the same drawing; the "_l" names are the landscape form with width and
        // height exchanged.
        for (const char* suffix : {"", "_cn"}) {
            m[promo + "default_news" + suffix] = {384, 512, defaultNews, true};
            m[promo + "default_news_l" + suffix] = {512, 384, defaultNews, true};
        }
        // 27 names, each drawn at two sizes below. A name with two colours, such as "blue_red",
        // still has one value here, which promoButton darkens to 70 percent towards the bottom.
        const std::vector<std::pair<std::string, unsigned>> buttonColours{
            {"sky", 0x6CC4FF},           {"blue", 0x1F7FD6},      {"blue_white", 0x4A90E2},
            {"blue_gradient", 0x2F6FD0}, {"blue_red", 0x3B5BDB},  {"deep_blue", 0x123E9C},
            {"dark_blue", 0x0B2E6B},     {"navy_blue", 0x14286B}, {"pink", 0xF06292},
            {"pink_white", 0xF48FB1},    {"lila", 0x9575CD},      {"violet", 0x7E57C2},
            {"violet_white", 0xB39DDB},  {"red", 0xE53935},       {"light_red", 0xEF5350},
            {"bordeaux", 0x8E1B3A},      {"wine", 0x7B1F3A},      {"yellow", 0xFDD835},
            {"gold", 0xD4A017},          {"white", 0xF5F5F5},     {"white_red", 0xFFCDD2},
            {"white_black", 0xE0E0E0},   {"grey", 0x9E9E9E},      {"orange", 0xFB8C00},
            {"green", 0x43A047},         {"qoz_green", 0x2E7D32}, {"black", 0x212121}};
        for (const auto& [name, colour] : buttonColours) {
            const Rgb c = hex(colour);
            // Captures the colour by value, since the table calls this long after the loop's
            // variables are gone.
            auto draw = [c](cairo_t* cr, double w, double h) { promoButton(cr, w, h, c); };
            m[promo + "buttons/button_" + name] = {200, 50, draw};
            m[promo + "buttons/button_" + name + "_ipad"] = {400, 100, draw};
        }
        // The video list, its preview rows and their buttons.
        m["mediaHeader"] = {320, 72, headerStrip};
        m["mediaHeaderIpad"] = {768, 145, headerStrip};
        m["mediaClose"] = {30, 30, closeCircle};
        m["mediaCloseIpad"] = {60, 60, closeCircle};
        m["movie-background"] = {320, 120, rowBackground};
        m["movie-backgroundIpad"] = {768, 320, rowBackground};
        m["mediaOkButton"] = {90, 32, lightButton};
        m["mediaOkButtonIpad"] = {180, 64, lightButton};
        m["mini-thumb"] = {19, 17, miniThumb};
        m["mini-thumbIpad"] = {39, 31, miniThumb};
        // The w and h inside the lambdas are their own parameters, filled by render from the Spec;
        // the loop's values only set the entry's size.
        for (const auto& [suffix, w, h] :
             std::vector<std::tuple<std::string, double, double>>{{"", 45, 36}, {"Ipad", 90, 72}}) {
            m["thumbs-up-button" + suffix] = {w, h,
                                              [](cairo_t* cr, double w, double h) { thumbButton(cr, w, h, true); }};
            m["thumbs-down-button" + suffix] = {w, h,
                                                [](cairo_t* cr, double w, double h) { thumbButton(cr, w, h, false); }};
            m["report-button" + suffix] = {w, h, reportButton};
        }
        // The banner's ad tag, above the banner at the bottom position, below it otherwise.
        m["Y4Ads.bundle/ad_label"] = {28, 14, [](cairo_t* cr, double w, double h) { adLabel(cr, w, h, false); }};
        m["Y4Ads.bundle/ad_label_bottom"] = {28, 14, [](cairo_t* cr, double w, double h) { adLabel(cr, w, h, true); }};
        // The child-mode instructions' corner picture: the switch turned on.
        m["childmode_instructions_BKkin"] = {51, 31, onSwitch};
        m["childmode_instructions_BKkin_ipad"] = {102, 62, onSwitch};
        m["back_button"] = {60, 40, backArrow};
        m["back_button_ipad"] = {120, 80, backArrow};
        // Four names for each number. The tablet mark comes last, so the pressed tablet picture is
        // "media-button-1-pressIpad".
        for (const char* n : {"1", "2", "3"}) {
            const std::string base = std::string("media-button-") + n;
            m[base] = {100, 36, lightButton};
            m[base + "Ipad"] = {200, 72, lightButton};
            m[base + "-press"] = {100, 36, greenButton};
            m[base + "-pressIpad"] = {200, 72, greenButton};
        }
        return m;
    }();
    return specs;
}

std::shared_ptr<pf::Image> render(const Spec& spec, double scale) {
    // Pixels are points times scale, rounded: "parental_textfield@2x" gets a canvas of 120 by 80,
    // while its function still draws in 60 by 40. The canvas is told the scale for that reason.
    pf::Canvas canvas(int(std::lround(spec.w * scale)), int(std::lround(spec.h * scale)), scale);
    cairo_t* cr = canvas.native();
    // Drawing functions change the line width, cap and source without putting them back; the pair
    // around the call returns the context to its first state before the image is made.
    cairo_save(cr);
    spec.draw(cr, spec.w, spec.h);
    cairo_restore(cr);
    return canvas.makeImage();
}

// "name@2x.png" -> ("name", 2, false); "name.jpg" -> ("name", 1, true).
bool parseFileName(const std::string& fileName, std::string& base, double& scale) {
    // base and scale are written even when the answer is false, so callers should use them only
    // after true.
    const std::string ext = pf::pathExtension(fileName);
    base = pf::deletingPathExtension(fileName);
    scale = 1;
    // The name must be longer than the mark itself, so a bare "@2x" is not cut down to an empty
    // name.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "@2x") == 0) {
        base.resize(base.size() - 3);
        scale = 2;
    }
    auto it = catalogue().find(base);
    // The extension has to be the entry's own and in lower case, so one picture cannot be asked
    // for in two formats.
    return it != catalogue().end() && ext == (it->second.jpeg ? "jpg" : "png");
}

} // namespace

// The counterpart of parseFileName: every name built here is one it accepts. Each entry gives two
// names, the plain one first and then its "@2x" form.
std::vector<std::string> ShellArtwork::fileNames() {
    std::vector<std::string> names;
    for (const auto& [base, spec] : catalogue()) {
        const std::string ext = spec.jpeg ? ".jpg" : ".png";
        names.push_back(base + ext);
        names.push_back(base + "@2x" + ext);
    }
    return names;
}

std::shared_ptr<pf::Image> ShellArtwork::make(const std::string& fileName) {
    std::string base;
    double scale = 1;
    // An unknown name or a wrong extension gives a null image. After this check the lookup below
    // cannot throw, because the same key was just found.
    if (!parseFileName(fileName, base, scale))
        return nullptr;
    return render(catalogue().at(base), scale);
}

// Draws each picture anew and holds all of them in memory together until the caller drops the
// list.
std::vector<ShellArtwork::Item> ShellArtwork::makeAll() {
    std::vector<Item> items;
    for (const auto& name : fileNames())
        items.push_back({name, make(name)});
    return items;
}

bool ShellArtwork::writeAll(const std::string& folder, std::string* error) {
    // An existing folder is used as it is, and files of the same name in it are written again.
    if (!pf::isDirectory(folder) && !pf::createDirectories(folder)) {
        if (error)
            *error = "cannot create " + folder;
        return false;
    }
    // All pictures are drawn before the first one is written. The loop stops at the first failure,
    // and files written up to then remain.
    for (const auto& item : makeAll()) {
        const std::string path = pf::joinPath(folder, item.fileName);
        // Needed for names with folders in them. Its result is not checked here; a folder that
        // could not be made shows up as a failed write below.
        pf::createDirectories(pf::deletingLastPathComponent(path));
        // A null image counts as a failure before anything is called on it. The format follows the
        // extension, with 0.92 as the JPEG quality.
        const bool ok = item.image && (pf::pathExtension(item.fileName) == "jpg" ? item.image->writeJpeg(path, 0.92)
                                                                                 : item.image->writePng(path));
        if (!ok) {
            if (error)
                *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

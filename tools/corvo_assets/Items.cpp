// Kitchen objects, the guitar, hearts, tomatoes and splats.
#include <algorithm>
#include <cmath>

#include "Draw.h"

namespace assets {

namespace {

// Draws the loose objects of the scene as layered vector shapes, along with the colour,
// rounded-rectangle and outline helpers that other drawing code shares. Kitchen objects are drawn
// in fixed units around the origin, and drawItem picks one and scales it to the requested size;
// the guitar, heart and tomato scale themselves in the same way, while the splat works out its
// points from its radius. Later shapes cover earlier ones, so the order of the calls decides what
// hides what. The path is not part of what cairo_save keeps, so each shape must use up its path by
// a fill or stroke before the next begins.
constexpr double kPi = 3.14159265358979323846;

// Takes each channel to 60 percent separately, rounding down, so nothing carries into its
// neighbour: 0xd42a1c becomes 0x7f1910.
std::uint32_t darker(std::uint32_t rgb) {
    const auto r = ((rgb >> 16) & 0xff) * 6 / 10, g = ((rgb >> 8) & 0xff) * 6 / 10, b = (rgb & 0xff) * 6 / 10;
    return (r << 16) | (g << 8) | b;
}

// Only adds a path; the caller paints it. The scale is undone before that, so an outline keeps an
// even width all round instead of being stretched with the circle. Neither radius may be zero, as
// Cairo rejects such a scale and puts the context in an error state.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Round caps reach half the width beyond both end points. Width, cap and colour stay set
// afterwards.
void line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, std::uint32_t rgb) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, rgb);
    cairo_stroke(cr);
}

void highlight(cairo_t* cr, double cx, double cy, double rx, double ry) {
    ellipse(cr, cx, cy, rx, ry);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_fill(cr);
}

// Painted from back to front: handles, body, lid, knob. Each layer hides the seam of the one
// before it.
void pot(cairo_t* cr) {
    roundedRect(cr, -58, -16, 14, 10, 4);
    roundedRect(cr, 44, -16, 14, 10, 4);
    fillOutline(cr, 0x3f4a56, 0x20262d, 3);
    roundedRect(cr, -44, -22, 88, 58, 10);
    fillOutline(cr, 0x5f7184, 0x2a323b, 4);
    ellipse(cr, 0, -24, 47, 9);
    fillOutline(cr, 0x7d90a4, 0x2a323b, 4);
    roundedRect(cr, -8, -38, 16, 12, 5);
    fillOutline(cr, 0x222222, 0x111111, 2);
    highlight(cr, -26, 4, 6, 18);
}

void plate(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 46, 0, 2 * kPi);
    fillOutline(cr, 0xf8f8f2, 0x8d98a6, 3);
    cairo_arc(cr, 0, 0, 38, 0, 2 * kPi);
    cairo_set_line_width(cr, 5);
    setColor(cr, 0x3b6fc0);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 0, 26, 0, 2 * kPi);
    cairo_set_line_width(cr, 2);
    setColor(cr, 0xc9d3de);
    cairo_stroke(cr);
}

void spoon(cairo_t* cr) {
    // The same segment twice, wide and dark, then narrow and light, which leaves a border of (11 -
    // 6) / 2 = 2.5 units on both sides.
    line(cr, 0, -8, 0, 50, 11, 0x6c7480);
    line(cr, 0, -8, 0, 50, 6, 0xd3d8df);
    ellipse(cr, 0, -28, 16, 22);
    fillOutline(cr, 0xd3d8df, 0x6c7480, 3);
    highlight(cr, -5, -33, 4, 9);
}

void apple(cairo_t* cr) {
    // Runs clockwise from the dip at the top. The left half uses the right half's points with x
    // negated, so change them in pairs to keep the apple even.
    cairo_move_to(cr, 0, -26);
    cairo_curve_to(cr, 20, -44, 46, -30, 42, 2);
    cairo_curve_to(cr, 40, 30, 20, 44, 0, 36);
    cairo_curve_to(cr, -20, 44, -40, 30, -42, 2);
    cairo_curve_to(cr, -46, -30, -20, -44, 0, -26);
    cairo_close_path(cr);
    fillOutline(cr, 0xd9342b, 0x7a1812, 4);
    line(cr, 0, -26, 4, -44, 5, 0x6b4423);
    cairo_move_to(cr, 4, -38);
    cairo_curve_to(cr, 14, -52, 30, -46, 30, -40);
    cairo_curve_to(cr, 22, -32, 10, -32, 4, -38);
    fillOutline(cr, 0x4caf50, 0x2e6b30, 2);
    highlight(cr, -22, -8, 6, 12);
}

void banana(cairo_t* cr) {
    // The first curve is the lower, outer edge and the second comes back along the inner one; the
    // gap between their control points sets the thickness.
    cairo_move_to(cr, -46, -20);
    cairo_curve_to(cr, -30, 30, 30, 34, 48, -14);
    cairo_curve_to(cr, 30, 14, -24, 14, -40, -26);
    cairo_close_path(cr);
    fillOutline(cr, 0xf4d33c, 0x8a6d12, 4);
    line(cr, -44, -24, -49, -30, 7, 0x5a4320);
    line(cr, 47, -15, 50, -20, 6, 0x5a4320);
}

void cleaver(cairo_t* cr) {
    roundedRect(cr, 16, -9, 42, 18, 6);
    fillOutline(cr, 0x7b4a24, 0x3f2410, 3);
    cairo_move_to(cr, -44, -34);
    cairo_line_to(cr, 20, -34);
    cairo_line_to(cr, 20, 14);
    cairo_line_to(cr, -44, 22);
    cairo_close_path(cr);
    fillOutline(cr, 0xcfd5dc, 0x59606a, 4);
    cairo_arc(cr, -32, -22, 5, 0, 2 * kPi);
    setColor(cr, 0x59606a);
    cairo_fill(cr);
    // A white line just inside the slanted lower side, as the shine of the cutting edge.
    line(cr, -40, 16, 16, 9, 3, 0xffffff);
}

void pan(cairo_t* cr) {
    // The handle starts at 28, inside the disc's right edge at 30, so the disc drawn next covers
    // the joint.
    roundedRect(cr, 28, -7, 50, 14, 6);
    fillOutline(cr, 0x3a3a3a, 0x111111, 3);
    cairo_arc(cr, -8, 0, 38, 0, 2 * kPi);
    fillOutline(cr, 0x2f2f2f, 0x111111, 4);
    cairo_arc(cr, -8, 0, 29, 0, 2 * kPi);
    setColor(cr, 0x4b4b4b);
    cairo_fill(cr);
    highlight(cr, -22, -14, 8, 4);
}

void radish(cairo_t* cr) {
    // Each leaf turns about its foot, not its middle, because the ellipse is shifted up after the
    // rotation. The outer two lean out by 0.45 radians, about 26 degrees.
    for (int i = -1; i <= 1; ++i) {
        cairo_save(cr);
        cairo_translate(cr, i * 8, -26);
        cairo_rotate(cr, i * 0.45);
        ellipse(cr, 0, -16, 8, 18);
        fillOutline(cr, 0x53a845, 0x2d6a25, 2);
        cairo_restore(cr);
    }
    // The root begins inside the body's radius of 28, so the body hides its upper end.
    line(cr, 0, 22, 2, 44, 4, 0xf2eee4);
    cairo_arc(cr, 0, 0, 28, 0, 2 * kPi);
    fillOutline(cr, 0xd8345f, 0x7a1633, 4);
    ellipse(cr, 0, 20, 12, 8);
    setColor(cr, 0xf6e9ee);
    cairo_fill(cr);
    highlight(cr, -12, -8, 5, 9);
}

void teapot(cairo_t* cr) {
    cairo_move_to(cr, -30, 2);
    cairo_curve_to(cr, -46, -4, -52, -20, -60, -26);
    cairo_line_to(cr, -54, -30);
    cairo_curve_to(cr, -44, -22, -38, -12, -28, -8);
    // The spout's path stays open: the fill closes it by itself, and the missing outline at its
    // base is covered by the body.
    fillOutline(cr, 0x6fa8dc, 0x2b4f73, 3);
    cairo_arc(cr, 38, 0, 16, -kPi / 2, kPi / 2);
    cairo_set_line_width(cr, 8);
    setColor(cr, 0x2b4f73);
    cairo_stroke(cr);
    ellipse(cr, 0, 4, 40, 32);
    fillOutline(cr, 0x6fa8dc, 0x2b4f73, 4);
    ellipse(cr, 0, -26, 22, 7);
    fillOutline(cr, 0x8fc0ea, 0x2b4f73, 3);
    cairo_arc(cr, 0, -36, 6, 0, 2 * kPi);
    fillOutline(cr, 0xf2f2f2, 0x2b4f73, 2);
    for (int i = 0; i < 5; ++i) {
        cairo_arc(cr, -24 + i * 12, 8 + (i % 2) * 6, 3.5, 0, 2 * kPi);
        setColor(cr, 0xffffff);
        cairo_fill(cr);
    }
}

void cloth(cairo_t* cr) {
    cairo_move_to(cr, -42, -34);
    cairo_curve_to(cr, -14, -44, 14, -26, 42, -36);
    cairo_line_to(cr, 44, 32);
    cairo_curve_to(cr, 14, 42, -14, 24, -42, 34);
    cairo_close_path(cr);
    cairo_save(cr);
    // Clips to the cloth's shape and keeps the path, so that the same shape can be filled with the
    // base colour.
    cairo_clip_preserve(cr);
    setColor(cr, 0xf7f3ea);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.86, 0.2, 0.2, 0.75);
    // Bands 8.5 wide, one every 17 units, in both directions. They share one path and one fill, so
    // the crossings don't turn darker from being painted twice with a translucent red.
    for (int i = -5; i <= 5; i += 2) {
        cairo_rectangle(cr, i * 8.5, -50, 8.5, 100);
        cairo_rectangle(cr, -50, i * 8.5, 100, 8.5);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    // The shape is traced again because the fill used up its path. Stroking after the restore,
    // without the clip, keeps the outer half of the hem.
    cairo_move_to(cr, -42, -34);
    cairo_curve_to(cr, -14, -44, 14, -26, 42, -36);
    cairo_line_to(cr, 44, 32);
    cairo_curve_to(cr, 14, 42, -14, 24, -42, 34);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, 0x8a2d2d);
    cairo_stroke(cr);
}

} // namespace

// Takes 0xRRGGBB and ignores higher bits: 0xff8000 gives red 1, green about 0.5 and blue 0.
void setColor(cairo_t* cr, std::uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side, beyond which opposite corners would overlap. A
    // radius of exactly half gives fully round ends.
    r = std::min(r, std::min(w, h) / 2);
    // Starts a separate subpath, so several rectangles can be collected and painted together, as
    // the pot's handles are. Cairo adds the straight sides between the corner arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// The stroke is centred on the edge: half the width lies outside the shape and half covers the
// fill. The path is used up, so the next shape starts clean.
void fillOutline(cairo_t* cr, std::uint32_t fill, std::uint32_t outline, double width) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, outline);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Scales outlines along with the shapes, so an item looks the same at any size. The size must not
// be zero, or the context falls into an error state.
void drawItem(cairo_t* cr, Item item, double size) {
    cairo_save(cr);
    cairo_scale(cr, size / 100.0, size / 100.0);
    switch (item) {
    case Item::Pot:
        pot(cr);
        break;
    case Item::Plate:
        plate(cr);
        break;
    case Item::Spoon:
        spoon(cr);
        break;
    case Item::Apple:
        apple(cr);
        break;
    case Item::Banana:
        banana(cr);
        break;
    case Item::Cleaver:
        cleaver(cr);
        break;
    case Item::Pan:
        pan(cr);
        break;
    case Item::Radish:
        radish(cr);
        break;
    case Item::Teapot:
        teapot(cr);
        break;
    case Item::Tomato:
        drawTomato(cr, 40);
        break;
    case Item::Cloth:
        cloth(cr);
        break;
    // Draws nothing. There is no default case, so a compiler that checks switches over enums can
    // point out an item added later but not handled here.
    case Item::None:
        break;
    }
    cairo_restore(cr);
}

void drawTomato(cairo_t* cr, double r) {
    cairo_save(cr);
    cairo_scale(cr, r / 40.0, r / 40.0);
    ellipse(cr, 0, 2, 42, 38);
    fillOutline(cr, 0xe2301f, 0x7c130a, 4);
    cairo_move_to(cr, 0, -30);
    // The green leaves form a star: ten points 36 degrees apart, alternately 20 and 6 units from
    // the centre. Heights are flattened to 0.55 as if seen at a slant, so the first tip is at y =
    // -30 - 11 = -41.
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double rr = i % 2 == 0 ? 20 : 6;
        cairo_line_to(cr, std::cos(a) * rr, -30 + std::sin(a) * rr * 0.55);
    }
    cairo_close_path(cr);
    fillOutline(cr, 0x3f9a3a, 0x24602a, 2);
    highlight(cr, -20, -6, 7, 11);
    cairo_restore(cr);
}

void drawGuitar(cairo_t* cr, double s) {
    cairo_save(cr);
    cairo_scale(cr, s, s);
    // Neck and headstock first: the body covers the neck's end.
    roundedRect(cr, -318, -10, 270, 20, 4);
    fillOutline(cr, 0xb0743a, 0x5a3614, 3);
    // Frets every 27 units from -300 to -84, ending before the body begins.
    for (int i = 0; i < 9; ++i)
        line(cr, -300 + i * 27, -9, -300 + i * 27, 9, 2, 0xd9d2c0);
    cairo_move_to(cr, -314, -12);
    cairo_line_to(cr, -372, -22);
    cairo_line_to(cr, -378, 12);
    cairo_line_to(cr, -314, 12);
    cairo_close_path(cr);
    fillOutline(cr, 0x2a2a2a, 0x111111, 3);
    // Tuning pegs in pairs above and below the headstock; the upper ones rise 2 units per step to
    // follow its sloping edge.
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, -330 - i * 16, -20 - i * 2, 4, 0, 2 * kPi);
        cairo_arc(cr, -330 - i * 16, 16, 4, 0, 2 * kPi);
        setColor(cr, 0xcfcfcf);
        cairo_fill(cr);
    }
    // The outline is mirrored across the neck's axis, y = 0: the lower curves repeat the upper
    // ones in reverse with y negated. The last curve bends inward where the neck enters.
    cairo_move_to(cr, -72, -42);
    cairo_curve_to(cr, -66, -80, -22, -58, 0, -52);
    cairo_curve_to(cr, 44, -66, 96, -62, 96, 0);
    cairo_curve_to(cr, 96, 62, 44, 66, 0, 52);
    cairo_curve_to(cr, -22, 58, -66, 80, -72, 42);
    cairo_curve_to(cr, -52, 20, -52, -20, -72, -42);
    cairo_close_path(cr);
    fillOutline(cr, 0xd2262c, 0x6e0d10, 5);
    cairo_move_to(cr, -50, -30);
    cairo_curve_to(cr, -20, -40, 20, -30, 30, 8);
    cairo_curve_to(cr, 20, 40, -20, 44, -40, 30);
    cairo_close_path(cr);
    fillOutline(cr, 0xf4f1ea, 0x9a948a, 2);
    roundedRect(cr, -30, -16, 12, 32, 3);
    roundedRect(cr, 2, -16, 12, 32, 3);
    setColor(cr, 0x1d1d1d);
    cairo_fill(cr);
    roundedRect(cr, 40, -18, 10, 36, 2);
    setColor(cr, 0x9c9c9c);
    cairo_fill(cr);
    for (int i = 0; i < 2; ++i) {
        cairo_arc(cr, 58 + i * 14, 30 - i * 10, 6, 0, 2 * kPi);
        fillOutline(cr, 0x333333, 0x111111, 1);
    }
    // Four strings 5 units apart at -7.5, -2.5, 2.5 and 7.5, centred within the neck's half-width
    // of 10. They run from the bridge to the headstock and are drawn last to lie over both.
    for (int i = 0; i < 4; ++i)
        line(cr, 46, -7.5 + i * 5, -316, -7.5 + i * 5, 1.2, 0xeeeeee);
    cairo_restore(cr);
}

void drawHeart(cairo_t* cr, double size, double alpha) {
    const double s = size / 100.0;
    cairo_save(cr);
    cairo_scale(cr, s, s);
    // From the bottom tip up round the left lobe to the dip at y = -28, then back down the
    // mirrored right lobe.
    cairo_move_to(cr, 0, 38);
    cairo_curve_to(cr, -60, -4, -52, -50, -20, -48);
    cairo_curve_to(cr, -8, -47, -2, -38, 0, -28);
    cairo_curve_to(cr, 2, -38, 8, -47, 20, -48);
    cairo_curve_to(cr, 52, -50, 60, -4, 0, 38);
    cairo_close_path(cr);
    setColor(cr, 0xf0457a, alpha);
    cairo_fill_preserve(cr);
    setColor(cr, 0x9c1240, alpha);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    ellipse(cr, -22, -26, 8, 12);
    // The shine fades with the heart: at alpha 0.5 it is painted at 0.3.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6 * alpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawSplat(cairo_t* cr, double radius, unsigned seed, double alpha) {
    // A tiny deterministic generator: the same seed gives the same splat.
    unsigned state = seed * 2654435761u + 12345u;
    // Gives 0 to 1, both included, from 16 middle bits of the state; the lowest bits of such a
    // generator repeat too soon to be useful. Unsigned overflow wraps by definition. Each number
    // depends on how many were taken before it, so adding or moving a call changes the rest of the
    // splat for the same seed.
    auto rnd = [&state]() {
        state = state * 1664525u + 1013904223u;
        return double((state >> 8) & 0xffff) / 65535.0;
    };
    cairo_save(cr);
    const int lobes = 13;
    double radii[lobes];
    for (double& r : radii)
        r = radius * (0.72 + 0.45 * rnd());
    // Drops any path the caller left behind, which would otherwise be filled along with the blob.
    cairo_new_path(cr);
    // Goes one step past the last lobe and wraps to lobe 0, so that the closing edge is a curve
    // like the others. Each curve is pulled towards a point midway between two lobes at 0.88 of
    // the radius, while the tips lie between 0.72 and 1.17 of it.
    for (int i = 0; i <= lobes; ++i) {
        const int k = i % lobes;
        const double a = 2 * kPi * k / lobes;
        const double am = a - kPi / lobes;
        const double rm = radius * 0.55;
        if (i == 0) {
            cairo_move_to(cr, std::cos(a) * radii[k], std::sin(a) * radii[k]);
            continue;
        }
        cairo_curve_to(cr, std::cos(am) * rm * 1.6, std::sin(am) * rm * 1.6, std::cos(a) * radii[k] * 1.1,
                       std::sin(a) * radii[k] * 1.1, std::cos(a) * radii[k], std::sin(a) * radii[k]);
    }
    cairo_close_path(cr);
    // Drips start inside the blob and end 1.1 to 1.8 radii below its centre, each with a round
    // drop slightly wider than its trail.
    for (int i = 0; i < 3; ++i) {
        const double x = (rnd() - 0.5) * radius * 1.1;
        const double len = radius * (0.5 + 0.7 * rnd());
        roundedRect(cr, x - radius * 0.08, 0, radius * 0.16, radius * 0.6 + len, radius * 0.08);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, radius * 0.6 + len, radius * 0.12, 0, 2 * kPi);
    }
    // Loose droplets, centred 1.25 to 1.75 radii out.
    for (int i = 0; i < 6; ++i) {
        const double a = rnd() * 2 * kPi;
        const double d = radius * (1.25 + 0.5 * rnd());
        cairo_new_sub_path(cr);
        cairo_arc(cr, std::cos(a) * d, std::sin(a) * d, radius * (0.06 + 0.08 * rnd()), 0, 2 * kPi);
    }
    // Blob, drips and droplets all run the same way round, so this rule merges their overlaps
    // instead of cutting holes. A single fill also keeps the colour even when alpha is below 1.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    setColor(cr, 0xd42a1c, alpha);
    cairo_fill_preserve(cr);
    setColor(cr, darker(0xd42a1c), alpha);
    // Keeps the outline at 1.5 or more, which takes effect for radii under 30.
    cairo_set_line_width(cr, std::max(1.5, radius * 0.05));
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        const double a = rnd() * 2 * kPi;
        const double d = radius * 0.45 * rnd();
        ellipse(cr, std::cos(a) * d, std::sin(a) * d, radius * 0.12, radius * 0.07);
        setColor(cr, 0xf2d15a, alpha * 0.9);
        cairo_fill(cr);
    }
    ellipse(cr, -radius * 0.3, -radius * 0.3, radius * 0.14, radius * 0.08);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45 * alpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace assets

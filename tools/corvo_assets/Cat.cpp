// The cat Qoz: a grey tabby who walks along the counter, sits, protests and talks.
#include <cmath>

#include "Draw.h"

namespace assets {

namespace {

// Draws the cat for one animation frame from a CatState. drawCat moves the origin to the cat's
// place on the ground and sets the scale, then hands over to the sitting or the walking pose; both
// finish with the same head, placed and aimed to suit. Poses are built from back to front, so each
// part hides the joins of those beneath it. In pose units y = 0 is about foot level and the body
// rises into negative y.
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kFur = 0x8e9aaf, kFurDark = 0x3f4757, kWhite = 0xf7f5f0, kPink = 0xf2a0b4;

// Adds an ellipse to the current path and leaves the painting to the caller. The new sub-path
// stops cairo from joining it to an earlier point, and restoring the scale before any stroke keeps
// the outline evenly thick.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

void stroke(cairo_t* cr, double width, std::uint32_t rgb) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, rgb);
    cairo_stroke(cr);
}

// Head centred on the origin, about 110 units across; `look` moves the pupils sideways.
void catHead(cairo_t* cr, double look, double mouth) {
    // Ears come before the skull, which then covers their lower edges.
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, s * 14, -40);
        cairo_line_to(cr, s * 46, -86);
        cairo_line_to(cr, s * 52, -24);
        cairo_close_path(cr);
        fillOutline(cr, kFur, kFurDark, 4);
        cairo_move_to(cr, s * 24, -40);
        cairo_line_to(cr, s * 43, -70);
        cairo_line_to(cr, s * 45, -34);
        cairo_close_path(cr);
        setColor(cr, kPink);
        cairo_fill(cr);
    }
    ellipse(cr, 0, 0, 56, 50);
    fillOutline(cr, kFur, kFurDark, 4);
    for (int k = -1; k <= 1; ++k) {
        cairo_move_to(cr, k * 12, -48);
        cairo_line_to(cr, k * 10, -30);
    }
    stroke(cr, 5, kFurDark);
    for (int s = -1; s <= 1; s += 2) {
        ellipse(cr, s * 22, -8, 13, 11);
        fillOutline(cr, 0xb7e06a, 0x2d3a1a, 3);
        // The pupil moves up to 5 units for a look of 1; with its half width of 3.5 it stays
        // inside the eye's 13.
        ellipse(cr, s * 22 + look * 5, -8, 3.5, 9);
        setColor(cr, 0x111111);
        cairo_fill(cr);
    }
    ellipse(cr, 0, 20, 26, 18);
    setColor(cr, kWhite);
    cairo_fill(cr);
    cairo_move_to(cr, -7, 8);
    cairo_line_to(cr, 7, 8);
    cairo_line_to(cr, 0, 16);
    cairo_close_path(cr);
    setColor(cr, 0xe27d96);
    cairo_fill(cr);
    // From about 0.05 the mouth opens as an ellipse that grows downwards; at 1 it spans y = 16,
    // the tip of the nose, to 48, just above the chin at 50. In qozTalks frame 0 is closed and
    // frame 1, at 1/15, is already open.
    if (mouth > 0.05) {
        ellipse(cr, 0, 26 + mouth * 6, 9 + mouth * 5, 3 + mouth * 13);
        fillOutline(cr, 0x5a1a24, 0x2a0a10, 2);
        ellipse(cr, 0, 30 + mouth * 12, 6 + mouth * 3, 2 + mouth * 5);
        setColor(cr, 0xe27d96);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, -10, 24);
        cairo_curve_to(cr, -6, 30, -1, 28, 0, 22);
        cairo_curve_to(cr, 1, 28, 6, 30, 10, 24);
        stroke(cr, 3, kFurDark);
    }
    for (int s = -1; s <= 1; s += 2)
        for (int k = -1; k <= 1; ++k) {
            cairo_move_to(cr, s * 26, 20 + k * 6);
            cairo_line_to(cr, s * 66, 14 + k * 12);
        }
    stroke(cr, 2, 0x2a2a2a);
}

void sittingCat(cairo_t* cr, const CatState& c) {
    cairo_move_to(cr, 40, -20);
    cairo_curve_to(cr, 96, -20, 100, -80, 84, -130);
    stroke(cr, 24, kFurDark);
    // Stroking used up the path, so the tail is traced again; the narrower fur stroke leaves a
    // dark rim 4 units wide.
    cairo_move_to(cr, 40, -20);
    cairo_curve_to(cr, 96, -20, 100, -80, 84, -130);
    stroke(cr, 16, kFur);
    ellipse(cr, 0, -70, 56, 72);
    fillOutline(cr, kFur, kFurDark, 4);
    ellipse(cr, 0, -58, 30, 46);
    setColor(cr, kWhite);
    cairo_fill(cr);
    for (int s = -1; s <= 1; s += 2) {
        ellipse(cr, s * 22, -8, 18, 11);
        fillOutline(cr, kWhite, kFurDark, 3);
    }
    cairo_save(cr);
    cairo_translate(cr, 0, -162);
    // The seated body looks the same either way, so the pupils alone show which way he faces.
    catHead(cr, c.facingRight ? 0.6 : -0.8, c.mouth);
    cairo_restore(cr);
}

void walkingCat(cairo_t* cr, const CatState& c) {
    const double f = c.facingRight ? 1 : -1;
    // The body rises up to 5 units, twice per full turn of the walk phase.
    const double bob = std::abs(std::sin(c.walk)) * 5;
    cairo_save(cr);
    cairo_translate(cr, 0, -bob);
    const double legs[] = {-54, -30, 34, 58};
    for (int i = 0; i < 4; ++i) {
        // Legs of a pair swing in opposition, and the hind pair (i < 2) runs a quarter cycle
        // ahead. At walk = 0 the hind feet are at +16 and -16 while the front feet are at 0.
        const double swing = std::sin(c.walk + (i % 2 == 0 ? 0 : kPi) + (i < 2 ? kPi / 2 : 0)) * 16;
        cairo_move_to(cr, legs[i] * f, -60);
        // Adding bob cancels the upward shift above, so the feet keep their height while the body
        // bounces.
        cairo_line_to(cr, legs[i] * f + swing, -6 + bob);
        stroke(cr, 20, kFurDark);
        cairo_move_to(cr, legs[i] * f, -60);
        cairo_line_to(cr, legs[i] * f + swing, -6 + bob);
        stroke(cr, 13, i < 2 ? kFur : kWhite);
    }
    cairo_move_to(cr, -f * 76, -82);
    cairo_curve_to(cr, -f * 120, -90, -f * 120, -150, -f * 100, -170);
    stroke(cr, 22, kFurDark);
    cairo_move_to(cr, -f * 76, -82);
    cairo_curve_to(cr, -f * 120, -90, -f * 120, -150, -f * 100, -170);
    stroke(cr, 14, kFur);
    ellipse(cr, 0, -78, 82, 38);
    fillOutline(cr, kFur, kFurDark, 4);
    for (int k = -1; k <= 1; ++k) {
        cairo_move_to(cr, k * 24, -114);
        cairo_line_to(cr, k * 22 + 6, -94);
    }
    stroke(cr, 5, kFurDark);
    cairo_save(cr);
    cairo_translate(cr, f * 80, -128);
    cairo_scale(cr, 0.8, 0.8);
    catHead(cr, f, c.mouth);
    cairo_restore(cr);
    cairo_restore(cr);
}

} // namespace

void drawCat(cairo_t* cr, const Layout& l, const CatState& c) {
    if (!c.visible)
        return;
    cairo_save(cr);
    // c.x is in layout pixels, so it must be applied before the scale. qozEnters starts with x =
    // width - catX + 150 units, which puts the cat's origin 150 units beyond the right edge.
    cairo_translate(cr, l.catX + c.x, l.groundY - 12 * l.unit);
    cairo_scale(cr, 1.15 * l.unit, 1.15 * l.unit);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (c.sitting)
        sittingCat(cr, c);
    else
        walkingCat(cr, c);
    cairo_restore(cr);
}

} // namespace assets

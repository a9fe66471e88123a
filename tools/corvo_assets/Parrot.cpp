// The parrot Corvo: green body with a red belly, red crest and tail, an ivory hooked beak that opens
// in steps, eyes that blink, wings that rise from the shoulders, grey feet.
#include <algorithm>
#include <cmath>

#include "Draw.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kGreen = 0x3aa845, kGreenLight = 0x46b851, kGreenDark = 0x1d5f27;
constexpr std::uint32_t kRed = 0xe0412c, kRedDark = 0x8a1d12, kBlue = 0x2a62c9;
constexpr double kHipY = -165;
constexpr double kHeadY = -500, kHeadR = 94;

// Adds an ellipse to the current path and leaves filling or stroking to the caller. The scale is
// undone before returning, so a later stroke has an even width all round instead of one stretched
// by rx and ry; the path itself survives the restore. The new sub-path stops Cairo from joining
// the ellipse to an earlier point with a line.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Uses the matrix in force at the call, so it has to run before the cairo_restore that drops the
// part's transform.
Pt toDevice(cairo_t* cr, double x, double y) {
    cairo_user_to_device(cr, &x, &y);
    return {x, y};
}

// The body's transform relative to the bird's root: lean about the hips, then squash onto the feet.
cairo_matrix_t upperMatrix(const ParrotPose& p) {
    // Each Cairo matrix call takes effect on a point before the ones already made, so a point is
    // leaned about the hips first and scaled about y = 0 last. With lean 0 and squash 0.2 the hip
    // (36, -165) lands at (38.88, -132), while points at y = 0 keep their height.
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    cairo_matrix_scale(&m, 1 + p.squash * 0.4, 1 - p.squash);
    cairo_matrix_translate(&m, 0, kHipY);
    cairo_matrix_rotate(&m, p.lean);
    cairo_matrix_translate(&m, 0, -kHipY);
    return m;
}

void tail(cairo_t* cr) {
    struct Feather {
        double angle, length, width;
        std::uint32_t color;
    };
    // Drawn in this order, so the long middle feather lies over the others. Each hangs down from y
    // = -230 and a positive angle swings it to the screen's left; the middle tip ends at -230 +
    // 300 = 70, below the feet's origin.
    const Feather feathers[] = {
        {0.3, 250, 26, kBlue}, {-0.3, 250, 26, kBlue}, {0.1, 280, 30, kRed}, {-0.1, 280, 30, kRed}, {0, 300, 32, kRed}};
    for (const auto& f : feathers) {
        cairo_save(cr);
        cairo_translate(cr, 0, -230);
        cairo_rotate(cr, f.angle);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, f.width, f.length * 0.3, f.width * 0.8, f.length * 0.8, 0, f.length);
        cairo_curve_to(cr, -f.width * 0.8, f.length * 0.8, -f.width, f.length * 0.3, 0, 0);
        cairo_close_path(cr);
        fillOutline(cr, f.color, kRedDark, 3);
        cairo_move_to(cr, 0, 20);
        cairo_line_to(cr, 0, f.length - 20);
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// Hip and ankle are in the bird's root units, outside the body's transform. Leg and toes are each
// stroked twice along one preserved path, dark and wide, then light and narrower. What stays
// visible of the dark stroke is a rim of (22 - 15) / 2 = 3.5 on the leg and 3 on a toe.
void leg(cairo_t* cr, Pt hip, Pt ankle, double side) {
    cairo_move_to(cr, hip.x, hip.y);
    cairo_line_to(cr, ankle.x, ankle.y);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 22);
    setColor(cr, 0x5f6168);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 15);
    setColor(cr, 0x9a9ca4);
    cairo_stroke(cr);
    // Two toes forward, one back; dark claws.
    const Pt toes[] = {{ankle.x - 30, ankle.y + 18}, {ankle.x + 30, ankle.y + 18}, {ankle.x + side * 8, ankle.y + 22}};
    for (const Pt& t : toes) {
        cairo_move_to(cr, ankle.x, ankle.y);
        cairo_line_to(cr, t.x, t.y);
        cairo_set_line_width(cr, 18);
        setColor(cr, 0x5f6168);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 12);
        setColor(cr, 0x9a9ca4);
        cairo_stroke(cr);
        // The claw sits 18% beyond the toe's end, in the toe's own direction sideways: a toe 30 to
        // the right has its claw centred 35.4 from the ankle.
        cairo_arc(cr, t.x + (t.x - ankle.x) * 0.18, t.y + 3, 5, 0, 2 * kPi);
        setColor(cr, 0x333333);
        cairo_fill(cr);
    }
}

void body(cairo_t* cr) {
    ellipse(cr, 0, -300, 108, 152);
    fillOutline(cr, kGreen, kGreenDark, 5);
    ellipse(cr, 0, -262, 72, 110);
    setColor(cr, kRed);
    cairo_fill(cr);
    // Feather scallops on the belly.
    cairo_save(cr);
    // The same ellipse as the red belly, now as a clip, because the outer scallops reach past it:
    // x runs from -60 to 75, while the belly is 72 wide to each side.
    ellipse(cr, 0, -262, 72, 110);
    cairo_clip(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, 0xb52d1d);
    for (int row = 0; row < 5; ++row)
        for (int col = -2; col <= 2; ++col) {
            // Odd rows move by 15, half the spacing of 30, so the scallops interlock like scales.
            // As y grows downwards, the arc from 0.2 to pi - 0.2 is the lower half of its circle.
            const double x = col * 30 + (row % 2) * 15, y = -330 + row * 36;
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, 15, 0.2, kPi - 0.2);
        }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// side is -1 for the screen-left eye and 1 for the right, and mirrors the strokes that are not
// symmetric. Happy and Squeeze return early, so p.eyes and the look direction have no effect on
// them.
void eye(cairo_t* cr, const ParrotPose& p, double cx, double cy, double side) {
    const double r = 19;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (p.eyeStyle == EyeStyle::Happy) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy + 8, 15, kPi + 0.35, 2 * kPi - 0.35);
        cairo_set_line_width(cr, 6);
        setColor(cr, 0x1b1b1b);
        cairo_stroke(cr);
        return;
    }
    if (p.eyeStyle == EyeStyle::Squeeze) {
        // ">" on the screen-left eye, "<" on the right.
        cairo_move_to(cr, cx + side * 12, cy - 11);
        cairo_line_to(cr, cx - side * 10, cy);
        cairo_line_to(cr, cx + side * 12, cy + 11);
        cairo_set_line_width(cr, 6);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColor(cr, 0x1b1b1b);
        cairo_stroke(cr);
        return;
    }
    // cover is the closed share of the eye: eyes = 1 gives 0, eyes = 0 gives 1. Annoyed keeps at
    // least 0.42 of it covered, even with the eyes fully open.
    double cover = std::clamp(1 - p.eyes, 0.0, 1.0);
    if (p.eyeStyle == EyeStyle::Annoyed)
        cover = std::max(cover, 0.42);
    // A nearly shut eye becomes a single curved line in place of the ball and lid. This return
    // also skips the annoyed brow.
    if (cover > 0.93) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy - 4, 16, 0.35, kPi - 0.35);
        cairo_set_line_width(cr, 6);
        setColor(cr, 0x1b1b1b);
        cairo_stroke(cr);
        return;
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    setColor(cr, 0xffffff);
    cairo_fill(cr);
    // Looking straight sideways, the pupil's edge reaches 7 + 9.5 = 16.5 of the radius 19. Looking
    // fully along both axes it reaches about 19.4, which the eye's ring, drawn later over 17.5 to
    // 20.5, covers.
    cairo_arc(cr, cx + p.lookX * 7, cy + p.lookY * 7, 9.5, 0, 2 * kPi);
    setColor(cr, 0x111111);
    cairo_fill(cr);
    cairo_arc(cr, cx + p.lookX * 7 + 3, cy + p.lookY * 7 - 3.5, 3.2, 0, 2 * kPi);
    setColor(cr, 0xffffff);
    cairo_fill(cr);
    if (cover > 0.01) {
        cairo_save(cr);
        cairo_arc(cr, cx, cy, r + 1, 0, 2 * kPi);
        cairo_clip(cr);
        // The lid's edge moves from the top of the eye at cover 0 to the bottom at 1; the annoyed
        // 0.42 puts it about 3 above the centre. The lid is a plain rectangle that the circular
        // clip trims to the eye.
        const double lidY = cy - r + 2 * r * cover;
        cairo_rectangle(cr, cx - r - 2, cy - r - 2, 2 * r + 4, lidY - (cy - r - 2));
        setColor(cr, kGreenLight);
        cairo_fill(cr);
        cairo_move_to(cr, cx - r, lidY);
        cairo_line_to(cr, cx + r, lidY);
        cairo_set_line_width(cr, 4);
        setColor(cr, kGreenDark);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // The ring comes after the lid so that it also covers the ends of the lid's line.
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_line_width(cr, 3);
    setColor(cr, 0x222222);
    cairo_stroke(cr);
    if (p.eyeStyle == EyeStyle::Annoyed) {
        // The outer end is 12 higher than the inner one, so both brows slope down towards the
        // beak.
        cairo_move_to(cr, cx + side * 22, cy - 34);
        cairo_line_to(cr, cx - side * 18, cy - 22);
        cairo_set_line_width(cr, 7);
        setColor(cr, kGreenDark);
        cairo_stroke(cr);
    }
}

// Painted from back to front: lower jaw, mouth, tongue, then the upper beak, which hides their top
// edges. Fully open, the jaw's tip drops by 62 to -364 and the upper tip rises by 12 to -430;
// closed, the jaw's tip at -426 lies behind the upper one at -418.
void beak(cairo_t* cr, const ParrotPose& p) {
    const double b = std::clamp(p.beak, 0.0, 1.0);
    const double d = b * 62, up = b * 12;
    cairo_move_to(cr, -25, -470);
    cairo_curve_to(cr, -25, -446 + d, -14, -426 + d, 0, -426 + d);
    cairo_curve_to(cr, 14, -426 + d, 25, -446 + d, 25, -470);
    cairo_close_path(cr);
    fillOutline(cr, 0x454545, 0x181818, 4);
    // With the beak this near to closed there is no mouth to see, so p.tongue has no effect.
    if (b > 0.04) {
        cairo_move_to(cr, -17, -472);
        cairo_curve_to(cr, -17, -452 + d, -9, -438 + d, 0, -438 + d);
        cairo_curve_to(cr, 9, -438 + d, 17, -452 + d, 17, -472);
        cairo_close_path(cr);
        setColor(cr, 0x6e1a22);
        cairo_fill(cr);
        const double t = std::clamp(p.tongue, 0.0, 1.0);
        // The tongue follows the jaw and grows as it comes out. With the beak fully open its lower
        // edge goes from about -387 at t = 0 to -349 at t = 1, past the jaw's tip at -364.
        ellipse(cr, 0, -447 + d * 0.85 + t * 26, 11 + t * 2, 7 + t * 12);
        fillOutline(cr, 0xe07a86, 0x8e3a46, 2);
    }
    cairo_save(cr);
    cairo_translate(cr, 0, -up);
    cairo_move_to(cr, -31, -512);
    cairo_curve_to(cr, -37, -472, -20, -440, 0, -418);
    cairo_curve_to(cr, 20, -440, 37, -472, 31, -512);
    cairo_curve_to(cr, 18, -525, -18, -525, -31, -512);
    cairo_close_path(cr);
    fillOutline(cr, 0xf3e6c2, 0x7f6d45, 4);
    cairo_move_to(cr, -6, -436);
    cairo_curve_to(cr, -3, -428, 3, -428, 6, -436);
    cairo_set_line_width(cr, 3);
    setColor(cr, 0xb8a577);
    cairo_stroke(cr);
    for (int s = -1; s <= 1; s += 2) {
        ellipse(cr, s * 10, -508, 3.5, 2.5);
        setColor(cr, 0x6d5c38);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Works inside the body's transform, so the head follows lean and squash before its own offset and
// its tilt about the head's centre are added.
void head(cairo_t* cr, const ParrotPose& p, double splat, ParrotAnchors& anchors) {
    cairo_save(cr);
    cairo_translate(cr, p.headDx, p.headDy);
    cairo_translate(cr, 0, kHeadY);
    cairo_rotate(cr, p.headTilt);
    cairo_translate(cr, 0, -kHeadY);
    // The face moves by up to 18 and the crest by half of that while the round head stays put;
    // this difference gives the impression of a turn.
    const double fx = p.turn * 18;
    // Crest feathers behind the head.
    for (int i = -1; i <= 1; ++i) {
        // Drawn before the head so that the head covers the roots: the middle feather reaches down
        // to -566, while the head's top is at -594.
        cairo_save(cr);
        cairo_translate(cr, fx * 0.5 + i * 18, kHeadY - kHeadR + 18);
        cairo_rotate(cr, i * 0.35);
        ellipse(cr, 0, -30, 14, 40);
        fillOutline(cr, kRed, kRedDark, 4);
        cairo_restore(cr);
    }
    cairo_arc(cr, 0, kHeadY, kHeadR, 0, 2 * kPi);
    fillOutline(cr, kGreenLight, kGreenDark, 5);
    for (int s = -1; s <= 1; s += 2) {
        ellipse(cr, fx + s * 42, -510, 34, 32);
        setColor(cr, 0xf6efda);
        cairo_fill(cr);
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(cr, fx + s * (26 + k * 8), -490 + k * 4);
            cairo_line_to(cr, fx + s * (34 + k * 8), -488 + k * 4);
        }
        cairo_set_line_width(cr, 2);
        setColor(cr, 0x9b9585);
        cairo_stroke(cr);
    }
    for (int s = -1; s <= 1; s += 2)
        eye(cr, p, fx + s * 42, -518, s);
    cairo_save(cr);
    cairo_translate(cr, fx, 0);
    beak(cr, p);
    cairo_restore(cr);
    // Drawn after the beak, so it lies over the whole face. The size argument grows from 40
    // towards 74, while the last argument already reaches 1 at splat 0.625.
    if (splat > 0.01) {
        cairo_save(cr);
        cairo_translate(cr, fx - 6, -492);
        drawSplat(cr, 40 + 34 * std::min(1.0, splat), 7, std::min(1.0, splat * 1.6));
        cairo_restore(cr);
    }
    // Taken while the head's transform is still in force, so both points follow tilt and offset.
    // The beak's point is the closed upper tip and does not move as the beak opens.
    anchors.head = toDevice(cr, 0, kHeadY);
    anchors.beak = toDevice(cr, fx, -418);
    cairo_restore(cr);
}

// Folded, the wing hangs down the body's side; `angle` swings it out and up about the shoulder.
Pt wing(cairo_t* cr, double side, double angle) {
    cairo_save(cr);
    cairo_translate(cr, side * 90, -392);
    // A positive rotation swings a hanging wing to the screen's left, hence the opposite sign for
    // the right wing. The mirroring comes after the rotation in the code, so it flips the shape
    // without reversing the swing, and positive x points outwards on both sides.
    cairo_rotate(cr, side < 0 ? angle : -angle);
    cairo_scale(cr, side < 0 ? -1 : 1, 1);
    auto shape = [cr]() {
        cairo_move_to(cr, 0, -8);
        cairo_curve_to(cr, 36, -12, 58, 60, 46, 140);
        cairo_curve_to(cr, 38, 196, 22, 236, 6, 254);
        cairo_curve_to(cr, -8, 222, -24, 150, -24, 80);
        cairo_curve_to(cr, -24, 30, -18, -6, 0, -8);
        cairo_close_path(cr);
    };
    shape();
    cairo_save(cr);
    cairo_clip_preserve(cr);
    setColor(cr, 0x2f9a3c);
    cairo_fill(cr);
    // The colour bands are rectangles wider than the wing; the clip cuts them to its shape.
    cairo_rectangle(cr, -40, -20, 120, 62);
    setColor(cr, kRed);
    cairo_fill(cr);
    cairo_rectangle(cr, -40, 150, 120, 120);
    setColor(cr, kBlue);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, 0x173f86);
    for (int k = 0; k < 3; ++k) {
        cairo_move_to(cr, -8 + k * 16, 168);
        cairo_line_to(cr, -4 + k * 12, 246);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, 5);
    setColor(cr, kGreenDark);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // A point 18 short of the wing's lowest end. Folded, it lies at (-96, -156) or (96, -156) in
    // body units, and it turns with the wing.
    const Pt tip = toDevice(cr, 6, 236);
    cairo_restore(cr);
    return tip;
}

} // namespace

// Draws the bird from back to front: tail, legs, body, head, the caller's inFront, then the wings.
// The returned anchors are device coordinates, so they hold whatever matrix the caller uses next.
ParrotAnchors drawParrot(cairo_t* cr, const Layout& l, const ParrotPose& p, double splat,
                         const std::function<void(cairo_t*)>& inFront) {
    ParrotAnchors anchors;
    cairo_save(cr);
    // The offset is in parrot units but is applied before the scale, so it is multiplied by the
    // scale here.
    cairo_translate(cr, l.parrotX + p.dx * l.parrotScale, l.groundY + p.dy * l.parrotScale);
    cairo_scale(cr, l.parrotScale, l.parrotScale);
    const cairo_matrix_t upper = upperMatrix(p);

    cairo_save(cr);
    cairo_transform(cr, &upper);
    tail(cr);
    cairo_restore(cr);

    for (int s = -1; s <= 1; s += 2) {
        // The hips go through the body's matrix by hand while the ankles do not, so a lean or
        // squash bends the legs and leaves the feet planted. A lift of 1 raises the ankle from -24
        // to -94.
        double hx = s * 36, hy = kHipY;
        cairo_matrix_transform_point(&upper, &hx, &hy);
        const double lift = s < 0 ? p.footL : p.footR;
        leg(cr, {hx, hy}, {s * 46.0, -24 - lift * 70}, s);
    }

    cairo_save(cr);
    cairo_transform(cr, &upper);
    body(cr);
    head(cr, p, splat, anchors);
    anchors.belly = toDevice(cr, 0, -280);
    // Runs with the body's transform set, over belly and head but under the wings, so that the
    // wings can hold what it draws. It has to restore any matrix it changes, or the wings and
    // their tips would move with it.
    if (inFront)
        inFront(cr);
    anchors.wingTipL = wing(cr, -1, p.wingL);
    anchors.wingTipR = wing(cr, 1, p.wingR);
    cairo_restore(cr);

    cairo_restore(cr);
    return anchors;
}

} // namespace assets

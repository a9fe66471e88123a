// One full-screen frame: kitchen, water, guitar, parrot, cat, the object in play and hearts.
#include <cmath>

#include "Draw.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHookAngle = kPi / 2; // neck straight up
constexpr double kHeldX = 34, kHeldY = -262, kHeldScale = 0.82;

void guitarOnHook(cairo_t* cr, const Layout& l) {
    cairo_save(cr);
    cairo_translate(cr, l.guitarHook.x, l.guitarHook.y);
    cairo_rotate(cr, kHookAngle);
    drawGuitar(cr, l.guitarScale);
    cairo_restore(cr);
}

double matrixScale(const cairo_matrix_t& m) {
    return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

// Called in the parrot's body coordinates: the guitar between his belly and his wings, on its way
// from the hook while `held` is below 1. `frame` is the frame's own transform, so the hook's place,
// size and angle can be expressed in the body's coordinates.
void guitarInWings(cairo_t* cr, const Layout& l, const GuitarState& g, const cairo_matrix_t& frame) {
    double hx = l.guitarHook.x, hy = l.guitarHook.y;
    cairo_matrix_transform_point(&frame, &hx, &hy);
    cairo_device_to_user(cr, &hx, &hy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double bodyScale = matrixScale(m) / matrixScale(frame);
    const double bodyAngle = std::atan2(m.yx, m.xx) - std::atan2(frame.yx, frame.xx);
    const double hookScale = l.guitarScale / bodyScale;
    const double t = g.held;
    cairo_save(cr);
    cairo_translate(cr, hx + (kHeldX - hx) * t, hy + (kHeldY - hy) * t);
    cairo_rotate(cr, (kHookAngle - bodyAngle) + (g.neck - (kHookAngle - bodyAngle)) * t);
    drawGuitar(cr, hookScale + (kHeldScale - hookScale) * t);
    cairo_restore(cr);
}

void hearts(cairo_t* cr, const Layout& l, Pt head, double amount, double phase) {
    const double s = l.parrotScale;
    for (int k = 0; k < 5; ++k) {
        const double p = std::fmod(phase + k / 5.0, 1.0);
        const double x = head.x + (k - 2) * 62 * s + std::sin(p * 2 * kPi + k) * 14 * s;
        const double y = head.y - 60 * s - p * 250 * s + (k % 2) * 30 * s;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, std::sin(p * 2 * kPi + k * 1.7) * 0.25);
        drawHeart(cr, (34 + 12 * (k % 3)) * s * (0.7 + 0.3 * std::sin(p * kPi)), amount * std::sin(p * kPi));
        cairo_restore(cr);
    }
}

} // namespace

void drawFrame(cairo_t* cr, const Layout& l, const Frame& f, cairo_surface_t* kitchen) {
    cairo_save(cr);
    cairo_set_source_surface(cr, kitchen, 0, 0);
    cairo_paint(cr);
    if (f.guitar.held <= 0.001)
        guitarOnHook(cr, l);
    if (f.water > 0.001 || f.drips > 0.001)
        drawWater(cr, l, f.water, f.waterPhase, f.drips);

    cairo_matrix_t frameMatrix;
    cairo_get_matrix(cr, &frameMatrix);
    std::function<void(cairo_t*)> inFront;
    if (f.guitar.held > 0.001)
        inFront = [&l, &f, &frameMatrix](cairo_t* c) { guitarInWings(c, l, f.guitar, frameMatrix); };
    ParrotAnchors a = drawParrot(cr, l, f.parrot, f.splat, inFront);
    // The anchors come back in device space; this context may be scaled (contact sheets).
    for (Pt* p : {&a.head, &a.beak, &a.wingTipL, &a.wingTipR, &a.belly})
        cairo_device_to_user(cr, &p->x, &p->y);

    drawCat(cr, l, f.cat);

    if (f.held.item != Item::None) {
        Pt at{l.parrotX + (f.parrot.dx + f.held.x) * l.parrotScale,
              l.groundY + (f.parrot.dy + f.held.y) * l.parrotScale};
        if (f.held.attach == 1)
            at = a.wingTipR;
        else if (f.held.attach == 2)
            at = a.wingTipL;
        cairo_save(cr);
        cairo_translate(cr, at.x, at.y);
        cairo_rotate(cr, f.held.angle);
        drawItem(cr, f.held.item, 92 * l.parrotScale * f.held.scale);
        cairo_restore(cr);
    }
    if (f.hearts > 0.001)
        hearts(cr, l, a.head, f.hearts, f.heartPhase);
    cairo_restore(cr);
}

} // namespace assets

/*
 * Fills a rounded rectangle with a vertical two-colour gradient through cairo. The view's own
 * drawing goes through the same static fill that other views can call with their canvas.
 */
#include "PlumoSdk/Common/videounit/PlumoGradientView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Canvas.h"

namespace {
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side so opposite corner arcs meet instead of crossing:
    // 20 on a 97 x 30 shape becomes 15.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}
} // namespace

PlumoGradientView::PlumoGradientView(const pf::Rect& frame, pf::Color top, pf::Color bottom, double cornerRadius)
    : pf::View(frame), m_top(top), m_bottom(bottom), m_radius(cornerRadius) {
    setUserInteractionEnabled(false);
}

void PlumoGradientView::draw(pf::Canvas& canvas, const pf::Rect&) {
    fill(canvas, bounds(), m_top, m_bottom, m_radius);
}

void PlumoGradientView::fill(pf::Canvas& canvas, const pf::Rect& b, pf::Color top, pf::Color bottom,
                             double cornerRadius) {
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    roundedRect(cr, b.origin.x, b.origin.y, b.size.width, b.size.height, cornerRadius);
    // The gradient runs in canvas coordinates from the rectangle's top to its bottom, so it fits a
    // rectangle that does not start at 0.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, b.origin.y, 0, b.origin.y + b.size.height);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context holds its own reference to the source pattern, so this releases only ours.
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

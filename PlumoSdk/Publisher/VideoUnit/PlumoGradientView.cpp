/*
 * Paints a view as a rounded rectangle with a vertical two-colour gradient and an optional
 * outline. The colours, radius and border given to the constructor are read again at each draw,
 * and one path serves both the fill and the stroke.
 */
#include "PlumoSdk/Publisher/VideoUnit/PlumoGradientView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Canvas.h"

namespace {
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps opposite corner arcs from overlapping: a 40 by 20 box with radius 15 is drawn with
    // radius 10.
    r = std::min({r, w / 2, h / 2});
    // Without a fresh sub-path, cairo would join an earlier current point to the first arc with a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}
} // namespace

PlumoGradientView::PlumoGradientView(const pf::Rect& frame, pf::Color top, pf::Color bottom, double cornerRadius,
                                     std::optional<pf::Color> border, double borderWidth)
    : pf::View(frame), m_top(top), m_bottom(bottom), m_radius(cornerRadius), m_border(border),
      m_borderWidth(borderWidth) {
    setUserInteractionEnabled(false);
}

void PlumoGradientView::draw(pf::Canvas& canvas, const pf::Rect&) {
    const pf::Rect b = bounds();
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    roundedRect(cr, 0, 0, b.size.width, b.size.height, m_radius);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, b.size.height);
    cairo_pattern_add_color_stop_rgba(p, 0, m_top.r, m_top.g, m_top.b, m_top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, m_bottom.r, m_bottom.g, m_bottom.b, m_bottom.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this one can be released before the
    // stroke.
    cairo_pattern_destroy(p);
    if (m_border && m_borderWidth > 0) {
        cairo_set_source_rgba(cr, m_border->r, m_border->g, m_border->b, m_border->a);
        cairo_set_line_width(cr, m_borderWidth);
        // The stroke is centred on the path: a width of 2 puts 1 inside the edge and 1 outside.
        cairo_stroke(cr);
    }
    // cairo's saved state does not include the path, so the restore below would leave it behind.
    cairo_new_path(cr);
    cairo_restore(cr);
}

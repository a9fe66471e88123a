/*
 * Finds the video unit's pictures and texts, and paints simple pictures with cairo where the
 * bundle has none. An image request tries the bundle first; on a null result fallback compares the
 * path with the names it knows, picks a size for tablet or phone, and hands a painter to drawn,
 * which returns the finished image. Nothing is cached here, so each fallback request paints again.
 */
#include "PlumoSdk/Common/videounit/PlumoVideoUnitResources.h"

#include <cairo.h>

#include <cmath>
#include <functional>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"
#include "PlumoSdk/Common/Utils/PlumoResourceBundle.h"

namespace {

// Paints at two pixels per point: a 20 by 18 star gets a 40 by 36 pixel canvas. The painters work
// in coordinates from 0 to w and h, not in pixels, and paint has finished before this returns.
std::shared_ptr<pf::Image> drawn(double w, double h, const std::function<void(cairo_t*)>& paint) {
    const double scale = 2;
    pf::Canvas canvas(static_cast<int>(w * scale), static_cast<int>(h * scale), scale);
    paint(canvas.native());
    return canvas.makeImage();
}

// Ten corners, 36 degrees apart, alternate between radius r and 0.45 r. The first lies at -90
// degrees, which is the top because y grows downwards in cairo. The path must be empty on entry:
// only then does the first cairo_line_to act as a move instead of drawing a stray edge.
void starPath(cairo_t* cr, double cx, double cy, double r) {
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// 0 empty, 1 half, 2 full.
std::shared_ptr<pf::Image> star(int fill, double w, double h) {
    return drawn(w, h, [=](cairo_t* cr) {
        const double r = std::min(w, h) / 2 - 1;
        starPath(cr, w / 2, h / 2, r);
        cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
        // The grey star is painted for every fill value, and its path is kept because the clip
        // below needs it.
        cairo_fill_preserve(cr);
        if (fill) {
            cairo_save(cr);
            // The clip limits the gold rectangle to the star's outline and also empties the path.
            // For a half star 20 wide the rectangle covers x from 0 to 10, so the right half stays
            // grey. The restore then lifts the clip.
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 1.0, 0.76, 0.1);
            cairo_rectangle(cr, 0, 0, fill == 2 ? w : w / 2, h);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_new_path(cr);
    });
}

// The dark disc comes first; its fill leaves an empty path, and the white colour, line width and
// round caps are set before glyph runs. A glyph therefore only builds its path and strokes or
// fills it, in fractions of the side it is given.
std::shared_ptr<pf::Image> roundButton(double side, const std::function<void(cairo_t*, double)>& glyph) {
    return drawn(side, side, [=](cairo_t* cr) {
        cairo_arc(cr, side / 2, side / 2, side * 0.36, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, side * 0.06);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        glyph(cr, side);
    });
}

std::shared_ptr<pf::Image> fallback(const std::string& path) {
    const bool pad = pf::Device::isPad();
    const double starW = pad ? 28 : 20, starH = pad ? 25 : 18, side = pad ? 80 : 40;
    if (path == "/videounit/plumo_vu_icon_star.png")
        return star(2, starW, starH);
    if (path == "/videounit/plumo_vu_icon_star_half.png")
        return star(1, starW, starH);
    if (path == "/videounit/plumo_vu_icon_star_empty.png")
        return star(0, starW, starH);
    if (path == "/videounit/plumo_vu_btn_close_background.png")
        return roundButton(side, [](cairo_t* cr, double s) {
            const double a = s * 0.38, b = s * 0.62;
            cairo_move_to(cr, a, a);
            cairo_line_to(cr, b, b);
            cairo_move_to(cr, b, a);
            cairo_line_to(cr, a, b);
            cairo_stroke(cr);
        });
    if (path == "/videounit/plumo_vu_btn_replay.png")
        return roundButton(side, [](cairo_t* cr, double s) {
            // The arc runs from -60 to 270 degrees, a sweep of 330, which leaves a 30 degree gap
            // just right of the top. The filled triangle below covers that gap as the arrowhead.
            cairo_arc(cr, s / 2, s / 2, s * 0.16, -M_PI / 3, 1.5 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, s * 0.56, s * 0.26);
            cairo_line_to(cr, s * 0.66, s * 0.36);
            cairo_line_to(cr, s * 0.52, s * 0.40);
            cairo_close_path(cr);
            cairo_fill(cr);
        });
    if (path == "/videounit/plumo_vu_btn_sound_on.png" || path == "/videounit/plumo_vu_btn_sound_off.png") {
        const bool on = path == "/videounit/plumo_vu_btn_sound_on.png";
        return roundButton(pad ? 60 : 30, [on](cairo_t* cr, double s) {
            cairo_move_to(cr, s * 0.30, s * 0.42);
            cairo_line_to(cr, s * 0.38, s * 0.42);
            cairo_line_to(cr, s * 0.50, s * 0.32);
            cairo_line_to(cr, s * 0.50, s * 0.68);
            cairo_line_to(cr, s * 0.38, s * 0.58);
            cairo_line_to(cr, s * 0.30, s * 0.58);
            cairo_close_path(cr);
            // Filling empties the path. Otherwise cairo_arc would join its start to the speaker's
            // last point with a line.
            cairo_fill(cr);
            if (on) {
                cairo_arc(cr, s * 0.50, s * 0.50, s * 0.12, -M_PI / 4, M_PI / 4);
            } else {
                cairo_move_to(cr, s * 0.58, s * 0.42);
                cairo_line_to(cr, s * 0.70, s * 0.58);
                cairo_move_to(cr, s * 0.70, s * 0.42);
                cairo_line_to(cr, s * 0.58, s * 0.58);
            }
            cairo_stroke(cr);
        });
    }
    if (path == "/videounit/plumo_vu_icon_download.png" || path == "/videounit/plumo_vu_icon_download_small.png") {
        const double s = path == "/videounit/plumo_vu_icon_download.png" ? (pad ? 30 : 22) : (pad ? 22 : 12);
        return drawn(s, s, [s](cairo_t* cr) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, s * 0.14);
            cairo_move_to(cr, s / 2, s * 0.1);
            // The shaft ends at 0.6 of the height while the head starts at 0.45, so the two
            // overlap and show no seam.
            cairo_line_to(cr, s / 2, s * 0.6);
            cairo_stroke(cr);
            cairo_move_to(cr, s * 0.2, s * 0.45);
            cairo_line_to(cr, s / 2, s * 0.8);
            cairo_line_to(cr, s * 0.8, s * 0.45);
            cairo_close_path(cr);
            cairo_fill(cr);
        });
    }
    return nullptr;
}

} // namespace

// The path is appended to the bundle name without a separator, so it needs its leading slash. A
// path that neither the bundle nor fallback knows gives null.
std::shared_ptr<pf::Image> PlumoVideoUnitResources::image(const std::string& path) {
    if (auto img = UIImage_PlumoUniversalResources::plumoUniversalImageNamed(std::string(kBundle) + path))
        return img;
    return fallback(path);
}

std::string PlumoVideoUnitResources::text(const std::string& key) {
    // Looked up at each use: only the wall keeps a process-wide bundle.
    const auto bundle = PlumoResourceBundle::named(kBundle);
    return bundle ? bundle->text(key) : key;
}

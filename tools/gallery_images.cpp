// Writes the video gallery's bundle images into the folder given on the command line: the play-next
// and close buttons and the player's control-bar glyphs of "Y4Resources.bundle" and the native gallery's header and
// close button of "VideoGalleryResources.bundle" (the default and the resource list's own). Run at build time;
// deterministic.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Canvas.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Draw = std::function<void(cairo_t*, double w, double h)>;

// A translucent dark disc with a white ring and a white play triangle.
void playButton(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2 - 2;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, r * 0.08);
    cairo_stroke(cr);
    cairo_move_to(cr, w / 2 - r * 0.3, h / 2 - r * 0.45);
    cairo_line_to(cr, w / 2 + r * 0.5, h / 2);
    cairo_line_to(cr, w / 2 - r * 0.3, h / 2 + r * 0.45);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A dark disc with a white cross.
void closeButton(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2 - 2;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.8);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, r * 0.12);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, r * 0.18);
    const double d = r * 0.38;
    cairo_move_to(cr, w / 2 - d, h / 2 - d);
    cairo_line_to(cr, w / 2 + d, h / 2 + d);
    cairo_move_to(cr, w / 2 + d, h / 2 - d);
    cairo_line_to(cr, w / 2 - d, h / 2 + d);
    cairo_stroke(cr);
}

// The gallery header: a red band, lighter at the top, with a thin dark line at the bottom.
void header(cairo_t* cr, double w, double h) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.93, 0.22, 0.12);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.80, 0.06, 0.02);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_fill(cr);
}

// The player's control bar: white glyphs on nothing (the bar's shade is behind them).
void whiteGlyph(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void icoPause(cairo_t* cr, double w, double h) {
    whiteGlyph(cr);
    cairo_rectangle(cr, w * 0.25, h * 0.2, w * 0.17, h * 0.6);
    cairo_rectangle(cr, w * 0.58, h * 0.2, w * 0.17, h * 0.6);
    cairo_fill(cr);
}

void icoPlay(cairo_t* cr, double w, double h) {
    whiteGlyph(cr);
    cairo_move_to(cr, w * 0.28, h * 0.18);
    cairo_line_to(cr, w * 0.8, h * 0.5);
    cairo_line_to(cr, w * 0.28, h * 0.82);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A circular arrow, open at the top right, its head pointing clockwise.
void icoReload(cairo_t* cr, double w, double h) {
    whiteGlyph(cr);
    const double r = std::min(w, h) * 0.3;
    cairo_set_line_width(cr, std::min(w, h) * 0.1);
    cairo_arc(cr, w / 2, h / 2, r, -kPi * 0.35, kPi * 1.5);
    cairo_stroke(cr);
    const double ax = w / 2, ay = h / 2 - r, s = std::min(w, h) * 0.16;
    cairo_move_to(cr, ax + s, ay);
    cairo_line_to(cr, ax - s * 0.4, ay - s);
    cairo_line_to(cr, ax - s * 0.4, ay + s);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The slider's thumb: a white disc with a soft rim; pressed, a red centre.
void thumb(cairo_t* cr, double w, double h, bool pressed) {
    const double r = std::min(w, h) / 2 - 1;
    cairo_arc(cr, w / 2, h / 2 + 0.5, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    cairo_arc(cr, w / 2, h / 2, r - 0.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    if (pressed) {
        cairo_arc(cr, w / 2, h / 2, r * 0.45, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
        cairo_fill(cr);
    }
}
void btnProgress(cairo_t* cr, double w, double h) {
    thumb(cr, w, h, false);
}
void btnProgressPress(cairo_t* cr, double w, double h) {
    thumb(cr, w, h, true);
}

// A caption box with two lines of "text".
void btnSubtitles(cairo_t* cr, double w, double h) {
    whiteGlyph(cr);
    cairo_set_line_width(cr, std::min(w, h) * 0.08);
    cairo_rectangle(cr, w * 0.12, h * 0.22, w * 0.76, h * 0.56);
    cairo_stroke(cr);
    cairo_set_line_width(cr, std::min(w, h) * 0.09);
    cairo_move_to(cr, w * 0.26, h * 0.45);
    cairo_line_to(cr, w * 0.74, h * 0.45);
    cairo_move_to(cr, w * 0.26, h * 0.61);
    cairo_line_to(cr, w * 0.56, h * 0.61);
    cairo_stroke(cr);
}

// Four corner marks, pointing out (enter) or in (leave).
void corners(cairo_t* cr, double w, double h, bool outward) {
    whiteGlyph(cr);
    cairo_set_line_width(cr, std::min(w, h) * 0.1);
    const double a = 0.18, b = 0.4; // the corner's tip and the arms' end, as fractions of the size
    for (int cx = 0; cx < 2; ++cx)
        for (int cy = 0; cy < 2; ++cy) {
            const double sx = cx ? -1 : 1, sy = cy ? -1 : 1;
            const double tipX = cx ? w * (1 - a) : w * a, tipY = cy ? h * (1 - a) : h * a;
            const double arm = (b - a) * w;
            // Outward: the corner is at the tip; inward: at the arms' end, the arms pointing back out.
            const double x = outward ? tipX : tipX + sx * arm, y = outward ? tipY : tipY + sy * arm;
            const double d = outward ? arm : -arm;
            cairo_move_to(cr, x + sx * d, y);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x, y + sy * d);
        }
    cairo_stroke(cr);
}
void icoFullscreen(cairo_t* cr, double w, double h) {
    corners(cr, w, h, true);
}
void icoExitFullscreen(cairo_t* cr, double w, double h) {
    corners(cr, w, h, false);
}

bool write(const std::string& folder, const std::string& name, double w, double h, double scale, const Draw& draw) {
    const std::string path = pf::joinPath(folder, name);
    pf::createDirectories(pf::deletingLastPathComponent(path));
    pf::Canvas canvas(int(std::lround(w * scale)), int(std::lround(h * scale)), scale);
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    draw(cr, w, h);
    cairo_restore(cr);
    return canvas.writePng(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    struct Item {
        const char* name;
        double w, h, scale;
        Draw draw;
    };
    const Item items[] = {
        {"Y4Resources.bundle/images/vg_play_button.png", 50, 50, 1, playButton},
        {"Y4Resources.bundle/images/vg_play_button@2x.png", 50, 50, 2, playButton},
        {"Y4Resources.bundle/images/vg_play_button_ipad.png", 80, 80, 1, playButton},
        {"Y4Resources.bundle/images/vg_play_button_ipad@2x.png", 80, 80, 2, playButton},
        {"Y4Resources.bundle/images/about_close_button.png", 44, 44, 1, closeButton},
        {"Y4Resources.bundle/images/about_close_button@2x.png", 44, 44, 2, closeButton},
        {"Y4Resources.bundle/images/about_close_button_ipad.png", 64, 64, 1, closeButton},
        {"Y4Resources.bundle/images/ico_pause.png", 24, 24, 1, icoPause},
        {"Y4Resources.bundle/images/ico_pause@2x.png", 24, 24, 2, icoPause},
        {"Y4Resources.bundle/images/ico_play.png", 24, 24, 1, icoPlay},
        {"Y4Resources.bundle/images/ico_play@2x.png", 24, 24, 2, icoPlay},
        {"Y4Resources.bundle/images/ico_reload.png", 24, 24, 1, icoReload},
        {"Y4Resources.bundle/images/ico_reload@2x.png", 24, 24, 2, icoReload},
        {"Y4Resources.bundle/images/ico_reload_ipad.png", 24, 24, 1, icoReload},
        {"Y4Resources.bundle/images/ico_reload_ipad@2x.png", 24, 24, 2, icoReload},
        {"Y4Resources.bundle/images/btn_progress.png", 24, 24, 1, btnProgress},
        {"Y4Resources.bundle/images/btn_progress@2x.png", 24, 24, 2, btnProgress},
        {"Y4Resources.bundle/images/btn_progress_press.png", 24, 24, 1, btnProgressPress},
        {"Y4Resources.bundle/images/btn_progress_press@2x.png", 24, 24, 2, btnProgressPress},
        {"Y4Resources.bundle/images/btn_subtitles.png", 24, 24, 1, btnSubtitles},
        {"Y4Resources.bundle/images/btn_subtitles@2x.png", 24, 24, 2, btnSubtitles},
        {"Y4Resources.bundle/images/ico_fullscreen.png", 24, 24, 1, icoFullscreen},
        {"Y4Resources.bundle/images/ico_fullscreen@2x.png", 24, 24, 2, icoFullscreen},
        {"Y4Resources.bundle/images/ico_exitfullscreen.png", 24, 24, 1, icoExitFullscreen},
        {"Y4Resources.bundle/images/ico_exitfullscreen@2x.png", 24, 24, 2, icoExitFullscreen},
        {"VideoGalleryResources.bundle/Images/header@2x.png", 320, 41, 2, header},
        {"VideoGalleryResources.bundle/Images/header_ipad@2x.png", 768, 82, 2, header},
        {"VideoGalleryResources.bundle/Images/btn_close.png", 31, 31, 1, closeButton},
        {"VideoGalleryResources.bundle/Images/btn_close@2x.png", 31, 31, 2, closeButton},
        {"VideoGalleryResources.bundle/Images/btn_close_ipad.png", 62, 62, 1, closeButton},
        {"VideoGalleryResources.bundle/Images/btn_close_ipad@2x.png", 62, 62, 2, closeButton},
        // The look the resource list switches on: one header stretched to every width, one close button.
        {"VideoGalleryResources.bundle/Images/header_default.png", 768, 82, 2, header},
        {"VideoGalleryResources.bundle/Images/btn_close_default.png", 62, 62, 2, closeButton},
    };
    for (const auto& item : items)
        if (!write(out, item.name, item.w, item.h, item.scale, item.draw)) {
            std::fprintf(stderr, "gallery_images: cannot write %s\n", item.name);
            return 1;
        }
    return 0;
}

// The sharing screen's images: the panel, the destination and play buttons with their icons, the
// destinations' logos, the close and stop buttons, the title shade and the text boxes. Pad images
// carry "_ipad" (or "Ipad"); phone images come at scale 1 and as their "@2x" double.
#include <cmath>
#include <functional>

#include "Buttons.h"
#include "Draw.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
using Paint = std::function<void(cairo_t*, double w, double h)>;

// paint works in units of w by h, and scale only decides how many pixels these become: 26 by 26 at
// scale 2 gives 52 by 52. The name's ending picks the format, so a ".jpg" name yields a JPEG and
// any other a PNG with transparency.
NamedImage draw(const std::string& name, double w, double h, double scale, const Paint& paint) {
    const int pw = static_cast<int>(std::lround(w * scale)), ph = static_cast<int>(std::lround(h * scale));
    const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    cairo_surface_t* surface = cairo_image_surface_create(jpeg ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    if (jpeg) {
        // JPEG has no transparency and an RGB24 surface starts out black, so without this the area
        // outside rounded corners would be black.
        setColor(cr, 0xffffff);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale, scale);
    paint(cr, w, h);
    cairo_destroy(cr);
    NamedImage image{name, jpeg ? encodeJpeg(surface, 90) : encodePng(surface)};
    cairo_surface_destroy(surface);
    return image;
}

void gradientBox(cairo_t* cr, double w, double h, double r, std::uint32_t top, std::uint32_t bottom, std::uint32_t line,
                 double lineWidth) {
    // Moved in by half the line width, because a stroke lies half on each side of its path. With a
    // line of 2 the path runs from 1 to w - 1 and the border fills 0 to w without being cut off.
    roundedRect(cr, lineWidth / 2, lineWidth / 2, w - lineWidth, h - lineWidth, r);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    auto stop = [p](double at, std::uint32_t c) {
        // Splits 0xRRGGBB into Cairo's range of 0 to 1; the red of 0x86d157 is 134 / 255, about
        // 0.53.
        cairo_pattern_add_color_stop_rgb(p, at, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
    };
    stop(0, top);
    stop(1, bottom);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this one can be given up while the
    // pattern is still its source.
    cairo_pattern_destroy(p);
    setColor(cr, line);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void letter(cairo_t* cr, double cx, double cy, const char* text, double size, std::uint32_t colour) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    // Centres the inked box of the text, not its advance width or baseline, so that a low "m" and
    // a tall "f" both sit in the middle. With cx 14, a bearing of 1 and a width of 10, the text
    // starts at 8 and its ink covers 9 to 19.
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.x_bearing - e.width / 2, cy - e.y_bearing - e.height / 2);
    setColor(cr, colour);
    cairo_show_text(cr, text);
}

// name becomes part of the image file names, so changing it renames the files; mark is the sign
// drawn on the badge.
struct Service {
    const char* name;
    std::uint32_t colour;
    const char* mark;
};
const Service kServices[] = {{"photos", 0xf2a31b, "\u273f"}, {"mail", 0x2f86d6, "@"},
                             {"facebook", 0x3b5998, "f"},    {"messenger", 0x0084ff, "m"},
                             {"twitter", 0x1da1f2, "t"},     {"youtube", 0xd92b20, "\u25b6"},
                             {"renren", 0x1f5ba8, "r"},      {"weibo", 0xe6162d, "w"}};

Paint badge(const Service& s) {
    // Captures the service by value, so the returned function does not depend on the caller's
    // reference. Corner, border and letter are shares of the size, which lets one function serve
    // icons of 28 and logos of 150.
    return [s](cairo_t* cr, double w, double h) {
        roundedRect(cr, 1, 1, w - 2, h - 2, w * 0.22);
        fillOutline(cr, s.colour, 0xffffff, w * 0.05);
        letter(cr, w / 2, h / 2, s.mark, h * 0.6, 0xffffff);
    };
}

// Both forms of a phone image and the pad's.
void both(std::vector<NamedImage>& out, const std::string& phone, const std::string& pad, double pw, double ph,
          double tw, double th, const Paint& paint) {
    // The double form repeats the phone drawing at scale 2, lines included: 244 by 48 becomes 488
    // by 96. The pad's form is painted anew at its own size, so it may have other proportions.
    out.push_back(draw(phone + ".png", pw, ph, 1, paint));
    out.push_back(draw(phone + "@2x.png", pw, ph, 2, paint));
    out.push_back(draw(pad + ".png", tw, th, 1, paint));
}

} // namespace

std::vector<NamedImage> renderSharing() {
    std::vector<NamedImage> out;
    // Corner and border follow the shorter side: at 640 by 800 they are 38.4 and 7.68.
    const Paint panel = [](cairo_t* cr, double w, double h) {
        gradientBox(cr, w, h, std::min(w, h) * 0.06, 0xfffdf6, 0xf1e9d2, 0x4c9a2a, std::min(w, h) * 0.012);
    };
    out.push_back(draw("share_content_background_ipad.png", 640, 800, 1, panel));
    out.push_back(draw("general_about_background.jpg", 300, 440, 1, panel));
    // The border is 4% of the height but at least 1, which takes effect below a height of 25.
    const Paint button = [](cairo_t* cr, double w, double h) {
        gradientBox(cr, w, h, h * 0.3, 0xffffff, 0xe3e3e3, 0x9a9a9a, std::max(1.0, h * 0.04));
    };
    both(out, "share_button", "share_button_ipad", 244, 48, 332, 70, button);
    const Paint play = [](cairo_t* cr, double w, double h) {
        gradientBox(cr, w, h, h * 0.3, 0x86d157, 0x3c8c20, 0x2c6a15, std::max(1.0, h * 0.04));
    };
    both(out, "sharing_play_button", "sharing_play_button_ipad", 120, 44, 180, 70, play);
    const Paint playIcon = [](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, w * 0.2, h * 0.12);
        cairo_line_to(cr, w * 0.88, h * 0.5);
        cairo_line_to(cr, w * 0.2, h * 0.88);
        cairo_close_path(cr);
        setColor(cr, 0x3a3a3a);
        cairo_fill(cr);
    };
    both(out, "share_button_play_icon", "share_button_play_icon_ipad", 26, 26, 38, 38, playIcon);
    // Each service gives six files, an icon and a larger logo in three forms each.
    for (const Service& s : kServices) {
        const std::string name = s.name;
        both(out, "share_button_" + name + "_icon", "share_button_" + name + "_icon_ipad", 28, 28, 40, 40, badge(s));
        both(out, "share_progress_" + name + "_logo", "share_progress_" + name + "_logo_ipad", 90, 90, 150, 150,
             badge(s));
    }
    const Paint close = [](cairo_t* cr, double w, double h) {
        // The radius of 0.42 leaves 0.08 of the width to the image's edge as room for the outline,
        // about 3.5 pixels at 44.
        cairo_arc(cr, w / 2, h / 2, w * 0.42, 0, 2 * kPi);
        fillOutline(cr, 0x3a3a3a, 0xffffff, w * 0.08);
        cairo_set_line_width(cr, w * 0.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, 0xffffff);
        // Both diagonals are separate sub-paths of one stroke, so the second move_to leaves no
        // line between them.
        cairo_move_to(cr, w * 0.35, h * 0.35);
        cairo_line_to(cr, w * 0.65, h * 0.65);
        cairo_move_to(cr, w * 0.65, h * 0.35);
        cairo_line_to(cr, w * 0.35, h * 0.65);
        cairo_stroke(cr);
    };
    both(out, "ButtonClose", "ButtonCloseIpad", 44, 44, 60, 60, close);
    const Paint stop = [](cairo_t* cr, double w, double h) {
        cairo_arc(cr, w / 2, h / 2, w * 0.44, 0, 2 * kPi);
        fillOutline(cr, 0xf4f1ea, 0x3a3a3a, w * 0.06);
        // A square of 0.36 starting at 0.32 ends at 0.68, which centres it in the disc.
        roundedRect(cr, w * 0.32, h * 0.32, w * 0.36, h * 0.36, w * 0.05);
        setColor(cr, 0xc8231a);
        cairo_fill(cr);
    };
    both(out, "RecButton3", "RecButton3-120", 60, 60, 120, 120, stop);
    const Paint shade = [](cairo_t* cr, double w, double h) {
        // A corner radius of half the height turns both ends into half circles.
        roundedRect(cr, 0, 0, w, h, h / 2);
        setColor(cr, 0x000000, 0.12);
        cairo_fill(cr);
    };
    both(out, "share_content_shade_portrait", "share_content_shade_ipad", 260, 20, 380, 28, shade);
    const Paint box = [](cairo_t* cr, double w, double h) {
        // Corner and border are fixed here, unlike the panel and buttons: 8 and 2 for phone and
        // pad alike, doubled only in the "@2x" form.
        gradientBox(cr, w, h, 8, 0x3a3f44, 0x2b2f33, 0x1b1e21, 2);
    };
    both(out, "share_textview_background", "share_textview_background_ipad", 240, 110, 420, 160, box);
    both(out, "share_textfield_background", "share_textfield_background_ipad", 240, 32, 420, 44, box);
    return out;
}

std::vector<NamedImage> renderHouseAds() {
    // The house ad's built-in banners, shown while offline: one per banner size.
    const Paint banner = [](cairo_t* cr, double w, double h) {
        // The banners are JPEGs, so the corners outside the rounded box come out white.
        gradientBox(cr, w, h, h * 0.12, 0x5fc3e4, 0x2a7ab0, 0x1d5a85, std::max(1.0, h * 0.03));
        // The text size depends on the height alone, 21 at 50 and 37.8 at 90, and letter neither
        // wraps nor shrinks; a longer slogan could run over the sides.
        letter(cr, w / 2, h / 2, "Corvo - more parrot fun!", h * 0.42, 0xffffff);
    };
    std::vector<NamedImage> out;
    out.push_back(draw("offline-corvo-729x90.jpg", 729, 90, 1, banner));
    // The 320 by 50 design at scale 2, which gives the 640 by 100 pixels of the name with the same
    // layout as the small banner.
    out.push_back(draw("offline-corvo-640x100.jpg", 320, 50, 2, banner));
    out.push_back(draw("offline-corvo-320x50.jpg", 320, 50, 1, banner));
    return out;
}

} // namespace assets

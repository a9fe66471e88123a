// The scene's prop buttons and the store-ad button: a round badge with a picture of the prop.
#include <cmath>

#include "Buttons.h"
#include "Draw.h"

namespace assets {

namespace {

// Paints the six badge pictures with cairo and returns them as encoded PNGs under their file
// names. The icons are drawn in one space, 100 units wide with the origin in the middle, and
// renderButtons scales that space to each image's pixel size. The badge goes down first and the
// prop is painted over it, because later paint covers earlier paint. Path, colour and line width
// live in the cairo context, so each image gets a fresh one and nothing carries over to the next.
constexpr double kPi = 3.14159265358979323846;

enum class Icon { Tap, BrokenCup, Tomato, Blender, Guitar, Store };

// A badge 100 units across, centred on the origin.
void badge(cairo_t* cr, std::uint32_t ring) {
    cairo_arc(cr, 0, 3, 46, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    cairo_arc(cr, 0, 0, 46, 0, 2 * kPi);
    setColor(cr, 0xfdfcf7);
    cairo_fill_preserve(cr);
    // Half the line falls outside the circle: 46 + 3.5 = 49.5, just within the 50 units from
    // centre to edge. A wider ring would be cut off.
    cairo_set_line_width(cr, 7);
    setColor(cr, ring);
    cairo_stroke(cr);
}

void tapIcon(cairo_t* cr) {
    cairo_move_to(cr, 22, 24);
    cairo_line_to(cr, 22, -6);
    // Runs over the top from (22, -6) to (-14, -6); the plain cairo_arc would go round underneath
    // instead.
    cairo_arc_negative(cr, 4, -6, 18, 0, -kPi);
    cairo_line_to(cr, -14, 6);
    cairo_set_line_width(cr, 12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    setColor(cr, 0x5f6b77);
    // Keeping the path lets the lighter, narrower stroke run along the same line, which leaves a
    // dark edge of (12 - 7) / 2 = 2.5 units on both sides.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 7);
    setColor(cr, 0xc7d0d9);
    cairo_stroke(cr);
    cairo_arc(cr, 22, -24, 8, 0, 2 * kPi);
    fillOutline(cr, 0x2f7fd0, 0x1b4a7a, 2);
    cairo_move_to(cr, -14, 14);
    cairo_curve_to(cr, -22, 26, -20, 34, -14, 34);
    cairo_curve_to(cr, -8, 34, -6, 26, -14, 14);
    fillOutline(cr, 0x4aa3f0, 0x1b4a7a, 2);
}

void brokenCupIcon(cairo_t* cr) {
    // The halves are mirror images: s = -1 is the left one, s = 1 the right. Each is pushed
    // outwards and tilted away from the other, so the gap widens towards the rim.
    for (int s = -1; s <= 1; s += 2) {
        cairo_save(cr);
        cairo_translate(cr, s * 6, s * 3);
        cairo_rotate(cr, s * 0.18);
        cairo_move_to(cr, 0, -22);
        cairo_line_to(cr, s * 26, -22);
        cairo_line_to(cr, s * 20, 20);
        cairo_line_to(cr, 0, 20);
        // The jagged broken edge, climbing from the base to the rim. For s = 1 the points are (4,
        // 9.5), (-4, -1), (4, -11.5) and (-4, -22); four steps of 10.5 cover the full height of
        // 42.
        for (int k = 0; k < 4; ++k)
            cairo_line_to(cr, (k % 2 ? 4 : -4) * -s, 20 - (k + 1) * 10.5);
        cairo_close_path(cr);
        fillOutline(cr, 0xf4f1ea, 0xb65a1c, 3);
        if (s > 0) {
            cairo_arc(cr, 30, -2, 9, -kPi / 2, kPi / 2);
            cairo_set_line_width(cr, 5);
            setColor(cr, 0xb65a1c);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
}

void blenderIcon(cairo_t* cr) {
    cairo_move_to(cr, -18, 10);
    cairo_line_to(cr, 18, 10);
    cairo_line_to(cr, 22, 32);
    cairo_line_to(cr, -22, 32);
    cairo_close_path(cr);
    fillOutline(cr, 0xc83a32, 0x6e1813, 3);
    cairo_arc(cr, 0, 21, 5, 0, 2 * kPi);
    setColor(cr, 0x222222);
    cairo_fill(cr);
    cairo_move_to(cr, -22, -26);
    cairo_line_to(cr, 22, -26);
    cairo_line_to(cr, 16, 10);
    cairo_line_to(cr, -16, 10);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.8, 0.92, 0.98, 1);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, 0x35586e);
    cairo_stroke(cr);
    cairo_rectangle(cr, -18, -6, 36, 14);
    cairo_set_source_rgba(cr, 0.98, 0.47, 0.42, 0.9);
    cairo_fill(cr);
    // The lid comes last because it has to cover the jar's top edge at y = -26.
    roundedRect(cr, -25, -34, 50, 10, 3);
    fillOutline(cr, 0x2b2b2b, 0x111111, 2);
}

void storeIcon(cairo_t* cr) {
    // The bag's handle, drawn before the bag so that the bag's top edge at y = -16 covers its
    // ends.
    cairo_arc(cr, 0, -16, 12, kPi, 2 * kPi);
    cairo_set_line_width(cr, 5);
    setColor(cr, 0x7a5a12);
    cairo_stroke(cr);
    roundedRect(cr, -26, -16, 52, 48, 6);
    fillOutline(cr, 0xf2b632, 0x7a5a12, 3);
    cairo_move_to(cr, 0, -6);
    // A five-pointed star about (0, 10): ten corners 36 degrees apart, alternating between radius
    // 16 and 7. Corner 0 is (0, -6), the point the path already starts from.
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double r = i % 2 == 0 ? 16 : 7;
        cairo_line_to(cr, std::cos(a) * r, 10 + std::sin(a) * r);
    }
    cairo_close_path(cr);
    fillOutline(cr, 0xffffff, 0xc0392b, 2);
}

void icon(cairo_t* cr, Icon which) {
    switch (which) {
    case Icon::Tap:
        badge(cr, 0x2f7fd0);
        tapIcon(cr);
        break;
    case Icon::BrokenCup:
        badge(cr, 0xe07b2a);
        cairo_save(cr);
        // The handle makes the right half wider, so the cup is shifted left; at this scale it then
        // reaches about 35 units to either side.
        cairo_translate(cr, -5, 0);
        cairo_scale(cr, 0.85, 0.85);
        brokenCupIcon(cr);
        cairo_restore(cr);
        break;
    case Icon::Tomato:
        badge(cr, 0xd42a1c);
        drawTomato(cr, 28);
        break;
    case Icon::Blender:
        badge(cr, 0x8e44ad);
        blenderIcon(cr);
        break;
    case Icon::Guitar:
        badge(cr, 0x2e9a47);
        cairo_save(cr);
        cairo_translate(cr, 14, 14);
        cairo_rotate(cr, kPi / 4);
        drawGuitar(cr, 0.16);
        cairo_restore(cr);
        break;
    case Icon::Store:
        badge(cr, 0xf2b632);
        storeIcon(cr);
        break;
    }
}

} // namespace

std::vector<NamedImage> renderButtons() {
    struct Set {
        Icon icon;
        const char* tablet;
        const char* phone; // plus its "@2x" twin
    };
    const Set sets[] = {
        {Icon::Tap, "pipeIpad.png", "pipe"},         {Icon::BrokenCup, "brokenCupIpad.png", "brokenCup"},
        {Icon::Tomato, "tomatoIpad.png", "tomato"},  {Icon::Blender, "blenderIpad.png", "blender"},
        {Icon::Guitar, "guitar_ipad.png", "guitar"}, {Icon::Store, "store_ad_button_ipad.png", "store_ad_button"}};
    std::vector<NamedImage> out;
    for (const Set& s : sets) {
        const std::string phone = s.phone;
        const std::pair<std::string, int> files[] = {{s.tablet, 120}, {phone + ".png", 60}, {phone + "@2x.png", 120}};
        for (const auto& [name, px] : files) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
            cairo_t* cr = cairo_create(surface);
            // Moving before scaling keeps the shift in pixels: at 60 pixels the origin lands on
            // (30, 30) and one unit becomes 0.6 pixel.
            cairo_translate(cr, px / 2.0, px / 2.0);
            cairo_scale(cr, px / 100.0, px / 100.0);
            icon(cr, s.icon);
            cairo_destroy(cr);
            out.push_back({name, encodePng(surface)});
            // The surface has to outlive the encoding, which reads its pixels.
            cairo_surface_destroy(surface);
        }
    }
    return out;
}

} // namespace assets

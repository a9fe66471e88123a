// The game screen's own controls: the record button (idle and its two blinking states), the info
// button and the two link images it alternates with, the video-gallery button and its badge, and
// the info screen's social buttons.
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "Buttons.h"
#include "Draw.h"

namespace assets {

namespace {

// Draws small button pictures as vector shapes and turns each into a named PNG held in memory. The
// picture functions use fixed units; render gives each its own surface and a transform from those
// units to the wanted pixel size, so one drawing serves every size of a button. Two entry points,
// for the clip player and for the game screen, list which pictures go out under which names and
// sizes. Nothing is shared between two renders, so colours, line caps and transforms set by one
// picture can't reach the next.
constexpr double kPi = 3.14159265358979323846;

// Every picture is drawn on a 100-unit square centred on the origin.
using Picture = std::function<void(cairo_t*)>;

// The ring is stroked centred on the radius, so it reaches half its width further out: r 44 with a
// ring of 6 ends at 47, inside the square's limit of 50.
void disc(cairo_t* cr, double r, std::uint32_t fill, std::uint32_t ring, double ringWidth) {
    cairo_arc(cr, 0, 2, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    fillOutline(cr, fill, ring, ringWidth);
}

// Glow is the opacity of a red disc laid on the face before the dot. The dot and its outline cover
// it out to 23.5, so it shows as a halo from there to 30; zero leaves it out.
void recordButton(cairo_t* cr, std::uint32_t dot, double glow) {
    disc(cr, 44, 0xf4f1ea, 0x3a3a3a, 6);
    if (glow > 0) {
        cairo_arc(cr, 0, 0, 30, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 0.3, 0.25, glow);
        cairo_fill(cr);
    }
    cairo_arc(cr, 0, 0, 22, 0, 2 * kPi);
    fillOutline(cr, dot, 0x5a0d08, 3);
}

void letterBadge(cairo_t* cr, std::uint32_t fill, const char* letter, double size) {
    roundedRect(cr, -46, -46, 92, 92, 20);
    fillOutline(cr, fill, 0xffffff, 5);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, letter, &e);
    // Centres the letter's ink, not its advance box. The bearings run from the text origin to the
    // ink's corner, so they are subtracted: a bearing of 4 and a width of 20 put the origin at -14
    // and the ink from -10 to 10.
    cairo_move_to(cr, -e.x_bearing - e.width / 2, -e.y_bearing - e.height / 2);
    setColor(cr, 0xffffff);
    cairo_show_text(cr, letter);
}

void facebookBadge(cairo_t* cr) {
    letterBadge(cr, 0x3b5998, "f", 70);
}

void twitterBadge(cairo_t* cr) {
    letterBadge(cr, 0x1da1f2, "t", 70);
}

// The newsletter: a white envelope, its flap folded down to the middle, on a green tile.
void mailBadge(cairo_t* cr) {
    roundedRect(cr, -46, -46, 92, 92, 20);
    fillOutline(cr, 0x3c9a3a, 0xffffff, 5);
    roundedRect(cr, -28, -19, 56, 38, 4);
    setColor(cr, 0xffffff);
    cairo_fill(cr);
    cairo_set_line_width(cr, 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The flap is stroked in the tile's green, so it reads as a fold cut into the white envelope.
    cairo_move_to(cr, -25, -16);
    cairo_line_to(cr, 0, 4);
    cairo_line_to(cr, 25, -16);
    setColor(cr, 0x3c9a3a);
    cairo_stroke(cr);
}

void infoButton(cairo_t* cr) {
    disc(cr, 44, 0x2f7fd0, 0xffffff, 6);
    cairo_arc(cr, 0, -20, 7, 0, 2 * kPi);
    setColor(cr, 0xffffff);
    cairo_fill(cr);
    // Still white: filling clears the path but keeps the source colour.
    roundedRect(cr, -6, -6, 12, 34, 4);
    cairo_fill(cr);
}

void galleryButton(cairo_t* cr) {
    disc(cr, 44, 0xf4f1ea, 0x3a3a3a, 6);
    // A clapperboard: the board, then its striped arm raised a little.
    roundedRect(cr, -26, -8, 52, 34, 4);
    fillOutline(cr, 0x2b2b2b, 0x111111, 2);
    cairo_save(cr);
    // Moves the origin to the hinge at the board's upper left. With y pointing down, a negative
    // angle lifts the right end, here by about 16 units over the arm's 54.
    cairo_translate(cr, -26, -10);
    cairo_rotate(cr, -0.3);
    cairo_rectangle(cr, 0, -10, 54, 10);
    fillOutline(cr, 0x2b2b2b, 0x111111, 2);
    setColor(cr, 0xffffff);
    // Slanted stripes 6 wide, one every 13 units. The last one's top edge ends at 12 + 3 * 13 =
    // 51, just inside the arm's 54.
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, 6 + i * 13, -10);
        cairo_line_to(cr, 12 + i * 13, -10);
        cairo_line_to(cr, 6 + i * 13, 0);
        cairo_line_to(cr, 0 + i * 13, 0);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // A play triangle, drawn after the restore so that it doesn't tilt with the arm. Its middle, y
    // = 9, is also the middle of the board.
    cairo_move_to(cr, -6, 0);
    cairo_line_to(cr, 10, 9);
    cairo_line_to(cr, -6, 18);
    cairo_close_path(cr);
    setColor(cr, 0xffffff);
    cairo_fill(cr);
}

// Radius 46 plus half the outline of 8 is exactly 50, so the badge touches the picture's edges;
// anything larger would be cut off.
void galleryBadge(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 46, 0, 2 * kPi);
    fillOutline(cr, 0xd42a1c, 0xffffff, 8);
}

// A new ARGB surface starts out transparent, so whatever the picture leaves unpainted stays
// see-through in the PNG. The surface must outlive the encoding, which reads its pixels.
NamedImage render(const std::string& name, int px, const Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(surface);
    // Translate has to come before scale, so that the shift is in pixels. At 40 px, unit 50 lands
    // on 50 * 0.4 + 20 = 40, the far edge.
    cairo_translate(cr, px / 2.0, px / 2.0);
    cairo_scale(cr, px / 100.0, px / 100.0);
    picture(cr);
    cairo_destroy(cr);
    NamedImage image{name, encodePng(surface)};
    cairo_surface_destroy(surface);
    return image;
}

// A dark translucent disc with a white ring, the clip player's button face.
void clipFace(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 44, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    // Keeps the path so that the same circle can be stroked as the ring.
    cairo_fill_preserve(cr);
    setColor(cr, 0xffffff);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
}

void clipClose(cairo_t* cr) {
    clipFace(cr);
    setColor(cr, 0xffffff);
    cairo_set_line_width(cr, 9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, -17, -17);
    cairo_line_to(cr, 17, 17);
    cairo_move_to(cr, 17, -17);
    cairo_line_to(cr, -17, 17);
    cairo_stroke(cr);
}

void clipReload(cairo_t* cr) {
    clipFace(cr);
    setColor(cr, 0xffffff);
    cairo_set_line_width(cr, 8);
    // Sweeps 315 degrees clockwise and leaves a 45-degree gap just right of the top, where the
    // arrow head sits.
    cairo_arc(cr, 0, 0, 22, -0.3 * kPi, 1.45 * kPi);
    cairo_stroke(cr);
    // The arrow head at the arc's start.
    cairo_move_to(cr, 8, -34);
    cairo_line_to(cr, 26, -18);
    cairo_line_to(cr, 4, -12);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void clipSound(cairo_t* cr, bool on) {
    clipFace(cr);
    setColor(cr, 0xffffff);
    cairo_move_to(cr, -24, -9);
    cairo_line_to(cr, -12, -9);
    cairo_line_to(cr, 2, -22);
    cairo_line_to(cr, 2, 22);
    cairo_line_to(cr, -12, 9);
    cairo_line_to(cr, -24, 9);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (on) {
        // Each sound wave is stroked by itself, because cairo_arc draws a line from the current
        // point and a shared path would join the two arcs.
        cairo_arc(cr, 2, 0, 14, -0.3 * kPi, 0.3 * kPi);
        cairo_stroke(cr);
        cairo_arc(cr, 2, 0, 24, -0.3 * kPi, 0.3 * kPi);
        cairo_stroke(cr);
    } else {
        cairo_move_to(cr, 10, -10);
        cairo_line_to(cr, 28, 10);
        cairo_move_to(cr, 28, -10);
        cairo_line_to(cr, 10, 10);
        cairo_stroke(cr);
    }
}

void clipCounterCircle(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 44, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill_preserve(cr);
    setColor(cr, 0xf2b705);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

} // namespace

std::vector<NamedImage> renderClipControls() {
    const std::string dir = "Y4VideosResources.bundle/Images/";
    return {render(dir + "Y4_btn_close.png", 96, clipClose), render(dir + "Y4_btn_reload.png", 96, clipReload),
            render(dir + "Y4_btn_sound_on.png", 96, [](cairo_t* cr) { clipSound(cr, true); }),
            render(dir + "Y4_btn_sound_off.png", 96, [](cairo_t* cr) { clipSound(cr, false); }),
            render(dir + "Y4_counter_circle.png", 96, clipCounterCircle)};
}

// Returns 36 images: three for each of the eight sets, then four for each of the three social
// pictures.
std::vector<NamedImage> renderControls() {
    struct Set {
        Picture picture;
        std::string tablet;
        int tabletPx;
        std::string phone; // plus its "@2x" twin
        int phonePx;
    };
    const Set sets[] = {
        {[](cairo_t* cr) { recordButton(cr, 0x8a1a12, 0); }, "RecButton1-120.png", 120, "RecButton1", 60},
        {[](cairo_t* cr) { recordButton(cr, 0xe8281c, 0.35); }, "RecButton0-120.png", 120, "RecButton0", 60},
        {[](cairo_t* cr) { recordButton(cr, 0xa8201a, 0); }, "RecButton2-120.png", 120, "RecButton2", 60},
        {infoButton, "Info2Ipad.png", 40, "Info2", 30},
        {facebookBadge, "facebookT25Ipad.png", 40, "facebookT25", 30},
        {twitterBadge, "twitterT25Ipad.png", 40, "twitterT25", 30},
        {galleryButton, "movieBlackIpad.png", 120, "movieBlack", 60},
        {galleryBadge, "vg_badge_ipad.png", 30, "vg_badge", 20},
    };
    std::vector<NamedImage> out;
    for (const Set& s : sets) {
        out.push_back(render(s.tablet, s.tabletPx, s.picture));
        out.push_back(render(s.phone + ".png", s.phonePx, s.picture));
        out.push_back(render(s.phone + "@2x.png", s.phonePx * 2, s.picture));
    }
    // The info screen's social row: 50-point squares on a tablet, 40-point ones elsewhere.
    const std::pair<std::string, Picture> social[] = {
        {"facebook", facebookBadge}, {"twitter", twitterBadge}, {"mail", mailBadge}};
    for (const auto& [name, picture] : social) {
        for (const int side : {40, 50}) {
            const std::string base = name + std::to_string(side);
            out.push_back(render(base + ".png", side, picture));
            out.push_back(render(base + "@2x.png", side * 2, picture));
        }
    }
    return out;
}

} // namespace assets

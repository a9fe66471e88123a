// The kitchen behind the parrot, the tap's water and the whirling blender.
#include <algorithm>
#include <cmath>

#include "Draw.h"

namespace assets {

namespace {

// Paints the still kitchen scene and two animated overlays with cairo, taking positions from a
// Layout and keeping nothing between calls. drawKitchen runs the private helpers from back to
// front, because later paint hides earlier paint. drawWater uses the same frame coordinates as the
// scenery, while drawBlenderSwirl draws in a box whose corner is the origin, so its caller has to
// position the context first. One jar outline serves both the still blender and the swirl. Path,
// line cap, clip and transform all live in the shared context, so many steps exist to contain
// them.
constexpr double kPi = 3.14159265358979323846;

// Builds a unit circle under a scaled matrix and restores before anything is stroked, so the
// outline keeps an even width. The path survives cairo_restore because cairo does not count it as
// saved state. Both radii must be nonzero, or the scale puts the context into an error state.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Without a new sub-path, cairo_arc would draw a straight line from the last point and join
    // the three clouds in window().
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// The jar's glass outline inside its box, below the lid.
void jarGlassPath(cairo_t* cr, const Box& b, double lid) {
    const double top = b.y + lid;
    // Each side leans in by 14% of the width: a jar 165 wide loses 23.1 per side and is 118.8 wide
    // at the bottom.
    const double inset = b.w * 0.14;
    cairo_move_to(cr, b.x, top);
    cairo_line_to(cr, b.right(), top);
    cairo_line_to(cr, b.right() - inset, b.bottom());
    cairo_line_to(cr, b.x + inset, b.bottom());
    cairo_close_path(cr);
}

void wall(cairo_t* cr, const Layout& l) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, l.counterBackY);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.98, 0.93, 0.80);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.86, 0.70);
    cairo_rectangle(cr, 0, 0, l.width, l.counterBackY);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Tiled splash-back behind the counter.
    const double tile = 48 * l.unit;
    // Counting five whole rows up from the counter makes the last grout line land on its back
    // edge. On the tablet that is 760 - 5 * 48 = 520.
    const double top = l.counterBackY - 5 * tile;
    cairo_rectangle(cr, 0, top, l.width, l.counterBackY - top);
    setColor(cr, 0xe3efee);
    cairo_fill(cr);
    cairo_set_line_width(cr, 2);
    setColor(cr, 0xbfd2d1);
    for (double y = top; y <= l.counterBackY; y += tile) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, l.width, y);
    }
    // Columns start at the left edge, so the last one may be cut off: phone tiles are 39.36 wide,
    // and 640 holds 16 of them and a part.
    for (double x = 0; x <= l.width; x += tile) {
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x, l.counterBackY);
    }
    cairo_stroke(cr);
}

void window(cairo_t* cr, const Layout& l) {
    const Box& w = l.window;
    const double u = l.unit;
    roundedRect(cr, w.x - 12 * u, w.y - 12 * u, w.w + 24 * u, w.h + 24 * u, 8 * u);
    fillOutline(cr, 0xfbfbf7, 0xb9b2a2, 3);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, w.y, 0, w.bottom());
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.72, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.75, 0.89, 0.99);
    cairo_rectangle(cr, w.x, w.y, w.w, w.h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    cairo_arc(cr, w.x + w.w * 0.78, w.y + w.h * 0.28, 22 * u, 0, 2 * kPi);
    setColor(cr, 0xffe27a);
    cairo_fill(cr);
    // The three ellipses form one path filled once. Separate fills at 0.9 opacity would show
    // darker or lighter patches where the clouds overlap.
    for (int i = 0; i < 3; ++i)
        ellipsePath(cr, w.x + w.w * 0.22 + i * 26 * u, w.y + w.h * 0.4 - (i == 1 ? 10 * u : 0), 26 * u, 16 * u);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
    // Green hills under the sky.
    cairo_move_to(cr, w.x, w.bottom() - w.h * 0.22);
    cairo_curve_to(cr, w.x + w.w * 0.3, w.bottom() - w.h * 0.38, w.x + w.w * 0.6, w.bottom() - w.h * 0.12, w.right(),
                   w.bottom() - w.h * 0.3);
    cairo_line_to(cr, w.right(), w.bottom());
    cairo_line_to(cr, w.x, w.bottom());
    cairo_close_path(cr);
    setColor(cr, 0x7cc36a);
    cairo_fill(cr);
    // The crossbars come after sky, sun, clouds and hills, so the view appears to lie behind them.
    cairo_set_line_width(cr, 8 * u);
    setColor(cr, 0xfbfbf7);
    cairo_move_to(cr, w.cx(), w.y);
    cairo_line_to(cr, w.cx(), w.bottom());
    cairo_move_to(cr, w.x, w.cy());
    cairo_line_to(cr, w.right(), w.cy());
    cairo_stroke(cr);
    roundedRect(cr, w.x - 22 * u, w.bottom() + 8 * u, w.w + 44 * u, 12 * u, 4 * u);
    fillOutline(cr, 0xf1ece0, 0xb9b2a2, 2);
    // A fruit bowl on the sill.
    const double bx = w.x + 50 * u, by = w.bottom() + 8 * u;
    cairo_save(cr);
    cairo_translate(cr, bx - 14 * u, by - 30 * u);
    drawItem(cr, Item::Banana, 50 * u);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, bx + 16 * u, by - 28 * u);
    drawItem(cr, Item::Apple, 34 * u);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, bx - 4 * u, by - 22 * u);
    drawItem(cr, Item::Tomato, 30 * u);
    cairo_restore(cr);
    // The bowl is painted after the fruit so that its front covers them wherever they overlap.
    cairo_move_to(cr, bx - 40 * u, by - 20 * u);
    cairo_curve_to(cr, bx - 36 * u, by + 2 * u, bx + 36 * u, by + 2 * u, bx + 40 * u, by - 20 * u);
    cairo_close_path(cr);
    fillOutline(cr, 0xe0894a, 0x8a4b1f, 3);
}

void shelf(cairo_t* cr, const Layout& l) {
    const double u = l.unit;
    const double x0 = l.shelfX0, x1 = l.shelfX1, y = l.shelfY;
    struct Placed {
        Item item;
        double dx, size;
    };
    const Placed items[] = {{Item::Pot, 60, 78}, {Item::Teapot, 150, 80}, {Item::Radish, 214, 40}};
    for (const auto& p : items) {
        cairo_save(cr);
        // The lift above the shelf follows each item's size: the pot, size 78, is placed 32.76
        // units up. Items come before the board, which then covers anything reaching below its top
        // edge.
        cairo_translate(cr, x0 + p.dx * u, y - p.size * u * 0.42);
        drawItem(cr, p.item, p.size * u);
        cairo_restore(cr);
    }
    // Plates standing in a rack at the shelf's end.
    for (int i = 0; i < 3; ++i) {
        cairo_save(cr);
        cairo_translate(cr, x0 + (250 + i * 9) * u, y - 30 * u);
        // Squeezing the width to 0.35 makes round plates look nearly edge-on, and the 9-unit
        // spacing lets them overlap like a stack in a rack.
        cairo_scale(cr, 0.35, 1);
        drawItem(cr, Item::Plate, 62 * u);
        cairo_restore(cr);
    }
    // The board runs 10 pixels past shelfX1. Both layouts set shelfX1 to the frame width, so the
    // rounded right end falls outside the picture and the shelf seems to continue.
    roundedRect(cr, x0, y, x1 - x0 + 10, 14 * u, 3);
    fillOutline(cr, 0xa8713f, 0x5f3a1b, 3);
    for (double bx : {x0 + 30 * u, x1 - 40 * u}) {
        cairo_move_to(cr, bx, y + 14 * u);
        cairo_line_to(cr, bx + 24 * u, y + 14 * u);
        cairo_line_to(cr, bx, y + 44 * u);
        cairo_close_path(cr);
        fillOutline(cr, 0x8a5a2f, 0x5f3a1b, 2);
    }
    // The pan hangs from a hook under the shelf.
    cairo_arc(cr, l.panHook.x, l.panHook.y, 5 * u, 0, 2 * kPi);
    setColor(cr, 0x444444);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, l.panHook.x - 4 * u, l.panHook.y + 88 * u);
    // With y pointing down, a negative angle turns counter-clockwise, so the item's own x axis now
    // points up the screen.
    cairo_rotate(cr, -kPi / 2);
    drawItem(cr, Item::Pan, 82 * u);
    cairo_restore(cr);
}

// Hangs two items turned in opposite directions, then paints the strip over them. The guitar hook
// is placed 300 * guitarScale above the guitar's centre, so it follows the guitar's scale and not
// the decor unit: on the tablet, 400 - 255 = 145.
void knifeStrip(cairo_t* cr, const Layout& l) {
    const double u = l.unit;
    const Pt& k = l.knifeStrip;
    // A cleaver and a small knife hang from a magnetic strip.
    cairo_save(cr);
    cairo_translate(cr, k.x + 52 * u, k.y + 40 * u);
    cairo_rotate(cr, -kPi / 2);
    drawItem(cr, Item::Cleaver, 80 * u);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, k.x + 128 * u, k.y + 36 * u);
    cairo_rotate(cr, kPi / 2);
    drawItem(cr, Item::Spoon, 70 * u);
    cairo_restore(cr);
    roundedRect(cr, k.x, k.y - 8 * u, l.knifeStripW, 16 * u, 4 * u);
    fillOutline(cr, 0x3c3c3c, 0x1c1c1c, 2);
    // The guitar's empty hook.
    roundedRect(cr, l.guitarHook.x - 6 * u, l.guitarHook.y - 300 * l.guitarScale, 12 * u, 14 * u, 3 * u);
    fillOutline(cr, 0x6b6b6b, 0x333333, 2);
}

// Stacks three bands downwards: the top from counterBackY to groundY, a front edge 14 units high,
// then the cabinet to the bottom of the frame. It has to run after wall() and before sink(), which
// draws on the counter top.
void counter(cairo_t* cr, const Layout& l) {
    const double u = l.unit;
    cairo_pattern_t* top = cairo_pattern_create_linear(0, l.counterBackY, 0, l.groundY);
    cairo_pattern_add_color_stop_rgb(top, 0, 0.80, 0.66, 0.47);
    cairo_pattern_add_color_stop_rgb(top, 1, 0.88, 0.74, 0.54);
    cairo_rectangle(cr, 0, l.counterBackY, l.width, l.groundY - l.counterBackY);
    cairo_set_source(cr, top);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    cairo_rectangle(cr, 0, l.groundY, l.width, 14 * u);
    setColor(cr, 0xa7784a);
    cairo_fill(cr);
    const double cabTop = l.groundY + 14 * u;
    cairo_rectangle(cr, 0, cabTop, l.width, l.height - cabTop);
    setColor(cr, 0x7e4f2d);
    cairo_fill(cr);
    const double doorW = l.width / 4.0;
    for (int i = 0; i < 4; ++i) {
        // The door is as tall as the whole cabinet but starts 12 units lower, so its bottom edge
        // falls below the frame and is not seen.
        roundedRect(cr, i * doorW + 10 * u, cabTop + 12 * u, doorW - 20 * u, l.height - cabTop, 8 * u);
        fillOutline(cr, 0x93603a, 0x5e3a1f, 3);
        // Even doors get the knob on the right and odd ones on the left, so they pair up. With
        // 192-wide tablet doors the knobs are at 162, 222, 546 and 606, either side of the joints
        // at 192 and 576.
        const double knobX = i % 2 == 0 ? (i + 1) * doorW - 30 * u : i * doorW + 30 * u;
        cairo_arc(cr, knobX, cabTop + 50 * u, 8 * u, 0, 2 * kPi);
        fillOutline(cr, 0xd9c27a, 0x6d5a24, 2);
    }
    // A dish towel over the cabinet's rail.
    cairo_save(cr);
    cairo_translate(cr, l.towel.x, l.towel.y + 40 * u);
    cairo_scale(cr, 0.7, 1.1);
    drawItem(cr, Item::Cloth, 80 * u);
    cairo_restore(cr);
}

void sink(cairo_t* cr, const Layout& l) {
    const double u = l.unit;
    const Box& s = l.sinkBasin;
    ellipsePath(cr, s.cx(), s.cy(), s.w / 2 + 8 * u, s.h / 2 + 6 * u);
    fillOutline(cr, 0xd5dbe2, 0x7c8792, 3);
    // The opening sits 2 units lower than the rim, which leaves more metal showing at the back
    // than at the front.
    ellipsePath(cr, s.cx(), s.cy() + 2 * u, s.w / 2 - 4 * u, s.h / 2 - 4 * u);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, s.y, 0, s.bottom());
    cairo_pattern_add_color_stop_rgb(g, 0, 0.33, 0.37, 0.42);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.60, 0.65, 0.70);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    ellipsePath(cr, s.cx(), s.cy() + 6 * u, 8 * u, 3 * u);
    setColor(cr, 0x2b2f35);
    cairo_fill(cr);
    // The tap: up from the counter, over in an arc, down to the spout.
    const Pt b = l.faucetBase, sp = l.faucetSpout;
    // The top of the bend is 60 units above the spout. On the tablet topY is 580 and the radius
    // (150 - 104) / 2 = 23, so the pipe rises to y 603, arcs over and comes down at x 104.
    const double topY = sp.y - 60 * u;
    cairo_move_to(cr, b.x, b.y);
    cairo_line_to(cr, b.x, topY + (b.x - sp.x) / 2);
    // The negative direction from 0 to -pi passes over the top; the plain arc would go round
    // underneath. The radius is b.x - sp.x halved, so the base must stand to the right of the
    // spout.
    cairo_arc_negative(cr, (b.x + sp.x) / 2, topY + (b.x - sp.x) / 2, (b.x - sp.x) / 2, 0, -kPi);
    cairo_line_to(cr, sp.x, sp.y);
    // The cap is context state, so it is set here and not assumed. Butt ends stop exactly at spout
    // and base, where the two collars below cover them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 20 * u);
    setColor(cr, 0x5f6b77);
    // Keeps the path for a second, narrower stroke: 20 units dark under 14 units light leaves a
    // 3-unit outline on each side.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 14 * u);
    setColor(cr, 0xc7d0d9);
    cairo_stroke(cr);
    roundedRect(cr, sp.x - 12 * u, sp.y - 6 * u, 24 * u, 12 * u, 4 * u);
    fillOutline(cr, 0xc7d0d9, 0x5f6b77, 3);
    roundedRect(cr, b.x - 18 * u, b.y - 12 * u, 36 * u, 14 * u, 5 * u);
    fillOutline(cr, 0xc7d0d9, 0x5f6b77, 3);
    // The handle beside the tap.
    cairo_move_to(cr, b.x + 30 * u, b.y - 8 * u);
    cairo_line_to(cr, b.x + 30 * u, b.y - 34 * u);
    cairo_set_line_width(cr, 10 * u);
    setColor(cr, 0x5f6b77);
    cairo_stroke(cr);
    cairo_arc(cr, b.x + 30 * u, b.y - 40 * u, 11 * u, 0, 2 * kPi);
    fillOutline(cr, 0x2f7fd0, 0x1b4a7a, 3);
}

void blender(cairo_t* cr, const Layout& l) {
    const double u = l.unit;
    const Box& j = l.blenderJar;
    const Box& b = l.blenderBase;
    // Base with its switch.
    cairo_move_to(cr, b.x + 6 * u, b.y);
    cairo_line_to(cr, b.right() - 6 * u, b.y);
    cairo_line_to(cr, b.right(), b.bottom());
    cairo_line_to(cr, b.x, b.bottom());
    cairo_close_path(cr);
    fillOutline(cr, 0xc83a32, 0x6e1813, 4);
    roundedRect(cr, b.x + 16 * u, b.y + b.h * 0.3, b.w - 32 * u, b.h * 0.42, 10 * u);
    fillOutline(cr, 0xeeeeee, 0x777777, 2);
    // 0.51 is the middle of the plate, which starts at 0.3 and is 0.42 high. The pointer below
    // ends at this same centre.
    cairo_arc(cr, b.cx(), b.y + b.h * 0.51, 16 * u, 0, 2 * kPi);
    fillOutline(cr, 0x333333, 0x111111, 2);
    roundedRect(cr, b.cx() - 4 * u, b.y + b.h * 0.51 - 14 * u, 8 * u, 14 * u, 3 * u);
    setColor(cr, 0xdddddd);
    cairo_fill(cr);
    cairo_arc(cr, b.cx() + 30 * u, b.y + b.h * 0.36, 4 * u, 0, 2 * kPi);
    setColor(cr, 0x53d16a);
    cairo_fill(cr);
    // Glass jar, a handle on the right, the blades, the lid.
    const double lid = 26 * u;
    cairo_move_to(cr, j.right() - 10 * u, j.y + lid + 30 * u);
    cairo_curve_to(cr, j.right() + 40 * u, j.y + lid + 30 * u, j.right() + 30 * u, j.bottom() - 50 * u,
                   j.right() - 24 * u, j.bottom() - 40 * u);
    cairo_set_line_width(cr, 12 * u);
    setColor(cr, 0x8da4b4);
    // The handle goes down before the jar, so the translucent glass overlays the ends where it
    // joins.
    cairo_stroke(cr);
    jarGlassPath(cr, j, lid);
    cairo_set_source_rgba(cr, 0.80, 0.92, 0.98, 0.75);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.35, 0.48, 0.58, 1);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // Fruit resting in the jar.
    cairo_save(cr);
    jarGlassPath(cr, j, lid);
    // The clip trims the plain fruit rectangle to the slanted glass. Cairo can only shrink a clip,
    // so the restore below is what lifts it for the blades and lid.
    cairo_clip(cr);
    cairo_rectangle(cr, j.x, j.bottom() - j.h * 0.3, j.w, j.h * 0.3);
    cairo_set_source_rgba(cr, 0.96, 0.55, 0.30, 0.85);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_move_to(cr, j.cx() - 30 * u, j.bottom() - 14 * u);
    cairo_line_to(cr, j.cx() + 30 * u, j.bottom() - 22 * u);
    cairo_set_line_width(cr, 5 * u);
    setColor(cr, 0x666666);
    cairo_stroke(cr);
    // The highlights shift 10 units right on the way down, leaning the same way as the left wall.
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, j.x + 20 * u + i * 8 * u, j.y + lid + 20 * u);
        cairo_line_to(cr, j.x + 30 * u + i * 8 * u, j.bottom() - 40 * u);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 3 * u);
    cairo_stroke(cr);
    // The lid comes last so that it covers the top edge of the glass.
    roundedRect(cr, j.x - 6 * u, j.y, j.w + 12 * u, lid, 6 * u);
    fillOutline(cr, 0x2b2b2b, 0x111111, 3);
    roundedRect(cr, j.cx() - 14 * u, j.y - 12 * u, 28 * u, 14 * u, 4 * u);
    fillOutline(cr, 0x2b2b2b, 0x111111, 2);
}

// The spoons stand 8 units left and right of centre, tilted by -0.25 and +0.25 radians, and are
// painted first so the crock hides their lower parts.
void crock(cairo_t* cr, const Layout& l) {
    const double u = l.unit;
    const Pt c = l.crock;
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        cairo_translate(cr, c.x - 8 * u + i * 16 * u, c.y - 100 * u);
        cairo_rotate(cr, -0.25 + i * 0.5);
        drawItem(cr, Item::Spoon, 80 * u);
        cairo_restore(cr);
    }
    roundedRect(cr, c.x - 30 * u, c.y - 84 * u, 60 * u, 84 * u, 10 * u);
    fillOutline(cr, 0xc9683c, 0x6e3117, 3);
    cairo_rectangle(cr, c.x - 30 * u, c.y - 60 * u, 60 * u, 10 * u);
    setColor(cr, 0xe8b04a);
    cairo_fill(cr);
}

} // namespace

// Paints opaque layers, so it must run before drawWater or the swirl. The save and restore return
// the caller's transform, clip and line settings unchanged.
void drawKitchen(cairo_t* cr, const Layout& l) {
    cairo_save(cr);
    wall(cr, l);
    window(cr, l);
    shelf(cr, l);
    knifeStrip(cr, l);
    counter(cr, l);
    sink(cr, l);
    crock(cr, l);
    blender(cr, l);
    cairo_restore(cr);
}

// Draws the stream for amount and the falling drops for drips; either can be absent. The
// phase-driven motion repeats every 6 steps, so phases 0 to 5 loop without a jump.
void drawWater(cairo_t* cr, const Layout& l, double amount, int phase, double drips) {
    const double u = l.unit;
    const Pt sp = l.faucetSpout;
    const double bottom = l.sinkBasin.cy();
    cairo_save(cr);
    if (amount > 0.01) {
        const double w = (4 + 14 * amount) * u;
        // The stream lengthens before it reaches full width: at amount 0.3 it covers 48% of the
        // drop, and from 0.625 it reaches the basin's middle. The min stops it there.
        const double reach = sp.y + (bottom - sp.y) * std::min(1.0, amount * 1.6);
        cairo_move_to(cr, sp.x - w / 2, sp.y + 4 * u);
        cairo_curve_to(cr, sp.x - w / 2 - 2 * u, (sp.y + reach) / 2, sp.x - w * 0.7, reach - 10 * u, sp.x - w * 0.7,
                       reach);
        cairo_line_to(cr, sp.x + w * 0.7, reach);
        cairo_curve_to(cr, sp.x + w * 0.7, reach - 10 * u, sp.x + w / 2 + 2 * u, (sp.y + reach) / 2, sp.x + w / 2,
                       sp.y + 4 * u);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.45, 0.72, 0.98, 0.75);
        cairo_fill(cr);
        // Highlights running down the stream.
        const double step = 34 * u;
        // Marks are one step apart and move a sixth of a step per phase, so after 6 phases each
        // has taken the next one's place. Those within 10 units of the stream's foot are left out.
        for (double y = sp.y + 10 * u + std::fmod(phase * step / 6.0, step); y < reach - 10 * u; y += step) {
            cairo_move_to(cr, sp.x - w * 0.15, y);
            cairo_line_to(cr, sp.x - w * 0.15, y + 12 * u);
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_set_line_width(cr, std::max(1.5, w * 0.2));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        if (amount > 0.6) {
            // Splashes where the stream meets the basin.
            for (int i = 0; i < 6; ++i) {
                // The angles run from pi to 2 pi, where sine is negative, so with y pointing down
                // the dots land above the water's foot. Radii cycle through 14, 22 and 30 units,
                // scaled by amount.
                const double a = kPi + kPi * (i + 0.5) / 6;
                const double r = (14 + 8 * ((i + phase) % 3)) * u * amount;
                cairo_new_sub_path(cr);
                cairo_arc(cr, sp.x + std::cos(a) * r * 1.6, bottom + std::sin(a) * r, 3.5 * u, 0, 2 * kPi);
            }
            cairo_set_source_rgba(cr, 0.55, 0.80, 1.0, 0.9);
            cairo_fill(cr);
        }
    }
    if (drips > 0.01) {
        for (int i = 0; i < 2; ++i) {
            // The two drops are half a cycle apart: at phase 0 one is at the spout and the other
            // halfway down. Dividing by 6.0 keeps the fraction that an integer division would
            // lose.
            const double t = std::fmod(phase / 6.0 + i * 0.5, 1.0);
            const double y = sp.y + 10 * u + t * (bottom - sp.y - 10 * u);
            cairo_new_sub_path(cr);
            cairo_arc(cr, sp.x, y, 5 * u, 0, 2 * kPi);
        }
        // Only the opacity follows drips; the drops keep their size and path.
        cairo_set_source_rgba(cr, 0.45, 0.72, 0.98, 0.9 * drips);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Draws one frame of the running blender in a jar box from 0,0 to w,h, lid included. w must be
// above zero because the surface curve divides by it.
void drawBlenderSwirl(cairo_t* cr, double w, double h, int frame, int frameCount) {
    const Box box{0, 0, w, h};
    // Scales the lid with the box: at the tablet jar's width of 165 it is 26, the same height
    // blender() uses at unit 1.
    const double lid = 26 * (w / 165.0);
    // Each frame adds 0.9 radians, so seven frames make 6.3, just over a full turn.
    const double spin = frame * 0.9;
    // The fill rises as the fruit is thrown up by the blades, and stays up while it runs.
    const double level = std::min(1.0, 0.35 + 0.1 * frame) * 0.75;
    cairo_save(cr);
    jarGlassPath(cr, box, lid);
    cairo_clip(cr);
    const double surface = h - (h - lid) * level;
    cairo_move_to(cr, 0, surface);
    for (int i = 0; i <= 20; ++i) {
        const double x = w * i / 20.0;
        // A ripple of 2% of the height rides on a parabola that is flat in the middle and 8%
        // higher at both edges, giving the hollow surface of a spinning liquid.
        const double y =
            surface + std::sin(i * 0.9 + spin) * h * 0.02 + std::pow(std::abs(x - w / 2) / (w / 2), 2) * -h * 0.08;
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.98, 0.47, 0.42, 0.92);
    cairo_fill(cr);
    // The vortex: arcs turning with the frame.
    const double cx = w / 2, cy = surface + (h - surface) * 0.45;
    for (int k = 0; k < 4; ++k) {
        // Radii grow from 15% to 51% of the liquid's depth. In a full jar the largest can exceed
        // half the width, and the clip cuts it at the glass.
        const double r = (h - surface) * (0.15 + 0.12 * k);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, spin + k * 1.3, spin + k * 1.3 + 2.2);
    }
    cairo_set_source_rgba(cr, 1, 0.85, 0.8, 0.9);
    cairo_set_line_width(cr, w * 0.025);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // Bits of fruit flying around.
    for (int k = 0; k < 7; ++k) {
        const double a = spin * 1.4 + k * 0.9;
        const double r = w * (0.12 + 0.04 * (k % 3));
        // The height does not depend on the angle, so each bit swings sideways at its own level.
        // The 6% lift puts the first bit above the average surface while the jar is still shallow.
        const double y = surface + (h - surface) * (0.15 + 0.1 * k) - h * 0.06;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + std::cos(a) * r * 1.6, y, w * 0.03, 0, 2 * kPi);
    }
    cairo_set_source_rgba(cr, 0.95, 0.25, 0.2, 1);
    cairo_fill(cr);
    cairo_restore(cr);
    // Rattle marks near the rim: the jar shakes while the motor runs.
    if (frame < frameCount) {
        // Even and odd frames push the marks to opposite sides, about 2 pixels each way on a
        // 165-wide jar. Frames from frameCount on skip this block but keep the swirl.
        const double jig = (frame % 2 == 0 ? 1 : -1) * w * 0.012;
        for (int k = 0; k < 2; ++k) {
            const double r = w * (0.49 - 0.05 * k);
            cairo_new_sub_path(cr);
            // Short arcs around pi and 0 show only the left and right ends of each circle. They
            // are drawn after the restore, so the glass clip does not cut them.
            cairo_arc(cr, w / 2 + jig, lid + h * 0.16, r, kPi - 0.22, kPi + 0.22);
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2 + jig, lid + h * 0.16, r, -0.22, 0.22);
        }
        cairo_set_source_rgba(cr, 0.25, 0.25, 0.3, 0.75);
        cairo_set_line_width(cr, std::max(1.5, w * 0.02));
        cairo_stroke(cr);
    }
}

} // namespace assets

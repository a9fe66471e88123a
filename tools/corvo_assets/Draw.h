#pragma once
// Cairo drawing of the scene's pieces: the kitchen, the parrot, the cat and the props. Every function
// draws with the cairo context's current transform and leaves it as it found it. Pure functions of
// their arguments, so any thread may draw with its own context.
#include <cairo.h>
#include <cstdint>
#include <functional>

#include "Layout.h"
#include "Scene.h"

namespace assets {

void setColor(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Fill with the colour, then stroke a darker outline of the given width.
void fillOutline(cairo_t* cr, std::uint32_t fill, std::uint32_t outline, double width);

// Kitchen: the wall, window, shelf, sink with tap, counter, cabinets, blender and small decor.
void drawKitchen(cairo_t* cr, const Layout& layout);
// Water from the tap into the sink: amount 0 .. 1, an animation phase, drips after the tap closed.
void drawWater(cairo_t* cr, const Layout& layout, double amount, int phase, double drips);

// Kitchen objects centred on the origin, about `size` pixels across.
void drawItem(cairo_t* cr, Item item, double size);
// Electric guitar: body centred on the origin, neck along -x; about 390 pixels long at scale 1.
void drawGuitar(cairo_t* cr, double scale);
void drawHeart(cairo_t* cr, double size, double alpha);
// A squashed tomato: an irregular red blob with drips, the same for the same seed.
void drawSplat(cairo_t* cr, double radius, unsigned seed, double alpha);
void drawTomato(cairo_t* cr, double radius);

// Where the parrot's parts ended up, in device pixels.
struct ParrotAnchors {
    Pt head, beak, wingTipL, wingTipR, belly;
};
// `inFront` draws in body coordinates between the body and the wings (the held guitar).
ParrotAnchors drawParrot(cairo_t* cr, const Layout& layout, const ParrotPose& pose, double splat,
                         const std::function<void(cairo_t*)>& inFront);

// The cat Qoz, feet on the counter at its sitting spot plus state.x.
void drawCat(cairo_t* cr, const Layout& layout, const CatState& cat);

// One whole frame over a prepared kitchen surface.
void drawFrame(cairo_t* cr, const Layout& layout, const Frame& frame, cairo_surface_t* kitchen);

// Blender contents whirling, for the overlay frames: fills a w x h box.
void drawBlenderSwirl(cairo_t* cr, double w, double h, int frame, int frameCount);

} // namespace assets

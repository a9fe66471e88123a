#pragma once
// Glue between our bitmaps and Cairo, internal to the graphics module.
#include <cairo.h>

#include "Platform/Graphics/Image.h"

namespace pf::detail {

// A Cairo surface reading the image's pixels in place (no copy). The image must outlive the
// surface; Cairo only reads from it as a source. Opaque images are presented without alpha,
// which lets Cairo copy instead of blend.
cairo_surface_t* surfaceForImage(const Image& image);

cairo_filter_t filterFor(InterpolationQuality quality);

inline void setSourceColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

} // namespace pf::detail

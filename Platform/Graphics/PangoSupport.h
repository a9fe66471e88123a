#pragma once
// Pango plumbing shared by Font and TextLayout, internal to the graphics module. Pango font maps
// are not thread-safe, so each thread lays text out with its own font map and context; all of
// them share one configuration (no hinting, unrounded glyph positions) so that a text measures
// the same on every thread, at every size and on every canvas scale.
#include <pango/pangocairo.h>

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Graphics/Font.h"

namespace pf {

// The face part of a font, shared by every size of it.
struct FontFace {
    std::string name;     // as asked for
    std::string family;   // resolved family
    std::string families; // Pango family list: the family, then fallbacks for other scripts
    int weight = PANGO_WEIGHT_NORMAL;
    bool italic = false;
};

struct Font::Impl {
    Impl(std::shared_ptr<const FontFace> face, double size);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::shared_ptr<const FontFace> face;
    double size;
    PangoFontDescription* description;

    struct Metrics {
        double ascender = 0, descender = 0, lineHeight = 0;
    };
    const Metrics& metrics() const;

private:
    mutable std::once_flag m_metricsOnce;
    mutable Metrics m_metrics;
};

namespace detail {

// This thread's Pango context (created on first use, released when the thread ends).
PangoContext* pangoContext();
// A layout owned by this thread for quick measurements; callers set every property they use.
PangoLayout* scratchLayout();

} // namespace detail
} // namespace pf

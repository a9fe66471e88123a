/*
 * Turns a string, a style and a box into Pango lines that can be measured, hit-tested and drawn on
 * a canvas. A layout is configured, given its underlines and only then measured, because the line
 * pointers kept for drawing belong to that finished layout. Drawing replays those lines with the
 * colours, outline and shadow it is handed, so paint can change without a new layout. Static
 * measuring takes a shorter way, through a scratch layout and a cache that both belong to the
 * calling thread.
 */
#include "Platform/Graphics/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/CairoSupport.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/PangoSupport.h"

namespace pf {

// Named, not anonymous: the private class below keeps these as members.
namespace text_layout_parts {

// Pango counts in 1/1024 of a point, so 10.5 becomes 10752. Negative values become 0, and the cap
// at half of INT_MAX leaves Pango headroom to add to the result without overflowing.
int toPango(double points) {
    return int(std::clamp(points * PANGO_SCALE, 0.0, double(INT_MAX / 2)));
}

double fromPango(int units) {
    return double(units) / PANGO_SCALE;
}

// A clipped single line is laid out unwrapped and placed in the box by hand.
bool isSingleClippedLine(LineBreakMode mode, int numberOfLines) {
    return mode == LineBreakMode::Clip && numberOfLines == 1;
}

// Validation with an explicit length also rejects embedded nul bytes, so such text takes the
// replacement path too.
void setText(PangoLayout* layout, const std::string& text) {
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), int(text.size()));
        return;
    }
    // Pango would complain on standard error; show replacement characters instead.
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    // The repaired copy is nul-terminated, hence -1 for its length. Pango keeps its own copy, so
    // this one can be freed at once.
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
}

// Sets each property on every call, even to its default, because the scratch layout still carries
// the values of the previous measurement. Underlines are not handled here; the constructor adds
// them afterwards.
void configure(PangoLayout* layout, const std::string& text, const Font& font, Size box, LineBreakMode mode,
               int numberOfLines, TextAlignment alignment) {
    pango_layout_set_font_description(layout, font.impl().description);
    setText(layout, text);
    pango_layout_set_alignment(layout, alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    // A box without width means unlimited width. Ellipsizing needs a width to cut at, so the
    // truncating modes below also depend on this flag.
    const bool wraps = box.width > 0 && !isSingleClippedLine(mode, numberOfLines);
    pango_layout_set_width(layout, wraps ? toPango(box.width) : -1);
    // A word longer than the line still breaks (between characters) rather than overflowing.
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (wraps && mode == LineBreakMode::TruncateHead)
        ellipsize = PANGO_ELLIPSIZE_START;
    else if (wraps && mode == LineBreakMode::TruncateMiddle)
        ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    else if (wraps && mode == LineBreakMode::TruncateTail)
        ellipsize = PANGO_ELLIPSIZE_END;
    pango_layout_set_ellipsize(layout, ellipsize);
    int height = -1;
    // A negative height is Pango's way to limit lines per paragraph: numberOfLines 2 becomes -2. A
    // line limit wins over the box height, and INT_MAX leaves the height open when neither is
    // given.
    if (ellipsize != PANGO_ELLIPSIZE_NONE)
        height = numberOfLines > 0 ? -numberOfLines : box.height > 0 ? toPango(box.height) : INT_MAX;
    pango_layout_set_height(layout, height);
}

struct Line {
    // Borrowed from the layout, so it must not outlive the layout or any change to it.
    PangoLayoutLine* line;
    double x, baseline; // the line's origin in layout coordinates
};

struct Extents {
    double minX = 0, width = 0, height = 0, firstBaseline = 0;
    int lineCount = 0, totalLines = 0;
};

// Walks the visible lines and returns the union of their logical rectangles, in points. Lines
// beyond numberOfLines (0 for no limit) count only in totalLines. When lines is given, it also
// receives each visible line with its origin for drawing.
Extents extentsOf(PangoLayout* layout, int numberOfLines, std::vector<Line>* lines) {
    Extents e;
    // Pango gives even an empty text one line with a height; returning here makes its size zero,
    // as measure does.
    if (pango_layout_get_character_count(layout) == 0)
        return e;
    e.totalLines = pango_layout_get_line_count(layout);
    const int visible = numberOfLines > 0 ? std::min(numberOfLines, e.totalLines) : e.totalLines;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    int top = 0, bottom = 0, minX = INT_MAX, maxX = INT_MIN;
    for (int i = 0; i < visible; ++i) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(it);
        if (i == 0) {
            top = logical.y;
            e.firstBaseline = fromPango(baseline);
        }
        bottom = logical.y + logical.height;
        // Aligned lines start at different x, so the width spans from the leftmost start to the
        // rightmost end: lines at 10 to 90 and 30 to 70 give minX 10 and width 80.
        minX = std::min(minX, logical.x);
        maxX = std::max(maxX, logical.x + logical.width);
        if (lines) {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            PangoRectangle own;
            pango_layout_line_get_extents(line, nullptr, &own);
            // The iterator's rectangle is in layout coordinates and the line's own is relative to
            // its origin, so their difference is the origin that drawing has to move to.
            lines->push_back({line, fromPango(logical.x - own.x), fromPango(baseline)});
        }
        ++e.lineCount;
        if (!pango_layout_iter_next_line(it))
            break;
    }
    pango_layout_iter_free(it);
    if (e.lineCount > 0) {
        e.minX = fromPango(minX);
        e.width = fromPango(maxX - minX);
        e.height = fromPango(bottom - top);
    }
    return e;
}

// Labels measure the same strings again on every layout pass and while searching for a size, so
// each thread remembers its recent answers. Keys hold the face by value, never by address.
struct MeasureKey {
    std::string text;
    std::string families;
    int weight;
    bool italic;
    double size, width;
    LineBreakMode mode;
    int lines;
    bool operator==(const MeasureKey&) const = default;
};

// Must cover no field that equality ignores. Fields may share bits in the packed value, since a
// collision only costs an extra comparison.
struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& k) const {
        std::size_t h = std::hash<std::string_view>()(k.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string_view>()(k.families));
        mix(std::hash<double>()(k.size));
        mix(std::hash<double>()(k.width));
        mix(std::size_t(k.weight) << 8 | std::size_t(k.italic) << 4 | std::size_t(k.mode));
        mix(std::size_t(k.lines));
        return h;
    }
};

struct MeasureCache {
    static constexpr std::size_t kCapacity = 2048;
    static constexpr std::size_t kMaxText = 512; // longer texts are rare and not worth keeping
    std::unordered_map<MeasureKey, Size, MeasureKeyHash> entries;
    PangoContext* context = nullptr; // a new context (font change) invalidates every entry
    guint serial = 0;
};

// Call this for every lookup rather than keeping the reference: the check for a changed context
// happens here. Both pointer and serial are compared, since two contexts can have equal serials.
MeasureCache& measureCache() {
    thread_local MeasureCache cache;
    PangoContext* context = detail::pangoContext();
    const guint serial = pango_context_get_serial(context);
    if (cache.context != context || cache.serial != serial) {
        cache.entries.clear();
        cache.context = context;
        cache.serial = serial;
    }
    return cache;
}

} // namespace text_layout_parts
using namespace text_layout_parts;

// Counts constructed layouts on this thread; measurements through the scratch layout and moves do
// not add to it.
thread_local std::uint64_t t_layoutsMade = 0;

// Owns one reference to the layout. It sits behind a pointer, so moving a TextLayout leaves the
// borrowed lines valid.
struct TextLayout::Impl {
    PangoLayout* layout = nullptr;
    std::string text;
    TextStyle style;
    Size box;
    guint contextSerial = 0; // the lines are Pango's own, valid while the context is as it was
    Extents extents;
    std::vector<Line> lines;

    ~Impl() {
        if (layout)
            g_object_unref(layout);
    }
};

TextLayout::TextLayout(const std::string& text, const TextStyle& style, Size box) : m_impl(std::make_unique<Impl>()) {
    ++t_layoutsMade;
    m_impl->layout = pango_layout_new(detail::pangoContext());
    m_impl->text = text;
    m_impl->style = style;
    m_impl->box = box;
    m_impl->contextSerial = pango_context_get_serial(detail::pangoContext());
    configure(m_impl->layout, text, style.font, box, style.lineBreakMode, style.numberOfLines, style.alignment);
    if (!style.underlined.empty()) {
        PangoAttrList* attributes = pango_attr_list_new();
        for (const TextRange& r : style.underlined) {
            PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // Ranges are byte offsets, clamped to the text: location 3 with length 4 in a 5-byte
            // text underlines bytes 3 to 5, end excluded.
            a->start_index = guint(std::min(r.location, text.size()));
            a->end_index = guint(std::min(r.location + r.length, text.size()));
            // The list takes ownership of the attribute, and the layout takes its own reference to
            // the list, so only the list is released here.
            pango_attr_list_insert(attributes, a);
        }
        pango_layout_set_attributes(m_impl->layout, attributes);
        pango_attr_list_unref(attributes);
    }
    // Must come last: changing the layout after this would leave the stored lines dangling.
    m_impl->extents = extentsOf(m_impl->layout, style.numberOfLines, &m_impl->lines);
}

TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

Size TextLayout::size() const {
    return {m_impl->extents.width, m_impl->extents.height};
}

int TextLayout::lineCount() const {
    return m_impl->extents.lineCount;
}

// Text is lost in two ways: whole lines dropped by the line limit (2 visible of 5), or an ellipsis
// placed by Pango.
bool TextLayout::isTruncated() const {
    return m_impl->extents.lineCount < m_impl->extents.totalLines || pango_layout_is_ellipsized(m_impl->layout);
}

double TextLayout::firstBaseline() const {
    return m_impl->extents.firstBaseline;
}

// Gives the byte index where the character under the point starts, whichever half of it was hit,
// and nothing when Pango finds no text there.
std::optional<std::size_t> TextLayout::indexAt(Point p) const {
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(m_impl->layout, toPango(p.x), toPango(p.y), &index, &trailing))
        return std::nullopt;
    return std::size_t(index);
}

void TextLayout::draw(Canvas& canvas, Point origin) const {
    draw(canvas, origin, m_impl->style);
}

// Tells whether this layout can be reused for the given input. Colour, outline and shadow are left
// out because draw takes them separately; underlines count because they are built into the layout.
bool TextLayout::laysOut(const std::string& text, const TextStyle& style, Size box) const {
    const Impl& d = *m_impl;
    const auto sameRanges = [](const std::vector<TextRange>& a, const std::vector<TextRange>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TextRange& x, const TextRange& y) {
            return x.location == y.location && x.length == y.length;
        });
    };
    return d.box == box && d.style.font == style.font && d.style.alignment == style.alignment &&
           d.style.lineBreakMode == style.lineBreakMode && d.style.numberOfLines == style.numberOfLines &&
           sameRanges(d.style.underlined, style.underlined) && d.text == text &&
           d.contextSerial == pango_context_get_serial(detail::pangoContext());
}

std::uint64_t TextLayout::layoutsMade() {
    return t_layoutsMade;
}

// Takes only colour, outline and shadow from paint; alignment, line mode and underlines stay those
// the layout was made with.
void TextLayout::draw(Canvas& canvas, Point origin, const TextStyle& paint) const {
    const Impl& d = *m_impl;
    if (d.lines.empty())
        return;
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    // This case was laid out without a width, so Pango could not align it. The clip is set before
    // the shift so that it stays on the box while the text moves.
    if (isSingleClippedLine(d.style.lineBreakMode, d.style.numberOfLines) && d.box.width > 0) {
        cairo_rectangle(cr, 0, 0, d.box.width, d.box.height > 0 ? d.box.height : d.extents.height);
        cairo_clip(cr);
        // Negative when the text is wider than the box: 140 in 100 gives -40, so centring cuts 20
        // from each side and right alignment cuts 40 from the start.
        const double room = d.box.width - d.extents.width;
        const double shift = d.style.alignment == TextAlignment::Center  ? room / 2
                             : d.style.alignment == TextAlignment::Right ? room
                                                                         : 0;
        cairo_translate(cr, shift - d.extents.minX, 0);
    }

    const auto& outline = paint.outline;
    auto fill = [&](Color body, Color stroke) {
        if (outline && outline->width > 0) {
            // A leftover path would be stroked as well. Collecting all lines into one path and
            // stroking once keeps a translucent outline even where glyphs overlap.
            cairo_new_path(cr);
            for (const Line& l : d.lines) {
                cairo_move_to(cr, l.x, l.baseline);
                pango_cairo_layout_line_path(cr, l.line);
            }
            cairo_set_line_width(cr, outline->width);
            cairo_set_line_join(cr, outline->mitred ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
            detail::setSourceColor(cr, stroke);
            cairo_stroke(cr);
        }
        // The body goes over the stroke and hides its inner half, so with an opaque body an
        // outline of width 4 shows about 2 outside the glyphs.
        detail::setSourceColor(cr, body);
        for (const Line& l : d.lines) {
            cairo_move_to(cr, l.x, l.baseline);
            pango_cairo_show_layout_line(cr, l.line);
        }
    };

    if (const auto& shadow = paint.shadow; shadow && shadow->color.a > 0) {
        cairo_save(cr);
        cairo_translate(cr, shadow->offset.width, shadow->offset.height);
        // Drawn opaque then composited once, so stroke and fill do not darken where they overlap.
        cairo_push_group(cr);
        fill(shadow->color.withAlpha(1), shadow->color.withAlpha(1));
        cairo_pop_group_to_source(cr);
        // Painting stroke and fill separately at alpha 0.5 would reach 0.75 where they overlap;
        // the group keeps it at 0.5.
        cairo_paint_with_alpha(cr, shadow->color.a);
        cairo_restore(cr);
    }
    fill(paint.color, outline ? outline->color : paint.color);
    cairo_restore(cr);
}

Size TextLayout::measure(const std::string& text, const Font& font) {
    return measure(text, font, 0, LineBreakMode::WordWrap, 0);
}

// Looks in the cache first, and on a miss lays the text out on the scratch layout and stores the
// size. Texts above kMaxText leave key empty and skip both lookup and store.
Size TextLayout::measure(const std::string& text, const Font& font, double width, LineBreakMode mode,
                         int numberOfLines) {
    if (text.empty())
        return {};
    if (width <= 0) {
        width = 0; // every unwrapped measurement shares its cache entries
        if (mode != LineBreakMode::Clip)
            mode = LineBreakMode::WordWrap;
    }
    MeasureCache& cache = measureCache();
    const FontFace& face = *font.impl().face;
    std::optional<MeasureKey> key;
    if (text.size() <= MeasureCache::kMaxText) {
        key = MeasureKey{text, face.families, face.weight, face.italic, font.pointSize(), width, mode, numberOfLines};
        if (auto it = cache.entries.find(*key); it != cache.entries.end())
            return it->second;
    }
    PangoLayout* layout = detail::scratchLayout();
    configure(layout, text, font, Size{width, 0}, mode, numberOfLines, TextAlignment::Left);
    // No lines are collected, since the next measurement would invalidate them.
    const Extents e = extentsOf(layout, numberOfLines, nullptr);
    const Size size{e.width, e.height};
    if (key) {
        // Drops everything at once instead of tracking age, so the map never holds more than 2048
        // entries.
        if (cache.entries.size() >= MeasureCache::kCapacity)
            cache.entries.clear();
        cache.entries.emplace(std::move(*key), size);
    }
    return size;
}

// Builds a layout for this one call and discards it. Only the single-line clip mode confines the
// text to the rectangle; other modes can run past its bottom.
void TextLayout::drawInRect(Canvas& canvas, const std::string& text, const Rect& rect, const TextStyle& style) {
    if (text.empty())
        return;
    TextLayout(text, style, rect.size).draw(canvas, rect.origin);
}

} // namespace pf

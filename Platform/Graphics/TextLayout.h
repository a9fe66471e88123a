#pragma once
// Lays out and draws a UTF-8 text with one font: wrapping at a width by each script's own
// line-breaking rules (words for Latin text, between characters for Chinese and Japanese),
// alignment, a line limit, truncation with an ellipsis, and drawing with a colour, an optional
// shadow and an optional outline. Measuring is deterministic (no hinting) and cheap enough to be
// repeated while a label searches for the font size that fits. A TextLayout belongs to the
// thread that made it; the static helpers may be called from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {

class Canvas;

enum class TextAlignment { Left, Center, Right };

// Wrapping modes break long lines; with a line limit the text past the last line is dropped.
// Clipping and truncating modes wrap at words as well, and treat the last allowed line specially:
// clipped at the box's edge, or shortened with an ellipsis at its start, middle or end.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextShadow {
    Color color = Color::black(1.0 / 3);
    Size offset{0, -1};
};

struct TextOutline {
    Color color = Color::black();
    double width = 1;    // stroke width in points, centred on the glyph edges
    bool mitred = false; // sharp corners instead of round ones
};

// A span of the text in bytes of its UTF-8.
struct TextRange {
    std::size_t location = 0, length = 0;
};

struct TextStyle {
    TextStyle() = default;
    explicit TextStyle(Font f, Color c = Color::black()) : font(std::move(f)), color(c) {}

    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    int numberOfLines = 0; // 0: as many as the text needs
    std::optional<TextShadow> shadow;
    std::optional<TextOutline> outline;
    std::vector<TextRange> underlined; // single underline
};

class TextLayout {
public:
    // box.width <= 0: no wrapping (each paragraph one line); box.height <= 0: no height limit
    // (the height only matters to truncating modes).
    TextLayout(const std::string& text, const TextStyle& style, Size box = {});
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    // The bounding size of the lines drawn (0 x 0 for an empty text); not rounded.
    Size size() const;
    int lineCount() const;        // lines drawn
    bool isTruncated() const;     // an ellipsis was inserted or lines were dropped
    double firstBaseline() const; // from the top of the box
    // The byte offset of the character under a point (layout coordinates, as draw's origin), or
    // nothing when no character is there.
    std::optional<std::size_t> indexAt(Point p) const;
    // Draws with the box's top-left corner at origin; alignment works within the box's width.
    void draw(Canvas& canvas, Point origin) const;
    // The same lines painted with another style's colour, shadow and outline (which take no part in
    // the layout), so a view that keeps its layout can paint a shadow and the text from one.
    void draw(Canvas& canvas, Point origin, const TextStyle& paint) const;
    // Whether a layout made now of the text, style and box would be this one: the same text, font,
    // alignment, line breaking, line limit, underlines and box, on an unchanged font set-up.
    bool laysOut(const std::string& text, const TextStyle& style, Size box) const;
    // How many layouts this thread has made (a view's tests count them).
    static std::uint64_t layoutsMade();

    // One-line size of the text (line breaks in the text still start new lines).
    static Size measure(const std::string& text, const Font& font);
    // Size of the text wrapped at the width (<= 0: no wrapping).
    static Size measure(const std::string& text, const Font& font, double width,
                        LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    // Lays the text out in the rectangle and draws it from the rectangle's top.
    static void drawInRect(Canvas& canvas, const std::string& text, const Rect& rect, const TextStyle& style);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pf

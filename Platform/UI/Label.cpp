/*
 * Draws a text with optional shrinking, shadow and outline, and keeps the costly results between
 * draws. The setters store values and ask for a redraw; draw() goes through drawTextInRect(),
 * which builds the style, paints a blurred shadow first and then the text. Three caches save work:
 * the fitted font size, the text layout and the blurred shadow. Each is checked against the inputs
 * it was made from, so a setter must clear a cache by hand only where its value is not among them.
 */
#include "Platform/UI/Label.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Blur.h"
#include "Platform/Graphics/Canvas.h"

namespace pf {

Label::Label() : m_shadowCache(std::make_unique<BlurCache>()) {
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame), m_shadowCache(std::make_unique<BlurCache>()) {
    setUserInteractionEnabled(false);
}

// Defined here because the unique_ptr needs the complete BlurCache to delete it, and the header
// only declares that class.
Label::~Label() = default;

void Label::setText(const std::string& text) {
    if (text == m_text)
        return;
    m_text = text;
    m_layout.reset();
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    m_font = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color c) {
    m_textColor = c;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a) {
    m_alignment = a;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode m) {
    m_lineBreakMode = m;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n) {
    // A negative count becomes 0, which means no limit.
    m_numberOfLines = std::max(0, n);
    setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> c) {
    m_shadowColor = c;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void Label::setShadowBlur(double blur) {
    m_shadowBlur = std::max(0.0, blur);
    setNeedsDisplay();
}

void Label::setTextOutline(std::optional<TextOutline> outline) {
    m_outline = outline;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
    m_adjusts = on;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double f) {
    m_minimumScaleFactor = std::clamp(f, 0.0, 1.0);
    // The factor is not among the values effectiveFont() compares, so a size fitted under the old
    // factor would otherwise be reused.
    m_fit.reset();
    setNeedsDisplay();
}

// Answers the font itself when shrinking is off, the text is empty or the bounds have no width to
// fit into. Otherwise it searches for a size and keeps the result in m_fit, which is mutable
// because drawing and styling ask through const methods.
Font Label::effectiveFont() const {
    if (!m_adjusts || m_text.empty())
        return m_font;
    const Size box = bounds().size;
    if (box.width <= 0)
        return m_font;
    if (m_fit && m_fit->text == m_text && m_fit->fontName == m_font.name() && m_fit->fontSize == m_font.pointSize() &&
        m_fit->box == box && m_fit->lines == m_numberOfLines)
        return m_font.withSize(m_fit->result);

    const double floorSize = std::max(kMinimumFontSize, m_font.pointSize() * m_minimumScaleFactor);
    const auto fits = [&](double size) {
        const Font f = m_font.withSize(size);
        // A single line is judged by its width alone; the height of the bounds plays no part.
        if (m_numberOfLines == 1)
            return TextLayout::measure(m_text, f).width <= box.width;
        // Wrapped: every line within the width, all lines within the height and the limit.
        const Size wrapped = TextLayout::measure(m_text, f, box.width, LineBreakMode::WordWrap, 0);
        if (wrapped.width > box.width + 0.5)
            return false; // a word longer than the width
        if (box.height > 0 && wrapped.height > box.height)
            return false;
        if (m_numberOfLines > 0) {
            TextStyle style(f);
            // The limit is lifted for this layout so that lineCount() tells how many lines the
            // text needs, to be compared with the limit afterwards.
            style.numberOfLines = 0;
            TextLayout layout(m_text, style, {box.width, 0});
            if (layout.lineCount() > m_numberOfLines)
                return false;
        }
        return true;
    };
    // The largest of the sizes a point apart down from the font's that fits (the floor when none
    // does), found by halving: a few layouts whatever the span of sizes, each as long as the text.
    double size = m_font.pointSize();
    if (size > floorSize) {
        // With a 17 point font and a floor of 8.5 there are 9 steps. If 12 is the largest size
        // that fits, the search tries 13 (no), 10, 11 and 12 (yes) and ends at step 5. Halving
        // relies on smaller sizes fitting whenever a larger one does.
        const int steps = static_cast<int>(std::ceil(size - floorSize));
        int first = 0, last = steps; // the step that fits lies in [first, last]; the floor is taken untried
        while (first < last) {
            const int middle = first + (last - first) / 2;
            if (fits(size - middle))
                last = middle;
            else
                first = middle + 1;
        }
        // The last step can pass the floor: 17 - 9 is 8, which is raised to 8.5.
        size = std::max(floorSize, size - first);
    }
    m_fit = FitCache{m_text, m_font.name(), m_font.pointSize(), box, m_numberOfLines, size};
    return m_font.withSize(size);
}

TextStyle Label::textStyle() const {
    TextStyle style(effectiveFont(), m_textColor);
    style.alignment = m_alignment;
    style.lineBreakMode = m_lineBreakMode;
    style.numberOfLines = m_numberOfLines;
    // A fully clear colour leaves the style without a shadow, so no blur is computed for it
    // either.
    if (m_shadowColor && m_shadowColor->a > 0)
        style.shadow = TextShadow{*m_shadowColor, m_shadowOffset};
    style.outline = m_outline;
    return style;
}

void Label::draw(Canvas& canvas, const Rect&) {
    if (m_text.empty())
        return;
    drawTextInRect(canvas, bounds());
}

void Label::drawTextInRect(Canvas& canvas, const Rect& rect) {
    // The argument is evaluated first, so the blurred shadow is on the canvas before the text
    // covers it. The style that comes back has lost its shadow, or the text would add a hard one
    // as well.
    drawStyledText(canvas, rect, drawBlurredShadow(canvas, rect, textStyle()));
}

TextStyle Label::drawBlurredShadow(Canvas& canvas, const Rect& rect, TextStyle style) const {
    // Without a blur the style keeps its shadow, and the text's own drawing paints it hard.
    if (!style.shadow || m_shadowBlur <= 0)
        return style;
    const TextShadow shadow = *style.shadow;
    style.shadow.reset();
    const double scale = blurScaleFor(canvas);
    // The key has to name whatever changes the blurred picture, or a stale one would be shown. The
    // offset is left out because it is applied when the shape is drawn, and the outline's colour
    // because the shadow's colour replaces it.
    std::string key = m_text;
    key += '\n' + style.font.name() + ' ' + std::to_string(style.font.pointSize()) + ' ' +
           std::to_string(rect.width()) + 'x' + std::to_string(rect.height()) + ' ' + std::to_string(scale) + ' ' +
           blurKeyOf(shadow.color) + ' ' + std::to_string(m_shadowBlur) + ' ' + std::to_string(int(style.alignment)) +
           ' ' + std::to_string(int(style.lineBreakMode)) + ' ' + std::to_string(style.numberOfLines);
    if (style.outline)
        key += " o" + std::to_string(style.outline->width);
    const BlurredShape& shape = m_shadowCache->get(key, [&] {
        TextStyle dark = style;
        return blurShape(rect.size, m_shadowBlur, scale, shadow.color, [&](Canvas& off, Color c) {
            dark.color = c;
            if (dark.outline)
                dark.outline->color = c;
            // Drawn at the origin, so the kept shape does not depend on where the rectangle lies,
            // only on its size.
            drawStyledText(off, {0, 0, rect.width(), rect.height()}, dark);
        });
    });
    shape.draw(canvas, rect.offsetBy(shadow.offset.width, shadow.offset.height), shadow.color.a);
    return style;
}

void Label::drawStyledText(Canvas& canvas, const Rect& rect, const TextStyle& style) const {
    // Laid out again only when what the layout depends on changed: a long text (a subtitle cue) costs
    // its layout once, not once a frame. The blurred shadow and the text share it.
    if (!m_layout || !m_layout->laysOut(m_text, style, rect.size))
        m_layout.emplace(m_text, style, rect.size);
    // A layout 20 high in a rectangle 44 high starts 12 below its top. A taller layout gives a
    // negative offset and sticks out equally above and below.
    const double y = rect.y() + (rect.height() - m_layout->size().height) / 2;
    m_layout->draw(canvas, {rect.x(), y}, style);
}

Size Label::sizeThatFits(Size size) const {
    if (m_text.empty())
        return {0, 0};
    // Measures with the font as set, not the shrunk one, so the answer does not depend on the
    // present bounds.
    const Font f = m_font;
    Size s;
    if (m_numberOfLines == 1)
        s = TextLayout::measure(m_text, f);
    else
        s = TextLayout::measure(m_text, f, size.width > 0 ? size.width : 0, m_lineBreakMode, m_numberOfLines);
    // Rounding up keeps the box from being narrower than its text: 52.3 becomes 53.
    return {std::ceil(s.width), std::ceil(s.height)};
}

} // namespace pf

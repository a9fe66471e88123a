#pragma once
// A view that shows a read-only text in one font and colour: alignment, wrapping or truncation,
// a line limit, a shadow (hard, or blurred with a radius), an optional outline, and shrinking the
// font to fit the width. The text's layout and a blurred shadow are kept while text, style and size
// stay the same.
// The text is centred vertically in the bounds. Labels do not take touches unless asked.
// Owned by its superview like any view; main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/View.h"

namespace pf {

class BlurCache;

class Label : public View {
protected:
    friend class View;
    Label();
    explicit Label(const Rect& frame);

public:
    ~Label() override;
    const std::string& text() const { return m_text; }
    virtual void setText(const std::string& text);
    const Font& font() const { return m_font; }
    virtual void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode m);
    // 0: as many lines as the text needs.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int n);
    // A shadow drawn under the text; none while the colour is unset or fully clear.
    std::optional<Color> shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<Color> c);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset);
    // 0: a hard shadow; above 0 the shadow is blurred over about this many points.
    double shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(double blur);
    // A stroke around the glyphs under the fill (an outlined text).
    std::optional<TextOutline> textOutline() const { return m_outline; }
    void setTextOutline(std::optional<TextOutline> outline);

    // Shrinks the drawn font, not font(), until the text fits: its width on one line for
    // single-line labels, the bounds (and the line limit) for wrapped ones. Never below
    // minimumScaleFactor x the font's size, nor below kMinimumFontSize.
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double f);
    static constexpr double kMinimumFontSize = 1.0;

    // The font the text is drawn with now.
    Font effectiveFont() const;
    // The style the text is drawn with (effective font, colour, alignment, shadow, outline).
    TextStyle textStyle() const;

    void draw(Canvas& canvas, const Rect& rect) override;
    // Draws the text centred vertically in the rectangle; subclasses change how text is painted.
    virtual void drawTextInRect(Canvas& canvas, const Rect& rect);
    // The text's size when wrapped at size.width (multi-line labels) or on one line, rounded up.
    Size sizeThatFits(Size size) const override;

protected:
    // Lays the text out in the rectangle with the style and draws it centred vertically.
    void drawStyledText(Canvas& canvas, const Rect& rect, const TextStyle& style) const;
    // Draws the style's shadow blurred by shadowBlur() (when both are set) and answers the style
    // without it, ready for the text itself.
    TextStyle drawBlurredShadow(Canvas& canvas, const Rect& rect, TextStyle style) const;

private:
    std::string m_text;
    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Left;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncateTail;
    int m_numberOfLines = 1;
    std::optional<Color> m_shadowColor;
    Size m_shadowOffset{0, -1};
    double m_shadowBlur = 0;
    std::optional<TextOutline> m_outline;
    bool m_adjusts = false;
    double m_minimumScaleFactor = 0;

    struct FitCache {
        std::string text;
        std::string fontName;
        double fontSize = 0;
        Size box;
        int lines = 0;
        double result = 0;
    };
    mutable std::optional<FitCache> m_fit;
    // The text as last laid out for drawing, kept while text, style and size stay the same.
    mutable std::optional<TextLayout> m_layout;
    // A blurred shadow is drawn from here (kept in a view that draws it through const paths).
    std::unique_ptr<BlurCache> m_shadowCache;
};

} // namespace pf

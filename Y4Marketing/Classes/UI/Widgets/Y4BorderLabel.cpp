/*
 * Outlines label text by adding a stroke to the text style at draw time; the setters store a value
 * and ask for a redraw.
 */
#include "Y4Marketing/Classes/UI/Widgets/Y4BorderLabel.h"

#include "Platform/Core/Device.h"

Y4BorderLabel::Y4BorderLabel(const pf::Rect& frame)
    : Y4Label(frame), m_borderSize(pf::Device::isPad() ? 20 : 15), m_borderColor(pf::Color::rgb(254, 233, 225)) {
    setBackgroundColor(pf::Color::clear());
    setTextColor(pf::Color::rgb(107, 17, 17));
    setTextAlignment(pf::TextAlignment::Center);
    // This runs Y4Label::setFont(), so 36 or 29 also becomes the preferred size that later fitting
    // starts from.
    setFont(pf::Font::boldSystemFont(pf::Device::isPad() ? 36 : 29));
    setShadowOffset({0, 0});
}

void Y4BorderLabel::setBorderSize(double s) {
    m_borderSize = s;
    setNeedsDisplay();
}

void Y4BorderLabel::setBorderColor(pf::Color c) {
    m_borderColor = c;
    setNeedsDisplay();
}

// Stroke first in the border colour, then the fill in the text colour over it.
void Y4BorderLabel::drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) {
    pf::TextStyle style = textStyle();
    // A size of zero or less adds no outline to the style.
    if (m_borderSize > 0)
        style.outline = pf::TextOutline{m_borderColor, m_borderSize};
    drawStyledText(canvas, rect, style);
}

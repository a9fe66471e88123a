/*
 * Places the text by handing the base label a smaller, shifted rectangle to draw in; the alignment
 * is applied at each draw, so changing it only asks for a redraw.
 */
#include "Classes/Game/Secondary/VerticallyAlignedLabel.h"

#include <algorithm>

void VerticallyAlignedLabel::setVerticalAlignment(int alignment) {
    m_verticalAlignment = alignment;
    setNeedsDisplay();
}

pf::Rect VerticallyAlignedLabel::textRectForBoundsLimitedToNumberOfLines(const pf::Rect& bounds, int) const {
    // The text's own height at the bounds' width (the label's line limit applies to the measure).
    const double textHeight = std::min(sizeThatFits(bounds.size).height, bounds.height());
    pf::Rect r(bounds.origin, {bounds.width(), textHeight});
    // Never negative, since the text height is capped at the bounds. With height 100 and text 40,
    // the shift is 0 for Top, 60 for Bottom and 30 for any other value.
    const double spare = bounds.height() - textHeight;
    if (m_verticalAlignment == Bottom)
        r.origin.y = bounds.origin.y + spare;
    else if (m_verticalAlignment != Top)
        r.origin.y = bounds.origin.y + spare / 2;
    return r;
}

void VerticallyAlignedLabel::drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) {
    pf::Label::drawTextInRect(canvas, textRectForBoundsLimitedToNumberOfLines(rect, numberOfLines()));
}

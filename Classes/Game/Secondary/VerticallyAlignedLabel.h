#pragma once
// A label that puts its text at the top, in the middle (the default) or at the bottom of its
// frame. Owned by its superview; main thread.
#include "Platform/UI/Label.h"

class VerticallyAlignedLabel : public pf::Label {
public:
    enum VerticalAlignment { Top = 0, Middle = 1, Bottom = 2 };

    int verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int alignment);
    // Where the text goes within the bounds.
    pf::Rect textRectForBoundsLimitedToNumberOfLines(const pf::Rect& bounds, int numberOfLines) const;
    void drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) override;

private:
    int m_verticalAlignment = Middle;

protected:
    friend class pf::View;
    explicit VerticallyAlignedLabel(const pf::Rect& frame) : pf::Label(frame) {}
};

#pragma once
// A label with a thick, round-cornered outline around its letters (the fill drawn over the
// inner half of the outline). Owned by its superview; main thread only.
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"

class Y4BorderLabel : public Y4Label {
public:
    // Clear background, dark red centred bold text (36 points on a tablet, 29 elsewhere), a pale
    // pink outline 20 points wide on a tablet, 15 elsewhere.
protected:
    friend class pf::View;
    explicit Y4BorderLabel(const pf::Rect& frame = {});

public:
    double borderSize() const { return m_borderSize; }
    void setBorderSize(double s);
    pf::Color borderColor() const { return m_borderColor; }
    void setBorderColor(pf::Color c);

    void drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) override;

private:
    double m_borderSize;
    pf::Color m_borderColor;
};

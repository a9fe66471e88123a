#pragma once
// A plain filled shape for the video unit's cards and buttons: a vertical gradient (or one colour)
// in a rounded rectangle; a border is the view's own. Takes no touches. Main thread.
#include "Platform/Graphics/Color.h"
#include "Platform/UI/View.h"

class PlumoGradientView : public pf::View {
public:
protected:
    friend class pf::View;
    PlumoGradientView(const pf::Rect& frame, pf::Color top, pf::Color bottom, double cornerRadius = 0);

public:
    void draw(pf::Canvas& canvas, const pf::Rect& rect) override;
    // The same shape drawn into any view's canvas.
    static void fill(pf::Canvas& canvas, const pf::Rect& rect, pf::Color top, pf::Color bottom, double cornerRadius);

    pf::Color top() const { return m_top; }
    pf::Color bottom() const { return m_bottom; }
    double cornerRadius() const { return m_radius; }

private:
    pf::Color m_top, m_bottom;
    double m_radius;
};

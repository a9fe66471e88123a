#pragma once
// A button whose touch zone reaches beyond its frame by four offsets (above, below, left,
// right). Owned by its superview; main thread only.
#include "Platform/UI/Button.h"

class Y4BiggerButton : public pf::Button {
protected:
    friend class pf::View;
    explicit Y4BiggerButton(const pf::Rect& frame = {}) : pf::Button(frame) {}

public:
    // The button itself for points in (-left, -top, width + left + right, height + top + bottom),
    // whatever its visibility or state; never a subview.
    std::shared_ptr<pf::View> hitTest(pf::Point p) override;

    void setTouchZoneAllOffsets(double v);
    void setTouchZoneTopOffset(double v) { m_top = v; }
    void setTouchZoneBottomOffset(double v) { m_bottom = v; }
    void setTouchZoneLeftOffset(double v) { m_left = v; }
    void setTouchZoneLeftRight(double v) { m_right = v; }
    double touchZoneTopOffset() const { return m_top; }
    double touchZoneBottomOffset() const { return m_bottom; }
    double touchZoneLeftOffset() const { return m_left; }
    double touchZoneLeftRight() const { return m_right; }

private:
    double m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
};

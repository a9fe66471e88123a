/*
 * Widens a button's hit area while its frame stays unchanged.
 */
#include "Y4Marketing/Classes/UI/Widgets/Y4BiggerButton.h"

std::shared_ptr<pf::View> Y4BiggerButton::hitTest(pf::Point p) {
    const pf::Rect f = frame();
    // With offsets of 10, a 40 by 20 button gets a 60 by 40 zone.
    const pf::Rect zone(-m_left, -m_top, f.width() + m_left + m_right, f.height() + m_top + m_bottom);
    return zone.contains(p) ? shared_from_this() : nullptr;
}

void Y4BiggerButton::setTouchZoneAllOffsets(double v) {
    m_top = m_bottom = m_left = m_right = v;
}

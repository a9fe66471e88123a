/*
 * Keeps an on/off state, flips it when a touch is released on or near the control, and paints a
 * pill with a round knob. Both setOn() and a tap change the state through the same path, but the
 * event is sent from endTracking() alone.
 */
#include "Platform/UI/Switch.h"

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Touch.h"

namespace pf {

Switch::Switch() : Control(Rect(0, 0, kWidth, kHeight)) {}

Switch::Switch(const Rect& frame) : Control(Rect(frame.x(), frame.y(), kWidth, kHeight)) {}

// The second argument is ignored; the knob changes sides at the next draw.
void Switch::setOn(bool on, bool) {
    if (on == m_on)
        return;
    m_on = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(Color c) {
    m_onTint = c;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch* touch, const Event*) {
    if (!touch || !isPointInsideWithSlop(touch->locationInView(this)))
        return;
    setOn(!m_on);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::draw(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    const double r = b.height() / 2;
    if (m_on) {
        canvas.fillRoundedRect(b, r, m_onTint);
    } else {
        canvas.fillRoundedRect(b, r, Color::rgb(229, 229, 229));
        canvas.fillRoundedRect(b.insetBy(1.5, 1.5), r - 1.5, Color::white());
    }
    // At a height of 31 the knob is 28 wide; in bounds 51 wide from 0 its left edge is at 1.5 when
    // off and 51 - 28 - 1.5 = 21.5 when on.
    const double knob = b.height() - 3;
    const double x = m_on ? b.maxX() - knob - 1.5 : b.minX() + 1.5;
    canvas.fillEllipse({x, b.minY() + 2, knob, knob}, Color::black(0.12));
    canvas.fillEllipse({x, b.minY() + 1.5, knob, knob}, Color::white());
}

} // namespace pf

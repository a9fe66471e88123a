/*
 * Puts two buttons side by side and turns their taps into steps of a bounded value. A tap runs
 * decrement() or increment(), then stepBy(), which goes through setValue() for clamping and sends
 * the event itself. refresh() brings the buttons in line with the value, limits and tint, so code
 * that changes one of these must end there.
 */
#include "Platform/UI/Stepper.h"

#include <algorithm>

#include "Platform/UI/Button.h"

namespace pf {

Stepper::Stepper() : Control(Rect(0, 0, kWidth, kHeight)) {
    build();
}

Stepper::Stepper(const Rect& frame) : Control(Rect(frame.x(), frame.y(), kWidth, kHeight)) {
    build();
}

void Stepper::build() {
    const double half = kWidth / 2;
    m_minus = Button::custom(Rect(0, 0, half, kHeight));
    m_minus->setTitle(std::string("-"));
    m_plus = Button::custom(Rect(half, 0, half, kHeight));
    m_plus->setTitle(std::string("+"));
    for (const auto& b : {m_minus, m_plus}) {
        b->setBorderWidth(1);
        addSubview(b);
    }
    setCornerRadius(4);
    // The handlers hold a bare this, so they must not outlive the stepper; their subscriptions are
    // kept in m_actions.
    m_actions += m_minus->addAction(ControlEvent::TouchUpInside, [this] { decrement(); });
    m_actions += m_plus->addAction(ControlEvent::TouchUpInside, [this] { increment(); });
    refresh();
}

void Stepper::setValue(double value) {
    m_value = std::clamp(value, m_minimum, m_maximum);
    refresh();
}

void Stepper::setMinimumValue(double v) {
    m_minimum = v;
    // Keeps the minimum at or below the maximum, as std::clamp in setValue() requires.
    m_maximum = std::max(m_maximum, v);
    setValue(m_value);
}

void Stepper::setMaximumValue(double v) {
    m_maximum = v;
    m_minimum = std::min(m_minimum, v);
    setValue(m_value);
}

void Stepper::setStepValue(double v) {
    if (v > 0)
        m_step = v;
}

void Stepper::setTintColor(Color c) {
    m_tint = c;
    refresh();
}

void Stepper::decrement() {
    stepBy(-m_step);
}

void Stepper::increment() {
    stepBy(m_step);
}

void Stepper::stepBy(double delta) {
    if (!isEnabled())
        return;
    const double before = m_value;
    setValue(m_value + delta);
    // Compared after clamping: from 99.5 with a limit of 100, a step of 1 lands on 100 and is
    // reported, while a further step changes nothing and is not.
    if (m_value != before)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Stepper::refresh() {
    for (const auto& b : {m_minus, m_plus}) {
        if (!b)
            continue;
        b->setTitleColor(m_tint);
        b->setBorderColor(m_tint);
    }
    if (m_minus)
        m_minus->setEnabled(m_value > m_minimum);
    if (m_plus)
        m_plus->setEnabled(m_value < m_maximum);
}

} // namespace pf

#include "Platform/UI/Control.h"

#include <algorithm>

#include "Platform/UI/Touch.h"

namespace pf {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

void Control::addTarget(const void* target, unsigned events, Action action) {
    if (!action || !events)
        return;
    m_actions.push_back({target, events, std::make_shared<Action>(std::move(action))});
}

void Control::removeTarget(const void* target, unsigned events) {
    for (auto& ta : m_actions)
        if (!target || ta.target == target)
            ta.events &= ~events;
    std::erase_if(m_actions, [](const TargetAction& ta) { return ta.events == 0; });
}

bool Control::hasActionsForControlEvents(unsigned events) const {
    return std::any_of(m_actions.begin(), m_actions.end(), [&](const auto& ta) { return (ta.events & events) != 0; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = weak_from_this().lock(); // an action may let the control go
    std::vector<std::shared_ptr<Action>> due;
    for (const auto& ta : m_actions)
        if (ta.events & events)
            due.push_back(ta.action);
    for (const auto& a : due)
        (*a)();
}

void Control::setEnabled(bool e) {
    if (e == m_enabled)
        return;
    m_enabled = e;
    setNeedsDisplay();
}

void Control::setSelected(bool s) {
    if (s == m_selected)
        return;
    m_selected = s;
    setNeedsDisplay();
}

void Control::setHighlighted(bool h) {
    if (h == m_highlighted)
        return;
    m_highlighted = h;
    setNeedsDisplay();
}

unsigned Control::state() const {
    unsigned s = ControlState::Normal;
    if (m_highlighted)
        s |= ControlState::Highlighted;
    if (!m_enabled)
        s |= ControlState::Disabled;
    if (m_selected)
        s |= ControlState::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    m_hAlign = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    m_vAlign = a;
    setNeedsLayout();
}

bool Control::isPointInsideWithSlop(Point p) const {
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

bool Control::beginTracking(const Touch&, const Event*) {
    return true;
}

bool Control::continueTracking(const Touch&, const Event*) {
    return true;
}

void Control::endTracking(const Touch*, const Event*) {}

void Control::cancelTracking(const Event*) {}

// Touches a control receives end with it: they do not travel up the responder chain.
void Control::touchesBegan(const TouchSet& touches, const Event* event) {
    if (!m_enabled || m_tracking || touches.empty())
        return;
    auto keep = shared_from_this();
    const Touch& touch = *touches.front();
    m_trackedTouch = &touch;
    m_touchInside = true;
    m_tracking = beginTracking(touch, event);
    setHighlighted(true);
    unsigned events = ControlEvent::TouchDown;
    if (touch.tapCount() > 1)
        events |= ControlEvent::TouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches, const Event* event) {
    if (!m_trackedTouch || touches.empty() || touches.front().get() != m_trackedTouch)
        return;
    auto keep = shared_from_this();
    const Touch& touch = *touches.front();
    const bool wasInside = m_touchInside;
    m_touchInside = isPointInsideWithSlop(touch.locationInView(this));
    setHighlighted(m_touchInside);
    if (m_tracking)
        m_tracking = continueTracking(touch, event);
    unsigned events = m_touchInside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    if (wasInside != m_touchInside)
        events |= m_touchInside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event* event) {
    if (!m_trackedTouch || touches.empty() || touches.front().get() != m_trackedTouch)
        return;
    auto keep = shared_from_this();
    const Touch& touch = *touches.front();
    m_touchInside = isPointInsideWithSlop(touch.locationInView(this));
    m_trackedTouch = nullptr;
    if (m_tracking)
        endTracking(&touch, event);
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(m_touchInside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    m_touchInside = false;
}

void Control::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (!m_trackedTouch || touches.empty() || touches.front().get() != m_trackedTouch)
        return;
    auto keep = shared_from_this();
    m_trackedTouch = nullptr;
    if (m_tracking)
        cancelTracking(event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

} // namespace pf

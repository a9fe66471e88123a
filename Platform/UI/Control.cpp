/*
 * Turns a single tracked touch into control events and runs the actions registered for them. The
 * touch handlers update the tracking flags and the highlight first, then pass a mask of events to
 * sendActionsForControlEvents(), which picks matching entries from a shared action table. That
 * table is held by shared_ptr so that subscriptions can refer to it weakly and outlive the
 * control. Actions may remove registrations or release the control, so handlers and dispatch hold
 * references while they run.
 */
#include "Platform/UI/Control.h"

#include <algorithm>

#include "Platform/UI/Touch.h"

namespace pf {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

std::uint64_t Control::add(const void* target, unsigned events, Action action) {
    // Returns 0 when there is nothing to register. Real ids start at 1, so addAction() can take 0
    // as failure and return an empty Subscription.
    if (!action || !events)
        return 0;
    const std::uint64_t id = m_table->next++;
    // The action sits behind a shared_ptr so that dispatch can hold on to it: an action that
    // removes its own entry is not destroyed while it runs.
    m_table->actions.push_back({target, events, std::make_shared<Action>(std::move(action)), id});
    return id;
}

void Control::addTarget(const void* target, unsigned events, Action action) {
    // The id is dropped, so the target pointer is the way to remove this entry later. Adding the
    // same target twice makes two entries, and both run.
    add(target, events, std::move(action));
}

Subscription Control::addAction(unsigned events, Action action) {
    // Keyed by the table, so no removeTarget(pointer) takes it.
    const std::uint64_t id = add(m_table.get(), events, std::move(action));
    if (!id)
        return {};
    // Held weakly, so a handle does not keep the table alive. Once the control is gone, lock()
    // fails: cancelling does nothing and the second function reports false. Entries are found by
    // id because positions in the vector shift as others are removed.
    std::weak_ptr<ActionTable> table = m_table;
    auto find = [table, id](const std::shared_ptr<ActionTable>& t) {
        return std::find_if(t->actions.begin(), t->actions.end(), [id](const TargetAction& ta) { return ta.id == id; });
    };
    return Subscription(
        [table, find] {
            if (auto t = table.lock()) {
                auto it = find(t);
                if (it != t->actions.end()) {
                    auto doomed = std::move(*it); // the action may own what removes more
                    t->actions.erase(it);
                }
            }
        },
        [table, find] {
            auto t = table.lock();
            return t && find(t) != t->actions.end();
        });
}

void Control::removeTarget(const void* target, unsigned events) {
    // Clears bits rather than whole entries. One registered for TouchDown and TouchUpInside (0x41)
    // that loses TouchUpInside (0x40) stays with 0x01, and goes only when no bits are left. A null
    // target matches every entry, those made by addAction() included.
    for (auto& ta : m_table->actions)
        if (!target || ta.target == target)
            ta.events &= ~events;
    std::erase_if(m_table->actions, [](const TargetAction& ta) { return ta.events == 0; });
}

bool Control::hasActionsForControlEvents(unsigned events) const {
    return std::any_of(m_table->actions.begin(), m_table->actions.end(),
                       [&](const auto& ta) { return (ta.events & events) != 0; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    // lock() yields null instead of throwing if no shared_ptr owns the control yet.
    auto keep = weak_from_this().lock(); // an action may let the control go
    auto table = m_table;
    // A snapshot, since actions may change the table while it is being walked. Actions added
    // during the round wait for the next one, and an entry matching several bits of the mask runs
    // once.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Action>>> due;
    for (const auto& ta : table->actions)
        if (ta.events & events)
            due.emplace_back(ta.id, ta.action);
    for (const auto& [id, a] : due) {
        // An action removed by an earlier one of this round is not run.
        const bool live = std::any_of(table->actions.begin(), table->actions.end(),
                                      [id = id](const TargetAction& ta) { return ta.id == id; });
        if (live)
            (*a)();
    }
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
    // The flags combine into one number, so disabled and selected gives 2 | 4 = 6. Button uses
    // this value as its map key.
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
    // Negative insets grow the rectangle. For bounds of 100 x 40 at the origin, a point at (-60,
    // 20) still counts as inside.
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
    // While one touch is tracked, further ones are ignored, and only the first touch of a set is
    // looked at.
    if (!m_enabled || m_tracking || touches.empty())
        return;
    auto keep = shared_from_this();
    const Touch& touch = *touches.front();
    // Kept as an identity only: later handlers compare this address and do not read through it.
    m_trackedTouch = &touch;
    m_touchInside = true;
    // A false answer switches off the later tracking hooks, but m_trackedTouch stays set, so drag
    // and up events are still sent.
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
    // Position and crossing go out in one mask. A finger that moves from inside to 80 points
    // beyond the edge sends TouchDragOutside | TouchDragExit (0x28) in a single call.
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
    // Tracking and highlight are cleared before the actions run, so they see a control ready for a
    // new touch. m_touchInside is reset only afterwards, so they can still read it; that late
    // write is why keep must hold the control.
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
    // Cancelling calls cancelTracking() in place of endTracking() and sends no up event, so
    // actions for TouchUpInside do not run.
    m_trackedTouch = nullptr;
    if (m_tracking)
        cancelTracking(event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

} // namespace pf

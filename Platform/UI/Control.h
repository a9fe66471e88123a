#pragma once
// The base of views that turn touches into actions (buttons, switches, text fields): enabled,
// highlighted and selected states, touch tracking with the usual drag margin, and target-action
// pairs per control event. A target only names a registration (for removal); the action is a
// function. addAction() registers an action without a target and returns a Subscription that
// removes it when it goes (whichever of the control and the handle goes first). Owned by its
// superview; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {

namespace ControlEvent {
constexpr unsigned TouchDown = 1u << 0;
constexpr unsigned TouchDownRepeat = 1u << 1; // a second or later tap in quick succession
constexpr unsigned TouchDragInside = 1u << 2;
constexpr unsigned TouchDragOutside = 1u << 3;
constexpr unsigned TouchDragEnter = 1u << 4;
constexpr unsigned TouchDragExit = 1u << 5;
constexpr unsigned TouchUpInside = 1u << 6;
constexpr unsigned TouchUpOutside = 1u << 7;
constexpr unsigned TouchCancel = 1u << 8;
constexpr unsigned ValueChanged = 1u << 12;
constexpr unsigned EditingDidBegin = 1u << 16;
constexpr unsigned EditingChanged = 1u << 17;
constexpr unsigned EditingDidEnd = 1u << 18;
constexpr unsigned EditingDidEndOnExit = 1u << 19;
constexpr unsigned AllTouchEvents = 0x0FFFu;
constexpr unsigned AllEvents = 0xFFFFFFFFu;
} // namespace ControlEvent

namespace ControlState {
constexpr unsigned Normal = 0;
constexpr unsigned Highlighted = 1u << 0;
constexpr unsigned Disabled = 1u << 1;
constexpr unsigned Selected = 1u << 2;
} // namespace ControlState

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    using Action = std::function<void()>;
    // A touch that strays this far outside the bounds still counts as inside.
    static constexpr double kTouchSlop = 70;

protected:
    friend class View;
    Control();
    explicit Control(const Rect& frame);

public:
    void addTarget(const void* target, unsigned events, Action action);
    [[nodiscard]] Subscription addAction(unsigned events, Action action);
    // target == nullptr: every target of those events.
    void removeTarget(const void* target, unsigned events = ControlEvent::AllEvents);
    bool hasActionsForControlEvents(unsigned events) const;
    // Runs the actions registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool h);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_hAlign; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return m_vAlign; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

protected:
    // Tracking hooks; answer false from beginTracking/continueTracking to stop tracking.
    virtual bool beginTracking(const Touch& touch, const Event* event);
    virtual bool continueTracking(const Touch& touch, const Event* event);
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);
    bool isPointInsideWithSlop(Point p) const;

private:
    struct TargetAction {
        const void* target;
        unsigned events;
        std::shared_ptr<Action> action;
        std::uint64_t id;
    };
    struct ActionTable {
        std::vector<TargetAction> actions;
        std::uint64_t next = 1;
    };
    std::uint64_t add(const void* target, unsigned events, Action action);
    // Shared with the subscriptions, which may outlive the control.
    std::shared_ptr<ActionTable> m_table = std::make_shared<ActionTable>();
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    const Touch* m_trackedTouch = nullptr;
    ContentHorizontalAlignment m_hAlign = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment m_vAlign = ContentVerticalAlignment::Center;
};

} // namespace pf

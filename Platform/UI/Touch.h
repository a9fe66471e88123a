#pragma once
// One finger on the screen and the event that reports it. A touch keeps its identity (the same
// object) from the moment its finger goes down until it is lifted or cancelled; the window that
// tracks it updates it in place. Main thread only.
#include <cstdint>
#include <memory>

#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/View.h"

namespace pf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    Touch(std::uint64_t identifier, Point windowLocation, double timestamp);

    // The backend's finger number (distinct among the touches down at one time).
    std::uint64_t identifier() const { return m_identifier; }
    TouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    // Taps in quick succession at about the same place count up (a double tap has 2).
    int tapCount() const { return m_tapCount; }
    // The view the touch began in (it keeps receiving the touch wherever the finger moves).
    std::shared_ptr<View> view() const { return m_view.lock(); }
    std::shared_ptr<Window> window() const { return m_window.lock(); }
    // view == nullptr: in the window's coordinates.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

private:
    friend class Window;
    Point toView(Point windowPoint, const View* view) const;

    std::uint64_t m_identifier;
    TouchPhase m_phase = TouchPhase::Began;
    Point m_location;
    Point m_previous;
    double m_timestamp;
    int m_tapCount = 1;
    std::weak_ptr<View> m_view;
    std::weak_ptr<Window> m_window;
    bool m_delivered = false; // false: the touch found no view (or was refused) and is only tracked
};

class Event {
public:
    Event(double timestamp, TouchSet all) : m_timestamp(timestamp), m_all(std::move(all)) {}
    double timestamp() const { return m_timestamp; }
    // Every touch down in the window at the time, the one that changed included.
    const TouchSet& allTouches() const { return m_all; }
    TouchSet touchesForView(const View* view) const;

private:
    double m_timestamp;
    TouchSet m_all;
};

} // namespace pf

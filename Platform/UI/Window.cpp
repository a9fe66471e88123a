/*
 * Roots a view tree and feeds it touches: each raw finger event becomes a change to a Touch, which
 * goes to the view found under the finger when it went down. The maps of touches and start points
 * are keyed by finger; an entry lives from Began to Ended or Cancelled, and a later phase for an
 * unknown finger is dropped. Key status and visibility changes are passed on to Application, which
 * works only while a shared_ptr owns the window.
 */
#include "Platform/UI/Window.h"

#include <cmath>

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

namespace pf {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
    m_hidden = true;
    m_window = this;
}

Window::~Window() {
    // Subviews are shared and may outlive the window, so their pointer back to it is cleared here.
    for (auto& sub : m_subviews)
        sub->setWindow(nullptr);
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    if (auto self = std::static_pointer_cast<Window>(weak_from_this().lock()))
        Application::shared().setKeyWindow(self);
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::hiddenDidChange() {
    // Open touches are cancelled before Application hears of the change, so handlers get their
    // touchesCancelled first.
    if (isHidden())
        cancelAllTouches();
    if (auto self = std::static_pointer_cast<Window>(weak_from_this().lock()))
        Application::shared().windowVisibilityChanged(self);
}

void Window::setRootViewControllerWithView(std::shared_ptr<ViewController> controller, std::shared_ptr<View> view) {
    auto old = m_rootView.lock();
    // The old view is removed only if it is still our direct child; one moved elsewhere since
    // stays where it is. A null view just leaves the window without a root view.
    if (old && old != view && old->superview().get() == this)
        old->removeFromSuperview();
    m_rootController = std::move(controller);
    m_rootView = view;
    if (view) {
        view->setFrame(bounds());
        insertSubviewAtIndex(view, 0);
    }
}

void Window::render(Canvas& canvas) {
    layoutIfNeeded();
    drawSubtree(canvas);
}

// Only delivered touches whose view still exists count. A second finger on the same view needs
// multiple touch enabled there; on different views, either one being exclusive is enough to
// refuse.
bool Window::refusesNewTouchOn(const View* hit) const {
    for (const auto& [id, t] : m_touches) {
        if (!t->m_delivered)
            continue;
        auto v = t->view();
        if (!v)
            continue;
        if (v.get() == hit && !hit->isMultipleTouchEnabled())
            return true;
        if (v.get() != hit && (v->isExclusiveTouch() || hit->isExclusiveTouch()))
            return true;
    }
    return false;
}

void Window::sendTouch(std::uint64_t finger, TouchPhase phase, Point location, double timestamp) {
    auto keepAlive = weak_from_this().lock(); // a handler may release the window
    std::shared_ptr<Touch> touch;
    if (phase == TouchPhase::Began) {
        if (m_touches.count(finger)) // the backend lost an end: close the old touch first
            sendTouch(finger, TouchPhase::Cancelled, location, timestamp);
        touch = std::make_shared<Touch>(finger, location, timestamp);
        touch->m_window = std::static_pointer_cast<Window>(weak_from_this().lock());
        // The interval runs from the end of the last tap to this touch's start, so three quick
        // taps in one place count 1, 2, 3.
        const bool repeat =
            m_lastTapTime >= 0 && timestamp - m_lastTapTime <= kMultiTapInterval &&
            std::hypot(location.x - m_lastTapPoint.x, location.y - m_lastTapPoint.y) <= kMultiTapDistance;
        touch->m_tapCount = repeat ? m_lastTapCount + 1 : 1;
        // A finger finds what is shown: a layout still pending (a screen just resized into a form
        // sheet, with nothing drawn since) is done first, as drawing would do it.
        layoutIfNeeded();
        auto hit = hitTest(location);
        // A refused touch stays in the maps and in later events, but no view is ever called for
        // it.
        if (hit && !refusesNewTouchOn(hit.get())) {
            touch->m_view = hit;
            touch->m_delivered = true;
        }
        m_touches[finger] = touch;
        m_touchStarts[finger] = location;
    } else {
        auto it = m_touches.find(finger);
        if (it == m_touches.end())
            return;
        touch = it->second;
        touch->m_previous = touch->m_location;
        touch->m_location = location;
        touch->m_timestamp = timestamp;
        touch->m_phase = phase;
    }
    for (auto& [id, other] : m_touches)
        if (other != touch && (other->m_phase == TouchPhase::Began || other->m_phase == TouchPhase::Moved))
            other->m_phase = TouchPhase::Stationary;

    // Collected before the erase below, so the event still lists the touch that is ending.
    TouchSet all;
    for (auto& [id, t] : m_touches)
        all.push_back(t);
    const Event event(timestamp, all);
    const TouchSet touches{touch};

    // The entry goes before the handler runs, so a handler that hides the window does not cancel
    // this touch again.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        const Point start = m_touchStarts[finger];
        m_touches.erase(finger);
        m_touchStarts.erase(finger);
        const bool tap =
            phase == TouchPhase::Ended && std::hypot(location.x - start.x, location.y - start.y) <= kMultiTapDistance;
        // A drag or cancel stores -1, which makes the next touch count from 1.
        m_lastTapTime = tap ? timestamp : -1;
        m_lastTapPoint = location;
        m_lastTapCount = tap ? touch->m_tapCount : 0;
    }
    auto view = touch->m_delivered ? touch->view() : nullptr;
    if (!view)
        return;
    switch (phase) {
    case TouchPhase::Began:
        view->touchesBegan(touches, &event);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        view->touchesMoved(touches, &event);
        break;
    case TouchPhase::Ended:
        view->touchesEnded(touches, &event);
        break;
    case TouchPhase::Cancelled:
        view->touchesCancelled(touches, &event);
        break;
    }
}

void Window::cancelAllTouches() {
    // Works on a copy, since sendTouch erases from m_touches and would invalidate the loop's
    // iterator.
    std::vector<std::pair<std::uint64_t, Point>> open;
    for (auto& [id, t] : m_touches)
        open.emplace_back(id, t->m_location);
    for (auto& [id, p] : open)
        sendTouch(id, TouchPhase::Cancelled, p, RunLoop::main().now());
}

} // namespace pf

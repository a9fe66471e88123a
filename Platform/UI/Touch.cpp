/*
 * Converts a touch's stored window positions to a given view's coordinates, and picks an event's
 * touches by their view.
 */
#include "Platform/UI/Touch.h"

#include "Platform/UI/Window.h"

namespace pf {

// Both positions start equal, so the first movement measured is zero.
Touch::Touch(std::uint64_t identifier, Point windowLocation, double timestamp)
    : m_identifier(identifier), m_location(windowLocation), m_previous(windowLocation), m_timestamp(timestamp) {}

Point Touch::toView(Point windowPoint, const View* view) const {
    if (!view)
        return windowPoint;
    auto w = m_window.lock();
    // Without a window, the point is taken in the coordinates of the view's root.
    if (!w)
        return view->convertPointFromView(windowPoint, nullptr);
    return view->convertPointFromView(windowPoint, w.get());
}

Point Touch::locationInView(const View* view) const {
    return toView(m_location, view);
}

Point Touch::previousLocationInView(const View* view) const {
    return toView(m_previous, view);
}

TouchSet Event::touchesForView(const View* view) const {
    TouchSet out;
    for (const auto& t : m_all)
        if (auto v = t->view(); v && v.get() == view)
            out.push_back(t);
    return out;
}

} // namespace pf

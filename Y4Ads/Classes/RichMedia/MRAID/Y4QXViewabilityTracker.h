#pragma once
// Follows whether an inline ad can be seen: its view is in a window, neither it nor a view above it
// in the tree is hidden or fully transparent, some of it lies inside the window (and inside every
// clipping view above it), and no screen shown over the one it is on (a presented screen or another
// view at the window's level) covers it. It checks when started and then every kInterval seconds on
// the main run loop, and tells its handler each time the answer changes. Owned by the ad's view or
// controller, which it does not keep alive; main thread.
#include <functional>
#include <memory>

#include "Platform/Core/RunLoop.h"

namespace pf {
class View;
}

class Y4QXViewabilityTracker {
public:
    static constexpr double kInterval = 0.25;
    using Handler = std::function<void(bool viewable)>;

    Y4QXViewabilityTracker(std::weak_ptr<pf::View> view, Handler handler);
    Y4QXViewabilityTracker(const Y4QXViewabilityTracker&) = delete;
    Y4QXViewabilityTracker& operator=(const Y4QXViewabilityTracker&) = delete;

    // Checks now, then on the timer; the first answer is told whatever it is.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // Checks now and tells a change.
    void check();
    bool isViewable() const { return m_viewable; }

    static bool isOnScreen(const pf::View& view);

private:
    std::weak_ptr<pf::View> m_view;
    Handler m_handler;
    pf::Subscription m_timer;
    bool m_viewable = false;
    bool m_told = false;
};

#pragma once
// A window: the root of a view tree placed on the screen. It shows its root view controller's
// view, routes touches to the views under the fingers, and draws its tree into a canvas for the
// backend. Owned by the app (a shared object); the application also keeps every visible window.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "Platform/UI/Touch.h"
#include "Platform/UI/View.h"

namespace pf {

class ViewController; // the view-controller layer over this one

class Window : public View {
protected:
    friend class View;
    Window(); // the main screen's bounds
    explicit Window(const Rect& frame);

public:
    ~Window() override;

    // A new window is hidden; this makes it the key window (the one that receives input first)
    // and shows it above the windows already shown.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The root view controller; its view fills the window below every other subview.
    template <class Controller> void setRootViewController(const std::shared_ptr<Controller>& controller) {
        setRootViewControllerWithView(controller, controller ? controller->view() : nullptr);
    }
    void setRootViewControllerWithView(std::shared_ptr<ViewController> controller, std::shared_ptr<View> view);
    std::shared_ptr<ViewController> rootViewController() const { return m_rootController; }
    std::shared_ptr<View> rootView() const { return m_rootView.lock(); }

    // Lays out and draws the tree as shown now, at the window's frame in screen coordinates.
    void render(Canvas& canvas);

    // Backends: finger `finger` at a point in window coordinates. A touch goes to the view it
    // began in; the responder chain carries what that view does not handle.
    void sendTouch(std::uint64_t finger, TouchPhase phase, Point location, double timestamp);
    void cancelAllTouches();
    std::size_t activeTouchCount() const { return m_touches.size(); }

    // Two taps closer than these (seconds, points) count as one multiple tap.
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kMultiTapDistance = 20.0;

protected:
    void hiddenDidChange() override;

private:
    bool refusesNewTouchOn(const View* hit) const;

    std::shared_ptr<ViewController> m_rootController;
    std::weak_ptr<View> m_rootView;
    std::map<std::uint64_t, std::shared_ptr<Touch>> m_touches;
    std::map<std::uint64_t, Point> m_touchStarts;
    double m_lastTapTime = -1;
    Point m_lastTapPoint;
    int m_lastTapCount = 0;
};

} // namespace pf

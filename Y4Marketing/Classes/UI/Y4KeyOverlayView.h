#pragma once
// A full-window view added straight onto a window above its root screen to carry popups: it
// dims what lies below, slides its content up from below the screen edge (and down again),
// keeps itself turned and sized to the status bar's orientation and thickness, and is listed
// among the active overlays while it is in a window. Its window owns it (the active list keeps
// it too while it is there); main thread only.
//
// Orientations are 1 portrait, 2 upside down, 3 landscape right, 4 landscape left; mask bit n
// for orientation n.
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

// What an overlay tells its direct subviews, to those that implement it.
class Y4KeyOverlayViewSubview {
public:
    virtual ~Y4KeyOverlayViewSubview() = default;
    // A touch began on the overlay (anywhere its subviews did not keep it).
    virtual void parentFrameTouchBegan() {}
    // The overlay has been laid out again after a status-bar change.
    virtual void parentFrameChanged() {}
};

class Y4KeyOverlayView : public pf::View {
public:
    static constexpr double kAnimationDuration = 0.4;
    static constexpr double kDimAlpha = 0.8;

    // initWithFrame: a clear, not opaque overlay that follows the status bar (setup).
protected:
    friend class pf::View;
    explicit Y4KeyOverlayView(const pf::Rect& frame = {});

public:
    static std::shared_ptr<Y4KeyOverlayView> initWithFrame(const pf::Rect& frame);
    // A new overlay on the window (its frame follows from the rotation step).
    static std::shared_ptr<Y4KeyOverlayView> initAndAddToWindow(const std::shared_ptr<pf::Window>& window);
    // How every popup makes its overlay: on the application's key window.
    static std::shared_ptr<Y4KeyOverlayView> initAndAddToKeyWindow();

    static void enableiOS8Orientation(bool on);
    static bool isEnablediOS8Orientation();
    static bool isiOS8();
    // The status bar's thickness in the overlay's terms (0 while hidden or counted as zero).
    static double getStatusBarHeight();
    static pf::Rect rectInWindowBoundsStatusBarOrientationStatusBarHeight(const pf::Rect& windowBounds, int orientation,
                                                                          double statusBarHeight);
    // The overlays now in a window, in the order they entered.
    static const std::vector<std::shared_ptr<Y4KeyOverlayView>>& allActiveWindowViews();
    // The last overlay that passes the test, unless the test sets stop (which ends the walk).
    static std::shared_ptr<Y4KeyOverlayView>
    firstActiveWindowViewPassingTest(const std::function<bool(Y4KeyOverlayView& overlay, bool& stop)>& test);
    static std::shared_ptr<Y4KeyOverlayView> activeWindowViewForController(const pf::ViewController* controller);
    static std::shared_ptr<Y4KeyOverlayView> activeWindowViewContainingView(const pf::View* view);

    unsigned supportedInterfaceOrientations() const { return m_supportedInterfaceOrientations; }
    void setSupportedInterfaceOrientations(unsigned mask);
    std::shared_ptr<pf::ViewController> controller() const { return m_controller; }
    void setController(std::shared_ptr<pf::ViewController> c) { m_controller = std::move(c); }
    const std::function<void()>& onDidMoveToWindow() const { return m_onDidMoveToWindow; }
    void setOnDidMoveToWindow(std::function<void()> f) { m_onDidMoveToWindow = std::move(f); }
    const std::function<void()>& onDidMoveOutOfWindow() const { return m_onDidMoveOutOfWindow; }
    void setOnDidMoveOutOfWindow(std::function<void()> f) { m_onDidMoveOutOfWindow = std::move(f); }

    void statusBarFrameOrOrientationChanged();
    void rotateAccordingToStatusBarOrientationAndSupportedOrientations();
    // Sets each only when it differs, then tells the subviews the frame changed in every case.
    void setIfNotEqualTransformFrame(const pf::Transform& transform, const pf::Rect& frame);
    int desiredOrientation() const;
    // Throws std::logic_error unless the overlay sits directly on its window, above the first view.
    void assertCorrectHirearchy();

    void addSubViewAndKeepSamePosition(const std::shared_ptr<pf::View>& view);
    void addSubviewAndFillBounds(const std::shared_ptr<pf::View>& view);
    void addSubviewAndFillBoundsWithSlideUpAnimationOnDone(const std::shared_ptr<pf::View>& view,
                                                           std::function<void()> done = {});
    void addSubviewAndCenterItWithSlideUpAnimationOnDone(const std::shared_ptr<pf::View>& view,
                                                         std::function<void()> done = {});
    void fadeOutAndRemoveFromSuperview(std::function<void()> done = {});
    void slideDownSubviewsAndRemoveFromSuperview(std::function<void()> done = {});
    void bringToFront();
    bool isInFront() const;

    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void didMoveToWindow() override;

    static void resetForTests();

private:
    void setup();
    void dim(bool on);
    static double angleOf(int orientation);

    unsigned m_supportedInterfaceOrientations = 30;
    std::shared_ptr<pf::ViewController> m_controller;
    std::function<void()> m_onDidMoveToWindow;
    std::function<void()> m_onDidMoveOutOfWindow;
    bool m_listed = false;
    pf::Subscriptions m_observers;
};

// The app's screens know the same overlay as the window view.
using Y4AGWindowView = Y4KeyOverlayView;

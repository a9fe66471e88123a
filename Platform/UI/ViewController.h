#pragma once
// A screen: it owns a root view (made on first use by loadView(), then viewDidLoad()), hears of
// its view appearing and disappearing, answers orientation questions, takes the touches its view
// leaves unhandled, presents other screens modally over itself and contains child screens.
//
// Presentation: the presented screen's view covers the presenter's window, or, as a form sheet
// on a tablet, sits centred at kFormSheetSize over a dimmed backdrop that covers the window
// (elsewhere a form sheet is full screen). In the current context it covers only the presenting
// context: the nearest screen from the presenter up through its parents that defines a
// presentation context, else the topmost of those parents. The presenter keeps its view
// underneath; once the presented screen has arrived, what it covers is hidden until its dismissal
// begins, except over the current context and under a tablet's form sheet, where the presenter
// goes on being drawn beneath the presented screen's clear parts (and, over the current context,
// is not told that it disappears or appears again). Animated, a screen
// arrives by its transition style (the context's own, when the context provides its transition
// style), over that style's duration: sliding up
// from below, fading in over what is shown, or the window's picture turning round to show it.
// The will/did appear and disappear calls of both screens bracket the transition, and the
// completion runs on the main run loop after it ends (at the next turn when not animated).
// Dismissal runs the same way backwards, with the presented screen's style at that time. A screen whose view the
// default loadView() made (or makeRootView()) also appears and disappears as its window's root view controller;
// containers and presenters tell the screens they manage. Screens are shared objects made by
// ViewController::make<T>(args...), which calls didConstruct() once the screen is shared. A
// presenter owns the screen it presents, a container its children; a child's link to its parent
// is a plain pointer, set by addChildViewController (also inside the parent's constructor) and
// cleared by the removal or the parent's destruction. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/UI/View.h"

namespace pf {

class NavigationController;

enum class ModalPresentationStyle { FullScreen, FormSheet, CurrentContext, OverCurrentContext };
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static constexpr double kTransitionDuration = 0.35; // cover vertical
    static constexpr double kCrossDissolveDuration = 0.35;
    static constexpr double kFlipDuration = 0.75;
    static constexpr Size kFormSheetSize{540, 620};
    static constexpr double kFormSheetDimming = 0.4; // the backdrop's black
    static double transitionDuration(ModalTransitionStyle style);
    // Orientation numbers and masks: 1 portrait, 2 upside down, 3 landscape right, 4 landscape
    // left; mask bit n for orientation n.
    static constexpr unsigned kMaskPortrait = 1u << 1;
    static constexpr unsigned kMaskPortraitUpsideDown = 1u << 2;
    static constexpr unsigned kMaskLandscapeRight = 1u << 3;
    static constexpr unsigned kMaskLandscapeLeft = 1u << 4;
    static constexpr unsigned kMaskAll = 30;
    static constexpr unsigned kMaskAllButUpsideDown = 26;

    // The way to make a screen. A screen class that keeps its constructors protected befriends
    // pf::ViewController; the screen's dynamic type stays its own (screens report their type's name).
    template <class T = ViewController, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        std::shared_ptr<T> controller;
        if constexpr (std::is_constructible_v<T, Args&&...>)
            controller = std::make_shared<T>(std::forward<Args>(args)...);
        else
            controller = std::shared_ptr<T>(new T(std::forward<Args>(args)...));
        static_cast<ViewController&>(*controller).didConstruct();
        return controller;
    }

protected:
    ViewController();

public:
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The root view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(m_view); }
    void setView(std::shared_ptr<View> view);

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& t) { m_title = t; }

    // Life cycle, for subclasses.
    virtual void loadView(); // makeRootView() of the main screen's size
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Before a root view made by loadView() or makeRootView() lays out its subviews (after a
    // change of its size, e.g. when presented as a form sheet).
    virtual void viewWillLayoutSubviews() {}
    // After the root view laid out its subviews (its size changed): the place to follow the new size.
    virtual void viewDidLayoutSubviews() {}
    // Containers and windows bracket a change of visibility with these; each pair calls the
    // matching will/did operations once.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isVisible() const { return m_visible; }

    // Orientation answers (defaults: every orientation on a tablet, all but upside down on a
    // phone; rotation to portrait only through the older question).
    virtual unsigned supportedInterfaceOrientations() const;
    virtual bool shouldAutorotate() const { return true; }
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1; }
    virtual int preferredInterfaceOrientationForPresentation() const { return 1; }
    // The status bar's orientation.
    int interfaceOrientation() const;

    // Modal presentation. The styles are the presented screen's own.
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle s) { m_presentationStyle = s; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle s) { m_transitionStyle = s; }
    // A screen that defines the presentation context is what screens presented in the current
    // context from it or its children cover; one that also provides the context's transition
    // style has them arrive and leave by its own style.
    bool definesPresentationContext() const { return m_definesPresentationContext; }
    void setDefinesPresentationContext(bool v) { m_definesPresentationContext = v; }
    bool providesPresentationContextTransitionStyle() const { return m_providesTransitionStyle; }
    void setProvidesPresentationContextTransitionStyle(bool v) { m_providesTransitionStyle = v; }
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what the receiver presents, or the receiver when it is itself presented.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    // Containment.
    // None while the parent is still being constructed or is being destroyed.
    std::shared_ptr<ViewController> parentViewController() const;
    NavigationController* navigationController() const;
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();

    // Touches the view and its subviews leave unhandled; the default passes them on to the
    // view's superview.
    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);

protected:
    // After make() constructed the screen: what needs a shared or weak self is set up here.
    // Subclasses call their base's first.
    virtual void didConstruct() {}
    // A plain view that tells this screen when it becomes (or stops being) its window's root.
    std::shared_ptr<View> makeRootView(const Rect& frame);

private:
    friend class ControllerRootView;
    void rootViewDidMoveToWindow();
    void dismissPresented(bool animated, std::function<void()> completion);
    // The screen whose view a presentation in the current context from this screen covers.
    std::shared_ptr<ViewController> presentationContext();
    // The views that a screen presented from this one in `style` covers (`context` in the current
    // context).
    std::vector<std::shared_ptr<View>> coveredViews(ModalPresentationStyle style,
                                                    const std::shared_ptr<ViewController>& context);
    // Shows again what this presented screen hid when it arrived.
    void uncover();
    // This presented screen's transition style: its context's when the context provides it.
    ModalTransitionStyle arrivalStyle() const;
    void forward(const char* phase, const TouchSet& touches, const Event* event);

    std::shared_ptr<View> m_view;
    std::string m_title;
    bool m_visible = false;
    int m_appearance = 0; // 0 none, 1 appearing, -1 disappearing
    bool m_appearanceAnimated = false;
    bool m_shownAsWindowRoot = false;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::CoverVertical;
    bool m_definesPresentationContext = false;
    bool m_providesTransitionStyle = false;
    // While presented in a context: that context; and whether the presenter stays shown beneath.
    std::weak_ptr<ViewController> m_context;
    bool m_presentedOver = false;
    // What this presented screen hid when it arrived, shown again when its dismissal begins.
    std::vector<std::weak_ptr<View>> m_coveredViews;
    // While presented: what the window holds (the view itself, or a form sheet's backdrop).
    std::shared_ptr<View> m_presentationView;
    ViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<ViewController>> m_children;
};

} // namespace pf

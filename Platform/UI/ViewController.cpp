/*
 * Manages the life of a screen: loading its view on first use, pairing its appearance callbacks,
 * passing on touches, and presenting other screens over it. Presenting links the two controllers,
 * starts both appearance changes, puts the new view into a container and leaves the rest to a
 * finish step that runs after the animation or at a later loop turn. Dismissing runs the same path
 * backwards and clears the links in its own finish step. Parents and presenters own what they
 * hold, while the links back are raw or weak, so teardown has to clear the raw ones.
 */
#include "Platform/UI/ViewController.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"

namespace pf {

// The default root view, which reports window changes and layout to its controller. The controller
// owns the view, so the pointer back is weak to avoid a cycle.
class ControllerRootView : public View {
public:
    ControllerRootView(const Rect& frame, std::weak_ptr<ViewController> controller)
        : View(frame), m_controller(std::move(controller)) {}
    void didMoveToWindow() override {
        if (auto c = m_controller.lock())
            c->rootViewDidMoveToWindow();
    }
    void layoutSubviews() override {
        if (auto c = m_controller.lock())
            c->viewWillLayoutSubviews();
        View::layoutSubviews();
        // Locked afresh, because the layout in between may have released the controller.
        if (auto c = m_controller.lock())
            c->viewDidLayoutSubviews();
    }

private:
    std::weak_ptr<ViewController> m_controller;
};

ViewController::ViewController() = default;

// Children and the view can outlive this object if someone else holds them, so their ways back to
// it are cut here. A child that has since moved to another parent keeps that parent.
ViewController::~ViewController() {
    for (auto& child : m_children)
        if (child->m_parent == this)
            child->m_parent = nullptr;
    if (m_view)
        m_view->setTouchForwarder({});
}

// Goes through weak_from_this(), which gives null instead of throwing when the parent is already
// being destroyed.
std::shared_ptr<ViewController> ViewController::parentViewController() const {
    return m_parent ? m_parent->weak_from_this().lock() : nullptr;
}

// Loads on first use. An override of loadView() must call setView() and not view(): m_view is
// still empty then, and loading would start again without end. viewDidLoad() may call view(), as
// the view is set by that time.
std::shared_ptr<View> ViewController::view() {
    if (!m_view) {
        loadView();
        if (!m_view)
            setView(makeRootView(Screen::main().bounds()));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (m_view)
        m_view->setTouchForwarder({});
    m_view = std::move(view);
    if (!m_view)
        return;
    // The view is held by this controller, so a strong capture in its forwarder would keep both
    // alive for ever. Once the controller is gone, the forwarder answers false.
    std::weak_ptr<ViewController> weak = weak_from_this();
    m_view->setTouchForwarder([weak](const char* phase, const TouchSet& touches, const Event* event) {
        auto self = weak.lock();
        if (!self)
            return false;
        self->forward(phase, touches, event);
        return true;
    });
}

void ViewController::loadView() {
    setView(makeRootView(Screen::main().bounds()));
}

std::shared_ptr<View> ViewController::makeRootView(const Rect& frame) {
    return View::make<ControllerRootView>(frame, weak_from_this());
}

// Gives appearance callbacks to the controller at the root of a window; a presented screen gets
// its own from the presentation code.
void ViewController::rootViewDidMoveToWindow() {
    // The callbacks below may drop the last outside reference to this controller.
    auto keep = shared_from_this();
    Window* w = m_view ? m_view->window() : nullptr;
    if (w && w->rootViewController().get() == this) {
        if (!m_visible && m_appearance == 0) {
            // Remembered because, on leaving, the view has no window left to ask whether this was
            // its root.
            m_shownAsWindowRoot = true;
            beginAppearanceTransition(true, false);
            endAppearanceTransition();
        }
    } else if (!w && m_shownAsWindowRoot) {
        m_shownAsWindowRoot = false;
        if (m_visible && m_appearance == 0) {
            beginAppearanceTransition(false, false);
            endAppearanceTransition();
        }
    }
}

// Any phase other than the three named ones counts as a cancellation.
void ViewController::forward(const char* phase, const TouchSet& touches, const Event* event) {
    const std::string p = phase;
    if (p == "began")
        touchesBegan(touches, event);
    else if (p == "moved")
        touchesMoved(touches, event);
    else if (p == "ended")
        touchesEnded(touches, event);
    else
        touchesCancelled(touches, event);
}

// By default a touch climbs on to whatever contains the root view, as do the other three handlers;
// an override that does not call this one stops it here.
void ViewController::touchesBegan(const TouchSet& touches, const Event* event) {
    if (m_view)
        if (auto s = m_view->superview())
            s->touchesBegan(touches, event);
}

void ViewController::touchesMoved(const TouchSet& touches, const Event* event) {
    if (m_view)
        if (auto s = m_view->superview())
            s->touchesMoved(touches, event);
}

void ViewController::touchesEnded(const TouchSet& touches, const Event* event) {
    if (m_view)
        if (auto s = m_view->superview())
            s->touchesEnded(touches, event);
}

void ViewController::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (m_view)
        if (auto s = m_view->superview())
            s->touchesCancelled(touches, event);
}

// An unfinished transition is ended first, so each "will" callback gets its "did" before the next
// begins. If the screen is already in the wanted state nothing starts, and the matching
// endAppearanceTransition() then does nothing either.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (m_appearance != 0)
        endAppearanceTransition();
    if (appearing == m_visible)
        return;
    m_appearance = appearing ? 1 : -1;
    m_appearanceAnimated = animated;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
}

void ViewController::endAppearanceTransition() {
    const int a = m_appearance;
    // Cleared before the callbacks, so that they may begin a new transition themselves.
    m_appearance = 0;
    if (a == 1) {
        m_visible = true;
        viewDidAppear(m_appearanceAnimated);
    } else if (a == -1) {
        m_visible = false;
        viewDidDisappear(m_appearanceAnimated);
    }
}

unsigned ViewController::supportedInterfaceOrientations() const {
    return Device::isPad() ? kMaskAll : kMaskAllButUpsideDown;
}

int ViewController::interfaceOrientation() const {
    return Application::shared().statusBarOrientation();
}

// The refusals come before any state changes, and a refused call does not run its completion.
void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller.get() == this)
        return;
    if (m_presented || m_beingDismissed) {
        Log::warning("ViewController: already presenting a screen; the new presentation is ignored");
        return;
    }
    if (controller->presentingViewController() || controller->parentViewController()) {
        Log::warning("ViewController: the screen to present is shown elsewhere already");
        return;
    }
    Window* window = isViewLoaded() ? m_view->window() : nullptr;
    auto windowView = window ? std::static_pointer_cast<Window>(window->shared_from_this()) : nullptr;
    if (!windowView) {
        Log::warning("ViewController: cannot present from a screen whose view is not in a window");
        return;
    }
    auto self = shared_from_this();
    // Linked before the view is loaded below, so the new screen's viewDidLoad() can already see
    // its presenter.
    m_presented = controller;
    controller->m_presenting = self;
    controller->m_beingPresented = true;

    auto presentedView = controller->view();
    const auto presentationStyle = controller->m_presentationStyle;
    const bool inContext = presentationStyle == ModalPresentationStyle::CurrentContext ||
                           presentationStyle == ModalPresentationStyle::OverCurrentContext;
    auto context = inContext ? presentationContext() : nullptr;
    std::shared_ptr<View> container = windowView;
    Rect target = windowView->bounds();
    if (context) {
        auto contextView = context->view();
        // A context whose view has no superview offers no container, so the window is used
        // instead.
        if (auto s = contextView->superview()) {
            container = s;
            target = contextView->frame();
        }
    }
    controller->m_context = context;
    controller->m_presentedOver = presentationStyle == ModalPresentationStyle::OverCurrentContext;
    // A screen shown over its context leaves the presenter in view, so the presenter gets no
    // disappearance callbacks.
    const bool presenterAppearance = !controller->m_presentedOver;
    std::shared_ptr<View> shown = presentedView;
    if (presentationStyle == ModalPresentationStyle::FormSheet && Device::isPad()) {
        // The sheet sits centred in a dimmed backdrop the size of the target, and the backdrop is
        // what enters the container. A target smaller than the sheet shrinks it. Elsewhere than on
        // a pad, a form sheet fills the target like a full screen.
        shown = View::make<View>(target);
        shown->setBackgroundColor(Color::black(kFormSheetDimming));
        const double w = std::min(kFormSheetSize.width, target.width());
        const double h = std::min(kFormSheetSize.height, target.height());
        presentedView->setFrame({(target.width() - w) / 2, (target.height() - h) / 2, w, h});
        shown->addSubview(presentedView);
    } else {
        presentedView->setFrame(target);
    }
    controller->m_presentationView = shown;
    controller->beginAppearanceTransition(true, animated);
    if (presenterAppearance)
        beginAppearanceTransition(false, animated);
    // The views to cover are collected now but hidden only at the end, since they must stay
    // visible behind the arriving screen.
    auto finish = [self, controller, presenterAppearance, covered = coveredViews(presentationStyle, context),
                   completion = std::move(completion)] {
        controller->m_beingPresented = false;
        // Once it is there, what it covers is no longer drawn.
        for (const auto& v : covered)
            if (!v->isHidden() && controller->m_presenting.lock() == self && !controller->m_beingDismissed) {
                v->setHidden(true);
                controller->m_coveredViews.push_back(v);
            }
        controller->endAppearanceTransition();
        if (presenterAppearance)
            self->endAppearanceTransition();
        if (completion)
            completion();
    };
    const auto style = controller->arrivalStyle();
    const double duration = transitionDuration(style);
    if (!animated) {
        container->addSubview(shown);
        // Posted even without animation, so the completion runs after this call has returned.
        RunLoop::main().post(finish);
    } else if (style == ModalTransitionStyle::FlipHorizontal) {
        View::transitionWithView(
            container, duration, AnimationOption::TransitionFlipFromRight, [&] { container->addSubview(shown); },
            [finish](bool) { finish(); });
    } else if (style == ModalTransitionStyle::CrossDissolve) {
        // Set without animation, so the fade starts from 0 even when the caller is itself inside
        // an animate() block.
        View::performWithoutAnimation([&] { shown->setAlpha(0); });
        container->addSubview(shown);
        View::animate(
            duration, [&] { shown->setAlpha(1); }, [finish](bool) { finish(); });
    } else {
        // Slides up from below; a form sheet's backdrop fades in meanwhile.
        const Rect f = presentedView->frame();
        // Places the view one target height lower as the starting point: a frame at y = 0 in a
        // target 800 high starts at y = 800 and is then animated back to 0.
        View::performWithoutAnimation([&] {
            presentedView->setFrame(f.offsetBy(0, target.height()));
            if (shown != presentedView)
                shown->setAlpha(0);
        });
        container->addSubview(shown);
        View::animate(
            duration,
            [&] {
                presentedView->setFrame(f);
                shown->setAlpha(1);
            },
            [finish](bool) { finish(); });
    }
}

// Can be called on either side: a controller that presents something dismisses that, and otherwise
// asks its presenter to dismiss it. With neither, nothing happens and the completion is not
// called.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    if (m_presented) {
        dismissPresented(animated, std::move(completion));
        return;
    }
    if (auto presenter = presentingViewController())
        presenter->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
    if (!m_presented || m_beingDismissed)
        return;
    auto self = shared_from_this();
    // Held locally, because the finish step resets m_presented.
    auto presented = m_presented;
    // Whatever the presented screen presents goes first, at once.
    if (presented->m_presented)
        presented->dismissPresented(false, {});
    m_beingDismissed = true;
    presented->m_beingDismissed = true;
    // Uncovered before the animation, as the presenter has to be visible behind the leaving
    // screen.
    presented->uncover();
    const bool presenterAppearance = !presented->m_presentedOver;
    presented->beginAppearanceTransition(false, animated);
    if (presenterAppearance)
        beginAppearanceTransition(true, animated);
    auto presentedView = presented->view();
    auto shown = presented->m_presentationView ? presented->m_presentationView : presentedView;
    const auto style = presented->arrivalStyle();
    // The links are cleared before the last callbacks and the completion, so that these may
    // present a screen again, even the same one.
    auto finish = [self, presented, presentedView, shown, presenterAppearance, completion = std::move(completion)] {
        shown->removeFromSuperview();
        if (shown != presentedView)
            presentedView->removeFromSuperview(); // out of the form sheet's backdrop
        // A dissolve or a sheet's backdrop ends at 0; the opacity is restored so that the view is
        // visible when presented again.
        View::performWithoutAnimation([&] { shown->setAlpha(1); });
        presented->m_presentationView.reset();
        presented->m_presenting.reset();
        presented->m_context.reset();
        presented->m_presentedOver = false;
        presented->m_beingDismissed = false;
        self->m_presented.reset();
        self->m_beingDismissed = false;
        presented->endAppearanceTransition();
        if (presenterAppearance)
            self->endAppearanceTransition();
        if (completion)
            completion();
    };
    // This is the container that the view was put in, which need not be the window itself. If the
    // view has already been taken out, there is nothing to animate.
    auto window = shown->superview();
    const double duration = transitionDuration(style);
    if (!animated || !window) {
        RunLoop::main().post(finish);
    } else if (style == ModalTransitionStyle::FlipHorizontal) {
        // The removal belongs inside the block: the picture taken before it shows the leaving
        // screen, and the content after it shows what lay behind.
        View::transitionWithView(
            window, duration, AnimationOption::TransitionFlipFromLeft, [&] { shown->removeFromSuperview(); },
            [finish](bool) { finish(); });
    } else if (style == ModalTransitionStyle::CrossDissolve) {
        View::animate(
            duration, [&] { shown->setAlpha(0); }, [finish](bool) { finish(); });
    } else {
        const Rect f = presentedView->frame();
        const double h = window->bounds().height();
        View::animate(
            duration,
            [&] {
                presentedView->setFrame(f.offsetBy(0, h));
                if (shown != presentedView)
                    shown->setAlpha(0);
            },
            [finish](bool) { finish(); });
    }
}

// Climbs from this controller to the nearest one that defines a context, or to the topmost parent
// if none does. For C inside B inside A, the result is B if B defines one, and A if nobody does.
std::shared_ptr<ViewController> ViewController::presentationContext() {
    auto context = shared_from_this();
    for (auto c = context; c; c = c->parentViewController()) {
        if (c->m_definesPresentationContext)
            return c;
        context = c;
    }
    return context;
}

std::vector<std::shared_ptr<View>> ViewController::coveredViews(ModalPresentationStyle style,
                                                                const std::shared_ptr<ViewController>& context) {
    std::vector<std::shared_ptr<View>> covered;
    switch (style) {
    case ModalPresentationStyle::OverCurrentContext:
        break;
    case ModalPresentationStyle::CurrentContext:
        if (context)
            covered.push_back(context->view());
        break;
    case ModalPresentationStyle::FormSheet:
        if (Device::isPad())
            break;
        [[fallthrough]];
    case ModalPresentationStyle::FullScreen:
        // The whole screen: every screen of the chain of presenters down to the window's root.
        for (auto c = shared_from_this(); c;) {
            // Climbs to the outermost container before stepping to its presenter, because the
            // container's view holds those of its children.
            while (auto parent = c->parentViewController())
                c = parent;
            // For a form sheet the backdrop has to go, not just the sheet inside it.
            covered.push_back(c->m_presentationView ? c->m_presentationView : c->view());
            c = c->presentingViewController();
        }
        break;
    }
    return covered;
}

// Shows again just what the presentation's finish step has hidden; a view that has gone in the
// meantime is skipped.
void ViewController::uncover() {
    for (const auto& weak : m_coveredViews)
        if (auto v = weak.lock())
            v->setHidden(false);
    m_coveredViews.clear();
}

// Used for arrival and departure alike, so a screen leaves the way it came. The dismissal has to
// ask before its finish step resets m_context.
ModalTransitionStyle ViewController::arrivalStyle() const {
    auto context = m_context.lock();
    return context && context->m_providesTransitionStyle ? context->m_transitionStyle : m_transitionStyle;
}

double ViewController::transitionDuration(ModalTransitionStyle style) {
    switch (style) {
    case ModalTransitionStyle::FlipHorizontal:
        return kFlipDuration;
    case ModalTransitionStyle::CrossDissolve:
        return kCrossDissolveDuration;
    case ModalTransitionStyle::CoverVertical:
        break;
    }
    return kTransitionDuration;
}

// The search starts at the parent, so a navigation controller does not find itself. The pointer
// returned does not own its target.
NavigationController* ViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto* nav = dynamic_cast<NavigationController*>(p.get()))
            return nav;
    return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this)
        return;
    if (child->m_parent == this)
        return;
    // Leaves the old parent first, so that a child is in one list at a time and its raw parent
    // pointer matches the list that owns it.
    if (child->m_parent)
        child->removeFromParentViewController();
    child->m_parent = this;
    m_children.push_back(child);
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = m_parent;
    if (!parent)
        return;
    // Without this reference, the erase could destroy the object before m_parent is written below.
    auto keep = weak_from_this().lock(); // the parent may hold the last reference
    auto& list = parent->m_children;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }), list.end());
    m_parent = nullptr;
}

} // namespace pf

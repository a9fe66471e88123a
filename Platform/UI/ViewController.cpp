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

class ControllerRootView : public View {
public:
    ControllerRootView(const Rect& frame, std::weak_ptr<ViewController> controller)
        : View(frame), m_controller(std::move(controller)) {}
    void didMoveToWindow() override {
        if (auto c = m_controller.lock())
            c->rootViewDidMoveToWindow();
    }
    void layoutSubviews() override {
        View::layoutSubviews();
        if (auto c = m_controller.lock())
            c->viewDidLayoutSubviews();
    }

private:
    std::weak_ptr<ViewController> m_controller;
};

ViewController::ViewController() = default;

ViewController::~ViewController() {
    for (auto& child : m_children)
        if (child->m_parent == this)
            child->m_parent = nullptr;
    if (m_view)
        m_view->setTouchForwarder({});
}

std::shared_ptr<ViewController> ViewController::parentViewController() const {
    return m_parent ? m_parent->weak_from_this().lock() : nullptr;
}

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

void ViewController::rootViewDidMoveToWindow() {
    auto keep = shared_from_this();
    Window* w = m_view ? m_view->window() : nullptr;
    if (w && w->rootViewController().get() == this) {
        if (!m_visible && m_appearance == 0) {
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
    m_presented = controller;
    controller->m_presenting = self;
    controller->m_beingPresented = true;

    auto presentedView = controller->view();
    const Rect target = windowView->bounds();
    controller->beginAppearanceTransition(true, animated);
    beginAppearanceTransition(false, animated);
    auto finish = [self, controller, completion = std::move(completion)] {
        controller->m_beingPresented = false;
        controller->endAppearanceTransition();
        self->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated) {
        View::performWithoutAnimation([&] { presentedView->setFrame(target.offsetBy(0, target.height())); });
        windowView->addSubview(presentedView);
        View::animate(
            kTransitionDuration, [&] { presentedView->setFrame(target); }, [finish](bool) { finish(); });
    } else {
        presentedView->setFrame(target);
        windowView->addSubview(presentedView);
        RunLoop::main().post(finish);
    }
}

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
    auto presented = m_presented;
    // Whatever the presented screen presents goes first, at once.
    if (presented->m_presented)
        presented->dismissPresented(false, {});
    m_beingDismissed = true;
    presented->m_beingDismissed = true;
    presented->beginAppearanceTransition(false, animated);
    beginAppearanceTransition(true, animated);
    auto presentedView = presented->view();
    auto finish = [self, presented, presentedView, completion = std::move(completion)] {
        presentedView->removeFromSuperview();
        presented->m_presenting.reset();
        presented->m_beingDismissed = false;
        self->m_presented.reset();
        self->m_beingDismissed = false;
        presented->endAppearanceTransition();
        self->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated && presentedView->superview()) {
        const Rect f = presentedView->frame();
        const double h = presentedView->superview()->bounds().height();
        View::animate(
            kTransitionDuration, [&] { presentedView->setFrame(f.offsetBy(0, h)); }, [finish](bool) { finish(); });
    } else {
        RunLoop::main().post(finish);
    }
}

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
    if (child->m_parent)
        child->removeFromParentViewController();
    child->m_parent = this;
    m_children.push_back(child);
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = m_parent;
    if (!parent)
        return;
    auto keep = weak_from_this().lock(); // the parent may hold the last reference
    auto& list = parent->m_children;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }), list.end());
    m_parent = nullptr;
}

} // namespace pf

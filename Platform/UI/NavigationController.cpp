/*
 * Keeps a stack of view controllers and shows the top one's view under a bar with its title and a
 * back button. Push, pop and setViewControllers() change m_stack first and then call transition(),
 * which updates the bar, slides the views and sends the appearance calls. Before the view is
 * loaded only the stack changes, and loadView() later installs whatever is on top. When this
 * controller itself appears or disappears, it passes that on to the top controller.
 */
#include "Platform/UI/NavigationController.h"

#include <algorithm>

#include "Platform/UI/Screen.h"

namespace pf {

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root)
        m_stack.push_back(std::move(root));
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return m_stack.empty() ? nullptr : m_stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (auto presented = presentedViewController())
        return presented;
    return top;
}

bool NavigationController::inWindow() const {
    // The loaded check comes first so that asking does not load the view. The cast is needed
    // because view() is not const.
    return isViewLoaded() && const_cast<NavigationController*>(this)->view()->window();
}

void NavigationController::setBarStyle(BarStyle style) {
    // Remembered even without a bar; loadView() applies it once the bar exists.
    m_barStyle = style;
    if (!m_bar)
        return;
    m_bar->setBackgroundColor(style == BarStyle::Default ? Color::rgb(247, 247, 247)
                              : style == BarStyle::Black ? Color::black()
                                                         : Color::black(0.5));
}

std::shared_ptr<View> NavigationController::navigationBar() {
    // Called for its effect: the bar is made in loadView(), so the view has to be loaded before
    // m_bar is answered.
    view();
    return m_bar;
}

void NavigationController::loadView() {
    auto root = makeRootView(Screen::main().bounds());
    root->setBackgroundColor(Color::white());
    m_bar = View::make<View>(Rect(0, 0, root->bounds().width(), kBarHeight));
    setBarStyle(m_barStyle);
    // The inset of 80 on both sides keeps the title centred and clear of the back button, which
    // ends at 4 + 76 = 80.
    m_barTitle = View::make<Label>(Rect(80, 0, root->bounds().width() - 160, kBarHeight));
    m_barTitle->setFont(Font::boldSystemFont(17));
    m_barTitle->setTextAlignment(TextAlignment::Center);
    m_bar->addSubview(m_barTitle);
    m_backButton = Button::custom(Rect(4, 0, 76, kBarHeight));
    m_backButton->setTitle("Back");
    m_backButton->setTitleColor(Color::rgb(21, 126, 251));
    m_backButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_backButton->setTitleEdgeInsets({0, 8, 0, 0});
    // The controller owns the button, so a strong reference in the action would be a cycle that
    // keeps both alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    m_backButton->addTarget(this, ControlEvent::TouchUpInside, [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
            self->popViewControllerAnimated(true);
    });
    m_bar->addSubview(m_backButton);
    root->addSubview(m_bar);
    m_bar->setHidden(m_barHidden);
    // Has to come before contentFrame(), which asks view() for the root's bounds.
    setView(root);
    if (auto top = topViewController()) {
        addChildViewController(top);
        auto v = top->view();
        v->setFrame(contentFrame());
        root->insertSubviewBelowSubview(v, m_bar);
    }
    // Covered controllers become children too, but their views are not asked for until they come
    // to the top.
    for (auto& c : m_stack)
        addChildViewController(c);
    updateBar();
}

Rect NavigationController::contentFrame() {
    const Rect b = view()->bounds();
    if (m_barHidden)
        return b;
    return {b.x(), b.y() + kBarHeight, b.width(), b.height() - kBarHeight};
}

void NavigationController::updateBar() {
    // Pushes made before loading get here without a bar; loadView() calls this again at its end.
    if (!m_bar)
        return;
    auto top = topViewController();
    m_barTitle->setText(top ? top->title() : "");
    m_backButton->setHidden(m_stack.size() < 2);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    m_barHidden = hidden;
    if (!isViewLoaded())
        return;
    m_bar->setHidden(hidden);
    // Only the top view is resized. A covered one gets its frame in transition() when it comes
    // back.
    if (auto top = topViewController())
        top->view()->setFrame(contentFrame());
}

// Expects m_stack to be changed already, since the bar and the finishing step read the top from
// it. Either controller may be null: no "from" when the stack was empty, no "to" when it has
// become empty.
void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated, bool forward) {
    updateBar();
    if (!isViewLoaded())
        return;
    auto root = view();
    // Taken once and reused in finish, so each begin call gets its end call even if the window
    // changes during the slide.
    const bool shown = inWindow();
    auto toView = to ? to->view() : nullptr;
    auto fromView = from ? from->view() : nullptr;
    if (shown) {
        if (to)
            to->beginAppearanceTransition(true, animated);
        if (from)
            from->beginAppearanceTransition(false, animated);
    }
    // Measured once the screens have heard of the change: the one coming back may hide or show the bar.
    const Rect frame = contentFrame();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // Holds both controllers by shared pointer, so a popped one lives until its slide ends even if
    // the caller drops it. The navigation controller is held weakly and may be gone by then.
    auto finish = [shown, from, to, fromView, toView, weakSelf, animated](bool) {
        if (fromView && (!to || fromView != toView))
            fromView->removeFromSuperview();
        // The bar may have been shown or hidden while the screen slid in: it ends where the bar leaves room.
        if (auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
            self && to && toView && self->topViewController() == to)
            toView->setFrame(self->contentFrame());
        if (shown) {
            if (to)
                to->endAppearanceTransition();
            if (from)
                from->endAppearanceTransition();
            // The delegate hears of the new screen after both controllers have had their end
            // calls.
            if (auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock()); self && to)
                self->didShow(to, animated);
        }
    };
    if (toView) {
        const double w = frame.width();
        // Sets the starting place without animating the jump to it. With a width of 300, a pushed
        // view starts 300 to the right while the old one moves 100 left; on a pop the returning
        // view starts 100 to the left and the old one leaves 300 to the right.
        View::performWithoutAnimation(
            [&] { toView->setFrame(animated && fromView ? frame.offsetBy(forward ? w : -w / 3, 0) : frame); });
        // A pushed view slides in over the old one, directly below the bar. A view coming back has
        // to lie under the one that slides off it.
        if (forward || !fromView)
            root->insertSubviewBelowSubview(toView, m_bar);
        else
            root->insertSubviewBelowSubview(toView, fromView);
    }
    if (animated && fromView && toView) {
        const double w = frame.width();
        View::animate(
            kTransitionDuration,
            [&] {
                toView->setFrame(frame);
                fromView->setFrame(fromView->frame().offsetBy(forward ? -w / 3 : w, 0));
            },
            finish);
    } else {
        // With nothing to slide, the clean-up and end calls happen before this method returns.
        finish(true);
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // A controller has one view, which cannot stand at two places in the stack, so a repeated push
    // is ignored, as is null.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    auto from = topViewController();
    m_stack.push_back(controller);
    addChildViewController(controller);
    transition(from, controller, animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped; null tells the caller that nothing happened.
    if (m_stack.size() < 2)
        return nullptr;
    auto from = m_stack.back();
    m_stack.pop_back();
    transition(from, topViewController(), animated, false);
    // The parent link ends at once, though an animated slide may still be showing the view.
    from->removeFromParentViewController();
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    std::vector<std::shared_ptr<ViewController>> popped;
    if (m_stack.size() < 2)
        return popped;
    auto from = m_stack.back();
    // Listed from the bottom up: a stack of A, B, C, D returns B, C, D and slides from D straight
    // to A. B and C get no appearance calls from the transition.
    popped.assign(m_stack.begin() + 1, m_stack.end());
    m_stack.resize(1);
    transition(from, topViewController(), animated, false);
    for (auto& c : popped)
        c->removeFromParentViewController();
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    auto from = topViewController();
    // Only controllers missing from the new list lose their parent. Going from A, B to A, C
    // releases B, keeps A and slides from B to C.
    for (auto& c : m_stack)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            c->removeFromParentViewController();
    m_stack = std::move(controllers);
    for (auto& c : m_stack)
        addChildViewController(c);
    auto to = topViewController();
    // With the same top there is nothing to slide, but the back button may have to change because
    // the depth did. A new top comes in as a push, even if it was lower in the old stack.
    if (to != from)
        transition(from, to, animated, true);
    else
        updateBar();
}

// Changes made outside a window send no appearance calls in transition(), so the top controller
// gets them here, when the whole stack appears.
void NavigationController::viewWillAppear(bool animated) {
    if (auto top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController()) {
        top->endAppearanceTransition();
        didShow(top, animated);
    }
}

void NavigationController::didShow(const std::shared_ptr<ViewController>& shown, bool animated) {
    // The delegate is held weakly, so one that has gone away is skipped.
    if (auto d = m_delegate.lock())
        d->navigationControllerDidShowViewControllerAnimated(*this, shown, animated);
}

void NavigationController::viewWillDisappear(bool animated) {
    // Paired with the end call in viewDidDisappear(); each looks up the top controller at its own
    // time.
    if (auto top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool) {
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

} // namespace pf

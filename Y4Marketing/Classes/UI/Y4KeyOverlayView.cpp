/*
 * Carries popup content on a window and lays itself out by hand from the status bar. Entering a
 * window checks the overlay's place there, runs the entry callback, lists the overlay and lays it
 * out; leaving runs the exit callback and takes it off the list. Status bar notifications, a new
 * orientation mask and window entry all lead to the same rotation step, which computes a transform
 * and a frame, applies what differs and informs the subviews. The active list holds shared
 * references, so a listed overlay stays alive without other owners. The fade and slide-down
 * helpers remove the overlay once their animation has completed.
 */
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

namespace {
// The active list; never destroyed, so no overlay outlives the notification center at exit.
std::vector<std::shared_ptr<Y4KeyOverlayView>>& activeList() {
    static auto* list = new std::vector<std::shared_ptr<Y4KeyOverlayView>>();
    return *list;
}

// An absolute tolerance, so values that passed through trigonometry or through halving for a
// centre still count as unchanged and do not set off another layout.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}
bool sameTransform(const pf::Transform& x, const pf::Transform& y) {
    return near(x.a, y.a) && near(x.b, y.b) && near(x.c, y.c) && near(x.d, y.d) && near(x.tx, y.tx) && near(x.ty, y.ty);
}
bool sameRect(const pf::Rect& x, const pf::Rect& y) {
    return near(x.x(), y.x()) && near(x.y(), y.y()) && near(x.width(), y.width()) && near(x.height(), y.height());
}
pf::Point middle(const pf::Rect& r) {
    return {r.midX(), r.midY()};
}
} // namespace

Y4KeyOverlayView::Y4KeyOverlayView(const pf::Rect& frame) : pf::View(frame) {
    setup();
    setOpaque(false);
    setBackgroundColor(pf::Color::clear());
}

std::shared_ptr<Y4KeyOverlayView> Y4KeyOverlayView::initWithFrame(const pf::Rect& frame) {
    return pf::View::make<Y4KeyOverlayView>(frame);
}

// The overlay starts with an empty frame and gets its real one in didMoveToWindow. The window must
// already hold another view, or the placement check there throws. With a null window the overlay
// comes back unattached.
std::shared_ptr<Y4KeyOverlayView> Y4KeyOverlayView::initAndAddToWindow(const std::shared_ptr<pf::Window>& window) {
    auto overlay = initWithFrame({});
    if (window)
        window->addSubview(overlay);
    return overlay;
}

std::shared_ptr<Y4KeyOverlayView> Y4KeyOverlayView::initAndAddToKeyWindow() {
    return initAndAddToWindow(pf::Application::shared().keyWindow());
}

void Y4KeyOverlayView::setup() {
    // 30 sets bits 1 to 4, which allows all four orientations.
    m_supportedInterfaceOrientations = 30;
    auto& center = pf::NotificationCenter::defaultCenter();
    // The handler holds a plain this: setup runs inside the constructor, where shared_from_this is
    // not usable yet, and a strong reference would make the overlay keep itself alive. The
    // subscriptions therefore belong to the overlay, in m_observers, and must not outlive it.
    const auto handler = [this](const pf::Notification&) { statusBarFrameOrOrientationChanged(); };
    m_observers += center.observe(pf::Application::kDidChangeStatusBarOrientationNotification, nullptr, handler);
    m_observers += center.observe(pf::Application::kDidChangeStatusBarFrameNotification, nullptr, handler);
}

// The flag lives with the promotion library's facade, which is where the app would switch it.
void Y4KeyOverlayView::enableiOS8Orientation(bool on) {
    Y4Velhaven::enableiOS8OrientationForY4Windows(on);
}

bool Y4KeyOverlayView::isEnablediOS8Orientation() {
    return Y4Velhaven::iOS8OrientationForY4WindowsEnabled();
}

bool Y4KeyOverlayView::isiOS8() {
    return Y4BaseViewController::isiOS8Size();
}

// The bar's thickness is the shorter side of its frame, in whichever coordinates the frame is given.
double Y4KeyOverlayView::getStatusBarHeight() {
    if (Y4Velhaven::statusBarZeroSizeOniOS7())
        return 0;
    const pf::Rect bar = pf::Application::shared().statusBarFrame();
    return std::min(bar.width(), bar.height());
}

// Leaves out the edge where the status bar lies. From iOS 8 on that is the top of the window.
// Before that the window keeps portrait coordinates, so the bar's edge moves with the orientation:
// a 320 x 568 window with a 20 point bar gives (0, 0, 300, 568) in orientation 3 and (20, 0, 300,
// 568) in 4. An unknown orientation gets the whole bounds.
pf::Rect Y4KeyOverlayView::rectInWindowBoundsStatusBarOrientationStatusBarHeight(const pf::Rect& b, int o, double s) {
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    if (isiOS8())
        return {x, y + s, w, h - s};
    switch (o) {
    case 1:
        return {x, y + s, w, h - s};
    case 2:
        return {x, y, w, h - s};
    case 3:
        return {x, y, w - s, h};
    case 4:
        return {x + s, y, w - s, h};
    default:
        return b;
    }
}

const std::vector<std::shared_ptr<Y4KeyOverlayView>>& Y4KeyOverlayView::allActiveWindowViews() {
    return activeList();
}

std::shared_ptr<Y4KeyOverlayView>
Y4KeyOverlayView::firstActiveWindowViewPassingTest(const std::function<bool(Y4KeyOverlayView&, bool&)>& test) {
    std::shared_ptr<Y4KeyOverlayView> found;
    const auto list = activeList(); // a test may change the list
    for (const auto& overlay : list) {
        bool stop = false;
        if (test(*overlay, stop))
            found = overlay;
        // Checked after the match is recorded, so a test that returns true and sets stop has its
        // overlay returned. Without stop a later match replaces an earlier one, which favours the
        // overlay that entered last; no match gives null.
        if (stop)
            break;
    }
    return found;
}

std::shared_ptr<Y4KeyOverlayView>
Y4KeyOverlayView::activeWindowViewForController(const pf::ViewController* controller) {
    return firstActiveWindowViewPassingTest([controller](Y4KeyOverlayView& overlay, bool&) {
        if (!controller)
            return false;
        // An overlay matches through the controller set on it or through the controller's view
        // lying inside it. isViewLoaded is asked before view(), so a controller with no view yet
        // simply does not match.
        if (overlay.controller().get() == controller)
            return true;
        auto* c = const_cast<pf::ViewController*>(controller);
        return c->isViewLoaded() && c->view()->isDescendantOf(&overlay);
    });
}

std::shared_ptr<Y4KeyOverlayView> Y4KeyOverlayView::activeWindowViewContainingView(const pf::View* view) {
    return firstActiveWindowViewPassingTest(
        [view](Y4KeyOverlayView& overlay, bool&) { return view && view->isDescendantOf(&overlay); });
}

// Outside a window the mask is just stored; didMoveToWindow runs the rotation step later and picks
// it up.
void Y4KeyOverlayView::setSupportedInterfaceOrientations(unsigned mask) {
    m_supportedInterfaceOrientations = mask;
    if (window())
        rotateAccordingToStatusBarOrientationAndSupportedOrientations();
}

void Y4KeyOverlayView::statusBarFrameOrOrientationChanged() {
    rotateAccordingToStatusBarOrientationAndSupportedOrientations();
}

double Y4KeyOverlayView::angleOf(int orientation) {
    switch (orientation) {
    case 2:
        return std::numbers::pi;
    case 3:
        return std::numbers::pi / 2;
    case 4:
        return -std::numbers::pi / 2;
    default:
        return 0;
    }
}

// Keeps the status bar's orientation when the mask allows it, otherwise takes the first allowed of
// 1, 4 and 3. Mask 24 with the bar in portrait gives 4. What remains is 2, which is also the
// answer for an empty mask. The range test keeps the shift defined.
int Y4KeyOverlayView::desiredOrientation() const {
    const int o = pf::Application::shared().statusBarOrientation();
    const unsigned mask = m_supportedInterfaceOrientations;
    if (o >= 0 && o < 32 && ((mask >> o) & 1u))
        return o;
    for (int candidate : {1, 4, 3})
        if ((mask >> candidate) & 1u)
            return candidate;
    return 2;
}

void Y4KeyOverlayView::rotateAccordingToStatusBarOrientationAndSupportedOrientations() {
    const int d = desiredOrientation();
    const double s = getStatusBarHeight();
    const int o = pf::Application::shared().statusBarOrientation();
    // With iOS 8 geometry and the flag on, the window has already turned with the interface, so
    // just the difference is applied: 0 when both orientations agree, a quarter turn when the bar
    // is in 1 and 4 is wanted. Otherwise the angle is counted from portrait.
    const double angle = isiOS8() && isEnablediOS8Orientation() ? angleOf(d) - angleOf(o) : angleOf(d);
    pf::Transform t = pf::Transform::rotation(angle);
    // Quarter turns land exactly, so equal states compare equal.
    t.a = std::round(t.a);
    t.b = std::round(t.b);
    t.c = std::round(t.c);
    t.d = std::round(t.d);
    const pf::Rect windowBounds = window() ? window()->bounds() : pf::Rect();
    // The rectangle depends on the bar's own orientation o, not on the desired d, because the
    // space to leave free is where the bar is now.
    setIfNotEqualTransformFrame(t, rectInWindowBoundsStatusBarOrientationStatusBarHeight(windowBounds, o, s));
}

void Y4KeyOverlayView::setIfNotEqualTransformFrame(const pf::Transform& transform, const pf::Rect& frameRect) {
    // A subview told of the change may let the overlay go; this reference holds it until the
    // method ends.
    auto keep = shared_from_this();
    // The transform comes first because the frame depends on it: the comparison below has to see
    // the frame under the new transform.
    if (!sameTransform(this->transform(), transform))
        setTransform(transform);
    if (!sameRect(frame(), frameRect)) {
        // The bounds are the frame turned back by the transform (sides swap on a quarter turn).
        const bool quarter = std::abs(transform.a) < 0.5 && std::abs(transform.d) < 0.5;
        // Example: a quarter turn into the frame (0, 20, 320, 548) needs bounds of 548 x 320
        // around the centre (160, 294). Bounds and centre are set instead of the frame because
        // they keep their meaning under a transform.
        const double w = quarter ? frameRect.height() : frameRect.width();
        const double h = quarter ? frameRect.width() : frameRect.height();
        setBounds({bounds().origin, {w, h}});
        setCenter(middle(frameRect));
    }
    // Walks a copy, so a subview may add or remove views while it is being told.
    const auto subs = subviews();
    for (const auto& sub : subs)
        if (auto* child = dynamic_cast<Y4KeyOverlayViewSubview*>(sub.get()))
            child->parentFrameChanged();
}

void Y4KeyOverlayView::assertCorrectHirearchy() {
    auto sup = superview();
    if (!sup || !window() || sup.get() != window())
        throw std::logic_error("Y4KeyOverlayView should only be added directly on UIWindow");
    // The front of the subview list is the rearmost view, the place meant for the root screen.
    if (!sup->subviews().empty() && sup->subviews().front().get() == this)
        throw std::logic_error("Y4KeyOverlayView is not meant to be first subview on window since UIWindow "
                               "automatically rotates the first view for you.");
}

void Y4KeyOverlayView::didMoveToWindow() {
    auto self = std::static_pointer_cast<Y4KeyOverlayView>(shared_from_this());
    if (window()) {
        // Checked before the callback and the listing, so a misplaced overlay throws without
        // having entered the active list.
        assertCorrectHirearchy();
        // Runs before the overlay is listed and laid out: the callback does not find a new overlay
        // among the active ones and still sees its old frame. It can set the orientation mask in
        // time for the layout below.
        if (m_onDidMoveToWindow)
            m_onDidMoveToWindow();
        // A move straight from one window to another comes here again without passing the exit
        // branch; the flag keeps the overlay from being listed twice.
        if (!m_listed) {
            activeList().push_back(self);
            m_listed = true;
        }
        rotateAccordingToStatusBarOrientationAndSupportedOrientations();
    } else {
        // The exit callback runs while the overlay is still listed, so a search made from it can
        // find this overlay.
        if (m_onDidMoveOutOfWindow)
            m_onDidMoveOutOfWindow();
        if (m_listed) {
            m_listed = false;
            std::erase(activeList(), self);
            // Alive until the current turn of the run loop is over, whoever let it go.
            pf::RunLoop::main().post([self] {});
        }
    }
}

void Y4KeyOverlayView::dim(bool on) {
    setBackgroundColor(pf::Color::black(on ? kDimAlpha : 0));
    setOpaque(on);
}

void Y4KeyOverlayView::addSubViewAndKeepSamePosition(const std::shared_ptr<pf::View>& view) {
    if (!view || !view->superview())
        throw std::logic_error("When calling -[Y4KeyOverlayView addSubViewAndKeepSamePosition:] we are expecting the "
                               "view to be moved is already in a view hierarchy.");
    // The conversion needs the view's old place in the hierarchy, so it has to come before
    // addSubview moves the view.
    const pf::Rect f = view->convertRectToView(view->bounds(), this);
    view->setFrame(f);
    addSubview(view);
}

void Y4KeyOverlayView::addSubviewAndFillBounds(const std::shared_ptr<pf::View>& view) {
    if (!view)
        return;
    view->setFrame(bounds());
    addSubview(view);
}

void Y4KeyOverlayView::addSubviewAndFillBoundsWithSlideUpAnimationOnDone(const std::shared_ptr<pf::View>& view,
                                                                         std::function<void()> done) {
    // A null view ends the call at once, and done is not called. The centring variant does the
    // same.
    if (!view)
        return;
    const pf::Rect b = bounds();
    // Places the view one overlay height down, just below the bottom edge, without animating, so
    // that the slide has a fixed start even if the caller is inside an animation of its own.
    pf::View::performWithoutAnimation([&] { view->setFrame(b.offsetBy(0, b.height())); });
    addSubview(view);
    // The animation block refers to locals and has to run before this method returns; the
    // completion runs later and so holds its own copy of done.
    pf::View::animate(
        kAnimationDuration,
        [&] {
            view->setFrame(b);
            dim(true);
        },
        [done](bool) {
            if (done)
                done();
        });
}

void Y4KeyOverlayView::addSubviewAndCenterItWithSlideUpAnimationOnDone(const std::shared_ptr<pf::View>& view,
                                                                       std::function<void()> done) {
    if (!view)
        return;
    const pf::Rect b = bounds();
    pf::View::performWithoutAnimation([&] {
        view->setCenter(middle(b.offsetBy(0, b.height())));
        // Centring can land between points: a view 101 wide in an overlay 320 wide would start at
        // 109.5. Making the frame integral puts its edges on whole points, here and again at the
        // end position.
        view->setFrame(view->frame().integral());
    });
    addSubview(view);
    pf::View::animate(
        kAnimationDuration,
        [&] {
            view->setCenter(middle(b));
            view->setFrame(view->frame().integral());
            dim(true);
        },
        [done](bool) {
            if (done)
                done();
        });
}

void Y4KeyOverlayView::fadeOutAndRemoveFromSuperview(std::function<void()> done) {
    // The completion holds this reference, so the overlay lives until it has been removed even if
    // the caller drops its own.
    auto self = shared_from_this();
    pf::View::animate(
        kAnimationDuration, [&] { setAlpha(0); },
        [self, done](bool) {
            self->removeFromSuperview();
            if (done)
                done();
        });
}

void Y4KeyOverlayView::slideDownSubviewsAndRemoveFromSuperview(std::function<void()> done) {
    auto self = shared_from_this();
    // Sets the full dim before the animation, so that the fade to clear starts from the same state
    // whether or not the overlay was dimmed.
    dim(true);
    const double h = bounds().height();
    pf::View::animate(
        kAnimationDuration,
        [&] {
            // Each subview moves down by the overlay's full height: with a height of 548, one at y
            // = 100 ends at 648, out of sight below the edge.
            for (const auto& sub : subviews())
                sub->setFrame(sub->frame().offsetBy(0, h));
            dim(false);
        },
        [self, done](bool) {
            // Removal leads to the exit branch of didMoveToWindow, so the overlay is taken off the
            // active list before done is called.
            self->removeFromSuperview();
            if (done)
                done();
        });
}

void Y4KeyOverlayView::bringToFront() {
    if (auto sup = superview())
        sup->bringSubviewToFront(shared_from_this());
}

bool Y4KeyOverlayView::isInFront() const {
    auto sup = superview();
    // The last subview is the one drawn on top.
    return sup && !sup->subviews().empty() && sup->subviews().back().get() == this;
}

void Y4KeyOverlayView::touchesBegan(const pf::TouchSet&, const pf::Event*) {
    // A subview may close the overlay in answer to the touch; this reference and the copied list
    // keep overlay and subviews alive until the loop is over.
    auto keep = shared_from_this();
    const auto subs = subviews();
    for (const auto& sub : subs)
        if (auto* child = dynamic_cast<Y4KeyOverlayViewSubview*>(sub.get()))
            child->parentFrameTouchBegan();
}

void Y4KeyOverlayView::resetForTests() {
    enableiOS8Orientation(false);
    // The flags are cleared along with the list, since they must agree: an overlay left marked as
    // listed would not be listed again on entering a window.
    for (auto& o : activeList())
        o->m_listed = false;
    activeList().clear();
}

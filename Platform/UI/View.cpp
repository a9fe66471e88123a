/*
 * Keeps a tree of views and does its geometry, autoresizing, hit testing, touch passing and
 * drawing. A view stores center, bounds and transform; its frame is computed from them, and
 * coordinates are converted by chaining transforms up to the root. Superviews own their subviews
 * through shared pointers, while the links back to superview and window are raw, so tree changes
 * go through shared steps that update both sides. Visible changes raise one global counter.
 * Drawing runs from drawHierarchy down through drawSubtree and drawContent, using presentation
 * values and a cached blur for shadows.
 */
#include "Platform/UI/View.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Blur.h"
#include "Platform/Graphics/CairoSupport.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/ViewAnimationState.h"
#include "Platform/UI/Window.h"

namespace pf {

namespace {
// One count for the whole process, not one per view: equal readings mean that no display change
// was reported in between. It starts at 1, which leaves 0 for shadow inputs that do not depend on
// it.
std::atomic<std::uint64_t> g_displayGeneration{1};

// The corner radius a rounded box of this size can have: half its shorter side at most.
double viewCornerWithin(double radius, const Rect& box) {
    // A radius of 15 in a box of 100 by 20 gives 10.
    return std::min(radius, std::min(box.width(), box.height()) / 2);
}

// Chains the steps from v up to its topmost ancestor, nearest first, because a.concat(b) applies a
// before b. The root's own step to the screen is left out, and root receives that ancestor.
Transform transformToRoot(const View* v, const View** root) {
    Transform t;
    const View* cur = v;
    std::shared_ptr<View> parent = cur->superview();
    while (parent) {
        t = t.concat(cur->transformToSuperview());
        cur = parent.get();
        parent = cur->superview();
    }
    if (root)
        *root = cur;
    return t;
}

// Maps from a view's coordinates to its root's; roots that differ meet in screen coordinates
// (a root window's frame places it on the screen).
Transform transformBetween(const View* from, const View* to) {
    const View* rootFrom = nullptr;
    const View* rootTo = nullptr;
    Transform a = transformToRoot(from, &rootFrom);
    // A null target means the root's coordinates, without the step to the screen.
    if (!to)
        return a;
    Transform b = transformToRoot(to, &rootTo);
    if (rootFrom != rootTo) {
        a = a.concat(rootFrom->transformToSuperview());
        b = b.concat(rootTo->transformToSuperview());
    }
    // Goes up from one view and down into the other. With plain views at (10, 20) and (30, 5) in
    // the same root, the first one's origin becomes (10, 20) and then (-20, 15).
    return a.concat(b.inverted());
}
} // namespace

View::View() = default;

View::View(const Rect& frame) {
    // A frame of (10, 20, 100, 50) gives center (60, 45) and bounds (0, 0, 100, 50). Negative
    // sizes are made positive, so the bounds start with a size of at least 0.
    m_center = {frame.midX(), frame.midY()};
    m_bounds = {0, 0, std::abs(frame.width()), std::abs(frame.height())};
}

View::~View() {
    // Subviews may have other owners and outlive this view, so their raw pointers back to it must
    // be cleared.
    for (auto& sub : m_subviews)
        if (sub->m_superview == this)
            sub->m_superview = nullptr;
    if (m_animation)
        ViewAnimator::forget(*m_animation);
    if (m_transition)
        ViewAnimator::forget(*m_transition);
}

std::shared_ptr<View> View::superview() const {
    // Gives null when the superview is not held by a shared_ptr or is already being destroyed.
    return m_superview ? m_superview->weak_from_this().lock() : nullptr;
}

void View::markDisplayChanged() {
    g_displayGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t View::displayGeneration() {
    return g_displayGeneration.load(std::memory_order_relaxed);
}

// --- Geometry

Rect View::frame() const {
    const double w = m_bounds.width(), h = m_bounds.height();
    if (m_transform.isIdentity())
        return {m_center.x - w / 2, m_center.y - h / 2, w, h};
    // The size is turned about its middle and then moved to the center: a quarter turn makes a 100
    // by 50 view's frame 50 by 100 around the same point.
    return m_transform.apply(Rect(-w / 2, -h / 2, w, h)).offsetBy(m_center.x, m_center.y);
}

void View::setFrame(const Rect& frame) {
    // Compared with the frame that results, not the one asked for, so frameDidChange runs only on
    // a real change.
    const Rect old = this->frame();
    setFrameWithoutNotice(frame);
    if (this->frame() != old)
        frameDidChange(old);
}

void View::setFrameWithoutNotice(const Rect& frame) {
    const double w = std::abs(frame.width()), h = std::abs(frame.height());
    Size size{w, h};
    if (!m_transform.isIdentity()) {
        // Only an axis-aligned transform lets the frame's size say what the bounds must be.
        const Transform& t = m_transform;
        // Undoes the scale: with a = 2, a frame 200 wide needs bounds 100 wide. Zero factors are
        // excluded because they would be divided by.
        if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0)
            size = {w / std::abs(t.a), h / std::abs(t.d)};
        else
            size = m_bounds.size;
    }
    // The transformed, center-symmetric rectangle is centred on the transform's translation.
    setCenter({frame.minX() + w / 2 - m_transform.tx, frame.minY() + h / 2 - m_transform.ty});
    // The origin is kept, so a new frame does not lose a scroll offset stored there.
    setBounds({m_bounds.origin, size});
}

namespace {
// One axis of an autoresizing subview: its start and length inside a superview whose length went
// from oldSize to newSize.
void viewResizeAxis(double& start, double& length, double oldSize, double newSize, bool flexStart, bool flexLength,
                    bool flexEnd) {
    const int flexible = int(flexStart) + int(flexLength) + int(flexEnd);
    // With no flexible part, or no change in length, the subview keeps its place.
    if (flexible == 0 || oldSize == newSize)
        return;
    const double delta = newSize - oldSize;
    const double end = oldSize - start - length;
    // Flexible parts share the change in proportion to their present lengths. Start 20, length 60
    // and end 20 in 100, with length and end flexible, grow by 40 as 30 and 10, so the length
    // becomes 90. If the parts add up to 0 or less, the change is split evenly.
    const double parts[3] = {flexStart ? start : 0, flexLength ? length : 0, flexEnd ? end : 0};
    const double total = parts[0] + parts[1] + parts[2];
    const bool flex[3] = {flexStart, flexLength, flexEnd};
    double share[3];
    for (int i = 0; i < 3; ++i)
        share[i] = !flex[i] ? 0 : total > 0 ? delta * parts[i] / total : delta / flexible;
    start += share[0];
    // The share of the end margin needs no store, being whatever is left over. A shrinking
    // superview cannot push the length below 0.
    length = std::max(0.0, length + share[1]);
}
} // namespace

void View::setBounds(const Rect& bounds) {
    Rect b{bounds.origin, {std::abs(bounds.width()), std::abs(bounds.height())}};
    // An equal value still goes on when animates() says so, because propertyWillChange has to hear
    // of it. Center, transform and alpha follow the same pattern, with that call before the new
    // value is stored.
    if (b == m_bounds && !animates(AnimatedProperty::Bounds))
        return;
    propertyWillChange(AnimatedProperty::Bounds, b);
    const Size old = m_bounds.size;
    if (b.size != old)
        m_needsLayout = true;
    m_bounds = b;
    markDisplayChanged();
    // A change of origin alone is scrolling: it needs a redraw but neither layout nor resizing of
    // subviews.
    if (b.size == old)
        return;
    const auto subs = m_subviews; // a subview's frame change may change the tree
    for (const auto& sub : subs) {
        const unsigned mask = sub->m_autoresizingMask;
        if (mask == Autoresizing::None)
            continue;
        Rect f = sub->frame();
        viewResizeAxis(f.origin.x, f.size.width, old.width, b.width(), mask & Autoresizing::FlexibleLeftMargin,
                       mask & Autoresizing::FlexibleWidth, mask & Autoresizing::FlexibleRightMargin);
        viewResizeAxis(f.origin.y, f.size.height, old.height, b.height(), mask & Autoresizing::FlexibleTopMargin,
                       mask & Autoresizing::FlexibleHeight, mask & Autoresizing::FlexibleBottomMargin);
        // Goes through setFrame, so the subview in turn resizes its own subviews and reports the
        // change.
        sub->setFrame(f);
    }
}

void View::setZPosition(double z) {
    if (z == m_zPosition)
        return;
    m_zPosition = z;
    // The list of subviews keeps its order; drawing sorts a copy by this value.
    markDisplayChanged();
}

void View::setCenter(Point center) {
    if (center == m_center && !animates(AnimatedProperty::Center))
        return;
    propertyWillChange(AnimatedProperty::Center, center);
    m_center = center;
    markDisplayChanged();
}

void View::setTransform(const Transform& t) {
    if (t == m_transform && !animates(AnimatedProperty::Transform))
        return;
    propertyWillChange(AnimatedProperty::Transform, t);
    m_transform = t;
    markDisplayChanged();
}

Transform View::transformToSuperview() const {
    // Moves the middle of the bounds to zero, applies the transform there, then moves to the
    // center. With bounds (0, 50, 100, 100) and center (50, 50), the point (10, 60) becomes (-40,
    // -40) and then (10, 10): an origin of 50 shows the content 50 higher.
    return Transform::translation(-(m_bounds.x() + m_bounds.width() / 2), -(m_bounds.y() + m_bounds.height() / 2))
        .concat(m_transform)
        .concat(Transform::translation(m_center.x, m_center.y));
}

// --- Tree

void View::addSubview(const std::shared_ptr<View>& view) {
    // Past the end on purpose: insertSubview limits the index, so the view lands last whether it
    // is new or already in the list.
    insertSubview(view, m_subviews.size() + 1);
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) {
    insertSubview(view, index);
}

void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    // Taking the sibling's own index pushes the sibling one place up, in front of the new view. An
    // unknown sibling puts the view at the end.
    insertSubview(view, it == m_subviews.end() ? m_subviews.size() : std::size_t(it - m_subviews.begin()));
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    insertSubview(view, it == m_subviews.end() ? m_subviews.size() : std::size_t(it - m_subviews.begin()) + 1);
}

// index counts positions in the current list (before the view leaves its old place here).
void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view)
        return;
    // A cycle would make the walks up and down the tree endless. isDescendantOf also counts a view
    // as its own descendant.
    if (view.get() == this || isDescendantOf(view.get()))
        throw std::invalid_argument("a view cannot be added to itself or to one of its subviews");
    std::shared_ptr<View> keep = view;
    if (view->m_superview == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        const std::size_t old = std::size_t(it - m_subviews.begin());
        m_subviews.erase(it);
        // Removing the view shifts later positions down by one. Moving A in [A, B, C] to index 2
        // leaves [B, C], so the index becomes 1 and the result is [B, A, C].
        if (old < index)
            --index;
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
        markDisplayChanged();
        // A move within the same superview changes neither superview nor window, so no didMove
        // call is made.
        return;
    }
    // The old window is not cleared here. setWindow below compares it with the new one, so a view
    // moved inside one window gets no didMoveToWindow call.
    if (view->m_superview)
        view->detachFromSuperview(true);
    m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
    view->m_superview = this;
    view->m_needsLayout = true;
    m_needsLayout = true;
    // Window first, superview notice second: didMoveToSuperview already sees the right window.
    view->setWindow(m_window);
    view->didMoveToSuperview();
    markDisplayChanged();
}

// Leaves the superview's list; the caller decides about the window.
void View::detachFromSuperview(bool notify) {
    View* sup = m_superview;
    if (!sup)
        return;
    // The notice goes out while the view is still in the list and still has its superview.
    if (notify)
        sup->willRemoveSubview(this);
    auto& list = sup->m_subviews;
    // Searched after the notice, since willRemoveSubview may have changed the list.
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; });
    if (it != list.end())
        list.erase(it);
    m_superview = nullptr;
    markDisplayChanged();
}

void View::replaceInSuperview(const std::shared_ptr<View>& old, const std::shared_ptr<View>& next) {
    if (!old || old == next)
        return;
    // Inserted just above the old view, so it holds the old one's place once that is removed. A
    // null next makes this a plain removal.
    if (auto parent = old->superview(); parent && next)
        parent->insertSubviewAboveSubview(next, old);
    old->removeFromSuperview();
}

void View::removeFromSuperview() {
    if (!m_superview)
        return;
    std::shared_ptr<View> keep = weak_from_this().lock(); // the superview may hold the last reference
    detachFromSuperview(true);
    // The view has already left the list, so its didMoveToWindow and didMoveToSuperview find it
    // without a superview.
    setWindow(nullptr);
    didMoveToSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // The others keep their order: bringing A forward turns [A, B, C] into [B, C, A].
    std::rotate(it, it + 1, m_subviews.end());
    markDisplayChanged();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // The mirror case: sending C back turns [A, B, C] into [C, A, B].
    std::rotate(m_subviews.begin(), it, it + 1);
    markDisplayChanged();
}

Window* View::window() const {
    return m_window;
}

void View::setWindow(Window* w) {
    if (m_window == w)
        return;
    // Every view of the subtree knows its new window before any of them hears of it.
    std::vector<std::shared_ptr<View>> changed;
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (v->m_window == w)
            continue;
        v->m_window = w;
        // Strong references keep the views alive while didMoveToWindow runs and perhaps changes
        // the tree. A view not held by a shared_ptr gets its new window but no call.
        if (auto s = v->weak_from_this().lock())
            changed.push_back(s);
        // Pushed in reverse, so the stack yields them in list order, a parent before its subviews.
        for (auto it = v->m_subviews.rbegin(); it != v->m_subviews.rend(); ++it)
            stack.push_back(it->get());
    }
    for (auto& v : changed)
        v->didMoveToWindow();
    markDisplayChanged();
}

bool View::isDescendantOf(const View* other) const {
    if (!other)
        return false;
    // A view counts as its own descendant; insertSubview and other callers must allow for that.
    if (this == other)
        return true;
    for (const View* v = m_superview; v; v = v->m_superview)
        if (v == other)
            return true;
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Tests the view itself, then searches depth first in list order, so the first match wins when
    // tags repeat.
    if (m_tag == tag)
        return shared_from_this();
    for (auto& sub : m_subviews)
        if (auto found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

// --- Appearance

void View::setHidden(bool h) {
    // Setting the same value again is silent, so hiddenDidChange marks real changes only.
    if (h == m_hidden)
        return;
    m_hidden = h;
    markDisplayChanged();
    hiddenDidChange();
}

void View::setAlpha(double a) {
    // Clamped before the comparison, so 1.5 on a view at 1 is no change.
    a = std::clamp(a, 0.0, 1.0);
    if (a == m_alpha && !animates(AnimatedProperty::Alpha))
        return;
    propertyWillChange(AnimatedProperty::Alpha, a);
    m_alpha = a;
    markDisplayChanged();
}

void View::setClipsToBounds(bool c) {
    m_clips = c;
    markDisplayChanged();
}

void View::setBackgroundColor(Color c) {
    m_background = c;
    markDisplayChanged();
}

void View::setCornerRadius(double r) {
    // The stored radius may exceed what the view's size allows; drawing limits it through
    // viewCornerWithin.
    m_cornerRadius = std::max(0.0, r);
    markDisplayChanged();
}

void View::setBorderWidth(double w) {
    m_borderWidth = std::max(0.0, w);
    markDisplayChanged();
}

void View::setBorderColor(Color c) {
    m_borderColor = c;
    markDisplayChanged();
}

void View::setShadowColor(Color c) {
    m_shadowColor = c;
    markDisplayChanged();
}

void View::setShadowOpacity(double o) {
    m_shadowOpacity = std::clamp(o, 0.0, 1.0);
    markDisplayChanged();
}

void View::setShadowOffset(Size o) {
    m_shadowOffset = o;
    markDisplayChanged();
}

void View::setShadowRadius(double r) {
    m_shadowRadius = std::max(0.0, r);
    markDisplayChanged();
}

void View::setShadowPath(std::optional<Rect> path) {
    // The path is in bounds coordinates. Without one, drawShadow uses the rounded bounds or, when
    // the background is fully clear, what the view and its subviews paint.
    m_shadowPath = path;
    markDisplayChanged();
}

// --- Coordinates

Point View::convertPointToView(Point p, const View* to) const {
    return transformBetween(this, to).apply(p);
}

Point View::convertPointFromView(Point p, const View* from) const {
    // Null means root coordinates. transformBetween needs a real starting view, so the way up to
    // the root is computed and inverted.
    if (!from)
        return transformBetween(this, nullptr).inverted().apply(p);
    return transformBetween(from, this).apply(p);
}

Rect View::convertRectToView(const Rect& r, const View* to) const {
    return transformBetween(this, to).apply(r);
}

Rect View::convertRectFromView(const Rect& r, const View* from) const {
    if (!from)
        return transformBetween(this, nullptr).inverted().apply(r);
    return transformBetween(from, this).apply(r);
}

// --- Hit testing and touches

std::shared_ptr<View> View::hitTest(Point p) {
    // Any of these hides the whole subtree from touches, since the subviews are not asked.
    if (m_hidden || !m_interaction || m_alpha < 0.01 || animationBlocksInteraction())
        return nullptr;
    // A subview that sticks out of this view cannot be hit there, even if it is drawn there.
    if (!pointInside(p))
        return nullptr;
    const auto subs = m_subviews; // a subview's hitTest may change the tree
    // From last to first, because later subviews are painted over earlier ones of equal z.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const Point q = (*it)->transformToSuperview().inverted().apply(p);
        if (auto hit = (*it)->hitTest(q))
            return hit;
    }
    return shared_from_this();
}

bool View::pointInside(Point p) const {
    return m_bounds.contains(p);
}

void View::touchesBegan(const TouchSet& touches, const Event* event) {
    // A forwarder that returns true consumes the touch; otherwise the superview gets it, and so on
    // up to the root. The other three phases work alike, and an override that does not call this
    // one ends the chain.
    if (m_touchForwarder && m_touchForwarder("began", touches, event))
        return;
    if (auto s = superview())
        s->touchesBegan(touches, event);
}

void View::touchesMoved(const TouchSet& touches, const Event* event) {
    if (m_touchForwarder && m_touchForwarder("moved", touches, event))
        return;
    if (auto s = superview())
        s->touchesMoved(touches, event);
}

void View::touchesEnded(const TouchSet& touches, const Event* event) {
    if (m_touchForwarder && m_touchForwarder("ended", touches, event))
        return;
    if (auto s = superview())
        s->touchesEnded(touches, event);
}

void View::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (m_touchForwarder && m_touchForwarder("cancelled", touches, event))
        return;
    if (auto s = superview())
        s->touchesCancelled(touches, event);
}

// --- Layout and drawing

void View::draw(Canvas&, const Rect&) {}

void View::setNeedsDisplay() {
    // No view is marked by itself; the raised counter speaks for the whole display.
    markDisplayChanged();
}

void View::setNeedsLayout() {
    m_needsLayout = true;
    markDisplayChanged();
}

void View::layoutIfNeeded() {
    if (m_needsLayout) {
        // Cleared before the call, so a setNeedsLayout made inside layoutSubviews survives for the
        // next pass.
        m_needsLayout = false;
        layoutSubviews();
    }
    // Subviews come after their superview has placed them, and from a copy, as their layout may
    // change the tree.
    const auto subs = m_subviews;
    for (auto& sub : subs)
        sub->layoutIfNeeded();
}

void View::sizeToFit() {
    const Size s = sizeThatFits(m_bounds.size);
    // Without a transform the top left corner stays put; with one, the bounds change size around
    // the unchanged center.
    if (m_transform.isIdentity()) {
        const Rect f = frame();
        setFrame({f.origin, s});
    } else {
        setBounds({m_bounds.origin, s});
    }
}

void View::drawHierarchy(Canvas& canvas) {
    layoutIfNeeded();
    const Rect b = presentationBounds();
    canvas.save();
    // Puts the top left of the bounds at the canvas origin. This view's own position, transform,
    // alpha and shadow are left out, as drawSubtree is what applies those.
    canvas.translate(-b.x(), -b.y());
    drawContent(canvas, 1.0);
    canvas.restore();
}

void View::drawSubtree(Canvas& canvas, const std::vector<Rect>& covered) {
    const double alpha = presentationAlpha();
    if (m_hidden || alpha <= 0)
        return;
    // Off the canvas: skip.
    if (const auto reach = drawingReach(); reach && !reach->intersects(canvas.clipBounds()))
        return;
    const Rect b = presentationBounds();
    const Point c = presentationCenter();
    canvas.save();
    // Expects a canvas in the superview's coordinates. It is the same chain as
    // transformToSuperview, but built from presentation values.
    canvas.concat(Transform::translation(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2))
                      .concat(presentationTransform())
                      .concat(Transform::translation(c.x, c.y)));
    if (drawsShadow())
        drawShadow(canvas, alpha, covered);
    drawContent(canvas, alpha);
    canvas.restore();
}

void View::addOpaquePixels(const Canvas& canvas, std::vector<Rect>& boxes) const {
    // Each of these means that something behind the view could show through, or that its frame is
    // not the area it paints.
    if (m_hidden || m_background.a < 1 || presentationAlpha() < 1 || m_transition ||
        !presentationTransform().isIdentity())
        return;
    const Rect f = presentationFrame();
    const double corner = viewCornerWithin(m_cornerRadius, f);
    // Two strips form a cross that avoids the round corners: 100 by 40 with corner 10 gives 80 by
    // 40 and 100 by 20.
    for (const Rect& part : {Rect(f.x() + corner, f.y(), f.width() - 2 * corner, f.height()),
                             Rect(f.x(), f.y() + corner, f.width(), f.height() - 2 * corner)}) {
        if (const auto box = canvas.pixelsInside(part))
            boxes.push_back(*box);
        // With square corners both strips are the whole frame, so one is enough.
        if (corner <= 0)
            break;
    }
}

std::optional<Rect> View::drawingReach() const {
    // Unclipped subviews may paint anywhere, so no limit can be given and the caller must not skip
    // the view.
    if (!m_clips && !m_subviews.empty())
        return std::nullopt;
    Rect reach = presentationFrame();
    if (drawsShadow()) {
        // The blur is given twice its radius on each side, plus the larger offset: radius 4 and
        // offset (0, 3) give 11.
        const double out =
            2 * m_shadowRadius + std::max(std::abs(m_shadowOffset.width), std::abs(m_shadowOffset.height));
        reach = Rect(reach.x() - out, reach.y() - out, reach.width() + 2 * out, reach.height() + 2 * out);
    }
    return reach;
}

// The blurred shadow a view keeps, with everything it was made from: a still screen compares a few
// numbers per frame and blurs nothing.
struct View::ShadowCache {
    struct Inputs {
        Size size;
        double scale = 0, radius = 0, corner = 0, opacity = 0;
        Color color;
        std::optional<Rect> path;
        bool followsContent = false;
        std::uint64_t content = 0; // display generation, or the clock while animations run
        double now = 0;
        // Compares member by member, so a field added above takes part by itself.
        bool operator==(const Inputs&) const = default;
    };
    Inputs inputs;
    // False until the first blur is stored, so default inputs cannot match an empty shape.
    bool valid = false;
    BlurredShape shape;
};

void View::drawShadow(Canvas& canvas, double alpha, const std::vector<Rect>& covered) {
    const Rect b = presentationBounds();
    ShadowCache::Inputs in;
    in.size = b.size;
    in.scale = blurScaleFor(canvas);
    in.radius = m_shadowRadius;
    in.corner = m_cornerRadius;
    // Folds both strengths into one number: opacity 0.5 with a colour alpha of 0.4 gives 0.2.
    in.opacity = m_shadowOpacity * m_shadowColor.a;
    in.color = m_shadowColor.withAlpha(1);
    in.path = m_shadowPath;
    // Any background at all, even a faint one, makes the shadow a plain rounded box; only a fully
    // clear view without a path casts the shape of its content.
    in.followsContent = !m_shadowPath && m_background.a <= 0;
    // During animations the clock differs from frame to frame and forces a new blur; otherwise the
    // shape lasts until the next display change. For the other kinds both fields stay 0 and always
    // match.
    if (in.followsContent) {
        // What the subtree draws may change with any display change or running animation.
        if (anyAnimationsRunning())
            in.now = RunLoop::main().now();
        else
            in.content = displayGeneration();
    }
    if (!m_shadowCache)
        m_shadowCache = std::make_unique<ShadowCache>();
    ShadowCache& cache = *m_shadowCache;
    if (!cache.valid || !(cache.inputs == in)) {
        // The shape's own space starts at zero, so the path and the content below are shifted by
        // the bounds' origin.
        const Rect box{0, 0, b.width(), b.height()};
        cache.shape = blurShape(
            b.size, m_shadowRadius, in.scale, m_shadowColor,
            [&](Canvas& off, Color color) {
                if (m_shadowPath) {
                    off.fillRect(m_shadowPath->offsetBy(-b.x(), -b.y()), color);
                } else if (!in.followsContent) {
                    off.fillRoundedRect(box, m_cornerRadius, color);
                } else {
                    // The subtree's coverage, painted in the shadow's colour.
                    off.save();
                    off.translate(-b.x(), -b.y());
                    // Drawn at full alpha. The view's own alpha is applied when the finished shape
                    // is painted, so a fade alone does not require a new blur.
                    drawContent(off, 1.0);
                    off.restore();
                    cairo_t* cr = off.native();
                    cairo_save(cr);
                    // IN keeps the source only where something is already painted, so the
                    // content's colours give way to the shadow's while its coverage stays.
                    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
                    detail::setSourceColor(cr, color);
                    cairo_paint(cr);
                    cairo_restore(cr);
                }
            },
            in.opacity);
        cache.inputs = in;
        cache.valid = true;
    }
    // Under an opaque background the shadow is never seen: only what lies outside the view and
    // in its rounded-off corners is drawn, and not what opaque views drawn later cover.
    const double corner = viewCornerWithin(m_cornerRadius, b);
    // Both strips must have an area: a 20 by 20 view with corner 10 is a circle and leaves none to
    // rule out.
    const bool hidden = m_background.a >= 1 && b.width() > 2 * corner && b.height() > 2 * corner;
    const Rect across{b.x() + corner, b.y(), b.width() - 2 * corner, b.height()};
    const Rect down{b.x(), b.y() + corner, b.width(), b.height() - 2 * corner};
    const Rect box = b.offsetBy(m_shadowOffset.width, m_shadowOffset.height);
    if (hidden && !canvas.pixelsInside(across)) {
        // A turned view (or one narrower than a pixel): leave out the device box it reaches.
        canvas.save();
        canvas.clipOutRect(across);
        if (corner > 0)
            canvas.clipOutRect(down);
        cache.shape.draw(canvas, box, alpha, InterpolationQuality::None);
        canvas.restore();
        return;
    }
    // A copy, because the list belongs to the caller and this view's own opaque strips are added
    // to it.
    std::vector<Rect> skip = covered;
    if (hidden) {
        // It has a value here, as the branch above returned when it had none.
        skip.push_back(*canvas.pixelsInside(across));
        if (corner > 0)
            if (const auto d = canvas.pixelsInside(down))
                skip.push_back(*d);
    }
    cache.shape.drawExcept(canvas, box, alpha, skip);
}

void View::drawContent(Canvas& canvas, double alpha) {
    // The ordinary painting runs only when drawTransition reports that it did not draw.
    if (!drawTransition(canvas, alpha))
        drawLayerContent(canvas, alpha);
}

// Paints background, content, subviews and border in this view's bounds coordinates.
void View::drawLayerContent(Canvas& canvas, double alpha) {
    const Rect b = presentationBounds();
    const bool visibleSubviews =
        std::any_of(m_subviews.begin(), m_subviews.end(), [](const auto& v) { return !v->isHidden(); });
    // Group opacity needs an offscreen layer unless one paint operation can carry the alpha itself.
    const bool border = m_borderWidth > 0 && m_borderColor.a > 0;
    // Without a layer at alpha 0.5, the background would shine through a subview lying on it. A
    // view that paints only its own content, and can apply the alpha in draw itself, goes without
    // one.
    const bool layer = alpha < 1 && (visibleSubviews || !drawsWithDrawingAlpha() || m_background.a > 0 || border);
    // A rounded clip makes every drawing under it go through a mask, so it is set only for what
    // reaches a corner; the background and the border are rounded by their own shapes.
    const bool rounded = m_clips && m_cornerRadius > 0;
    const double corner = viewCornerWithin(m_cornerRadius, b);
    auto reachesCorner = [&](const Rect& r) {
        // A corner is reached only when r comes near a side and also near the top or bottom. In
        // 100 by 100 with corner 10, (0, 20, 100, 60) misses them and (0, 0, 100, 20) does not.
        return r.minX() < b.minX() + corner || r.maxX() > b.maxX() - corner
                   ? r.minY() < b.minY() + corner || r.maxY() > b.maxY() - corner
                   : false;
    };
    auto roundedClip = [&] {
        canvas.save();
        canvas.clipToRoundedRect(b, m_cornerRadius);
    };
    canvas.save();
    if (m_clips)
        canvas.clipToRect(b);
    if (layer) {
        if (!visibleSubviews)
            canvas.clipToRect(b); // own content never leaves the bounds: keeps the layer small
        canvas.beginLayer(alpha);
    }
    // The alpha is applied once: by the layer if there is one, otherwise by the single paint
    // operations.
    const double own = layer ? 1.0 : alpha;
    canvas.save();
    // Background and own drawing stay within the bounds even when the view does not clip; the
    // matching restore lifts this before the subviews are drawn.
    canvas.clipToRect(b);
    if (m_background.a > 0)
        canvas.fillRoundedRect(b, m_cornerRadius, m_background.withAlpha(m_background.a * own));
    if (rounded)
        roundedClip();
    // Holds only for the length of draw, then goes back to 1.
    m_drawingAlpha = own;
    draw(canvas, b);
    m_drawingAlpha = 1;
    if (rounded)
        canvas.restore();
    canvas.restore();
    if (visibleSubviews) {
        // A copy is sorted, so the real order is untouched. The sort is stable: z values 0, 1, 0
        // for A, B, C give A, C, B.
        auto subs = m_subviews;
        // Nearly every view leaves its children at z 0: their order is then already the drawing order.
        if (std::any_of(subs.begin(), subs.end(), [](const auto& sub) { return sub->m_zPosition != 0; }))
            std::stable_sort(subs.begin(), subs.end(),
                             [](const auto& a, const auto& b) { return a->m_zPosition < b->m_zPosition; });
        auto clipped = [&](const View& sub) {
            // A subview whose reach is unknown is treated as touching a corner.
            const auto reach = rounded ? sub.drawingReach() : std::nullopt;
            return rounded && (!reach || reachesCorner(*reach));
        };
        std::vector<Rect> covered;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            const bool clip = clipped(*subs[i]);
            // A shadow need not be blended where a later sibling's opaque background paints over
            // it (a sibling under the rounded clip does not paint its whole frame).
            covered.clear();
            if (subs[i]->drawsShadow())
                for (std::size_t j = i + 1; j < subs.size(); ++j)
                    if (!clipped(*subs[j]))
                        subs[j]->addOpaquePixels(canvas, covered);
            if (clip)
                roundedClip();
            subs[i]->drawSubtree(canvas, covered);
            if (clip)
                canvas.restore();
        }
    }
    if (border) {
        const double w = m_borderWidth;
        // Moved in by half the width so the stroke ends at the bounds: width 4 on a view 100 wide
        // gives a line centred on a box 96 wide, and a radius of 10 becomes 8. It is painted last,
        // over the subviews.
        const Rect inner{b.x() + w / 2, b.y() + w / 2, b.width() - w, b.height() - w};
        canvas.strokeRoundedRect(inner, std::max(0.0, m_cornerRadius - w / 2),
                                 m_borderColor.withAlpha(m_borderColor.a * own), w);
    }
    // Ended before the outer restore, the reverse of the order in which the save and the layer
    // were begun.
    if (layer)
        canvas.endLayer();
    canvas.restore();
}

} // namespace pf

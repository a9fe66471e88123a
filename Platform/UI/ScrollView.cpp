/*
 * Scrolls by moving the origin of the view's bounds, and turns one finger's touches into such
 * moves. touchesBegan records the finger and the starting offset, touchesMoved turns the distance
 * into a clamped offset once it passes the threshold, and endDrag clears the state and may animate
 * to a page. These moves go through setContentOffset, which tells the delegate. Touches that are
 * not being tracked go on to View.
 */
#include "Platform/UI/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/Touch.h"

namespace pf {

ScrollView::ScrollView() {
    setClipsToBounds(true);
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
}

void ScrollView::setContentSize(Size s) {
    m_contentSize = s;
}

void ScrollView::setContentInset(EdgeInsets i) {
    m_inset = i;
}

Point ScrollView::minimumContentOffset() const {
    return {-m_inset.left, -m_inset.top};
}

// The max with the lowest offset keeps the range valid for std::clamp when the content is smaller
// than the view: 300 high content in a 400 high view, no inset, gives 0 rather than -100.
Point ScrollView::maximumContentOffset() const {
    const Size b = bounds().size;
    const Point lo = minimumContentOffset();
    return {std::max(lo.x, m_contentSize.width + m_inset.right - b.width),
            std::max(lo.y, m_contentSize.height + m_inset.bottom - b.height)};
}

Point ScrollView::clamped(Point p) const {
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::scrolled() {
    if (auto d = m_delegate.lock())
        d->scrollViewDidScroll(*this);
}

// Does not clamp, so code may set an offset outside the limits; an unchanged offset returns
// without telling the delegate.
void ScrollView::setContentOffset(Point offset) {
    if (offset == contentOffset())
        return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    scrolled();
}

void ScrollView::setContentOffsetAnimated(Point offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    // The completion holds a weak pointer, so a running animation does not keep the view alive
    // through it.
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        kScrollAnimationDuration, [&] { setContentOffset(offset); },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
                if (auto d = self->m_delegate.lock())
                    d->scrollViewDidEndScrollingAnimation(*self);
        });
}

void ScrollView::touchesBegan(const TouchSet& touches, const Event* event) {
    if (!m_scrollEnabled || m_touch || touches.empty()) {
        View::touchesBegan(touches, event);
        return;
    }
    m_touch = touches.front().get();
    auto sup = superview();
    m_touchStart = touches.front()->locationInView(sup ? sup.get() : nullptr);
    m_offsetAtStart = contentOffset();
}

void ScrollView::touchesMoved(const TouchSet& touches, const Event* event) {
    if (!m_touch || touches.empty() || touches.front().get() != m_touch) {
        View::touchesMoved(touches, event);
        return;
    }
    // Delegate calls below may drop the last outside reference to the view; this one keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    auto sup = superview();
    const Point p = touches.front()->locationInView(sup ? sup.get() : nullptr);
    const double dx = p.x - m_touchStart.x, dy = p.y - m_touchStart.y;
    if (!m_dragging) {
        if (std::hypot(dx, dy) < kDragThreshold)
            return;
        m_dragging = true;
        if (auto d = m_delegate.lock())
            d->scrollViewWillBeginDragging(*this);
    }
    // Measured from the start of the drag, not the last move: from offset 100, a finger 30 points
    // up gives 130.
    setContentOffset(clamped({m_offsetAtStart.x - dx, m_offsetAtStart.y - dy}));
}

void ScrollView::endDrag(bool cancelled) {
    auto keep = shared_from_this();
    m_touch = nullptr;
    if (!m_dragging)
        return;
    m_dragging = false;
    Point target = contentOffset();
    if (m_paging && !cancelled) {
        // With 320 wide pages, 500 rounds to 2 pages, 640; content 900 wide without insets then
        // limits it to 580.
        const Size page = bounds().size;
        if (page.width > 0)
            target.x = std::round(target.x / page.width) * page.width;
        if (page.height > 0)
            target.y = std::round(target.y / page.height) * page.height;
        target = clamped(target);
    }
    // False when the offset already equals its target, as with paging off; then no deceleration is
    // started or reported.
    const bool settle = target != contentOffset();
    if (auto d = m_delegate.lock())
        d->scrollViewDidEndDragging(*this, settle);
    if (!settle)
        return;
    m_decelerating = true;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        kScrollAnimationDuration, [&] { setContentOffset(target); },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self)
                return;
            self->m_decelerating = false;
            if (auto d = self->m_delegate.lock())
                d->scrollViewDidEndDecelerating(*self);
        });
}

void ScrollView::touchesEnded(const TouchSet& touches, const Event* event) {
    if (!m_touch || touches.empty() || touches.front().get() != m_touch) {
        View::touchesEnded(touches, event);
        return;
    }
    // Read first, because endDrag clears m_dragging.
    const bool wasDragging = m_dragging;
    endDrag(false);
    if (!wasDragging) // a tap: not ours
        View::touchesEnded(touches, event);
}

void ScrollView::touchesCancelled(const TouchSet& touches, const Event* event) {
    if (!m_touch || touches.empty() || touches.front().get() != m_touch) {
        View::touchesCancelled(touches, event);
        return;
    }
    endDrag(true);
}

} // namespace pf

#pragma once
// A view that shows a movable part of a larger content: the content offset is the bounds'
// origin, limited to the content size plus the content inset. A finger drags it (touches its
// subviews leave unhandled reach it); with paging on, a lifted finger settles on the nearest
// page of the bounds' size. Offsets set with animation move over kScrollAnimationDuration.
// Owned by its superview; main thread only.
#include <memory>

#include "Platform/UI/View.h"

namespace pf {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
public:
    static constexpr double kScrollAnimationDuration = 0.3;
    // A finger must move this far before the content follows it.
    static constexpr double kDragThreshold = 4;

protected:
    friend class View;
    ScrollView();
    explicit ScrollView(const Rect& frame);

public:
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size s);
    EdgeInsets contentInset() const { return m_inset; }
    void setContentInset(EdgeInsets i);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    void setContentOffsetAnimated(Point offset, bool animated);
    // The offsets the content may take.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool e) { m_scrollEnabled = e; }
    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool p) { m_paging = p; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { m_delegate = std::move(d); }

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

private:
    Point clamped(Point p) const;
    void scrolled();
    void endDrag(bool cancelled);

    Size m_contentSize;
    EdgeInsets m_inset;
    bool m_scrollEnabled = true;
    bool m_paging = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    const Touch* m_touch = nullptr;
    Point m_touchStart; // in the superview's coordinates (they do not scroll)
    Point m_offsetAtStart;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
};

} // namespace pf

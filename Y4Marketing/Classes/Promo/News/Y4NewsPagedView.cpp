/*
 * Lays the item views side by side in a paging scroll view and turns offsets and touches into page
 * events. reloadData rebuilds the row and placeItems derives its geometry from the bounds, again
 * at every layout. The current page is always computed from the scroll offset; m_lastItemIndex
 * serves only to notice a change. Scroll reports arrive through the forwarder, while touchesBegan
 * records the start that touchesEnded needs to recognise a tap or a wrapping swipe.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsPagedView.h"

#include <cmath>

#include "Platform/UI/Touch.h"

// The scroll view reports to a shared delegate object; this one hands the reports back to the
// paged view that owns it.
struct Y4NewsPagedView::Forwarder : pf::ScrollViewDelegate {
    Y4NewsPagedView* owner = nullptr;
    void scrollViewDidScroll(pf::ScrollView&) override { owner->noteCurrentItem(); }
    void scrollViewDidEndDragging(pf::ScrollView&, bool willDecelerate) override {
        // A drag released without momentum has no deceleration to wait for, so the end is reported
        // here; otherwise scrollViewDidEndDecelerating reports it.
        if (!willDecelerate && owner->m_pagedDelegate)
            owner->m_pagedDelegate->pagedViewDidEndDecelerating(*owner);
    }
    void scrollViewDidEndDecelerating(pf::ScrollView&) override {
        if (owner->m_pagedDelegate)
            owner->m_pagedDelegate->pagedViewDidEndDecelerating(*owner);
    }
};

Y4NewsPagedView::Y4NewsPagedView(const pf::Rect& frame) : pf::ScrollView(frame) {
    m_forwarder = std::make_shared<Forwarder>();
    m_forwarder->owner = this;
    setDelegate(m_forwarder);
    setPagingEnabled(true);
}

Y4NewsPagedView::~Y4NewsPagedView() {
    m_forwarder->owner = nullptr;
}

void Y4NewsPagedView::reloadData() {
    for (const auto& v : m_itemViews)
        if (v)
            v->removeFromSuperview();
    m_itemViews.clear();
    // Without a data source the row simply becomes empty.
    const int n = m_dataSource ? m_dataSource->numberOfItemsInPagedView(*this) : 0;
    for (int i = 0; i < n; ++i) {
        auto view = m_dataSource->pagedViewViewForItemAtIndex(*this, i);
        // An empty view is stored too, so positions in the vector stay equal to item indexes.
        m_itemViews.push_back(view);
        if (view)
            addSubview(view);
    }
    placeItems();
    // Recorded directly, so this step does not itself tell the delegate; later scrolling is
    // compared with this page.
    m_lastItemIndex = currentItemIndex();
}

std::shared_ptr<pf::View> Y4NewsPagedView::itemViewAtIndex(int index) const {
    // The caller gets none both for an index out of range and for an item that has no view.
    if (index < 0 || index >= numberOfItems())
        return nullptr;
    return m_itemViews[static_cast<std::size_t>(index)];
}

void Y4NewsPagedView::placeItems() {
    const pf::Size page = bounds().size;
    // Three items in bounds of 320 by 480 give a content size of 960 by 480, with the last page at
    // x = 640.
    setContentSize({page.width * numberOfItems(), page.height});
    for (int i = 0; i < numberOfItems(); ++i)
        if (const auto& v = m_itemViews[static_cast<std::size_t>(i)])
            v->setFrame({{page.width * i, 0}, page});
}

void Y4NewsPagedView::layoutSubviews() {
    pf::ScrollView::layoutSubviews();
    placeItems();
}

int Y4NewsPagedView::currentItemIndex() const {
    const double w = bounds().size.width;
    // Before the first layout the width can be zero, which must not reach the division below.
    if (w <= 0 || numberOfItems() == 0)
        return 0;
    // Rounds to the nearest page: with width 320, offset 500 is 1.56 and gives page 2. The clamp
    // covers bouncing past the ends, so with three items offset 1000 rounds to 3 and becomes 2.
    const int i = static_cast<int>(std::lround(contentOffset().x / w));
    return std::max(0, std::min(numberOfItems() - 1, i));
}

void Y4NewsPagedView::noteCurrentItem() {
    const int current = currentItemIndex();
    // Scrolling reports many offsets per page; the delegate hears only when the rounded page
    // changes, about halfway between two pages.
    if (current == m_lastItemIndex)
        return;
    m_lastItemIndex = current;
    if (m_pagedDelegate)
        m_pagedDelegate->pagedViewCurrentItemIndexDidChange(*this);
}

void Y4NewsPagedView::scrollToItemAtIndexDuration(int index, double duration) {
    const int n = numberOfItems();
    if (n == 0)
        return;
    if (m_wrapEnabled)
        index = ((index % n) + n) % n;
    else
        index = std::max(0, std::min(n - 1, index));
    const pf::Point target{bounds().size.width * index, contentOffset().y};
    if (duration <= 0) {
        setContentOffset(target);
        return;
    }
    pf::View::animate(duration, [&] { setContentOffset(target); });
}

void Y4NewsPagedView::touchesBegan(const pf::TouchSet& touches, const pf::Event* event) {
    m_touchBegan = true;
    m_touchStartIndex = currentItemIndex();
    if (!touches.empty()) {
        // Measured in the superview, because this view's own coordinates shift with its content
        // while it scrolls.
        auto sup = superview();
        m_touchStartX = touches.front()->locationInView(sup ? sup.get() : nullptr).x;
    }
    pf::ScrollView::touchesBegan(touches, event);
}

void Y4NewsPagedView::touchesEnded(const pf::TouchSet& touches, const pf::Event* event) {
    // Only a touch that began here is a tap on the page (a control above may have closed the view).
    const bool tap = m_touchBegan && !isDragging();
    m_touchBegan = false;
    // Drag state, page and distance are read before the base class handles the end of the touch,
    // which may change them.
    const bool dragged = isDragging();
    const int index = currentItemIndex();
    double dx = 0;
    if (!touches.empty()) {
        auto sup = superview();
        dx = touches.front()->locationInView(sup ? sup.get() : nullptr).x - m_touchStartX;
    }
    // The delegate's reaction to a tap may remove this view; the local reference keeps it valid
    // for the code that follows.
    auto keep = shared_from_this();
    pf::ScrollView::touchesEnded(touches, event);
    if (tap && m_pagedDelegate && numberOfItems() > 0)
        m_pagedDelegate->pagedViewDidSelectItemAtIndex(*this, index);
    // A swipe past either end goes round to the other end.
    const int n = numberOfItems();
    // A swipe must cover more than a quarter of a page. With width 320 and four pages, -100 from
    // page 3 wraps to 0 and +100 from page 0 wraps to 3, while 60 either way does nothing.
    const double far = bounds().size.width / 4;
    if (!dragged || !m_wrapEnabled || n < 2 || !isScrollEnabled())
        return;
    int wrapped = -1;
    // Only a swipe that began on an end page and pushed outwards: the content could not follow it.
    if (m_touchStartIndex == n - 1 && dx < -far)
        wrapped = 0;
    else if (m_touchStartIndex == 0 && dx > far)
        wrapped = n - 1;
    if (wrapped < 0)
        return;
    // The animation must not keep the view alive, so its completion checks whether the view still
    // exists. It then sends the same end report as an ordinary swipe, and the delegate can treat
    // both alike.
    std::weak_ptr<pf::View> weak = weak_from_this();
    pf::View::animate(
        kScrollAnimationDuration,
        [&] {
            setContentOffset({bounds().size.width * wrapped, contentOffset().y});
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<Y4NewsPagedView>(weak.lock());
            if (self && self->m_pagedDelegate)
                self->m_pagedDelegate->pagedViewDidEndDecelerating(*self);
        });
}

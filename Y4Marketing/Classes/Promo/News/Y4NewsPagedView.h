#pragma once
// A paged, swipeable row of item views, one page the size of its bounds per item: a finger swipes
// from page to page, a tap on an item selects it, and the owner can jump or scroll to an item. The
// data source makes every item's view when data is reloaded. With wrap-around, a swipe past either
// end and a scroll asked past it go round to the other end. Owned by its superview;
// the data source and delegate are not owned. Main thread.
#include <memory>
#include <vector>

#include "Platform/UI/ScrollView.h"

class Y4NewsPagedView;

class Y4NewsPagedViewDataSource {
public:
    virtual ~Y4NewsPagedViewDataSource() = default;
    virtual int numberOfItemsInPagedView(Y4NewsPagedView& view) = 0;
    // None leaves the page empty.
    virtual std::shared_ptr<pf::View> pagedViewViewForItemAtIndex(Y4NewsPagedView& view, int index) = 0;
};

class Y4NewsPagedViewDelegate {
public:
    virtual ~Y4NewsPagedViewDelegate() = default;
    virtual void pagedViewDidEndDecelerating(Y4NewsPagedView&) {}
    virtual void pagedViewCurrentItemIndexDidChange(Y4NewsPagedView&) {}
    virtual void pagedViewDidSelectItemAtIndex(Y4NewsPagedView&, int /*index*/) {}
};

class Y4NewsPagedView : public pf::ScrollView {
protected:
    friend class pf::View;
    explicit Y4NewsPagedView(const pf::Rect& frame);

public:
    ~Y4NewsPagedView() override;

    void setDataSource(Y4NewsPagedViewDataSource* d) { m_dataSource = d; }
    void setPagedDelegate(Y4NewsPagedViewDelegate* d) { m_pagedDelegate = d; }
    bool isWrapEnabled() const { return m_wrapEnabled; }
    void setWrapEnabled(bool w) { m_wrapEnabled = w; }

    void reloadData();
    int numberOfItems() const { return static_cast<int>(m_itemViews.size()); }
    std::shared_ptr<pf::View> itemViewAtIndex(int index) const;
    int currentItemIndex() const;
    int currentPage() const { return currentItemIndex(); }
    // Without animation the move is at once; an index beyond the ends wraps when wrap-around is on.
    void scrollToItemAtIndexDuration(int index, double duration);
    void layoutSubviews() override;

    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;

private:
    struct Forwarder;
    void placeItems();
    void noteCurrentItem();

    Y4NewsPagedViewDataSource* m_dataSource = nullptr;
    Y4NewsPagedViewDelegate* m_pagedDelegate = nullptr;
    bool m_wrapEnabled = false;
    std::vector<std::shared_ptr<pf::View>> m_itemViews;
    std::shared_ptr<Forwarder> m_forwarder;
    int m_lastItemIndex = -1;
    bool m_touchBegan = false;
    double m_touchStartX = 0;
    int m_touchStartIndex = 0;
};

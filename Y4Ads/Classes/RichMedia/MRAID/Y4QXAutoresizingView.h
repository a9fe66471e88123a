#pragma once
// A container that resizes and moves the subviews it was told about when its own frame changes,
// sharing out the change among each axis's flexible parts (left margin, width, right margin) in
// proportion to their sizes, as the tablet's view layout did. The MRAID screens hang the ad's web
// view and their close controls in one. Main thread.
#include <memory>
#include <utility>
#include <vector>

#include "Platform/UI/View.h"

class Y4QXAutoresizingView : public pf::View {
protected:
    friend class pf::View;
    Y4QXAutoresizingView() = default;
    using pf::View::View;

public:
    enum : unsigned {
        kFlexibleLeftMargin = 1u << 0,
        kFlexibleWidth = 1u << 1,
        kFlexibleRightMargin = 1u << 2,
        kFlexibleTopMargin = 1u << 3,
        kFlexibleHeight = 1u << 4,
        kFlexibleBottomMargin = 1u << 5,
        kFlexibleAll = 63
    };

    // Adds the view (on top) and keeps it by the mask from now on, until it leaves.
    void addSubviewWithAutoresizingMask(const std::shared_ptr<pf::View>& view, unsigned mask);

protected:
    void frameDidChange(const pf::Rect& oldFrame) override;

private:
    std::vector<std::pair<std::weak_ptr<pf::View>, unsigned>> m_masks;
};

/*
 * Keeps a mask for each added subview and, when the container's frame changes, runs the same
 * one-axis sum across and then down before setting each child's frame once.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXAutoresizingView.h"

namespace {
// One axis: the child's start and length inside a parent whose length went from oldSize to newSize.
void resizeAxis(double& start, double& length, double oldSize, double newSize, bool flexStart, bool flexLength,
                bool flexEnd) {
    const double delta = newSize - oldSize;
    const double end = oldSize - start - length;
    const double parts[3] = {flexStart ? start : 0, flexLength ? length : 0, flexEnd ? end : 0};
    const bool flex[3] = {flexStart, flexLength, flexEnd};
    const int flexible = int(flexStart) + int(flexLength) + int(flexEnd);
    if (flexible == 0)
        return;
    const double total = parts[0] + parts[1] + parts[2];
    double share[3];
    // With parts of 10, 80 and 10, all flexible, and a parent going from 100 to 200, the shares
    // are 10, 80 and 10: the child starts at 20 and is 160 long. If the flexible parts add up to
    // nothing, they split the change evenly.
    for (int i = 0; i < 3; ++i)
        share[i] = !flex[i] ? 0 : total > 0 ? delta * parts[i] / total : delta / flexible;
    start += share[0];
    length += share[1];
}
} // namespace

void Y4QXAutoresizingView::addSubviewWithAutoresizingMask(const std::shared_ptr<pf::View>& view, unsigned mask) {
    // Adding a view again replaces its mask; entries of destroyed views go too.
    std::erase_if(m_masks, [&](const auto& m) { return m.first.expired() || m.first.lock() == view; });
    m_masks.emplace_back(view, mask);
    addSubview(view);
}

void Y4QXAutoresizingView::frameDidChange(const pf::Rect& oldFrame) {
    const pf::Rect now = frame();
    for (const auto& [weak, mask] : m_masks) {
        auto view = weak.lock();
        // A child that moved to another parent keeps its entry but is left alone.
        if (!view || view->superview().get() != this)
            continue;
        pf::Rect f = view->frame();
        resizeAxis(f.origin.x, f.size.width, oldFrame.width(), now.width(), mask & kFlexibleLeftMargin,
                   mask & kFlexibleWidth, mask & kFlexibleRightMargin);
        resizeAxis(f.origin.y, f.size.height, oldFrame.height(), now.height(), mask & kFlexibleTopMargin,
                   mask & kFlexibleHeight, mask & kFlexibleBottomMargin);
        view->setFrame(f);
    }
}

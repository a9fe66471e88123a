/*
 * Polls whether a view can be seen and reports changes. start() arms a repeating timer on the main
 * loop; its ticks, like the direct first call, run check(), which asks isOnScreen() and tells the
 * handler when the answer differs from the last one told. isOnScreen() climbs the superviews, cuts
 * the view's rectangle down by the window and the clipping ancestors, then looks among later
 * branches of the window for one that covers what is left.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXViewabilityTracker.h"

#include <vector>

#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

Y4QXViewabilityTracker::Y4QXViewabilityTracker(std::weak_ptr<pf::View> view, Handler handler)
    : m_view(std::move(view)), m_handler(std::move(handler)) {}

void Y4QXViewabilityTracker::start() {
    if (m_timer)
        return;
    // Forgetting the last answer makes a restart tell its first one again, even if nothing changed
    // since stop().
    m_told = false;
    m_timer = pf::RunLoop::main().every(kInterval, [this] { check(); });
    check();
}

void Y4QXViewabilityTracker::stop() {
    m_timer.cancel();
}

void Y4QXViewabilityTracker::check() {
    auto view = m_view.lock();
    // A view already destroyed counts as not viewable.
    const bool viewable = view && isOnScreen(*view);
    if (m_told && viewable == m_viewable)
        return;
    // Both fields are set before the handler runs, so a handler that calls check() or isViewable()
    // meets the new answer.
    m_told = true;
    m_viewable = viewable;
    if (m_handler)
        m_handler(viewable);
}

bool Y4QXViewabilityTracker::isOnScreen(const pf::View& view) {
    pf::Window* window = view.window();
    if (!window)
        return false;
    // The chain from the view up to the window's own subview that holds it.
    std::vector<const pf::View*> chain;
    for (const pf::View* v = &view; v && v != window; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() <= 0)
            return false;
        chain.push_back(v);
    }
    if (window->isHidden() || window->alpha() <= 0 || chain.empty())
        return false;

    pf::Rect seen = view.convertRectToView(view.bounds(), nullptr).intersection(window->bounds());
    // Index 0 is the view itself, whose bounds are already in seen.
    for (std::size_t i = 1; i < chain.size() && !seen.isEmpty(); ++i)
        if (chain[i]->clipsToBounds())
            seen = seen.intersection(chain[i]->convertRectToView(chain[i]->bounds(), nullptr));
    if (seen.isEmpty())
        return false;

    // Screens shown over the ad's own sit above its branch among the window's subviews.
    const pf::View* top = chain.back();
    const auto& layers = window->subviews();
    bool above = false;
    for (const auto& layer : layers) {
        if (layer.get() == top) {
            above = true;
            continue;
        }
        if (!above || layer->isHidden() || layer->alpha() <= 0)
            continue;
        const pf::Rect cover = layer->convertRectToView(layer->bounds(), nullptr);
        // One layer must contain all of seen: two layers covering half each leave the ad viewable.
        if (cover.intersection(seen) == seen)
            return false;
    }
    return true;
}

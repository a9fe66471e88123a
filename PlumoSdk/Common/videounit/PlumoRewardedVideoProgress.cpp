/*
 * Shows progress as one red child view whose width is the fraction of the bar's own width.
 * updateProgress animates it wider, and resetState empties it at once, without animation, so that
 * a new run can start from zero.
 */
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"

PlumoRewardedVideoProgress::PlumoRewardedVideoProgress(const pf::Rect& frame)
    : pf::View(frame), m_progressLayer(pf::View::make<pf::View>()) {
    setUserInteractionEnabled(false);
    m_progressLayer->setBackgroundColor(pf::Color{1, 0, 0, 1});
    addSubview(m_progressLayer);
}

void PlumoRewardedVideoProgress::updateProgress(float fraction) {
    const double width = fraction * bounds().size.width;
    // On a bar 200 wide, 0.5 fills 100; a later 0.4 would need 80 and is dropped, leaving
    // m_currentProgress at 0.5 as well.
    if (width <= m_progressLayer->frame().size.width)
        return;
    // The fill glides to its new width as a layer's frame change would (a quarter second).
    auto fill = m_progressLayer;
    const double height = bounds().size.height;
    pf::View::animate(0.25, [fill, width, height] { fill->setFrame({0, 0, width, height}); });
    m_currentProgress = fraction;
}

void PlumoRewardedVideoProgress::resetState() {
    pf::View::performWithoutAnimation([&] { m_progressLayer->setFrame({0, 0, 0, bounds().size.height}); });
    m_currentProgress = 0;
}

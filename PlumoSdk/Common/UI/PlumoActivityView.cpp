/*
 * Builds the waiting overlay in two steps: the factory makes the view, then build adds the dimmed
 * back view with its spinner and, last, the clear button, so that the button lies on top and takes
 * the touches.
 */
#include "PlumoSdk/Common/UI/PlumoActivityView.h"

std::shared_ptr<PlumoActivityView> PlumoActivityView::initWithFrame(const pf::Rect& frame,
                                                                    pf::ActivityIndicatorStyle style) {
    auto view = pf::View::make<PlumoActivityView>(frame);
    view->build(style);
    return view;
}

void PlumoActivityView::build(pf::ActivityIndicatorStyle style) {
    // The back view is placed in the overlay's own coordinates: a frame at (10, 20) of 320 by 480
    // gives (0, 0, 320, 480) here and puts the spinner's centre at (160, 240).
    const pf::Rect own{{0, 0}, frame().size};
    m_backView = pf::View::make<pf::View>(own);
    m_backView->setBackgroundColor(pf::Color::black(120.0 / 255.0));
    addSubview(m_backView);
    m_spinner = pf::View::make<pf::ActivityIndicatorView>(style);
    m_spinner->sizeToFit();
    m_spinner->setCenter({own.size.width / 2, own.size.height / 2});
    m_backView->addSubview(m_spinner);
    m_spinner->startAnimating();
    // The blocker covers the overlay's own frame, as the callers place the overlay at the origin.
    m_blocker = pf::Button::custom(frame());
    m_blocker->setBackgroundColor(pf::Color::clear());
    m_controlActions += m_blocker->addAction(pf::ControlEvent::TouchUpInside, [this] { activityViewBlockerTouch(); });
    addSubview(m_blocker);
}

// Needs the back view that build makes. The new colour replaces the dimming, alpha included.
void PlumoActivityView::setActivityBackgroundColor(pf::Color color) {
    m_backView->setBackgroundColor(color);
}

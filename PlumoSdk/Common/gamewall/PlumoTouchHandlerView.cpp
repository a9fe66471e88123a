/*
 * Turns a touch on a bare view into a tap callback. The start of a touch stores its position in
 * m_touchPos; its end is measured against that and, if it stayed close, m_selector is called with
 * the view. The target pointer is only checked for null here, so whatever the call needs must be
 * bound inside the selector.
 */
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/UI/Touch.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

namespace {
void logPoint(pf::Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "x: %f, y: %f", p.x, p.y);
    PlumoLogger::debug(text);
}
} // namespace

PlumoTouchHandlerView::PlumoTouchHandlerView(const pf::Rect& frame, const void* delegate, Selector selector)
    : pf::View(frame), m_delegate(delegate), m_selector(std::move(selector)) {}

std::shared_ptr<pf::Touch> PlumoTouchHandlerView::getTouch(const pf::TouchSet& touches) {
    return touches.empty() ? nullptr : touches.front();
}

void PlumoTouchHandlerView::touchesBegan(const pf::TouchSet& touches, const pf::Event*) {
    PlumoLogger::debug("touchesBegan");
    const auto touch = getTouch(touches);
    if (!touch)
        return;
    m_touchPos = touch->locationInView(this);
    logPoint(m_touchPos);
}

// Movement is judged at the end alone: a finger that wanders far off and comes back still counts
// as a tap.
void PlumoTouchHandlerView::touchesMoved(const pf::TouchSet&, const pf::Event*) {}

void PlumoTouchHandlerView::touchesEnded(const pf::TouchSet& touches, const pf::Event*) {
    PlumoLogger::debug("touchesEnded");
    const auto touch = getTouch(touches);
    if (!touch)
        return;
    const pf::Point end = touch->locationInView(this);
    logPoint(end);
    // Whole points first, then the difference.
    const int dx = static_cast<int>(end.x) - static_cast<int>(m_touchPos.x);
    const int dy = static_cast<int>(end.y) - static_cast<int>(m_touchPos.y);
    // A difference of exactly 9 still passes: 10.9 to 19.9 gives 19 - 10 = 9, while 10.9 to 20.0
    // gives 10 and is ignored.
    if (std::abs(dx) > kTapSlop || std::abs(dy) > kTapSlop) {
        PlumoLogger::debug("NN touchIgnored");
        return;
    }
    PlumoLogger::debug("YY touchRegistered");
    if (m_delegate && m_selector)
        m_selector(*this);
}

void PlumoTouchHandlerView::touchesCancelled(const pf::TouchSet&, const pf::Event*) {
    PlumoLogger::debug("touchesCancelled");
}

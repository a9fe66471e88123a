// Touch tracking and the 0.2 s tap of the game screen.
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Game/MurrelViewController.h"
#include "Platform/Core/Date.h"
#include "Platform/UI/Touch.h"

namespace {
constexpr std::size_t kMaxTrackedTouches = 50;
constexpr double kTapDelay = 0.2;
// Seconds a touch must have lasted before movement counts, which keeps the jitter of a fresh touch
// from turning a tap into a drag.
constexpr float kMinMoveAge = 0.1f;
// Squared, to match pointDistanceSquaredToTouch: a finger has to travel more than 5 units from its
// start.
constexpr int kMinMoveDistanceSquared = 25;
} // namespace

void MurrelViewController::touchesBegan(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    closeAboutBubble();
    const double now = pf::Date::now().secondsSinceReference;
    m_lastTouchStartTime = now;
    // Checked before the new touches are added, so leftover records cannot pile up without bound.
    // A touch whose record is cleared here is simply not found by the later handlers.
    if (m_touchesArray.size() > kMaxTrackedTouches)
        m_touchesArray.clear();
    const pf::View* root = view().get();
    for (const auto& touch : touches) {
        auto record = std::make_shared<TouchS>();
        record->setStartTime(now);
        record->setStartPoint(touch->locationInView(root));
        record->setLastPoint(record->startPoint());
        // The raw address serves as identity only: later events are matched to the record by
        // comparing it.
        record->setOrigTouch(touch.get());
        record->setIsTouchUp(false);
        m_touchesArray.push_back(std::move(record));
    }
    // One check per touch-down event; earlier ones stay scheduled.
    performAfterDelay("checkIfHitTouch", kTapDelay, &MurrelViewController::checkIfHitTouch);
}

// Turns a finger that stays down into a tap without waiting for its release. It takes every
// tracked touch that has not moved, not only those of the event that scheduled the check.
void MurrelViewController::checkIfHitTouch() {
    if (m_animationsPaused) {
        m_touchesArray.clear();
        return;
    }
    std::vector<std::shared_ptr<TouchS>> hits;
    // Walks backwards so that erasing an entry does not shift those still to be visited. Hits are
    // therefore collected newest first.
    for (std::size_t i = m_touchesArray.size(); i-- > 0;) {
        if (m_touchesArray[i]->didMove())
            continue;
        hits.push_back(m_touchesArray[i]);
        // Once the record is gone, touchesEnded finds nothing for this touch and does not handle
        // the tap again. With the flag set, the record stays and the release is processed as well.
        if (!m_checkIfHitTouchDoesNotRemovesTouches)
            m_touchesArray.erase(m_touchesArray.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Handled from a separate list after the scan, so a handler that changes m_touchesArray cannot
    // upset the loop above.
    for (const auto& record : hits) {
        record->setIsAutoTouchUp(true);
        processTouchWithPointForTouch(record->startPoint(), record);
    }
}

void MurrelViewController::touchesMoved(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    const pf::View* root = view().get();
    for (const auto& touch : touches) {
        const pf::Point p = touch->locationInView(root);
        auto record = getTouchByUITouch(touch.get());
        // Only touches on the animated view that still have a record count. One already handled as
        // a tap has usually lost its record and is skipped.
        if (!record || !m_myAnimatedView || touch->view() != m_myAnimatedView)
            continue;
        const float age = static_cast<float>(pf::Date::now().secondsSinceReference - record->startTime());
        if (age < kMinMoveAge)
            continue;
        // Measured from the start point, so a slow drag adds up over many events. From (10,10), a
        // move to (13,14) gives 9 + 16 = 25 and is ignored, while (14,14) gives 32 and counts.
        if (static_cast<int>(pointDistanceSquaredToTouch(record->startPoint(), p)) <= kMinMoveDistanceSquared)
            continue;
        // Set even while m_recAnimation runs, so the touch will not pass as a tap later; only the
        // character's reaction is held back.
        record->setDidMove(true);
        if (!m_recAnimation || !m_recAnimation->isRunning()) {
            touchesInCharacterMovedTouchTsPoint(*touch, record, p);
            // Updated after the handler, which can thus still read the previous position from the
            // record.
            record->setLastPoint(p);
        }
    }
    doTouchesCleanup();
}

// Sorts releases three ways: outside the animated view, after a drag, or as a tap. Records are
// flagged first and erased together after the loop.
void MurrelViewController::touchesEnded(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    const pf::View* root = view().get();
    for (const auto& touch : touches) {
        auto record = getTouchByUITouch(touch.get());
        if (record)
            record->setIsTouchUp(true);
        auto touchView = touch->view();
        // A release outside the animated view does nothing to the character. It closes the about
        // box if it was on it, and the record is dropped.
        if (!m_myAnimatedView || touchView != m_myAnimatedView) {
            if (touchView && (touchView == m_aboutView || touchView == m_aboutTextView))
                closeAbout();
            if (record)
                record->setRemoveFlag(true);
        } else if (record) {
            if (record->didMove())
                touchesInCharacterEndedAfterMovedTouchTsPoint(*touch, record, touch->locationInView(root));
            else
                processTouchForTouchS(*touch, record);
            record->setRemoveFlag(true);
        }
    }
    doTouchesCleanup();
}

// A cancelled touch is forgotten without being treated as a tap or as the end of a drag.
void MurrelViewController::touchesCancelled(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    for (const auto& touch : touches) {
        if (auto record = getTouchByUITouch(touch.get())) {
            record->setIsTouchUp(true);
            record->setRemoveFlag(true);
        }
    }
    doTouchesCleanup();
}

// Flagged records are passed over, so an address that is used again finds the record of the new
// touch. The result is null if none matches, which the touch handlers check for.
std::shared_ptr<TouchS> MurrelViewController::getTouchByUITouch(const pf::Touch* touch) const {
    for (const auto& record : m_touchesArray)
        if (record->origTouch() == touch && !record->removeFlag())
            return record;
    return nullptr;
}

void MurrelViewController::doTouchesCleanup() {
    for (std::size_t i = m_touchesArray.size(); i-- > 0;)
        if (m_touchesArray[i]->removeFlag())
            m_touchesArray.erase(m_touchesArray.begin() + static_cast<std::ptrdiff_t>(i));
}

void MurrelViewController::processTouchForTouchS(const pf::Touch& touch, const std::shared_ptr<TouchS>& touchS) {
    processTouchWithPointForTouch(touch.locationInView(view().get()), touchS);
}

// Both character handlers run for each tap, first the one that receives the touch record, then the
// one that gets the point alone.
void MurrelViewController::processTouchWithPointForTouch(pf::Point point, const std::shared_ptr<TouchS>& touchS) {
    processCharacterTouchWithPointForTouch(point, touchS);
    processTouchWithPoint(point);
}

void MurrelViewController::processTouchWithPoint(pf::Point point) {
    processCharacterTouchWithPoint(point);
}

// Leaves out the square root, so callers must compare against a squared limit.
float MurrelViewController::pointDistanceSquaredToTouch(pf::Point a, pf::Point b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return static_cast<float>(dx * dx + dy * dy);
}

float MurrelViewController::touchDistanceSquaredToTouch(const pf::Touch& a, const pf::Touch& b) {
    const pf::View* root = view().get();
    return pointDistanceSquaredToTouch(a.locationInView(root), b.locationInView(root));
}

// All four edges count as inside. The touch is taken in the root view's coordinates, so the
// target's frame must be in those coordinates too, as it is for a direct subview of the root view.
bool MurrelViewController::isTouchInViewTouch(const pf::View& target, const pf::Touch& touch) {
    const pf::Point p = touch.locationInView(view().get());
    const pf::Rect f = target.frame();
    return p.x >= f.origin.x && p.x <= f.origin.x + f.size.width && p.y >= f.origin.y &&
           p.y <= f.origin.y + f.size.height;
}

// Alternates between two calls. One plays the animation and sets the flag; the next only moves the
// start point to the current position and clears it, so the following stroke is measured from
// there.
void MurrelViewController::playAnimtionWithTouchSWithTouchCurrentPos(const std::shared_ptr<SoundAnimation>& animation,
                                                                     const std::shared_ptr<TouchS>& touchS,
                                                                     pf::Point point) {
    if (touchS->resetStartPositionOnMove()) {
        touchS->setStartPoint(point);
        touchS->setResetStartPositionOnMove(false);
        return;
    }
    playAnimation(animation);
    touchS->setResetStartPositionOnMove(true);
}

#pragma once
// One finger tracked by the game screen, from touch-down until it is flagged and cleaned up (or
// turned into a tap by the screen's delayed check). A new record has every field zero, false or
// empty. Owned by the game screen's touch list (shared with the hooks that receive it); main thread.
#include <memory>

#include "Platform/Graphics/Geometry.h"

namespace pf {
class Touch;
} // namespace pf

class TouchS {
public:
    double startTime() const { return m_startTime; }
    void setStartTime(double t) { m_startTime = t; }
    pf::Point startPoint() const { return m_startPoint; }
    void setStartPoint(pf::Point p) { m_startPoint = p; }
    pf::Point lastPoint() const { return m_lastPoint; }
    void setLastPoint(pf::Point p) { m_lastPoint = p; }
    bool removeFlag() const { return m_removeFlag; }
    void setRemoveFlag(bool v) { m_removeFlag = v; }
    // Not owned: the platform keeps the touch alive while its finger is down.
    pf::Touch* origTouch() const { return m_origTouch; }
    void setOrigTouch(pf::Touch* t) { m_origTouch = t; }
    bool didMove() const { return m_didMove; }
    void setDidMove(bool v) { m_didMove = v; }
    bool resetStartPositionOnMove() const { return m_resetStartPositionOnMove; }
    void setResetStartPositionOnMove(bool v) { m_resetStartPositionOnMove = v; }
    double lastFlick() const { return m_lastFlick; }
    void setLastFlick(double v) { m_lastFlick = v; }
    pf::Point lastDirection() const { return m_lastDirection; }
    void setLastDirection(pf::Point p) { m_lastDirection = p; }
    int touchType() const { return m_touchType; }
    void setTouchType(int v) { m_touchType = v; }
    bool isAutoTouchUp() const { return m_isAutoTouchUp; }
    void setIsAutoTouchUp(bool v) { m_isAutoTouchUp = v; }
    bool isTouchUp() const { return m_isTouchUp; }
    void setIsTouchUp(bool v) { m_isTouchUp = v; }
    double prevMoveTimestamp() const { return m_prevMoveTimestamp; }
    void setPrevMoveTimestamp(double v) { m_prevMoveTimestamp = v; }
    bool touchForwarded() const { return m_touchForwarded; }
    void setTouchForwarded(bool v) { m_touchForwarded = v; }
    pf::Point lastDirectionStartPoint() const { return m_lastDirectionStartPoint; }
    void setLastDirectionStartPoint(pf::Point p) { m_lastDirectionStartPoint = p; }

private:
    double m_startTime = 0;
    pf::Point m_startPoint{};
    pf::Point m_lastPoint{};
    bool m_removeFlag = false;
    pf::Touch* m_origTouch = nullptr;
    bool m_didMove = false;
    bool m_resetStartPositionOnMove = false;
    double m_lastFlick = 0;
    pf::Point m_lastDirection{};
    int m_touchType = 0;
    bool m_isAutoTouchUp = false;
    bool m_isTouchUp = false;
    double m_prevMoveTimestamp = 0;
    bool m_touchForwarded = false;
    pf::Point m_lastDirectionStartPoint{};
};

/*
 * Runs the app without a window: run and quit drive the main run loop, pictures are drawn on
 * demand, and injected touches go to the shared Application. m_fingers holds the last point of
 * each finger that is down; touchDown adds an entry, and move, up and cancel do nothing for a
 * finger without one. The gestures are built from these calls with the default finger.
 */
#include "Platform/Backends/HeadlessBackend.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

namespace pf {

HeadlessBackend::HeadlessBackend(double scale) : m_scale(scale > 0 ? scale : Screen::main().scale()) {}

HeadlessBackend::~HeadlessBackend() = default;

int HeadlessBackend::run() {
    // A quit that comes before run is remembered, so the loop is not entered after its stop has
    // already been spent.
    if (!m_quit)
        RunLoop::main().run();
    return 0;
}

void HeadlessBackend::quit() {
    m_quit = true;
    RunLoop::main().stop();
}

std::shared_ptr<Image> HeadlessBackend::renderScreen() {
    return drawScreenImage(m_scale);
}

std::shared_ptr<Image> HeadlessBackend::screenshot() {
    return renderScreen();
}

bool HeadlessBackend::savePng(const std::string& path) {
    auto image = renderScreen();
    return image && image->writePng(path);
}

void HeadlessBackend::touchDown(Point p, std::uint64_t finger) {
    m_fingers[finger] = p;
    Application::shared().sendTouch(finger, TouchPhase::Began, p);
}

void HeadlessBackend::touchMove(Point p, std::uint64_t finger) {
    if (!m_fingers.count(finger))
        return;
    m_fingers[finger] = p;
    Application::shared().sendTouch(finger, TouchPhase::Moved, p);
}

void HeadlessBackend::touchUp(Point p, std::uint64_t finger) {
    if (!m_fingers.erase(finger))
        return;
    Application::shared().sendTouch(finger, TouchPhase::Ended, p);
}

void HeadlessBackend::touchCancel(std::uint64_t finger) {
    auto it = m_fingers.find(finger);
    if (it == m_fingers.end())
        return;
    // A cancel brings no point of its own, so the finger's last one is copied before its entry
    // goes.
    const Point p = it->second;
    m_fingers.erase(it);
    Application::shared().sendTouch(finger, TouchPhase::Cancelled, p);
}

void HeadlessBackend::tap(Point p, double holdSeconds) {
    touchDown(p);
    if (holdSeconds > 0)
        RunLoop::main().runFor(holdSeconds);
    touchUp(p);
}

void HeadlessBackend::drag(Point from, Point to, double seconds, int steps) {
    steps = std::max(1, steps);
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        if (seconds > 0)
            RunLoop::main().runFor(seconds / steps);
        // From x 0 to 100 in 10 steps, the third move has t = 0.3 and lands on 30; the last has t
        // = 1 and lands on the end point.
        const double t = double(i) / steps;
        touchMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchUp(to);
}

void HeadlessBackend::hold(Point p, double seconds) {
    touchDown(p);
    RunLoop::main().runFor(seconds);
    touchUp(p);
}

} // namespace pf

#pragma once
// The backend without a display: the screen is an image in memory (the same drawing as the
// desktop window) that tests read or save as PNG, and touches are injected by code as a finger
// would make them. Owned by the test or the scripted run; main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/Backends/Backend.h"

namespace pf {

class HeadlessBackend : public Backend {
public:
    // scale 0: the device's screen scale.
    explicit HeadlessBackend(double scale = 0);
    ~HeadlessBackend() override;

    std::string name() const override { return "headless"; }
    int run() override;
    void quit() override;
    std::shared_ptr<Image> renderScreen() override;
    std::shared_ptr<Image> screenshot() override;
    bool savePng(const std::string& path);
    double scale() const { return m_scale; }

    // One finger's events, in screen points, delivered at the run loop's current time.
    void touchDown(Point p, std::uint64_t finger = 1);
    void touchMove(Point p, std::uint64_t finger = 1);
    void touchUp(Point p, std::uint64_t finger = 1);
    void touchCancel(std::uint64_t finger = 1);

    // Gestures that take time run the main run loop meanwhile (virtual time under a manual clock).
    void tap(Point p, double holdSeconds = 0.05);
    void drag(Point from, Point to, double seconds = 0.3, int steps = 10);
    void hold(Point p, double seconds);

private:
    double m_scale;
    bool m_quit = false;
    std::map<std::uint64_t, Point> m_fingers; // where each finger down is
};

} // namespace pf

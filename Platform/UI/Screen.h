#pragma once
// The device's screen in points: portrait bounds and scale from pf::Device::current(), read at
// each call so a changed device profile shows at once. Main thread only.
#include "Platform/Graphics/Geometry.h"

namespace pf {

class Screen {
public:
    static Screen& main();

    Rect bounds() const;           // (0, 0, width, height) in portrait
    double scale() const;          // pixels per point
    Rect applicationFrame() const; // bounds less the status bar while it is shown
    Size pixelSize() const;

private:
    Screen() = default;
};

} // namespace pf

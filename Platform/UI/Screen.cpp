/*
 * Answers screen geometry from the current device profile, and works out the app's area by cutting
 * the status bar off whichever edge it lies along.
 */
#include "Platform/UI/Screen.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"

namespace pf {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

Rect Screen::bounds() const {
    const auto& f = Device::current();
    return {0, 0, f.screenWidth, f.screenHeight};
}

double Screen::scale() const {
    return Device::current().scale;
}

Size Screen::pixelSize() const {
    const Rect b = bounds();
    // Rounded to whole pixels, as a fractional scale may not give whole numbers.
    return {std::round(b.width() * scale()), std::round(b.height() * scale())};
}

Rect Screen::applicationFrame() const {
    const Rect b = bounds();
    const Rect bar = Application::shared().statusBarFrame();
    if (bar.isEmpty())
        return b;
    // The bar lies along one edge (portrait screen coordinates); the rest is the app's.
    if (bar.width() >= b.width()) {
        // On a 320 x 480 screen, a 20 high bar at the top gives (0, 20, 320, 460), and one at the
        // bottom gives (0, 0, 320, 460).
        if (bar.minY() <= b.minY())
            return {b.x(), bar.maxY(), b.width(), b.height() - bar.height()};
        return {b.x(), b.y(), b.width(), b.height() - bar.height()};
    }
    if (bar.minX() <= b.minX())
        return {bar.maxX(), b.y(), b.width() - bar.width(), b.height()};
    return {b.x(), b.y(), b.width() - bar.width(), b.height()};
}

} // namespace pf

/*
 * Draws the app's windows for the backends: drawScreenImage() makes a canvas of the right size and
 * drawScreen() fills it.
 */
#include "Platform/Backends/Backend.h"

#include <cmath>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"

namespace pf {

Size Backend::screenSize() {
    return Screen::main().bounds().size;
}

void Backend::drawScreen(Canvas& canvas) {
    canvas.clear(Color::black());
    const auto windows = Application::shared().windows(); // drawing must not see the list change
    for (const auto& w : windows)
        w->render(canvas);
}

std::shared_ptr<Image> Backend::drawScreenImage(double scale) {
    if (scale <= 0)
        scale = Screen::main().scale();
    const Size s = screenSize();
    // The canvas needs whole pixels, hence the rounding: 100 points at scale 1.5 give 150 pixels.
    Canvas canvas(int(std::lround(s.width * scale)), int(std::lround(s.height * scale)), scale);
    drawScreen(canvas);
    return canvas.makeImage();
}

} // namespace pf

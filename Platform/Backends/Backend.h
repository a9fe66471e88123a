#pragma once
// Where the app's screen goes and where its input comes from: the headless backend (an image in
// memory, touches injected by code) or the desktop backend (an SDL window). The app owns one
// backend; it drives the main run loop from the main thread.
#include <memory>
#include <string>

#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

namespace pf {

class Canvas;

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string name() const = 0;
    // Runs the main run loop until quit(); returns the exit status.
    virtual int run() = 0;
    // Ends run() (from the main thread, or posted there).
    virtual void quit() = 0;
    // Draws the screen as it is now and answers the picture.
    virtual std::shared_ptr<Image> renderScreen() = 0;
    // The screen as a picture of the device's screen size (its points at the device's scale),
    // whatever size a window shows it at: what a script's screenshot saves, the same in a window and
    // headless.
    virtual std::shared_ptr<Image> screenshot() { return drawScreenImage(0); }

    // The screen in points (the device's portrait screen).
    static Size screenSize();
    // Draws every visible window, bottom to top, over black; the canvas covers the screen
    // (its scale maps screen points to its pixels).
    static void drawScreen(Canvas& canvas);
    // drawScreen() on a canvas of the screen's size at `scale` pixels a point (the device's when 0).
    static std::shared_ptr<Image> drawScreenImage(double scale);
};

} // namespace pf

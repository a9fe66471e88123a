#pragma once
// The backend with a display: an SDL window showing the device's screen (its size in points,
// scaled down to fit the display), drawn by the same code as the headless backend. Mouse and
// finger input arrive as touches; window focus, minimising and closing drive the application's
// life cycle. run() drives the main run loop from SDL's event loop. Owned by the app; main
// thread only.
#include <memory>
#include <string>

#include "Platform/Backends/Backend.h"

namespace pf {

class DesktopBackend : public Backend {
public:
    struct Options {
        double windowScale = 0; // window points per screen point; 0: 1, or less to fit the display
        std::string title = "Corvo";
    };

    DesktopBackend();
    explicit DesktopBackend(Options options);
    ~DesktopBackend() override;

    // Opens the window. Without a display it answers false and a message saying so.
    bool open(std::string* error = nullptr);
    // Empty when a display is named (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER) and answers, else
    // why no window can open. Asks the display itself, not through the window's library, so it loads
    // nothing and writes nothing and can be asked before anything else; a server that never answers
    // costs kDisplayAnswerSeconds.
    static std::string displayProblem();
    static constexpr int kDisplayAnswerSeconds = 8;
    bool isOpen() const;

    std::string name() const override { return "desktop"; }
    int run() override; // until quit(), the window is closed or a stop is asked for from a signal
    // For a signal handler (async-signal-safe): run() ends at its next turn, within a second.
    static void requestStopFromSignal(int signal);
    // The signal whose handler asked run() to stop, 0 if none.
    static int stopSignal();
    void quit() override;
    // Draws the screen into the window now and answers the picture drawn.
    std::shared_ptr<Image> renderScreen() override;

    // One turn of run(): waits up to maxWaitSeconds for window events (less when a timer is due
    // or something animates; a post to the run loop from any thread ends the wait), handles
    // them, runs the run loop's posted tasks and due timers, and redraws when something changed.
    void runOnce(double maxWaitSeconds);
    // What the window shows, read back from the renderer (ARGB32, opaque).
    std::shared_ptr<Image> readWindowPixels();
    double windowScale() const;
    Size windowPixelSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace pf

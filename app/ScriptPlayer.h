#pragma once
// Plays a script's events on the main run loop at their app times, on whichever backend shows the
// app: touches arrive as one finger would make them, screenshots are the backend's picture of the
// screen, quit calls the run's stop. Owned by a run (headless or window) on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "app/CorvoScript.h"

namespace pf {
class Backend;
}

namespace corvo {

class ScriptPlayer {
public:
    ScriptPlayer(std::vector<ScriptAction> script, pf::Backend& screen, std::function<void()> quit);

    // Schedules every event relative to the launch time (a time of the main run loop's clock).
    void schedule(double launch);
    // The screenshots that could not be written, one line each.
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    std::vector<ScriptAction> m_script;
    pf::Backend& m_screen;
    std::function<void()> m_quit;
    std::vector<std::string> m_failures;
};

} // namespace corvo

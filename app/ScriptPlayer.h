#pragma once
// Plays a script's events on the main run loop at their app times, on whichever backend shows the
// app: touches arrive as one finger would make them, screenshots are the backend's picture of the
// screen, quit calls the run's stop. Owned by a run (headless or window) on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "app/CorvoScript.h"

#include "Platform/Core/RunLoop.h"

namespace pf {
class Backend;
} // namespace pf

namespace corvo {

class ScriptPlayer {
public:
    ScriptPlayer(std::vector<ScriptAction> script, pf::Backend& screen, std::function<void()> quit);

    // On the wall clock the app's background work (the first start's unpacking) and the main
    // thread's own work (a long frame, a slow task, a loaded machine) take real time that app time
    // does not have; with this set the script's clock stands still while such work is busy and
    // while the main thread is behind, so one script meets the same screens headless and in a
    // window. A run on app time needs none of it: its clock already waits.
    void setWaitsForBackgroundWork(bool waits) { m_waitsForBackgroundWork = waits; }

    // Schedules every event relative to the launch time (a time of the main run loop's clock).
    void schedule(double launch);
    // The script's own clock: seconds since the launch, less the time it stood still.
    double scriptTime() const;
    // The screenshots that could not be written, one line each.
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    struct Step {
        double time;
        std::function<void()> fn;
    };
    std::vector<Step> steps();
    void advance();

    std::vector<ScriptAction> m_script;
    pf::Backend& m_screen;
    std::function<void()> m_quit;
    std::vector<std::string> m_failures;
    bool m_waitsForBackgroundWork = false;

    // The script clock (used while waiting for background work).
    std::vector<Step> m_pending; // in time order
    std::size_t m_next = 0;
    double m_launch = 0;
    double m_stood = 0;    // seconds the clock stood still so far
    double m_lastLook = 0; // when the player last looked at the background work
    double m_lookDue = 0;  // when the next look should come
    bool m_busyAtLastLook = false;
    double m_busySince = 0;               // when the work last was idle
    bool m_ignoresBackgroundWork = false; // after it stalled
    pf::Subscription m_timer;
};

} // namespace corvo

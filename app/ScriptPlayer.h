#pragma once
// Plays a script's events on the main run loop at their app times, on whichever backend shows the
// app: touches arrive as one finger would make them, screenshots are the backend's picture of the
// screen, quit calls the run's stop. A wait holds the script's clock until its text shows, and ends
// the run as a failure when it does not show in time. Owned by a run (headless or window) on the
// main thread.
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
    // The screenshots that could not be written and the waits that ran out, one line each.
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    struct Step {
        double time;
        std::function<void()> fn;
        const ScriptAction* wait = nullptr; // a wait has no fn: the player looks for its text
    };
    std::vector<Step> steps();
    void advance();
    // On app time: the steps up to the next wait become timers of the main loop; the wait's own
    // looks set up the rest once it is over.
    void scheduleUpToAWait();
    void lookForWaitedText();
    // Whether the wait begun at m_waitBegan is over: its text shows (true), or it ran out, which
    // fails and ends the run (true too, with m_waitFailed set).
    bool waitIsOver(const ScriptAction& wait);

    std::vector<ScriptAction> m_script;
    pf::Backend& m_screen;
    std::function<void()> m_quit;
    std::vector<std::string> m_failures;
    bool m_waitsForBackgroundWork = false;

    // The script clock (used while waiting for background work).
    std::vector<Step> m_pending; // in time order
    std::size_t m_next = 0;
    double m_launch = 0;
    double m_stood = 0;    // seconds the clock stood still so far (for background work and waits)
    double m_lastLook = 0; // when the player last looked at the background work
    double m_lookDue = 0;  // when the next look should come
    bool m_busyAtLastLook = false;
    double m_busySince = 0;               // when the work last was idle
    bool m_ignoresBackgroundWork = false; // after it stalled
    bool m_waiting = false;               // a wait holds the clock
    bool m_waitFailed = false;            // a wait ran out: nothing more is played
    double m_waitBegan = 0;
    pf::Subscription m_timer;
};

} // namespace corvo

#pragma once
// A run of the app without a display: the screen is the headless backend's picture, the
// microphone and speaker are files (FileAudioBackend), and the script's events are delivered as a
// finger would make them, at their app times. Owned by main (or a test) on the main thread.
//
// Time: a run with an end (--seconds, or quit in the script) goes on virtual time (the main run
// loop's manual clock). App time only moves on when the main thread has nothing left to do now
// and nothing is owed: the app's background tasks and its HTTP transfers (pf::BackgroundWork, a
// transfer until its answer has been handled) have finished, so slow work such as the first-start
// preparation or a slow answer takes no app time and a run does the same on any machine; the audio
// queues' threads keep pace through the file backend's ticks. The end, too, comes only at such a
// point, at its app time. A run without an end goes on the system clock until it is stopped
// (requestStop, e.g. from a signal).
#include <memory>
#include <string>
#include <vector>

#include "app/CorvoOptions.h"
#include "app/CorvoScript.h"

#include "Platform/Core/SlowBuild.h"

namespace pf {
class ApplicationDelegate;
class FileAudioBackend;
class HeadlessBackend;
} // namespace pf

namespace corvo {

class ScriptPlayer;

class HeadlessRun {
public:
    // Real seconds the run waits for background work before letting app time move on (or the run
    // end) anyway: a minute of the plain build's work, so a slower build (a sanitizer's) waits as
    // much longer as its work takes, and a script meets the same screens.
    static constexpr double kBackgroundStallSeconds = 60.0 * pf::kSlowBuildFactor;

    HeadlessRun(CorvoOptions options, std::vector<ScriptAction> script,
                std::shared_ptr<pf::ApplicationDelegate> delegate);
    ~HeadlessRun();

    // Device profile, clock, screen and sound files. False and the reason when the microphone
    // file cannot be read as sound.
    bool prepare(std::string* error);
    // The delegate may come after prepare(), once the command line is known to be good.
    void setDelegate(std::shared_ptr<pf::ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    // Launches the app, plays the script and ends at its quit, after --seconds, or on
    // requestStop() (one asked for before it began too, which it then answers at once), or at once when the app reports a fatal error; the app is then terminated and
    // the speaker file finished. Answers the exit status: 0, or 1 when a screenshot or the speaker
    // file could not be written or the app reported a fatal error, or 128 + the signal when stopped
    // by one. A run with an end that is stopped before it is cut short: its speaker file would hold
    // only part of the run, so none is left; a run without an end keeps its sound up to the stop.
    int run();

    // Safe from a signal handler.
    static void requestStop(int signal);

    bool isOnVirtualTime() const { return m_virtualTime; }
    pf::HeadlessBackend& screen() { return *m_screen; }
    const std::shared_ptr<pf::FileAudioBackend>& audio() const { return m_audio; }
    const std::vector<std::string>& failures() const;

private:
    void stepVirtualTime();
    // At the end's app time: runs the main loop until nothing is owed (bounded as the waits above).
    void finishOwedWork();

    CorvoOptions m_options;
    std::vector<ScriptAction> m_script;
    std::shared_ptr<pf::ApplicationDelegate> m_delegate;
    std::unique_ptr<pf::HeadlessBackend> m_screen;
    std::shared_ptr<pf::FileAudioBackend> m_audio;
    bool m_virtualTime = false;
    bool m_hasEnd = false;
    double m_startedAt = 0;
    bool m_prepared = false;
    bool m_quit = false;
    bool m_waitForBackground = true;
    std::unique_ptr<ScriptPlayer> m_player;
};

} // namespace corvo

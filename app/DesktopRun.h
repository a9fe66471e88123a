#pragma once
// A run of the app in a window: the SDL window at the device's screen size (scaled to fit the
// display), SDL's speaker and microphone, the system clock. Called by main on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "app/CorvoOptions.h"
#include "app/CorvoScript.h"

namespace pf {
class ApplicationDelegate;
}

namespace corvo {

// Said after every reason a window cannot open.
inline constexpr const char* kHeadlessHint = "Run 'corvo --headless' to go without a window (see --help).";

// Plays the script (if any) on the wall clock, standing still while background work is busy: its
// touches reach the app as the mouse's would, its screenshots are what the window shows. Answers
// the exit status (1 when a screenshot could not be written or the app reported a fatal error, which
// the window goes on showing until it is closed; 128 + the signal, said on stderr with where the run
// stopped, when a signal's handler asked DesktopBackend to stop); when the window cannot open (no
// display) it answers 1 and error says so and points to --headless.
int runDesktop(const CorvoOptions& options, std::vector<ScriptAction> script,
               std::shared_ptr<pf::ApplicationDelegate> delegate, std::string* error);

} // namespace corvo

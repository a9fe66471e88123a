#pragma once
// A run of the app in a window: the SDL window at the device's screen size (scaled to fit the
// display), SDL's speaker and microphone, the system clock. Called by main on the main thread.
#include <memory>
#include <string>

#include "app/CorvoOptions.h"

namespace pf {
class ApplicationDelegate;
}

namespace corvo {

// Answers the exit status; when the window cannot open (no display) it answers 1 and error says
// so and points to --headless.
int runDesktop(const CorvoOptions& options, std::shared_ptr<pf::ApplicationDelegate> delegate, std::string* error);

} // namespace corvo

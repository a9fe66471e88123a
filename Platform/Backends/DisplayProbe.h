#pragma once
// Whether a display answers, asked without a display library: our own X connection set-up over the
// display's socket, its answer waited for with poll() until a deadline (an X library waits for a
// silent server for ever), and a connection to a Wayland compositor's socket. The window's run asks
// before anything is written; the web engine's module compiles this file too, before its toolkit
// opens the display. Any thread.
#include <chrono>
#include <string>

namespace pf {

using DisplayDeadline = std::chrono::steady_clock::time_point;

// What is left of the deadline, in whole milliseconds, 0 once it has passed.
int displayMillisecondsLeft(DisplayDeadline deadline);

// Waits for `events` on fd until the deadline (an interruption waits on); false past it.
bool displayPollUntil(int fd, short events, DisplayDeadline deadline);

enum class XAnswer { Answered, NoServer, Silent };

// Opens a connection to the display's X server and waits, until the deadline, for any answer to its
// opening request (a refusal for want of credentials counts: the server is alive). On an answer the
// connection stays open in *held (the caller closes it): a private server ends when its last client
// leaves, so the web engine closes this one only once the toolkit holds its own.
XAnswer askXServer(const std::string& display, DisplayDeadline deadline, int* held);

// Whether a compositor listens on WAYLAND_DISPLAY's socket (`display`, a name in XDG_RUNTIME_DIR or a
// path).
bool waylandDisplayAnswers(const std::string& display);

} // namespace pf

#pragma once
// The web engine's display: the private Xvfb the engine starts where no display is set (the probe of
// an X server's answer, made before the toolkit opens the display, is pf::askXServer). Called from the engine's thread,
// but endPrivateXvfb* and endEngineHelpers, which any thread may call.
#include <chrono>
#include <string>

#include "Platform/Backends/DisplayProbe.h"

namespace pf::webkit {

using pf::askXServer;
using pf::DisplayDeadline;
using pf::XAnswer;

// How long the engine's start waits for its display in all, in wall time: for a private Xvfb to
// report the display it opened, then for the X server to answer a connection. A live server answers
// within a second or two even on a loaded machine (or under a sanitizer); one that has not answered by
// then (a server that accepts and never replies, a hung Xvfb) would keep Xlib waiting for ever, with
// nothing that could interrupt it, so the toolkit opens the display only once it has answered us.
constexpr auto kDisplayWait = std::chrono::seconds(8);
// Starts a private X server for a process without a display; its display (":N") in `display`, or why
// not in `error`.
void startPrivateXvfb(std::string& display, std::string& error, DisplayDeadline deadline);
// Ends the private X server, if one runs, with its process group: told to end, killed after a grace.
void endPrivateXvfb();
// The same, once this process has ended: for an exit that cannot wait for the engine's thread, which
// may be inside the X library on that server (its connection failing under it would end the process
// from that thread).
void endPrivateXvfbAfterThisProcess();
// Kills the engine's helper processes (our children named WebKit*) and waits (2 s at most) until each
// has ended: once the engine has stopped, before its display goes, so that none starting up then
// complains of a display it cannot open.
void endEngineHelpers();

} // namespace pf::webkit

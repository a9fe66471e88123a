#pragma once
// Work that must end before the process's libraries and statics go at exit: worker threads stopped
// and joined, transfers cancelled. exit() runs its handlers newest first, so a library set up after
// a handler of ours (OpenSSL registers its clean-up when the HTTP library first opens) would be torn
// down first, under a worker still inside it; the handler that runs these hooks is therefore
// registered again each time such a library has been set up. Any thread.
//
// A hook reaches only what lives for the process: what it holds itself (a shared_ptr it captured) or
// what is never destroyed (made with new, never deleted). A static with a destructor, a function's
// or a namespace's, made after the hooks' handler was registered is destroyed before the hooks run.
#include <functional>

namespace pf {

// Adds a hook. Each hook runs once, the newest first: from runExitHooks, or else from exit().
void addExitHook(std::function<void()> hook);
// Runs the hooks added so far (each only once): for a program's main before it returns, so its
// workers end while everything they use is still there.
void runExitHooks();
// Registers the exit handler again, after the handlers registered so far: for code that has just set
// up a library that registers exit handlers of its own.
void keepExitHooksAheadOfLibraries();

} // namespace pf

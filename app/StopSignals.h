#pragma once
// How the programs (corvo and the tools) take Ctrl-C, a hang-up and SIGTERM: from their first
// instruction, so that no moment of a run ends by the signal's default action. Main thread, first
// thing in main.
#include <signal.h>

namespace corvo {

// `handler` answers SIGINT, SIGTERM and SIGHUP; it may run on any thread, so it only sets what a
// signal handler may. A parent that started the program with them blocked would have them wait for
// ever, so they are let through here; threads started later inherit that.
inline void answerStopSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

} // namespace corvo

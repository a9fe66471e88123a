#pragma once
// The SDK's end, for good, at its program's end: the blocking transfers in flight are cancelled
// (pf::cancelBlockingTransfers: the SDK's and any other of the process), every SDK queue drops what
// has not begun (but for the state saves queued, which it still writes) and its threads are waited
// for, so that no SDK worker is still inside the HTTP or TLS library when the process's end tears
// those down. Whoever starts the SDK calls shutdown() before its program ends; an exit hook,
// installed before the SDK's first thread starts, does it otherwise. Main thread (or the exiting
// thread).
class PlumoSdkShutdown {
public:
    static void shutdown();
    // Once per process; later calls do nothing.
    static void installExitHook();
};

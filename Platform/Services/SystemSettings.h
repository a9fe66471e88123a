#pragma once
// The system's settings screen for this app (where the user switches the microphone or
// notifications on). Linux has no such screen: opening it is recorded, so callers and tests can
// see that it was asked for. Main thread only.
#include <string>

namespace pf {

class SystemSettings {
public:
    // The address the tablet OS answers with its settings screen for the app.
    static constexpr const char* kOpenSettingsURL = "app-settings:";

    static bool canOpen() { return true; }
    // Records the request; answers whether the screen was opened.
    static bool open();
    static int openCount();
    static void resetForTests();
};

} // namespace pf

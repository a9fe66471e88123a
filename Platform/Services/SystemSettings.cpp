/*
 * Counts each request for the settings screen in a process-wide integer, logs it and reports
 * success without opening anything.
 */
#include "Platform/Services/SystemSettings.h"

#include "Platform/Core/Log.h"

namespace pf {

namespace {
int g_opened = 0; // main thread only
}

bool SystemSettings::open() {
    ++g_opened;
    Log::info("SystemSettings: the app's settings screen was asked for");
    return true;
}

int SystemSettings::openCount() {
    return g_opened;
}

void SystemSettings::resetForTests() {
    g_opened = 0;
}

} // namespace pf

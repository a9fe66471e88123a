#pragma once
// Names the app life-cycle and grid-data events of native promotion. Reports "app-main" when made
// (native promotion was enabled) and "new-session" on every new app session while it lives. Owned
// by the native promo manager; main thread.
#include <cstdint>
#include <string>

#include "Platform/Core/Date.h"
#include "Platform/Core/Subscription.h"

class Y4GridDataEventReporter {
public:
    Y4GridDataEventReporter();
    Y4GridDataEventReporter(const Y4GridDataEventReporter&) = delete;
    Y4GridDataEventReporter& operator=(const Y4GridDataEventReporter&) = delete;

    void onAppInit();
    void onAppUpdate(const std::string& version);
    void onFirstSceneInit();
    void onAppResume();
    void onAppPause(bool terminating);
    void onNewSession();
    void onMissingDataTimestampError();
    // The earlier, stored grid time.
    void onOlderDataError(pf::Date previous);
    void onDataOk(bool fresh);
    // The grid's own time ("gts") of the shared grid's current document; 0 without a grid file.
    static std::int64_t dataTimestamp();

private:
    pf::Subscription m_newSessionObserver;
};

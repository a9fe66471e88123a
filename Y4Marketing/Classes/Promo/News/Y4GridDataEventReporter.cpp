/*
 * Turns app life-cycle and grid-data moments into analytics events, handing a fixed event name and
 * one of three group names to Y4NativeNewsAnalytics. Some events add a version, a 0 or 1 flag, or
 * a time in milliseconds. The handlers keep no state and pass false for the force-send argument.
 * The constructor reports the start event itself and then listens for new sessions, while the
 * other handlers wait to be called.
 */
#include "Y4Marketing/Classes/Promo/News/Y4GridDataEventReporter.h"

#include <cmath>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsAnalytics.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

namespace {
constexpr const char* kUnity = "promo-unity";
constexpr const char* kMain = "promo-main";
constexpr const char* kData = "promo-data";
} // namespace

Y4GridDataEventReporter::Y4GridDataEventReporter() {
    onAppInit();
    // The callback holds a bare this, so the subscription is a member and must not outlive the
    // object.
    m_newSessionObserver = pf::NotificationCenter::defaultCenter().observe(
        "Y4_SESSION_COUNTER_NEW_SESSION", nullptr, [this](const pf::Notification&) { onNewSession(); });
}

void Y4GridDataEventReporter::onAppInit() {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndForceSend("app-main", kUnity, false);
}

void Y4GridDataEventReporter::onAppUpdate(const std::string& version) {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP2AndP5AndCustomDataAndForceSend(
        "app-update", kUnity, version, std::nullopt, std::nullopt, false);
}

void Y4GridDataEventReporter::onFirstSceneInit() {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndForceSend("app-scene", kUnity, false);
}

void Y4GridDataEventReporter::onAppResume() {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndForceSend("app-resume", kUnity, false);
}

void Y4GridDataEventReporter::onAppPause(bool terminating) {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP3AndForceSend("app-pause", kUnity, terminating ? 1 : 0, false);
}

void Y4GridDataEventReporter::onNewSession() {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndForceSend("new-session", kMain, false);
}

void Y4GridDataEventReporter::onMissingDataTimestampError() {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndForceSend("data-ts-missing", kData, false);
}

void Y4GridDataEventReporter::onOlderDataError(pf::Date previous) {
    // Whole milliseconds, rounded down: 12.3456 seconds is reported as 12345.
    const auto ms = static_cast<std::int64_t>(std::floor(previous.timeIntervalSince1970() * 1000.0));
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndLongLongP3AndForceSend("data-older", kData, ms, false);
}

void Y4GridDataEventReporter::onDataOk(bool fresh) {
    Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP3AndForceSend("data-ok", kMain, fresh ? 1 : 0, false);
}

std::int64_t Y4GridDataEventReporter::dataTimestamp() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    // A grid object can exist with no data file behind it; that case and a missing root both give
    // 0, so 0 means no known time.
    if (!grid || !pf::fileExists(Y4AppsGrid::dataFilePath()))
        return 0;
    const auto root = grid->rootAppsGridDictionary();
    return root ? y4promo::integerForKey(*root, "gts") : 0;
}

/*
 * Opens a session as one ordered sequence behind a process flag. The raised count is stored and
 * the start time taken before the two event managers start, and the notification goes out last,
 * when both have been started. A return to the foreground clears the flag and runs the same
 * sequence.
 */
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {
bool s_counted = false;    // main thread only
double s_sessionStart = 0; // seconds since 1970
} // namespace

int Y4SessionCounter::getCount() {
    return pf::clampToInteger<int>(pf::UserDefaults::standard().integerForKey(kCountKey));
}

nlohmann::json Y4SessionCounter::getCountAsObject() {
    return getCount();
}

void Y4SessionCounter::increaseCount() {
    if (s_counted)
        return;
    // Set before the calls below, so that a nested call from one of them returns at once.
    s_counted = true;
    const int count = getCount();
    s_sessionStart = pf::Date::now().timeIntervalSince1970();
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kCountKey, pf::addClamped<int>(count, 1));
    defaults.synchronize();
    Y4EventReporting::startSession();
    Y4EventManager::startSession();
    Y4MediaGalleryHelper::resetVideoGalleryButtonImpression();
    pf::NotificationCenter::defaultCenter().post(kNewSessionNotification);
}

void Y4SessionCounter::increaseCountDidEnterForeground() {
    s_counted = false;
    increaseCount();
}

std::string Y4SessionCounter::getSessionDurationStringInMs() {
    char buf[64];
    // Rounds to whole milliseconds: 12.3456 seconds gives "12346".
    std::snprintf(buf, sizeof buf, "%.0f", (pf::Date::now().timeIntervalSince1970() - s_sessionStart) * 1000);
    return buf;
}

void Y4SessionCounter::resetForTests() {
    s_counted = false;
    s_sessionStart = 0;
}

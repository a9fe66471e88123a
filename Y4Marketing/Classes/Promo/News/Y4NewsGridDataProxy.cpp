/*
 * Takes grids from the grid client, at construction and then on each announcement, and turns each
 * into three linked values: the data, its time and a fresh flag. Freshness comes from comparing
 * the grid's "gts" with the time kept in the user defaults, which the app update check removes
 * when the bundle version differs. The result is stored under the mutex and then posted as a load
 * notification. A grid without a usable "gts" clears the held data and posts nothing.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"

#include <cmath>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4GridDataEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

Y4NewsGridDataProxy::Y4NewsGridDataProxy(std::shared_ptr<Y4GridDataEventReporter> reporter)
    : m_reporter(std::move(reporter)) {
    // Must run before the first grid is taken: it may remove the stored time, and the grid below
    // then compares with the distant past and counts as fresh.
    const bool update = checkAndHandleAppUpdate();
    {
        std::lock_guard lock(m_mutex);
        m_isAppUpdate = update;
    }
    const auto grid = Y4AppsGrid::sharedAppsGrid();
    if (grid && grid->gridFileExists())
        onGridLoad(grid->rootAppsGridDictionary());
    m_gridObserver = pf::NotificationCenter::defaultCenter().observe(
        Y4AppsGrid::kGridJsonUpdateNotification, nullptr,
        [this](const pf::Notification& n) { onGridLoadNotification(n); });
}

void Y4NewsGridDataProxy::onGridLoadNotification(const pf::Notification& notification) {
    if (!notification.info || !notification.info->is_object())
        return;
    // A malformed announcement leaves the held data as it was, unlike a grid whose "gts" is 0,
    // which clears it.
    const auto it = notification.info->find("jsonDict");
    if (it == notification.info->end() || !it->is_object())
        return;
    // Shares the announced document instead of copying a large grid.
    onGridLoad(JsonPtr(notification.info, &*it));
}

void Y4NewsGridDataProxy::onGridLoad(const JsonPtr& dict) {
    if (!dict)
        return;
    const auto gts = y4promo::integerForKey(*dict, "gts");
    if (gts == 0) {
        if (m_reporter)
            m_reporter->onMissingDataTimestampError();
        clearData();
        return;
    }
    // "gts" is in milliseconds and the date takes seconds: 1700000000000 becomes 1700000000.
    const auto time = pf::Date::fromUnix(static_cast<double>(gts) / 1000.0).clampedToText();
    // Compared as the store keeps times (whole seconds), in this run as at the next start: the cached
    // grid announced at launch is then of the stored time, and a time an earlier version kept with its
    // milliseconds compares as it does now.
    const auto kept = time.keptInText();
    auto& defaults = pf::UserDefaults::standard();
    const auto stored = defaults.dateForKey(kLastTimeKey);
    const auto previous = stored ? stored->keptInText() : pf::Date::distantPast();
    // An older grid is reported but still taken: it replaces the data and the stored time and only
    // loses the fresh flag. Freshness is thus measured against the last grid taken.
    if (previous.secondsSinceReference > kept.secondsSinceReference && m_reporter)
        m_reporter->onOlderDataError(previous);
    defaults.setObject(kLastTimeKey, pf::Plist(kept));
    // Strictly newer, so the same grid announced twice is fresh only the first time.
    const bool fresh = kept.secondsSinceReference > previous.secondsSinceReference;
    {
        // The three change under one lock, but each getter locks on its own, so separate calls may
        // straddle two grids. The notification's payload always carries a matching set.
        std::lock_guard lock(m_mutex);
        m_data = dict;
        m_dataTime = time;
        m_isFreshData = fresh;
    }
    if (m_reporter)
        m_reporter->onDataOk(fresh);
    // Posted after the lock is released, so that a listener may call the getters: the mutex is not
    // recursive.
    pf::NotificationCenter::defaultCenter().postWithPayload(kDataLoadNotification, this,
                                                            Y4NewsGridDataLoad{dict, time, fresh});
}

// True only when a different version was stored before. A first run also drops the stored time and
// saves the version, but returns false and reports no update.
bool Y4NewsGridDataProxy::checkAndHandleAppUpdate() {
    auto& defaults = pf::UserDefaults::standard();
    const auto stored = defaults.stringForKey(kLastVersionKey);
    const auto current = pf::Sandbox::bundleVersion();
    if (stored == current)
        return false;
    defaults.removeObjectForKey(kLastTimeKey);
    defaults.setString(kLastVersionKey, current);
    if (!stored)
        return false;
    if (m_reporter)
        m_reporter->onAppUpdate(current);
    return true;
}

void Y4NewsGridDataProxy::updateNewsTimestamp(pf::Date date) {
    Y4News::setCustomNewsTs(pf::clampToInteger<std::int64_t>(std::floor(date.timeIntervalSince1970() * 1000.0)));
}

// Leaves the stored time alone, so a following grid of that same time is not fresh.
void Y4NewsGridDataProxy::clearData() {
    std::lock_guard lock(m_mutex);
    m_data.reset();
    m_dataTime = pf::Date::distantPast();
    m_isFreshData = false;
}

// Makes the next update check behave like a first run; the values in memory stay.
void Y4NewsGridDataProxy::clearPrefs() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObjectForKey(kLastVersionKey);
    defaults.removeObjectForKey(kLastTimeKey);
}

bool Y4NewsGridDataProxy::isAppUpdate() const {
    std::lock_guard lock(m_mutex);
    return m_isAppUpdate;
}

Y4NewsGridDataProxy::JsonPtr Y4NewsGridDataProxy::data() const {
    std::lock_guard lock(m_mutex);
    return m_data;
}

pf::Date Y4NewsGridDataProxy::dataTime() const {
    std::lock_guard lock(m_mutex);
    return m_dataTime;
}

bool Y4NewsGridDataProxy::isFreshData() const {
    std::lock_guard lock(m_mutex);
    return m_isFreshData;
}

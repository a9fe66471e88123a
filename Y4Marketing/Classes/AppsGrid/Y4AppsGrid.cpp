/*
 * Keeps the grid document up to date: it decides when the cached file needs refreshing, sends the
 * request, retries over the other host, checks and stores the answer, and tells listeners how it
 * ended. Control runs from updateGridItemsIfNeeded through updateGridItems to
 * updateGridItemsCallback. Unless a retry takes over or a newer answer came first, a success or
 * failure ending clears the request in flight and posts the notification. User defaults carry
 * usage time, timestamps and the player id between runs. The shared instance also mirrors a few
 * values for the event queue, so those must be changed through their setters.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridGroup.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

constexpr const char* kAppsGridGridCacheFolder = "GridCache";
// A due refresh waits until this long after the previous request, so that repeated checks do not
// each send one; m_forceGridRefreshFlag overrides the wait.
constexpr double kRequestHoldBackSeconds = 20;
constexpr double kRequestTimeout = 30;
constexpr double kDevelopmentRequestTimeout = 60;
constexpr double kForcedPromoNewsSendDelay = 1.0;
constexpr const char* kPromoNewsGroup = "promo-news";

// User-defaults keys.
constexpr const char* kNextGridTsKey = "y4nsgts";
constexpr const char* kUsageCurrentKey = "g_cut";
constexpr const char* kUsagePreviousKey = "g_put";
constexpr const char* kLastGtsKey = "y4lggtssss";
constexpr const char* kViaWifiKey = "gViaWifi";
constexpr const char* kAgeGateYearKey = "y4agyear";
constexpr const char* kUsersGenderKey = "y4usersgender";
constexpr const char* kAgeGateResponseKey = "y4agresponse";
constexpr const char* kLastGridPidKey = "lastGridPID";
constexpr const char* kLastApnRegStatKey = "lastAPNRegStat";

// The ids of the first grid requests of a run, each retried with the next one after a failure.
constexpr const char* kRetryIds[] = {"1st_req", "2nd_req", "3rd_req", "4th_req"};

// Gives the position in the retry chain, or -1 for an id outside it, including the empty text sent
// when a request has no id.
int retryIndex(const std::string& id) {
    for (int i = 0; i < 4; ++i)
        if (id == kRetryIds[i])
            return i;
    return -1;
}

// A function-local static is built on first use, so the slot works however early it is asked for.
std::shared_ptr<Y4AppsGrid>& appsGridSharedSlot() {
    static std::shared_ptr<Y4AppsGrid> grid;
    return grid;
}

bool& promoNewsEventsEnabled() {
    static bool enabled = false;
    return enabled;
}

pf::UserDefaults& appsGridDefaults() {
    return pf::UserDefaults::standard();
}

double nowMillisSince1970() {
    return pf::Date::now().timeIntervalSince1970() * 1000.0;
}

// Converting a double outside the int range is undefined in C++, so NaN and both ends are dealt
// with before the cast; 3e9 comes out as 2147483647.
int appsGridClampToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v); // toward zero
}

bool hasInternet() {
    return Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
}

// Switches the backend host for the next request: a failed grid request moves to the other host.
void flipHostFallback() {
    if (Y4HttpProxyHelper::isProxyFallbackActive()) {
        Y4HttpProxyHelper::setProxyFallbackActive(false);
    } else {
        Y4HttpProxyHelper::setLastPrimaryPingCheckToNow();
        Y4HttpProxyHelper::setProxyFallbackActive(true);
    }
}

} // namespace

// --- Shared instance and class operations

Y4AppsGrid::Y4AppsGrid() {
    loadUsageTimeData();
    m_didStartWithCachedGrid = hasCachedGrid();
    Y4Utils::migrateToCachesAndFlagDoNotBackup(kAppsGridGridCacheFolder);
}

std::shared_ptr<Y4AppsGrid> Y4AppsGrid::sharedAppsGrid() {
    // Goes through the setter instead of filling the slot directly, so that a new grid's values
    // are published at once.
    if (!appsGridSharedSlot())
        setSharedAppsGrid(std::make_shared<Y4AppsGrid>());
    return appsGridSharedSlot();
}

bool Y4AppsGrid::hasSharedAppsGrid() {
    return appsGridSharedSlot() != nullptr;
}

void Y4AppsGrid::setSharedAppsGrid(std::shared_ptr<Y4AppsGrid> grid) {
    // The slot is filled before publishing because publishAnalyticsValues ignores a grid that is
    // not the shared one. A null grid clears the published values instead.
    appsGridSharedSlot() = std::move(grid);
    if (appsGridSharedSlot())
        appsGridSharedSlot()->publishAnalyticsValues();
    else
        Y4AppsGridAnalyticsAccess::clear();
}

std::string Y4AppsGrid::dataFilePath() {
    return pf::joinPath(pf::Sandbox::documentsPath(), kGridFileName);
}

bool Y4AppsGrid::hasCachedGrid() {
    return pf::fileExists(dataFilePath());
}

void Y4AppsGrid::invalidateLastCheckDate() {
    // The refresh rule looks at this file's modification date, so only the date is touched and the
    // cached grid stays in place.
    Y4FileLib::setOldFileDate(dataFilePath());
}

std::string Y4AppsGrid::getGridLastTimeUpdatedStr() {
    return getFileLastUpdatedTime(dataFilePath());
}

std::string Y4AppsGrid::getFileLastUpdatedTime(const std::string& path) {
    const auto date = Y4FileLib::getFileModificationDate(path);
    if (!date)
        return "0";
    // "%.0f" rounds, so the floor comes first: 12.7 is reported as "12", not "13".
    return y4grid::formatNumber("%.0f", std::floor(date->secondsSinceReference));
}

void Y4AppsGrid::setBQPromoNewsGroupEventsEnabled(bool enabled) {
    promoNewsEventsEnabled() = enabled;
}

bool Y4AppsGrid::isBQPromoNewsGroupEventsEnabled() {
    return promoNewsEventsEnabled();
}

nlohmann::json Y4AppsGrid::genericProxyPingParams() {
    nlohmann::json params = nlohmann::json::object();
    params["appname"] = Y4AppsGridItem::getAppURLScheme();
    params["v"] = Y4AppsGridItem::getAppVersion();
    params["dm"] = Y4News::sharedNews()->debugMode() ? "1" : "0";
    params["uid"] = Y4Utils::appUUID();
    return params;
}

std::string Y4AppsGrid::getTimeZoneInfoParams() {
    // The result has no leading "?" or "&", so the caller adds the separator. The offset is
    // widened before the multiplication: 7200 is sent as 7200000.
    return "timeZoneId=" + Y4URLUtils::URL_UTF8EncodedString(y4grid::localTimeZoneName()) +
           "&timeZoneOffset=" + std::to_string(static_cast<long long>(Y4Utils::getTimeZoneOffsetNumber()) * 1000);
}

// --- Start-up and refresh rule

void Y4AppsGrid::startUpGridLoadSequence() {
    // The session's events and the grid are fetched next.
    pf::HttpClient::shared().openLibrary();
    if (m_appsGridGroups.empty())
        getGridItemsLoadNotifyPage(false, false, m_homeGroup);
    Y4SessionCounter::increaseCount();
    updateGridItemsIfNeeded();
    // With a request in flight, its completion posts the notification; otherwise, whether nothing
    // was due or there is no connection, it is posted here. A request that failed to start still
    // counts as in flight at this point.
    if (!gridUpdateInProgress()) {
        postGridHasBeenLoadedNotification(false);
        preloadGridItemImages();
    }
    m_isStartUpGridLoadSequenceDone = true;
}

void Y4AppsGrid::updateGridItemsIfNeeded() {
    // Stands only if no request is attempted: updateGridItems clears it or replaces it with the
    // no-connection text.
    m_gridLoadErrorString = kGridUpdateNotNeeded;
    const auto fileDate = Y4FileLib::getFileModificationDate(dataFilePath());
    const double now = y4grid::now();
    if (Y4News::sharedNews()->debugMode()) {
        const auto reach = Y4ReachabilityObserver::sharedObserver();
        pf::Log::info("GridUpdateIfNeeded: hasInternet=" + std::to_string(reach->hasInternetReachability()) +
                      ", hasWifi=" + std::to_string(reach->hasWifiInternetReachability()));
    }
    // Due when there is no file, when its date is further from now than the interval, or when the
    // stored next-grid time has passed. The absolute difference makes a date far in the future, as
    // after a clock change, count as stale too.
    const bool due = !fileDate || std::fabs(fileDate->secondsSinceReference - now) > m_appsGridRefreshInterval ||
                     getNextGAEGridTs() <= nowMillisSince1970();
    // A request 5 seconds ago holds back a due refresh, one 25 seconds ago does not.
    // m_lastDateCheck is set only after the connection check in updateGridItems, so an offline
    // attempt starts no wait.
    const bool heldBack = due && std::fabs(now - m_lastDateCheck) < kRequestHoldBackSeconds;

    // The flag works once, and skips both the due test and the hold-back.
    if (m_forceGridRefreshFlag) {
        m_forceGridRefreshFlag = false;
    } else if (!due || heldBack) {
        checkAdProvidersRefresh();
        Y4HttpProxyHelper::checkIfPrimaryAddressReachable();
        return;
    }
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow("ReadyForNewGrid", nullptr, nullptr, true);
    bqPromoNewsEventUseFilterAndForceSendAndErrorStr("data-download-start", true, false, std::nullopt);
    updateGridItems(std::nullopt);
}

// --- The request

bool Y4AppsGrid::updateGridItems(const OptString& requestIdStr) {
    // The result is false only for want of a connection; a request that fails to start still
    // returns true and is answered through the callback.
    m_gridLoadErrorString.reset();
    if (!hasInternet()) {
        m_gridLoadErrorString = kNoInternetConnection;
        return false;
    }
    auto news = Y4News::sharedNews();
    if (!news->newsLoadStep())
        news->setNewsLoadStep(std::string("grid-check"));
    Y4News::setNewsCheckStarted();

    // Read before the increment, so that the first request of a session gets the first retry id
    // when the caller gave none. Later requests without an id are not retried and do not ask for
    // news.
    const int perSessionBefore = m_gridRequestsCounterPerSession;
    ++m_gridRequestsCounter;
    ++m_gridRequestsCounterPerSession;

    OptString idStr = requestIdStr;
    if (!idStr && perSessionBefore == 0)
        idStr = std::string(kRetryIds[0]);
    const bool getNews = idStr && retryIndex(*idStr) >= 0;

    const std::string url = createGridUrlWithParamsGetNews(appsGridBaseURL().value_or(""), getNews);
    m_lastDateCheck = y4grid::now();

    auto request = Y4AsyncHttpRequest::initWithStringURL(url);
    // The grid holds the request and the request holds the callback, so a strong pointer here
    // would make a cycle. With a weak one, the callback does nothing once the grid is gone.
    std::weak_ptr<Y4AppsGrid> weak = weak_from_this();
    request->setCallbackSelectorTarget(
        [weak](Y4AsyncHttpRequest& r) {
            if (auto self = weak.lock())
                self->updateGridItemsCallback(r);
        },
        weak);
    request->setBase64Auth(std::nullopt);
    request->setTimeoutInterval(Y4HttpProxyHelper::isDevelGAEUsed() ? kDevelopmentRequestTimeout : kRequestTimeout);
    request->setAcceptEncodingGZip(true);
    request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::Configuration));
    request->setIsContentTypeJSON(true);
    request->setRequestIdStr(idStr.value_or(""));
    request->setRequestId(m_gridRequestsCounter);
    request->setHttpMethod("POST");

    const std::string body = getGridRequestBody();
    // Registered before sending, so that a completion, and the check in
    // sendGridRequestFailedToStart, finds this request as the current one.
    setGridUpdateInProgress(request);
    const bool sent = request->sendRequestWithBody(body);
    news->setDidStartNewNewsRequest(true);
    if (!sent)
        sendGridRequestFailedToStart(request);
    return true;
}

// A request that could not even start is answered like one that failed, on the next turn of the loop (so
// the caller sees it in flight first): it takes the retry path and ends with "Y4GridHasBeenLoaded".
void Y4AppsGrid::sendGridRequestFailedToStart(const std::shared_ptr<Y4AsyncHttpRequest>& request) {
    std::weak_ptr<Y4AppsGrid> weak = weak_from_this();
    // The request is captured strongly so that it lasts until that turn, the grid weakly so that
    // the posted task does not keep it alive.
    pf::RunLoop::main().post([weak, request] {
        auto self = weak.lock();
        // A request cancelled or replaced before the turn comes no longer matches and is left
        // alone.
        if (self && self->gridUpdateInProgress() == request)
            self->updateGridItemsCallback(*request);
    });
}

void Y4AppsGrid::cancelGridRequest() {
    auto request = gridUpdateInProgress();
    if (!request)
        return;
    // Ends the news check that updateGridItems started for this request.
    Y4News::setNewsCheckEnded();
    request->cancelRequest();
    setGridUpdateInProgress(nullptr);
}

// --- Completion

void Y4AppsGrid::updateGridItemsCallback(Y4AsyncHttpRequest& request) {
    const bool success = request.isHTTPSuccess();
    bool retryRefused = false;
    const int retry = retryIndex(request.requestIdStr());
    // A failed "1st_req" switches host and goes out again as "2nd_req", and so on; a failed
    // "4th_req" still switches host but ends the attempt. Once a next request is made, that one
    // reports the outcome and nothing is posted here.
    if (!success && retry >= 0) {
        flipHostFallback();
        if (retry < 3) {
            if (updateGridItems(std::string(kRetryIds[retry + 1])))
                return;
            // The retry found no connection: this attempt ends here, as a failure.
            retryRefused = true;
        }
    }
    // Only successes raise the mark. Once request 5 has succeeded, a later answer to request 4 is
    // dropped below, so older content does not replace newer; if request 5 failed, the answer to 4
    // is still used.
    if (success && request.requestId() > m_gridRequestsMaxIdCompleted)
        m_gridRequestsMaxIdCompleted = request.requestId();
    if (request.requestId() < m_gridRequestsMaxIdCompleted)
        return; // the answer of an older request
    if (success) {
        // Taken from the URL that was sent, as the connection may have changed since.
        const bool viaWifi = request.urlStr().find("wifi=true") != std::string::npos;
        const auto data = request.receivedData();
        // A success without data goes on as an empty document and is turned down by the document
        // check.
        static const std::vector<std::uint8_t> kNoData;
        gridLoadDoneZipExtractPathZipExtractDataGridViaWifi(std::nullopt, std::nullopt, data ? data.get() : &kNoData,
                                                            viaWifi);
        return;
    }
    // After a refused retry, updateGridItems has already set the no-connection text, which is
    // kept.
    if (!retryRefused)
        m_gridLoadErrorString = request.getErrorStringWithCodes();
    gridLoadDoneZipExtractPathGridViaWifi(request.getErrorStringWithCodes(), std::nullopt, false);
}

void Y4AppsGrid::gridLoadDoneZipExtractPathGridViaWifi(const OptString& error, const OptString& zipExtractPath,
                                                       bool viaWifi) {
    // An error skips the read. A file that cannot be read leaves the data null, which ends as a
    // parse failure and not as a load error.
    std::optional<std::vector<std::uint8_t>> data;
    if (!error && zipExtractPath)
        data = pf::readFileBytes(*zipExtractPath, maxGridBytes());
    gridLoadDoneZipExtractPathZipExtractDataGridViaWifi(error, zipExtractPath, data ? &*data : nullptr, viaWifi);
}

void Y4AppsGrid::gridLoadDoneZipExtractPathZipExtractDataGridViaWifi(const OptString& error,
                                                                     const OptString& zipExtractPath,
                                                                     const std::vector<std::uint8_t>* data,
                                                                     bool viaWifi) {
    // Asked first, before anything below can create the file that hasCachedGrid looks for.
    const bool firstLoad = !hasCachedGrid();
    if (error) {
        finishFailedAttempt(error, zipExtractPath, firstLoad, false);
        return;
    }
    // Only a document that is whole, UTF-8 JSON and an object replaces the grid; anything else leaves
    // the cached grid and its file as they are.
    const std::string text = data ? std::string(data->begin(), data->end()) : std::string();
    // The notice is built before anything is changed and then handed to the parse, so a bad
    // document is found while the old grid is intact. Null data gives empty text and so no notice,
    // which is what allows *data to be used further down.
    const auto notice = makeGridJsonUpdateNotice(text, false);
    if (!notice) {
        Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(Y4News::getNewsSplashItem(),
                                                                                "grid-parse-dl", false);
        bqPromoNewsEventUseFilterAndForceSendAndErrorStr("data-parse-error", false, true, std::nullopt);
        finishFailedAttempt(std::nullopt, zipExtractPath, firstLoad, true);
        return;
    }

    appsGridDefaults().setBool(kViaWifiKey, viaWifi);
    parseGridJsonUpdateNotice(text, false, notice);
    saveGridData(*data);

    rollGridButtonIndexChange();
    // The call is made for its flag alone. Icons are fetched only when there is no HTML grid URL
    // and the button is not disabled.
    bool buttonDisabled = false;
    getGridButtonUrlIsGridDisabled(m_allGridItems.value_or(ItemList{}), &buttonDisabled);
    const auto htmlGrid = htmlAppsGridUrl();
    const bool canShowHtmlGrid = htmlGrid && !htmlGrid->empty();
    if (!canShowHtmlGrid && !buttonDisabled)
        loadAllItemIconsFromNetwork();

    usageTimeGridUpdateSuccess();
    updateGridItemsCallbackSuccess(firstLoad);
    Y4HttpProxyHelper::checkIfPrimaryAddressReachable();
    bqPromoNewsEventUseFilterAndForceSendAndErrorStr("data-download-ok", true, true, std::nullopt);

    Y4News::sharedNews()->setDidEndNewNewsRequest(true);
    // Cleared before the notification, so that a listener finds no update running.
    setGridUpdateInProgress(nullptr);
    postGridHasBeenLoadedNotification(false);
}

void Y4AppsGrid::finishFailedAttempt(const OptString& error, const OptString& zipExtractPath, bool firstLoad,
                                     bool parseFailed) {
    usageTimeGridUpdateFailure();
    updateGridItemsCallbackFailed(firstLoad);
    const bool online = hasInternet();
    // Offline failures are not reported. A parse failure has already sent "data-parse-error", so
    // "data-download-error" is kept for load errors.
    if (online)
        Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(
            Y4News::getNewsSplashItem(), zipExtractPath ? "grid-zip-extract" : "grid-load", true);
    if (!parseFailed && online)
        bqPromoNewsEventUseFilterAndForceSendAndErrorStr("data-download-error", false, true, error);
    Y4News::setNewsCheckEnded();
    Y4News::sharedNews()->setDidEndNewNewsRequest(true);
    setGridUpdateInProgress(nullptr);
    // isCached is true because the attempt brought nothing new; whatever grid was there before
    // stays.
    postGridHasBeenLoadedNotification(true);
}

void Y4AppsGrid::updateGridItemsCallbackSuccess(bool) {}
void Y4AppsGrid::updateGridItemsCallbackFailed(bool) {}

void Y4AppsGrid::postGridHasBeenLoadedNotification(bool isCached) {
    pf::NotificationCenter::defaultCenter().post(kGridHasBeenLoadedNotification, nullptr,
                                                 nlohmann::json{{"isCached", isCached}});
}

// --- Usage time

void Y4AppsGrid::loadUsageTimeData() {
    m_usageTimeCurrent = static_cast<double>(appsGridDefaults().integerForKey(kUsageCurrentKey));
    m_usageTimePrevious = static_cast<double>(appsGridDefaults().integerForKey(kUsagePreviousKey));
    // Counting starts now, so the time while the app was not running is left out.
    m_usageTimeStartTime = y4grid::now();
}

void Y4AppsGrid::saveUsageTimeData() {
    // Stored as whole numbers: fractions are cut off in the defaults while the fields keep them.
    appsGridDefaults().setInteger(kUsageCurrentKey, appsGridClampToInt(m_usageTimeCurrent));
    appsGridDefaults().setInteger(kUsagePreviousKey, appsGridClampToInt(m_usageTimePrevious));
    appsGridDefaults().synchronize();
}

void Y4AppsGrid::updateUsageTime(bool save) {
    const double now = y4grid::now();
    // Adds the time since the last mark and then moves the mark, so that no stretch is counted
    // twice: 100 with a mark 50 seconds old becomes 150, and a second call straight after adds
    // next to nothing.
    m_usageTimeCurrent += now - m_usageTimeStartTime;
    m_usageTimeStartTime = now;
    if (save)
        saveUsageTimeData();
}

void Y4AppsGrid::resetUsageTimeStartTime() {
    // Moves the mark without adding, so the time since the last mark is not counted.
    m_usageTimeStartTime = y4grid::now();
}

void Y4AppsGrid::resetUsageTimeData() {
    m_usageTimeCurrent = 0;
    m_usageTimeStartTime = y4grid::now();
    saveUsageTimeData();
}

void Y4AppsGrid::usageTimeGridUpdateSuccess() {
    // Zeroed before the reset, because the reset writes both values to the defaults.
    m_usageTimePrevious = 0;
    resetUsageTimeData();
}

void Y4AppsGrid::usageTimeGridUpdateFailure() {
    // Usage time is set aside until an update succeeds: a failure at 300 makes the previous value
    // 300 and restarts the count at 0. A further failure keeps the 300.
    if (m_usageTimePrevious == 0)
        m_usageTimePrevious = m_usageTimeCurrent;
    resetUsageTimeData();
}

int Y4AppsGrid::getUserUsageTimeForUrl() {
    // Time set aside goes first, so requests after a failure report the same figure until one
    // succeeds. Otherwise the running count is brought up to date, without saving it.
    if (m_usageTimePrevious != 0)
        return appsGridClampToInt(m_usageTimePrevious);
    updateUsageTime(false);
    return appsGridClampToInt(m_usageTimeCurrent);
}

// --- "promo-news" events and stored grid times

void Y4AppsGrid::bqPromoNewsEventUseFilterAndForceSendAndErrorStr(const std::string& eventId, bool useFilter,
                                                                  bool forceSend, const OptString& errorStr) {
    // Off until setBQPromoNewsGroupEventsEnabled turns it on, so by default no event is built.
    if (!promoNewsEventsEnabled())
        return;
    auto event = Y4EventManager::eventWithIdAndGroudId(eventId, std::string(kPromoNewsGroup));
    if (!event)
        return;
    if (errorStr)
        event->addStringParamForKey(errorStr, std::string("p2"));
    // The host state and the stored timestamp are read when the event is made, so a delayed event
    // still describes the moment it reports.
    event->addIntParamForKey(Y4HttpProxyHelper::isProxyFallbackActive() ? 1 : 0, std::string("p4"));
    if (const auto gts = appsGridDefaults().stringForKey(kLastGtsKey))
        event->addStringParamForKey(gts, std::string("res"));
    if (forceSend)
        Y4EventManager::addEventAndSendAfterDelayUseActiveEventGroupsListFilter(event, kForcedPromoNewsSendDelay,
                                                                                useFilter);
    else
        Y4EventManager::addEventUseActiveEventGroupsListFilter(event, useFilter);
}

void Y4AppsGrid::setLastGrid_gts(const OptString& value) {
    const auto stored = appsGridDefaults().objectForKey(kLastGtsKey);
    // A stored value that is not text equals no string and, when the new value is empty, still
    // counts as something to remove. An unchanged value causes no write.
    const OptString storedText = stored && stored->isString() ? OptString(stored->asString()) : std::nullopt;
    const bool same = value ? storedText == value : !stored;
    if (same)
        return;
    if (value)
        appsGridDefaults().setString(kLastGtsKey, *value);
    else
        appsGridDefaults().removeObjectForKey(kLastGtsKey);
}

void Y4AppsGrid::updateNextGAEGridTs(const OptString& value) {
    // Works in milliseconds. With the clock at 1000000 seconds the limit is (1000000 + 3600) *
    // 1000 = 1003600000: "1004000000" is stored, while "1003000000" removes the key and leaves
    // refreshing to the file's age. A time less than an hour ahead therefore sets off no early
    // refresh.
    const double hourAheadMillis = (pf::Date::now().timeIntervalSince1970() + 3600) * 1000.0;
    if (value && !value->empty() && y4grid::doubleValue(*value) > hourAheadMillis)
        appsGridDefaults().setString(kNextGridTsKey, *value);
    else
        appsGridDefaults().removeObjectForKey(kNextGridTsKey);
}

double Y4AppsGrid::getNextGAEGridTs() const {
    const auto stored = appsGridDefaults().stringForKey(kNextGridTsKey);
    // The largest double is a time that never comes, so without a stored value this part of the
    // refresh rule stays false.
    if (!stored || stored->empty())
        return std::numeric_limits<double>::max();
    return y4grid::doubleValue(*stored);
}

// --- Player id

void Y4AppsGrid::setPlayerId(const OptString& playerId) {
    // The id of the last run is restored first, so the same player coming back does not count as a
    // change and keeps the cached grid.
    if (!currentPlayerId())
        setCurrentPlayerId(appsGridDefaults().stringForKey(kLastGridPidKey));
    const auto current = currentPlayerId();
    if (playerId && playerId != current) {
        // Must come before the new id is set and stored, since it erases both the current id and
        // its stored copy.
        deleteCurrentPlayerIdAndGrid();
        setCurrentPlayerId(playerId);
        appsGridDefaults().setString(kLastGridPidKey, *playerId);
        Y4AppsGridPush::sharedPush()->monitorPushNotificationStatusForSomeTime();
    } else if (!playerId && current) {
        deleteCurrentPlayerIdAndGrid();
    }
}

void Y4AppsGrid::deleteCurrentPlayerIdAndGrid() {
    appsGridDefaults().removeObjectForKey(kLastApnRegStatKey);
    appsGridDefaults().removeObjectForKey(kLastGridPidKey);
    setCurrentPlayerId(std::nullopt);
    // Cancelled before the file is removed, as an answer handled later would store the former
    // player's grid again.
    cancelGridRequest();
    clearRequestsCounterPerSession();
    pf::removeAll(dataFilePath());
}

// --- Age gate and gender

std::string Y4AppsGrid::getAgeGatePassedParameter() const {
    // Only a stored 1 counts as passed; every other number gives "false".
    return appsGridDefaults().integerForKey(kAgeGateResponseKey) == 1 ? "true" : "false";
}

Y4AppsGrid::OptString Y4AppsGrid::getAgeGateYearParameter() const {
    return appsGridDefaults().stringForKey(kAgeGateYearKey);
}

void Y4AppsGrid::setAgeGateYearParameter(const OptString& year) {
    // No year removes the key instead of storing empty text, so a cleared year differs from an
    // empty one.
    if (year)
        appsGridDefaults().setString(kAgeGateYearKey, *year);
    else
        appsGridDefaults().removeObjectForKey(kAgeGateYearKey);
}

int Y4AppsGrid::getUsersGender() const {
    // The stored number is 64 bits wide, so it is clamped before narrowing: 5000000000 becomes
    // 2147483647 instead of wrapping.
    const auto v = appsGridDefaults().integerForKey(kUsersGenderKey);
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Y4AppsGrid::setUsersGender(int gender) {
    appsGridDefaults().setInteger(kUsersGenderKey, gender);
}

// --- Video links

nlohmann::json Y4AppsGrid::genericVideoParameters() {
    // The offset goes out unscaled here, not times 1000 as in getTimeZoneInfoParams.
    return nlohmann::json{{"languageCode", Y4LocalizationLib::getUserLanguageSetting()},
                          {"tz", y4grid::localTimeZoneName()},
                          {"tzo", Y4Utils::getTimeZoneOffsetNumber()}};
}

std::string Y4AppsGrid::getShareVideoUrlWithAppNameWithVideoUrl(const std::string& format, const std::string& appName,
                                                                const std::string& videoUrl) {
    // Each value is encoded before it is filled in, so an "&" in the app name or video URL stays
    // inside its own parameter. The format receives the app name, the video URL and the app UUID
    // in that order; the language and time zone are added afterwards.
    const std::string filled = y4grid::fillFormat(format, {Y4URLUtils::URL_UTF8EncodedString(appName),
                                                           Y4URLUtils::URL_UTF8EncodedString(videoUrl),
                                                           Y4URLUtils::URL_UTF8EncodedString(Y4Utils::appUUID())});
    return Y4HttpProxyHelper::getUrl(Y4URLUtils::urlStringWithParametersWithParams(filled, genericVideoParameters()));
}

// --- Accessors that the event queue reads as well

bool Y4AppsGrid::isShared() const {
    return appsGridSharedSlot().get() == this;
}

void Y4AppsGrid::publishAnalyticsValues() {
    // A grid that is not the shared one must not overwrite what the shared one published.
    if (!isShared())
        return;
    // Stays unset when there is no array, which differs from an empty list; entries that are not
    // text are skipped. The strings are copied, so a later change inside the JSON shows only after
    // the next publish.
    std::optional<std::vector<std::string>> groups;
    if (m_activeEventGroups && m_activeEventGroups->is_array()) {
        groups.emplace();
        for (const auto& g : *m_activeEventGroups)
            if (g.is_string())
                groups->push_back(g.get<std::string>());
    }
    Y4AppsGridAnalyticsAccess::setActiveEventGroups(groups);
    Y4AppsGridAnalyticsAccess::setEventManagerUrl(m_eventManagerUrl);
    Y4AppsGridAnalyticsAccess::setReportingId(m_reportingId);
    Y4AppsGridAnalyticsAccess::setClientCountryCode(clientCountryCode());
    Y4AppsGridAnalyticsAccess::setCurrentPlayerId(currentPlayerId());
}

void Y4AppsGrid::setActiveEventGroups(JsonPtr v) {
    // This setter and those below store first and then republish all the values together. Writing
    // a field directly would leave the event queue with the old one.
    m_activeEventGroups = std::move(v);
    publishAnalyticsValues();
}

void Y4AppsGrid::setEventManagerUrl(const OptString& v) {
    m_eventManagerUrl = v;
    publishAnalyticsValues();
}

void Y4AppsGrid::setReportingId(const OptString& v) {
    m_reportingId = v;
    publishAnalyticsValues();
}

void Y4AppsGrid::setClientCountryCode(const OptString& v) {
    m_clientCountryCode.set(v);
    publishAnalyticsValues();
}

void Y4AppsGrid::setCurrentPlayerId(const OptString& v) {
    m_currentPlayerId.set(v);
    publishAnalyticsValues();
}

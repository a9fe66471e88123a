/*
 * Keeps a queue of news events, saves it to a property list in the documents folder and sends the
 * events one at a time, oldest first, as GET requests. startSession must come first: it loads the
 * saved queue and hooks the exit notification, and until then logged events are dropped. Logging
 * builds an item with its parameters, saves the queue and, if asked, starts sending. Each answer
 * updates the queue and schedules the next attempt, so sending goes on until the queue is empty,
 * the device is offline or the session's retry limit is reached.
 */
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
// Null until startSession fills it. The slot is returned by reference so that startSession and
// resetForTests can replace its content.
std::shared_ptr<Y4EventReporting>& eventReportingSharedSlot() {
    static std::shared_ptr<Y4EventReporting> queue;
    return queue;
}
bool s_eventReportingConsoleLogs = false;

std::string filePath() {
    return pf::joinPath(pf::Sandbox::documentsPath(), Y4EventReporting::kFileName);
}

bool eventReportingOnline() {
    return Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
}

// Parameters are text; a caller's number or flag is sent as its JSON text.
std::string paramText(const nlohmann::json& value) {
    // dump() would put quotes around a text, so strings are taken as they are; 3 becomes "3" and
    // true becomes "true".
    return value.is_string() ? value.get<std::string>() : value.dump();
}
} // namespace

// --- Item

std::shared_ptr<Y4EventReportingItem>
Y4EventReportingItem::initWithTypeForNews(const std::string& type, const std::shared_ptr<Y4NewsItem>& news) {
    auto event = std::make_shared<Y4EventReportingItem>();
    event->type = type;
    event->session = Y4SessionCounter::getCount();
    event->newsSession = news ? news->newsReportingSession() : 0;
    auto& p = event->params;
    // Fixed when the event is made, so an event sent later or retried still carries the time at
    // which it happened.
    p["rts"] = Y4Utils::getDurationStringInMs(pf::Date::now().timeIntervalSince1970());
    p["sessions"] = event->getEventSessionsCountString();
    p["sessionDuration"] = Y4SessionCounter::getSessionDurationStringInMs();
    if (news) {
        if (news->newsReportingId())
            p["reportingId"] = *news->newsReportingId();
        if (news->newsId())
            p["newsId"] = *news->newsId();
        if (news->newsRewardedPush())
            p["rp"] = *news->newsRewardedPush();
        if (news->localReceivedTime() > 0)
            p["cacheDuration"] = news->getCachedDurationString();
    }
    return event;
}

// Counts sessions from the news's own session up to the event's, both included: session 7 and news
// session 5 give 7 - 5 + 1 = 3. The sum is done in 64 bits, because extreme values read from the
// file could overflow 32.
std::string Y4EventReportingItem::getEventSessionsCountString() const {
    return std::to_string(std::int64_t{session} - newsSession + 1);
}

// The same count, but up to the session running now. An event made in session 7 for a news of
// session 5 and sent in session 9 gives 5, while its "sessions" parameter stays 3.
std::string Y4EventReportingItem::getCurrentSessionsCountString() const {
    return std::to_string(std::int64_t{Y4SessionCounter::getCount()} - newsSession + 1);
}

// decode reads these same keys back and takes only text parameters, so a key or type changed here
// must be changed there too.
pf::Plist Y4EventReportingItem::encode() const {
    pf::PlistDict paramsDict;
    for (const auto& [key, value] : params.items())
        paramsDict[key] = pf::Plist(paramText(value));
    pf::PlistDict d;
    d["kType"] = pf::Plist(type);
    d["kRetryC"] = pf::Plist(retryCount);
    d["kSession"] = pf::Plist(session);
    d["kNewsSession"] = pf::Plist(newsSession);
    d["kParams"] = pf::Plist(std::move(paramsDict));
    return pf::Plist(std::move(d));
}

std::shared_ptr<Y4EventReportingItem> Y4EventReportingItem::decode(const pf::Plist& entry) {
    // The type is a segment of the request's path: one that could not be is dropped with its event.
    if (!entry["kType"].isString() || !pf::urlPathSegment(entry["kType"].asString()))
        return nullptr;
    auto event = std::make_shared<Y4EventReportingItem>();
    event->type = entry["kType"].asString();
    // Numbers from the file are clamped into 32 bits. Parameters that are not text are skipped,
    // and an entry without a parameter dictionary still gives an event.
    event->retryCount = pf::clampToInteger<std::int32_t>(entry["kRetryC"].asInteger());
    event->session = pf::clampToInteger<std::int32_t>(entry["kSession"].asInteger());
    event->newsSession = pf::clampToInteger<std::int32_t>(entry["kNewsSession"].asInteger());
    if (entry["kParams"].isDict())
        for (const auto& [key, value] : entry["kParams"].asDict())
            if (value.isString())
                event->params[key] = value.asString();
    return event;
}

// --- Class operations

bool Y4EventReporting::startSession() {
    // The file is read and the observer set only when there is no queue yet. Later sessions keep
    // the queue in memory.
    if (!eventReportingSharedSlot()) {
        eventReportingSharedSlot() = loadEvents();
        eventReportingSharedSlot()->initEventsReporting();
    }
    // Clears the failure count of the previous session, so a queue that had reached its retry
    // limit may send again.
    eventReportingSharedSlot()->resetSessionParams();
    eventReportingSharedSlot()->sendNextEventToGAE();
    return true;
}

std::shared_ptr<Y4EventReporting> Y4EventReporting::sharedQueue() {
    return eventReportingSharedSlot();
}

void Y4EventReporting::resetForTests() {
    // Whoever still holds the queue keeps it quiet.
    if (const auto& queue = eventReportingSharedSlot()) {
        queue->m_exitObserver.cancel();
        queue->m_delayedCalls.cancelAll();
    }
    eventReportingSharedSlot().reset();
    s_eventReportingConsoleLogs = false;
}

void Y4EventReporting::initEventsReporting() {
    auto& center = pf::NotificationCenter::defaultCenter();
    // Only one of the two notifications is observed: going to the background for a multitasking
    // app, termination for the others. One exit is therefore not reported under both reasons.
    if (Y4Utils::isMultitaskingApp())
        m_exitObserver =
            center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr,
                           [this](const pf::Notification& n) { processNotificationDidEnterBackgroundNotification(n); });
    else
        m_exitObserver = center.observe(pf::Application::kWillTerminateNotification, nullptr,
                                        [this](const pf::Notification& n) { processNotificationWillTerminate(n); });
}

void Y4EventReporting::processNotificationDidEnterBackgroundNotification(const pf::Notification& /*notification*/) {
    appWillExit(true);
}

void Y4EventReporting::processNotificationWillTerminate(const pf::Notification& /*notification*/) {
    appWillExit(false);
}

bool Y4EventReporting::consoleLogs() {
    return s_eventReportingConsoleLogs || Y4News::sharedNews()->debugMode();
}

void Y4EventReporting::setConsoleLogsEnabled(bool enabled) {
    s_eventReportingConsoleLogs = enabled;
}

bool Y4EventReporting::isReportingEnabled() {
    const auto& url = Y4AppsGrid::sharedAppsGrid()->newsReportingUrl();
    return url && !url->empty();
}

std::optional<std::string> Y4EventReporting::getReportingId() {
    return Y4AppsGrid::sharedAppsGrid()->newsReportingId();
}

void Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow(const std::string& eventType,
                                                                  const std::shared_ptr<Y4NewsItem>& newsItem,
                                                                  const nlohmann::json* params, bool shouldSendNow) {
    auto queue = eventReportingSharedSlot();
    // The type becomes a segment of the request's path, so one that cannot be is refused before it
    // gets into the queue. Without a queue or a reporting URL the event is dropped silently.
    if (!pf::urlPathSegment(eventType) || !queue || !isReportingEnabled())
        return;
    // Past the limit the new event is dropped and the older ones keep their places.
    if (static_cast<int>(queue->m_eventsToSend.size()) > kMaxQueuedEvents)
        return;
    auto event = Y4EventReportingItem::initWithTypeForNews(eventType, newsItem);
    // Later writes win: standard parameters replace the item's own, and the caller's replace both.
    // A caller's "v", for example, is sent in place of the bundle version.
    const auto standard = getStandardReportingParams();
    for (const auto& [key, value] : standard.items())
        event->params[key] = value;
    if (params && params->is_object())
        for (const auto& [key, value] : params->items())
            event->params[key] = paramText(value);
    queue->addEventToQueueShouldSendNow(event, shouldSendNow);
}

void Y4EventReporting::logEventNoImpForNewsItemWithParams(const std::shared_ptr<Y4NewsItem>& newsItem,
                                                          const nlohmann::json& params) {
    // Unlike the general logging call, which accepts a null item, a missing impression is reported
    // only for an actual news.
    if (!newsItem)
        return;
    logEventForNewsItemWithParamsShouldSendNow("no-imp", newsItem, &params, true);
}

void Y4EventReporting::logEventNoImpForNewsItemWithReason(const std::shared_ptr<Y4NewsItem>& newsItem,
                                                          const std::string& reason) {
    // With native promos active the report is left to their manager. The return stands outside the
    // inner test, so even without a manager the event does not go into this queue.
    if (Y4NativePromoManager::isEnabledAndActive()) {
        if (auto manager = Y4NativePromoManager::sharedManager())
            manager->reportNativeNewsNoImpEvent(reason);
        return;
    }
    logEventNoImpForNewsItemWithParams(newsItem, nlohmann::json{{"reason", reason}});
}

void Y4EventReporting::logEventNoImpForCacheNews(const std::string& reason) {
    logEventNoImpForNewsItemWithReason(Y4News::getNewsSplashItem(), reason);
}

void Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(
    const std::shared_ptr<Y4NewsItem>& newsItem, const std::string& reason, bool onlyIfNetConnection) {
    // Without this test an offline error would be queued and sent later; with the flag set it is
    // dropped instead.
    if (onlyIfNetConnection && !eventReportingOnline())
        return;
    const nlohmann::json params{{"reason", reason}};
    logEventForNewsItemWithParamsShouldSendNow("error", newsItem, &params, true);
}

nlohmann::ordered_json Y4EventReporting::getStandardReportingParams() {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["uid"] = Y4Utils::appUUID();
    p["appId"] = Y4AppsGridItem::getAppURLScheme();
    p["v"] = pf::Sandbox::bundleVersion();
    // Written as text because logging copies these standard values into the event without
    // converting them.
    p["wifi"] = Y4ReachabilityObserver::sharedObserver()->hasWifiInternetReachability() ? "true" : "false";
    p["lv"] = kLibraryVersion;
    p["model"] = Y4UIDeviceHardware::platform();
    p["os"] = pf::Device::current().systemVersion;
    p["lc"] = Y4LocalizationLib::getUserLanguageSetting();
    return p;
}

// Writes the whole queue anew on each call, as an array under "er" and "ea", where loadEvents
// looks for it. Both use the same size limit, so a file written here is not too large to be read
// back.
bool Y4EventReporting::saveEvents(const Y4EventReporting& queue) {
    pf::PlistArray list;
    for (const auto& event : queue.m_eventsToSend)
        list.push_back(event->encode());
    pf::PlistDict root;
    root["ea"] = pf::Plist(std::move(list));
    pf::PlistDict archive;
    archive["er"] = pf::Plist(std::move(root));
    return pf::PropertyList::writeFile(filePath(), pf::Plist(std::move(archive)), pf::Durability::Synced,
                                       kMaxFileBytes);
}

std::shared_ptr<Y4EventReporting> Y4EventReporting::loadEvents() {
    // Starts from an empty queue, which is also the result when the file cannot be read or has
    // another shape. Entries that decode refuses are left out, and the others keep their order.
    std::shared_ptr<Y4EventReporting> queue(new Y4EventReporting());
    const auto archive = pf::PropertyList::readFile(filePath(), kMaxFileBytes);
    if (archive && (*archive)["er"]["ea"].isArray())
        for (const auto& entry : (*archive)["er"]["ea"].asArray())
            if (auto event = Y4EventReportingItem::decode(entry))
                queue->m_eventsToSend.push_back(std::move(event));
    return queue;
}

void Y4EventReporting::writeToDebugLog(const std::string& text) {
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), kDebugLogFileName);
    // Appending means reading the whole log and writing it back, so the cost grows with the file.
    // The one caller does this only while console logs are on.
    std::string all = pf::readFileText(path).value_or("");
    all += text;
    pf::writeFileAtomically(path, all);
}

// --- Queue

void Y4EventReporting::addEventToQueueShouldSendNow(const std::shared_ptr<Y4EventReportingItem>& event, bool sendNow) {
    m_eventsToSend.push_back(event);
    if (consoleLogs())
        pf::Log::info("Y4NewsReporting: addEventToQueue " + requestUrlForEvent(*event));
    // Saved before any sending, so an event whose answer never arrives is still there after a
    // restart.
    saveEvents(*this);
    if (sendNow)
        sendNextEventToGAE();
}

void Y4EventReporting::removeEventFromQueue(const std::shared_ptr<Y4EventReportingItem>& event) {
    // Compares pointers and not contents, so two events with equal parameters remain separate. The
    // loop ends right after the erase, which invalidates the iterator. An event that is not in the
    // queue changes nothing and causes no write.
    for (auto it = m_eventsToSend.begin(); it != m_eventsToSend.end(); ++it)
        if (*it == event) {
            m_eventsToSend.erase(it);
            saveEvents(*this);
            return;
        }
}

void Y4EventReporting::resetSessionParams() {
    m_isSendingEvent = false;
    m_sessionRetryCount = 0;
}

void Y4EventReporting::sendNextEventToGAE() {
    // Nothing is rescheduled from here, so a queue stopped by one of these conditions waits for
    // the next event logged for immediate sending or the next startSession.
    if (m_eventsToSend.empty() || retryLimitReached() || !eventReportingOnline())
        return;
    // The event stays at the front while it is being sent; sendEventToGAECallback decides whether
    // it leaves the queue.
    sendEventToGAE(m_eventsToSend.front());
}

std::string Y4EventReporting::requestUrlForEvent(const Y4EventReportingItem& event) {
    nlohmann::ordered_json params = event.params;
    // Set on a copy at the time of the request, so a retry in a later session gets the new count
    // while the saved event is unchanged.
    params["currentSession"] = event.getCurrentSessionsCountString();
    // An event with a "rawUrl" text is sent to exactly that address: neither the reporting base,
    // the type nor the other parameters are added.
    if (const auto raw = params.find("rawUrl"); raw != params.end() && raw->is_string())
        return raw->get<std::string>();
    const std::string base = Y4AppsGrid::sharedAppsGrid()->newsReportingUrl().value_or("");
    // An "exit" event on a phone gives the base followed by "/iphone/exit"; the parameters are
    // added by the call below.
    const std::string url =
        base + "/" + (pf::Device::isPad() ? "ipad" : "iphone") + "/" + pf::urlPathSegment(event.type).value_or("");
    return Y4URLUtils::urlStringWithParametersWithParams(url, params);
}

void Y4EventReporting::sendEventToGAE(const std::shared_ptr<Y4EventReportingItem>& event) {
    // One request at a time. An event logged meanwhile waits in the queue and is reached through
    // the callback's next attempt.
    if (m_isSendingEvent)
        return;
    const std::string url = requestUrlForEvent(*event);
    auto request = Y4AsyncHttpRequest::initWithURLHttpMethod(url, "GET");
    request->setTimeoutInterval(kRequestTimeout);
    // The event travels with its request, so the callback knows which one was answered even if the
    // queue has changed since.
    request->setUserParams(event);
    request->setCallbackSelector(
        m_lifetime.guard([this](Y4AsyncHttpRequest& answer) { sendEventToGAECallback(answer); }));
    if (consoleLogs()) {
        writeToDebugLog(y4promo::logDate(pf::Date::now()) + " (R" + std::to_string(event->retryCount) + "): " + url +
                        "\n");
        pf::Log::info("Y4NewsReporting: sendEventToGAE (R" + std::to_string(event->retryCount) + "): " + url);
    }
    // Set before sendRequest. If the answer came within that call, setting the mark afterwards
    // would leave it on and block later sends.
    m_isSendingEvent = true;
    m_request = request;
    if (!request->sendRequest()) {
        // A request that could not start counts as a failed send, so the queue never stalls.
        m_delayedCalls += pf::RunLoop::main().after(0, [this, request] { sendEventToGAECallback(*request); });
    }
}

void Y4EventReporting::sendEventToGAECallback(Y4AsyncHttpRequest& request) {
    m_isSendingEvent = false;
    m_request.reset();
    std::shared_ptr<Y4EventReportingItem> event;
    // The pointer form of any_cast gives null instead of throwing when the user data has another
    // type; the failure is then still counted for the session.
    if (const auto* held = std::any_cast<std::shared_ptr<Y4EventReportingItem>>(&request.userParams()))
        event = *held;
    if (request.isHTTPSuccess()) {
        if (event)
            removeEventFromQueue(event);
        // A success sets the session's count back to 0, so the limit applies to failures in a row:
        // two failures, a success and a failure leave it at 1.
        resetSessionParams();
    } else {
        ++m_sessionRetryCount;
        if (event) {
            ++event->retryCount;
            // The event's own count is saved with it and goes on after a restart. With a limit of
            // 3, the first two failures would keep the event and the third would remove it, so one
            // bad event cannot hold up the others for good.
            if (event->retryCount < kMaxEventRetries)
                saveEvents(*this);
            else
                removeEventFromQueue(event);
        }
    }
    // Runs after success and failure alike. The short delay lets this callback return before the
    // next request is made.
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this] { sendNextEventToGAE(); });
}

void Y4EventReporting::appWillExit(bool background) {
    auto news = Y4News::sharedNews();
    const auto step = news->newsLoadStep();
    const double shownAt = news->newsShownTimestamp();
    const double now = pf::Date::now().secondsSinceReference;
    auto item = Y4News::getNewsSplashItem();
    // Without a splash news there is no item to report on, and offline the exit is not even
    // queued.
    if (!item || !eventReportingOnline())
        return;
    nlohmann::json params;
    params["step"] = step.value_or("startup");
    params["reason"] = background ? "bg" : "exit";
    // Only an exit during the showing step has a duration, the time since the news appeared: shown
    // at 100 and left at 104.5 gives 4.5 seconds.
    if (step && *step == "news-show")
        params["duration"] = Y4Utils::getDurationStringInMs(now - shownAt);
    // The app is leaving, so the event is only saved. It goes out with a later send or the next
    // startSession.
    logEventForNewsItemWithParamsShouldSendNow("exit", item, &params, false);
}

#pragma once
// The persistent queue of news events: what happened to a server news item (received, loaded,
// skipped with a reason, clicked, failed) and a few events of the grid client and the app. Each
// event is one GET to the grid's news reporting URL; the queue lives in "nr.plist" in Documents,
// rewritten after every change, and sends one event at a time: 5 tries per event, and 3 failures
// stop sending until the next app session. One queue for the process, made by the first
// startSession; events before that are dropped. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Subscription.h"

class Y4NewsItem;
class Y4AsyncHttpRequest;

class Y4EventReportingItem {
public:
    // Stamps the creation parameters ("rts", "sessions", "sessionDuration" and the item's ids).
    static std::shared_ptr<Y4EventReportingItem> initWithTypeForNews(const std::string& type,
                                                                     const std::shared_ptr<Y4NewsItem>& newsItem);
    std::string getEventSessionsCountString() const;
    std::string getCurrentSessionsCountString() const;

    pf::Plist encode() const;
    // None when the archive entry has no type.
    static std::shared_ptr<Y4EventReportingItem> decode(const pf::Plist& entry);

    std::string type;
    std::int32_t retryCount = 0;
    std::int32_t session = 0;
    std::int32_t newsSession = 0;
    nlohmann::ordered_json params = nlohmann::ordered_json::object(); // strings
};

class Y4EventReporting : public std::enable_shared_from_this<Y4EventReporting> {
public:
    static constexpr const char* kFileName = "nr.plist";
    static constexpr const char* kDebugLogFileName = "reporting_log.txt";
    static constexpr const char* kLibraryVersion = "5.7.1";
    static constexpr int kMaxQueuedEvents = 50;
    // The queue's file: kMaxQueuedEvents events of a few parameters each.
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;
    static constexpr int kMaxEventRetries = 5;
    static constexpr int kMaxSessionFailures = 3;
    static constexpr double kRequestTimeout = 30;

    // Loads the queue on the first call; every call opens a new session and sends the next event.
    static bool startSession();
    // params: none or a dictionary of extra parameters. An empty type is no event.
    static void logEventForNewsItemWithParamsShouldSendNow(const std::string& eventType,
                                                           const std::shared_ptr<Y4NewsItem>& newsItem,
                                                           const nlohmann::json* params, bool shouldSendNow);
    static void logEventNoImpForNewsItemWithParams(const std::shared_ptr<Y4NewsItem>& newsItem,
                                                   const nlohmann::json& params);
    // Native promotion takes the reason instead while it is enabled and active.
    static void logEventNoImpForNewsItemWithReason(const std::shared_ptr<Y4NewsItem>& newsItem,
                                                   const std::string& reason);
    // For the stored news item.
    static void logEventNoImpForCacheNews(const std::string& reason);
    static void logEventErrorForNewsItemWithReasonOnlyIfNetConnection(const std::shared_ptr<Y4NewsItem>& newsItem,
                                                                      const std::string& reason,
                                                                      bool onlyIfNetConnection);
    static bool isReportingEnabled();
    static std::optional<std::string> getReportingId();
    static bool saveEvents(const Y4EventReporting& queue);
    static std::shared_ptr<Y4EventReporting> loadEvents();
    static void writeToDebugLog(const std::string& text);
    static void setConsoleLogsEnabled(bool enabled);

    // The process's queue; none before the first startSession.
    static std::shared_ptr<Y4EventReporting> sharedQueue();
    // Tests only: forgets the queue.
    static void resetForTests();

    void addEventToQueueShouldSendNow(const std::shared_ptr<Y4EventReportingItem>& event, bool sendNow);
    void removeEventFromQueue(const std::shared_ptr<Y4EventReportingItem>& event);
    void sendNextEventToGAE();
    void sendEventToGAE(const std::shared_ptr<Y4EventReportingItem>& event);
    void sendEventToGAECallback(Y4AsyncHttpRequest& request);
    bool retryLimitReached() const { return m_sessionRetryCount >= kMaxSessionFailures; }
    void resetSessionParams();
    static nlohmann::ordered_json getStandardReportingParams();
    // The "exit" event when the app leaves (background true) or ends.
    void appWillExit(bool background);
    void processNotificationDidEnterBackgroundNotification(const pf::Notification& notification);
    void processNotificationWillTerminate(const pf::Notification& notification);
    // The request URL of an event (parameters as sent, "currentSession" included).
    static std::string requestUrlForEvent(const Y4EventReportingItem& event);

    bool isSendingEvent() const { return m_isSendingEvent; }
    std::int32_t sessionRetryCount() const { return m_sessionRetryCount; }
    const std::deque<std::shared_ptr<Y4EventReportingItem>>& eventsToSend() const { return m_eventsToSend; }

private:
    Y4EventReporting() = default;
    void initEventsReporting();
    static bool consoleLogs();

    bool m_isSendingEvent = false;
    std::int32_t m_sessionRetryCount = 0;
    std::deque<std::shared_ptr<Y4EventReportingItem>> m_eventsToSend;
    std::shared_ptr<Y4AsyncHttpRequest> m_request;
    pf::Subscriptions m_delayedCalls;
    pf::Subscription m_exitObserver;
    pf::Lifetime m_lifetime;
};

#pragma once
// The analytics event queue and its upload. Events of the whole app are queued in "y4er.plist" in the
// documents folder (500 at most; a full queue moves to a numbered archive file "y4erArch/<n>.plist",
// 20 at most) and uploaded as one signed JSON POST, oldest archive first, then the queue. An event is
// deleted only after the backend accepted the upload that carried it (a 2xx answer).
//
// One shared manager per process, loaded from its file at the first session start (startSession) and
// kept for the rest of the process; before that, events are dropped. The class operations may be
// called from any thread: each moves itself to the main thread, where the queue, its files and the
// upload live.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"

class Y4AsyncHttpRequest;
class Y4EventItem;

class Y4EventManager : public std::enable_shared_from_this<Y4EventManager> {
public:
    static constexpr int kMaxQueuedEvents = 500;
    static constexpr int kMaxArchiveFiles = 20;
    static constexpr int kSendThreshold = 10;
    static constexpr int kNoSendThreshold = 10000000;
    static constexpr int kMaxAttempts = 3;
    static constexpr double kRetryDelay = 5.0;
    static constexpr double kUploadTimeout = 30;
    // A queue file (or an archive) holds at most kMaxQueuedEvents events of a few hundred bytes; a
    // larger one is set aside unread, so the writer keeps under it: a queue that an event would take
    // past it goes to an archive first, and an event too large for a file of its own is dropped.
    static constexpr std::size_t kMaxQueueFileBytes = 1024 * 1024;
    static constexpr const char* kQueueFileName = "y4er.plist";
    static constexpr const char* kArchiveFolderName = "y4erArch";
    // Unreadable queue and archive files are moved here, out of the way of the files after them.
    static constexpr const char* kUnreadableFolderName = "y4erUnreadable";
    static constexpr const char* kEventsPath = "/rest/data/1/events";

    // Class operations (any thread) ---------------------------------------------------------------
    // A new event: sequence 0, network, rewarded-push flag, time and time-zone offset of now.
    static std::shared_ptr<Y4EventItem> eventWithIdAndGroudId(const std::string& eventId,
                                                              const std::optional<std::string>& groupId);
    static void addEvent(const std::shared_ptr<Y4EventItem>& event);
    static void addEventUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>& event, bool useFilter);
    static void addEventAndSendAfterDelay(const std::shared_ptr<Y4EventItem>& event, double delay);
    // Queues without sending by itself, then sends after the delay; a later call's delay replaces an
    // earlier one's.
    static void addEventAndSendAfterDelayUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>& event,
                                                                        double delay, bool useFilter);
    static void sendEventsNow();
    // First call: loads the shared manager. Then, unless reporting is disabled, queues this session's
    // "new-session" event and tries an upload.
    static bool startSession();
    static void enableReporting();
    static void disableReporting();
    static bool isReportingDisabled();
    static void disableSessionReporting();
    static void setConsoleLogsEnabled(bool enabled);
    static void setRewardedPushInSession();
    static bool isRewardedPushInSession();
    // 0 no network, 1 cellular, 2 Wi-Fi.
    static int getWifiState();
    static int getEventsToSendCount();
    static bool saveEvents(const std::shared_ptr<Y4EventManager>& manager);
    // The manager of "y4er.plist"; a new empty one when the file is missing or unreadable (an
    // unreadable file is moved aside, not overwritten).
    static std::shared_ptr<Y4EventManager> loadEvents();
    // None before the first session start.
    static std::shared_ptr<Y4EventManager> sharedManager();

    static std::string queueFilePath();
    static std::string archiveFolderPath();
    static std::string unreadableFolderPath();

    // Tests only: drops the shared manager as a process end would (nothing is saved, its pending
    // calls are cancelled, an upload in flight no longer reaches it) and clears the process flags.
    static void resetForTests();
    // Tests only: the upload's timeout (kUploadTimeout unless set; 0 restores it).
    static void setUploadTimeoutForTests(double seconds);

    // Instance operations (main thread) -----------------------------------------------------------

    void addEventWithMinEventsToSendNowUseActiveEventGroupsListFilter(const std::shared_ptr<Y4EventItem>& event,
                                                                      int minEventsToSendNow, bool useFilter);
    void setNewSessionEvent();
    // Moves the queue's events into the next archive file; false when there is no room or the file
    // cannot be written (the queue then stays as it is).
    bool archiveEvents();
    std::optional<std::string> getMinArchiveEventFile() const;
    // The events of an archive file; none when it cannot be read or holds no list.
    std::optional<std::vector<std::shared_ptr<Y4EventItem>>> loadEventsFromArchiveFile(const std::string& path) const;
    void sendPendingEvents();
    void sendEvents();
    // The query of an upload, in a fixed order.
    nlohmann::ordered_json getUrlParams() const;
    // Leaving the foreground: abandons sending, notes the session's length and saves.
    void appWillExit();

    std::int32_t currentSeqNum() const { return m_currentSeqNum; }
    void setCurrentSeqNum(std::int32_t v) { m_currentSeqNum = v; }
    const std::vector<std::shared_ptr<Y4EventItem>>& eventsToSend() const { return m_eventsToSend; }
    void setEventsToSend(std::vector<std::shared_ptr<Y4EventItem>> v) { m_eventsToSend = std::move(v); }
    const std::shared_ptr<Y4EventItem>& iNewSessionEvent() const { return m_iNewSessionEvent; }
    void setINewSessionEvent(std::shared_ptr<Y4EventItem> v) { m_iNewSessionEvent = std::move(v); }
    const std::optional<std::string>& prevSessionDuration() const { return m_prevSessionDuration; }
    void setPrevSessionDuration(const std::optional<std::string>& v) { m_prevSessionDuration = v; }
    const std::optional<std::string>& sendingArchiveFile() const { return m_sendingArchiveFile; }
    void setSendingArchiveFile(const std::optional<std::string>& v) { m_sendingArchiveFile = v; }
    bool isSending() const { return m_sending; }
    int retryCount() const { return m_retryCount; }

private:
    struct Upload;
    Y4EventManager() = default;
    static std::shared_ptr<Y4EventManager> create();
    void registerForExitNotice();
    void sendEventsCallback(const std::shared_ptr<Upload>& upload, Y4AsyncHttpRequest& request);
    void uploadFailed();
    void removeSentEvents(const std::vector<std::shared_ptr<Y4EventItem>>& sent);
    bool save();
    // Whether a queue file holding these events stays within kMaxQueueFileBytes, with room to spare.
    bool fitsQueueFile(const std::vector<std::shared_ptr<Y4EventItem>>& events) const;
    void setAside(const std::string& path) const;

    bool m_sending = false;
    int m_retryCount = 0;
    std::int32_t m_currentSeqNum = 0;
    std::vector<std::shared_ptr<Y4EventItem>> m_eventsToSend;
    std::shared_ptr<Y4EventItem> m_iNewSessionEvent;
    std::optional<std::string> m_prevSessionDuration;
    std::optional<std::string> m_sendingArchiveFile;
    std::uint64_t m_currentUpload = 0; // id of the upload whose answer drives sending; 0 none
    std::uint64_t m_nextUpload = 1;
    pf::Subscription m_sendTimer;
    pf::Subscriptions m_retryTimers;
    pf::Subscription m_exitObserver;
    pf::Lifetime m_lifetime;
};

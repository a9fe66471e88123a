#pragma once
// Entry point only, until news are built: the shared news object with the flags, the load step and
// the class operations that the server configuration client and the host-fallback ping call. The
// operations keep what they are given and announce the news check's start and end; choosing,
// fetching and showing news come with the news subsystem. Shared instance; main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4NewsItem;
class Y4NewsDelegate;
namespace pf {
class ViewController;
}

class Y4News {
public:
    static constexpr const char* kNewsCheckStartedNotification = "Y4NewsCheckStarted";
    static constexpr const char* kNewsCheckEndedNotification = "Y4NewsCheckEnded";

    virtual ~Y4News();
    static std::shared_ptr<Y4News> sharedNews();
    // Whether a shared news object exists (installed or made on first use).
    static bool hasSharedNews();

    // The promotion library's debug flag; off unless the library core starts in debug mode.
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }

    // The current load step ("grid-check" while the grid is checked); none when unset. Atomic.
    std::optional<std::string> newsLoadStep() const;
    void setNewsLoadStep(const std::optional<std::string>& step);

    // Mark the shared object's check as in progress or not and post "Y4NewsCheckStarted" /
    // "Y4NewsCheckEnded" (no object, no payload).
    static void setNewsCheckStarted();
    static void setNewsCheckEnded();
    bool isNewsCheckInProgress() const { return m_checkInProgress; }

    void setDidStartNewNewsRequest(bool v) { m_didStartNewNewsRequest = v; }
    bool didStartNewNewsRequest() const { return m_didStartNewNewsRequest; }
    void setDidEndNewNewsRequest(bool v) { m_didEndNewNewsRequest = v; }
    bool didEndNewNewsRequest() const { return m_didEndNewNewsRequest; }
    void setWaitLongerAtStartup(bool v) { m_waitLongerAtStartup = v; }
    bool waitLongerAtStartup() const { return m_waitLongerAtStartup; }

    // The news timestamp sent with the first grid requests of a run; 0 until news keep one.
    static std::int64_t getNewsTimestamp();
    // The stored splash news item; none until news keep one.
    static std::shared_ptr<Y4NewsItem> getNewsSplashItem();
    // Whether a text-message composer exists; this platform has none.
    static bool canUseSmsView();
    // Back-dates the news data file; there is none until news keep one.
    static void invalidateLastCheckDate();

    // The grid's "news" node (null when the grid had none) as the new news data. Kept as given.
    void processNewsData(const nlohmann::json& newsData);
    // The last node handed over and how many times one was (tests and the news subsystem).
    std::shared_ptr<const nlohmann::json> lastNewsData() const { return m_lastNewsData; }
    int processNewsDataCount() const { return m_processNewsDataCount; }

    // Tests only: the next sharedNews makes a new object.
    static void resetSharedForTests();
    // Installs the app's news object (a subclass) as the shared one.
    static void setSharedNews(std::shared_ptr<Y4News> news);

    // The library core's news check and display. Until news are loaded nothing is pending, and showing
    // reports the missing news item.
    // Makes the delegate the news object's (not owned) and notes when the check started.
    void checkForNewsIfNeeded(const std::weak_ptr<Y4NewsDelegate>& delegate);
    std::shared_ptr<Y4NewsDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<Y4NewsDelegate>& delegate) { m_delegate = delegate; }
    double checkStartTime() const { return m_checkStartTime; }
    // Clears the request and shown flags and the load step, notes the app's start time.
    void resetNewsDisplayState();
    bool newsDialogShown() const { return m_newsDialogShown; }
    double appStartTime() const { return m_appStartTime; }
    virtual bool hasPendingNewsToShow();
    virtual void showPendingNews(const std::shared_ptr<pf::ViewController>& parent);

private:
    bool m_debugMode = false;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_newsLoadStep;
    bool m_checkInProgress = false;
    bool m_didStartNewNewsRequest = false;
    bool m_didEndNewNewsRequest = false;
    bool m_waitLongerAtStartup = false;
    std::shared_ptr<const nlohmann::json> m_lastNewsData;
    int m_processNewsDataCount = 0;
    std::weak_ptr<Y4NewsDelegate> m_delegate;
    double m_checkStartTime = 0;
    double m_appStartTime = 0;

protected:
    bool m_newsDialogShown = false;
};

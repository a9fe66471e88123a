#pragma once
// The server news manager: one news item at a time from the grid's "news" node. It decides whether
// the item may ever be shown, stores it ("<lang>.newsSplash.plist"), prepares its screen in the
// background (HTML or video news), and when the game screen asks runs the ordered checks that say
// whether it may be shown now, then presents it. Every decision not to show is reported as a
// "no-imp" event. It also owns the in-app news alert, the shown alert URLs ("newsurl.plist") and
// the text-message links. One shared instance for the process (the app installs its subclass
// first); main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/View.h"

class Y4AsyncHttpRequest;
class Y4NewsItem;
class Y4NewsDelegate;
class Y4HTMLNewsViewController;
class Y4VideoNewsViewController;
namespace pf {
class ViewController;
class MessageComposeDelegate;
} // namespace pf

class Y4News : public pf::AlertViewDelegate, public std::enable_shared_from_this<Y4News> {
public:
    using OptString = std::optional<std::string>;
    static constexpr const char* kNewsCheckStartedNotification = "Y4NewsCheckStarted";
    static constexpr const char* kNewsCheckEndedNotification = "Y4NewsCheckEnded";
    static constexpr const char* kNewsFileName = "news.plist";
    static constexpr const char* kNewsSplashFileName = "newsSplash.plist";
    static constexpr const char* kShownUrlsFileName = "newsurl.plist";
    // The stored news item (its texts and addresses) and the addresses of the news shown: kilobytes.
    static constexpr std::size_t kMaxNewsSplashFileBytes = 256 * 1024;
    static constexpr std::size_t kMaxShownUrlsFileBytes = 256 * 1024;
    static constexpr const char* kCustomNewsTsKey = "y4cunewsts";
    static constexpr const char* kNativeImpNewsTsKey = "y4nimpnewsts";
    static constexpr int kNewsAlertTag = 6876;
    static constexpr const char* kSmsScheme = "y4msg://";

    Y4News(); // links may leave news screens; the display state is reset
    static std::shared_ptr<Y4News> sharedNews();
    static bool hasSharedNews();
    // Installs the app's news object (a subclass) as the shared one.
    static void setSharedNews(std::shared_ptr<Y4News> news);
    // Tests only: the next sharedNews makes a new object.
    static void resetSharedForTests();

    // ---- Class operations -------------------------------------------------------------------
    static void setNewsCheckStarted();
    static void setNewsCheckEnded();
    // Back-dates "<lang>.news.plist" so that the next check fetches again.
    static void invalidateLastCheckDate();
    static std::string dataFilePath();
    static std::string dataSplashFilePath();
    static bool hasNewsSplashDict();
    static std::optional<nlohmann::json> getNewsSplashDict();
    // The stored item, its received time the splash file's modification time; none without one.
    static std::shared_ptr<Y4NewsItem> getNewsSplashItem();
    static std::string getNewsLastTimeUpdatedStr();
    static std::string getNewsURLWithUserLanguageAndWithAppName(const std::string& format, const std::string& appName);
    static std::int64_t getNewsTimestamp();
    static std::int64_t getCustomNewsTs();
    static void setCustomNewsTs(std::int64_t ts);
    static void removeCustomNewsTs();
    static std::int64_t getNativeImpNewsTs();
    static void setNativeImpNewsTs(std::int64_t ts);
    static void removeNativeImpNewsTs();

    // ---- Text-message links -----------------------------------------------------------------
    static bool canUseSmsView();
    // The message of a "y4msg://" link, given directly or as an http link's "redirectUrl=".
    static OptString getSmsMsgFromUrl(const std::string& url);
    static bool mustDoClickCountRequest(const std::string& url);
    static void showSmsWithMSgAndViewControllerAndDelegateAndAnaliticsSourceAndOriginalUrl(
        const std::string& message, const std::shared_ptr<pf::ViewController>& parent,
        std::weak_ptr<pf::MessageComposeDelegate> delegate, const std::string& analyticsSource,
        const OptString& originalUrl);

    // ---- The news life cycle ----------------------------------------------------------------
    void resetNewsDisplayState();
    void checkForNewsIfNeeded(const std::weak_ptr<Y4NewsDelegate>& delegate);
    // The grid's "news" node, or null when the grid has none.
    void processNewsData(const nlohmann::json& newsData);
    // The last node handed over and how many were (diagnostics and the grid's tests).
    std::shared_ptr<const nlohmann::json> lastNewsData() const { return m_lastNewsData; }
    int processNewsDataCount() const { return m_processNewsDataCount; }
    virtual bool hasPendingNewsToShow();
    virtual void showPendingNews(const std::shared_ptr<pf::ViewController>& parent);
    void loadCachedNewsIfAny(bool arg = true);
    bool isNewsShown() const;
    void loadHTMLNewsWithNewsItem(const std::shared_ptr<Y4NewsItem>& item);
    void loadVideoNewsWithNewsItem(const std::shared_ptr<Y4NewsItem>& item);
    void newsHTMLViewDidFinishLoading(Y4HTMLNewsViewController& screen);
    void newsVideoViewDidFinishLoading(Y4VideoNewsViewController& screen);
    void didCloseDialogForHTMLNewsView(Y4HTMLNewsViewController& screen);
    void didCloseDialogForVideoNewsView(Y4VideoNewsViewController& screen);
    void rememberNewsShown(const std::shared_ptr<Y4NewsItem>& item);
    void appNewsDidPreventLinkOpenWithUrlForNews(const std::string& url, Y4HTMLNewsViewController& screen);
    // A GET whose answer is ignored; nothing for an empty URL.
    void sendImpressionTrackingForUrl(const OptString& url);
    // Hooks.
    virtual void logNewsEventForNewsItem(const std::string& /*event*/, const std::shared_ptr<Y4NewsItem>& /*item*/) {}
    virtual void didClickOnNewsCloseButton(const std::shared_ptr<Y4NewsItem>& /*item*/) {}
    virtual void didClickOnNewsActionButton(const std::shared_ptr<Y4NewsItem>& /*item*/) {}
    virtual void didClickOnNewsImageButton(const std::shared_ptr<Y4NewsItem>& /*item*/) {}

    // ---- News alert and action links ---------------------------------------------------------
    bool checkIfInAppNewsAlertToShow();
    void newsAlertDidDismissWithButtonIndex(int buttonIndex);
    void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) override;
    void closeNewsAlert();
    void handleInAppNewsAlertImpression();
    void callbackInAppNewsAlertImpressionRequest(Y4AsyncHttpRequest& request);
    void newsClickActionCallback(Y4AsyncHttpRequest& request);
    void loadShownNewsURLs();
    void saveShownNewsURLs();
    bool didShowThisURL(const std::string& url);
    void saveShownUrl(const OptString& url);
    bool openNewsUrlWithParent(const std::shared_ptr<Y4NewsItem>& item,
                               const std::shared_ptr<pf::ViewController>& parent);

    // Touches handed to the news object do nothing; a cancelled touch ends as an ended one does.
    virtual void touchesBeganWithEvent(const pf::TouchSet& /*touches*/, const pf::Event* /*event*/) {}
    virtual void touchesMovedWithEvent(const pf::TouchSet& /*touches*/, const pf::Event* /*event*/) {}
    virtual void touchesEndedWithEvent(const pf::TouchSet& /*touches*/, const pf::Event* /*event*/) {}
    virtual void touchesCancelledWithEvent(const pf::TouchSet& touches, const pf::Event* event) {
        touchesEndedWithEvent(touches, event);
    }

    // ---- Fields -----------------------------------------------------------------------------
    // Carried for subclasses; the news check itself reads the grid's values.
    double newsRefreshInterval() const { return m_newsRefreshInterval; }
    void setNewsRefreshInterval(double seconds) { m_newsRefreshInterval = seconds; }
    const std::optional<std::string>& newsBaseURL() const { return m_newsBaseURL; }
    void setNewsBaseURL(std::optional<std::string> url) { m_newsBaseURL = std::move(url); }
    const std::optional<std::string>& newsAppNameURLParameter() const { return m_newsAppNameURLParameter; }
    void setNewsAppNameURLParameter(std::optional<std::string> v) { m_newsAppNameURLParameter = std::move(v); }
    const std::optional<std::string>& newsUrl() const { return m_newsUrl; }
    void setNewsUrl(std::optional<std::string> url) { m_newsUrl = std::move(url); }
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }
    // The current load step; atomic.
    std::optional<std::string> newsLoadStep() const;
    void setNewsLoadStep(const std::optional<std::string>& step);
    bool isNewsCheckInProgress() const { return m_isNewsCheckInProgress; }
    // Stores the flag only; setNewsCheckStarted and setNewsCheckEnded also post their notices.
    void setIsNewsCheckInProgress(bool v) { m_isNewsCheckInProgress = v; }
    void setDidStartNewNewsRequest(bool v) { m_didStartNewNewsRequest = v; }
    bool didStartNewNewsRequest() const { return m_didStartNewNewsRequest; }
    void setDidEndNewNewsRequest(bool v) { m_didEndNewNewsRequest = v; }
    bool didEndNewNewsRequest() const { return m_didEndNewNewsRequest; }
    void setWaitLongerAtStartup(bool v) { m_waitLongerAtStartup = v; }
    bool waitLongerAtStartup() const { return m_waitLongerAtStartup; }
    std::shared_ptr<Y4NewsDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<Y4NewsDelegate>& delegate) { m_delegate = delegate; }
    // Seconds since the reference date of the last checkForNewsIfNeeded.
    double newsCheckStart() const { return m_newsCheckStart; }
    void setNewsCheckStart(double v) { m_newsCheckStart = v; }
    bool didShowNewsDialog() const { return m_didShowNewsDialog; }
    void setDidShowNewsDialog(bool v) { m_didShowNewsDialog = v; }
    bool splashScreenUpdated() const { return m_splashScreenUpdated; }
    void setSplashScreenUpdated(bool v) { m_splashScreenUpdated = v; }
    // Seconds since 1970 of the last reset.
    double appStartTime1970() const { return m_appStartTime1970; }
    void setAppStartTime1970(double v) { m_appStartTime1970 = v; }
    // Seconds since the reference date of the last show.
    double newsShownTimestamp() const { return m_newsShownTimestamp; }
    void setNewsShownTimestamp(double v) { m_newsShownTimestamp = v; }
    const std::string& lastGridFileUpdated() const { return m_lastGridFileUpdated; }
    void setLastGridFileUpdated(const std::string& v) { m_lastGridFileUpdated = v; }
    bool canOpenExternalLinksInNews() const { return m_canOpenExternalLinksInNews; }
    void setCanOpenExternalLinksInNews(bool v) { m_canOpenExternalLinksInNews = v; }
    const std::shared_ptr<Y4NewsItem>& loadedNewsItem() const { return m_loadedNewsItem; }
    void setLoadedNewsItem(std::shared_ptr<Y4NewsItem> v) { m_loadedNewsItem = std::move(v); }
    // The screens are only stored: loading, showing and closing them is the news check's.
    const std::shared_ptr<Y4HTMLNewsViewController>& newsHTMLView() const { return m_newsHTMLView; }
    void setNewsHTMLView(std::shared_ptr<Y4HTMLNewsViewController> v) { m_newsHTMLView = std::move(v); }
    const std::shared_ptr<Y4VideoNewsViewController>& videoNewsView() const { return m_videoNewsView; }
    void setVideoNewsView(std::shared_ptr<Y4VideoNewsViewController> v) { m_videoNewsView = std::move(v); }
    const std::shared_ptr<pf::ViewController>& parentView() const { return m_parentView; }
    // The screen the next news is presented over; a news already on show stays where it is.
    void setParentView(std::shared_ptr<pf::ViewController> v) { m_parentView = std::move(v); }
    const std::set<std::string>& shownNewsUrls() const { return m_shownNewsUrls; }
    // In memory; the file follows at the next URL saved. A set list is not replaced by the file's.
    void setShownNewsUrls(std::set<std::string> v) {
        m_shownNewsUrls = std::move(v);
        m_shownNewsUrlsLoaded = true;
    }

protected:
    void gotNewSplashScreenData();
    void heldScreenDidFinishLoading();
    void displayHTMLNewsView(const std::shared_ptr<Y4HTMLNewsViewController>& screen);
    void displayVideoNewsView(const std::shared_ptr<Y4VideoNewsViewController>& screen);
    void removeNewsSplashDict();
    void didCloseDialogForNewsItem(const std::shared_ptr<Y4NewsItem>& item);
    void scheduleLoadCachedNews();

private:
    bool m_debugMode = false;
    double m_newsRefreshInterval = 0;
    std::optional<std::string> m_newsBaseURL;
    std::optional<std::string> m_newsAppNameURLParameter;
    std::optional<std::string> m_newsUrl;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_newsLoadStep;
    std::shared_ptr<pf::ViewController> m_parentView;
    std::weak_ptr<Y4NewsDelegate> m_delegate;
    std::string m_lastGridFileUpdated = "0";
    std::shared_ptr<Y4NewsItem> m_loadedNewsItem;
    std::shared_ptr<Y4HTMLNewsViewController> m_newsHTMLView;
    bool m_didShowNewsDialog = false;
    bool m_splashScreenUpdated = false;
    double m_newsCheckStart = 0;
    bool m_waitLongerAtStartup = false;
    std::set<std::string> m_shownNewsUrls;
    bool m_shownNewsUrlsLoaded = false;
    bool m_didStartNewNewsRequest = false;
    bool m_didEndNewNewsRequest = false;
    bool m_canOpenExternalLinksInNews = true;
    bool m_isNewsCheckInProgress = false;
    std::shared_ptr<Y4VideoNewsViewController> m_videoNewsView;
    double m_appStartTime1970 = 0;
    double m_newsShownTimestamp = 0;
    std::shared_ptr<const nlohmann::json> m_lastNewsData;
    int m_processNewsDataCount = 0;
    pf::Subscriptions m_delayedCalls;
};

#pragma once
// Turns one news node of the grid's promo container into a news context that can be shown: parses
// it, drops news whose every advertised app is installed, prepares the creative images and
// announces readiness ("NEWS_READY"). The automatic manager ("pc"."nC") shows a news data at most
// once and never twice in a session; the manual manager ("pc"."gC") also prepares the grid-button
// images and remembers opens, rotation and button impressions. Both owned by the native promo
// manager, made through create(); main thread (only the preparers work in the background).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsPreparer.h"

class Y4NewsGridDataProxy;
class Y4NewsEventReporter;
class Y4NewsDataParser;
namespace pf {
struct Notification;
}

class Y4NewsContext {
public:
    // Throw std::invalid_argument("data must not be nil") or ("preparer must not be nil").
    Y4NewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer);
    virtual ~Y4NewsContext() = default;
    const std::shared_ptr<Y4NewsData>& data() const { return m_data; }
    const std::shared_ptr<Y4NewsPreparer>& preparer() const { return m_preparer; }

private:
    const std::shared_ptr<Y4NewsData> m_data;
    const std::shared_ptr<Y4NewsPreparer> m_preparer;
};

class Y4ManualNewsContext : public Y4NewsContext {
public:
    Y4ManualNewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer,
                        std::shared_ptr<Y4ManualNewsButtonsPreparer> buttonsPreparer);
    const std::shared_ptr<Y4ManualNewsButtonsPreparer>& buttonsPreparer() const { return m_buttonsPreparer; }
    std::int32_t openCount() const { return m_openCount; }
    void setOpenCount(std::int32_t v) { m_openCount = v; }
    // 1-based position of the creative last shown next under "roll-right"; 0 = none.
    std::int32_t lastNextShownCreativePosition() const { return m_lastNextShownCreativePosition; }
    void setLastNextShownCreativePosition(std::int32_t v) { m_lastNextShownCreativePosition = v; }
    std::string description() const;

private:
    const std::shared_ptr<Y4ManualNewsButtonsPreparer> m_buttonsPreparer;
    std::atomic<std::int32_t> m_openCount{0};
    std::atomic<std::int32_t> m_lastNextShownCreativePosition{0};
};

class Y4NewsManager : public std::enable_shared_from_this<Y4NewsManager> {
public:
    using ContextPtr = std::shared_ptr<Y4NewsContext>;
    using JsonPtr = std::shared_ptr<const nlohmann::json>;
    static constexpr const char* kNewsReadyNotification = "NEWS_READY";
    static constexpr const char* kCacheDirName = "promocreatives";

    virtual ~Y4NewsManager() = default;

    void loadNews();
    void initNewsDataNotification(const pf::Notification& notification);
    virtual void initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date time, bool fresh);
    // None (and "data-missing") without a node.
    std::shared_ptr<Y4NewsData> parseNewsData(const nlohmann::json* node);
    // Marks creatives whose advertised app is installed; false when no creative is left to show.
    bool validateNewsData(const std::shared_ptr<Y4NewsData>& data);
    virtual void prepareNewsCreatives(const ContextPtr& context);
    // Called on the preparer's queue; takes the manager only on the main thread.
    static void onPreparerDone(const std::weak_ptr<Y4NewsManager>& manager, const ContextPtr& context);
    virtual void onNewsDone(const ContextPtr& context);
    virtual void onNewsReadyWithStateDesctription(const ContextPtr& context,
                                                  const std::optional<std::string>& description);
    // False without change for a context that is not the current one (none counts) or an unchanged state.
    bool setNewsReadyWithReadyAndFireEvent(const ContextPtr& context, bool ready, bool fire);
    bool validateNewsContext(const ContextPtr& context) const;
    virtual void clear(bool deleteCache);
    virtual void clearPrefs();
    void deleteCacheDir();
    std::string createCacheDirPath() const;
    void onDataParseError(const pf::Notification& n);
    void onCreativeParseError(const pf::Notification& n);
    void onButtonTextParseError(const pf::Notification& n);

    const std::shared_ptr<Y4NewsGridDataProxy>& newsGridDataProxy() const { return m_proxy; }
    const std::shared_ptr<Y4NewsEventReporter>& newsEventReporter() const { return m_reporter; }
    const std::shared_ptr<Y4NewsDataParser>& newsDataParser() const { return m_parser; }
    const std::shared_ptr<Y4PromoCreativeImageHandlerPool>& imageHandlerPool() const { return m_pool; }
    ContextPtr currentNewsContext() const;
    bool isNewsReady() const { return m_isNewsReady; }
    std::string cacheDirName() const { return kCacheDirName; }
    const std::string& cacheDirPath() const { return m_cacheDirPath; }

protected:
    Y4NewsManager(std::shared_ptr<Y4NewsGridDataProxy> proxy, std::shared_ptr<Y4NewsEventReporter> reporter,
                  std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool);
    // Clears everything at an app update (unless the subclass did so already), installs the parser
    // and follows its errors and the grid data.
    void setUp(std::shared_ptr<Y4NewsDataParser> parser, bool handleAppUpdate);
    void setCurrentNewsContext(ContextPtr context);
    // The news node of this kind: "pc".<key> of the grid, none when missing.
    static const nlohmann::json* newsNode(const JsonPtr& grid, const char* key);
    void startPreparer(const ContextPtr& context);

private:
    const std::shared_ptr<Y4NewsGridDataProxy> m_proxy;
    const std::shared_ptr<Y4NewsEventReporter> m_reporter;
    const std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_pool;
    std::shared_ptr<Y4NewsDataParser> m_parser;
    mutable std::mutex m_mutex;
    ContextPtr m_currentNewsContext;
    std::atomic<bool> m_isNewsReady{false};
    const std::string m_cacheDirPath;
    // The parsers' errors and the grid data.
    pf::Subscriptions m_subscriptions;
};

class Y4AutoNewsManager : public Y4NewsManager {
public:
    static constexpr const char* kNewsPendingNotification = "NEWS_PENDING";
    static constexpr const char* kShownKey = "AutoNewsManager.News.Shown";
    static constexpr const char* kLastShownSessionIdKey = "AutoNewsManager.News.LastShownSessionId";
    static constexpr const char* kLastShownTimeKey = "AutoNewsManager.News.LastShownTime";

    static std::shared_ptr<Y4AutoNewsManager> create(std::shared_ptr<Y4NewsGridDataProxy> proxy,
                                                     std::shared_ptr<Y4NewsEventReporter> reporter,
                                                     std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool);

    bool setNewsShownWithShown(const ContextPtr& context, bool shown);
    bool setLastNewsShownTimeDefaults(pf::Date date);
    bool setNewsLastShownSessionId(std::int32_t session);
    bool setNewsPendingWithPendingAndFireEvent(const ContextPtr& context, bool pending, bool fire);
    // False when the stored news was already shown and no fresh grid arrived (the news is dropped).
    bool checkAndHandleNewsAlreadyShown(bool fresh);
    void onNewSession();

    void initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date time, bool fresh) override;
    void onNewsDone(const ContextPtr& context) override;
    void onNewsReadyWithStateDesctription(const ContextPtr& context,
                                          const std::optional<std::string>& description) override;
    void clear(bool all) override;
    void clearPrefs() override;

    ContextPtr sessionNewsReadyContext() const;
    bool isNewsPending() const { return m_isNewsPending; }
    std::int32_t lastNewsShownSessionId() const { return m_lastNewsShownSessionId; }
    pf::Date lastNewsShownTime() const;

private:
    using Y4NewsManager::Y4NewsManager;
    static void removeKeys();

    mutable std::mutex m_autoMutex;
    ContextPtr m_sessionNewsReadyContext;
    std::atomic<bool> m_isNewsPending{false};
    std::atomic<std::int32_t> m_lastNewsShownSessionId{1};
    pf::Date m_lastNewsShownTime = pf::Date::distantPast();
    pf::Subscription m_newSessionObserver;
};

class Y4ManualNewsManager : public Y4NewsManager {
public:
    static constexpr const char* kButtonReadyNotification = "manualNewsButtonReady";
    static constexpr const char* kOpenCountKey = "ManualNewsManager.Context.OpenCount";
    static constexpr const char* kPositionKey = "ManualNewsManager.Context.LastNextShownCreative.Position";
    static constexpr const char* kButtonImpressionsKey = "ManualNewsManager.ButtonImpressions";

    static std::shared_ptr<Y4ManualNewsManager> create(std::shared_ptr<Y4NewsGridDataProxy> proxy,
                                                       std::shared_ptr<Y4NewsEventReporter> reporter,
                                                       std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool);

    // Negative values throw std::invalid_argument ("openCount must be >= 0", ...).
    bool setContextOpenCount(const std::shared_ptr<Y4ManualNewsContext>& context, std::int32_t count);
    bool setContextLastNextShownCreativePosition(const std::shared_ptr<Y4ManualNewsContext>& context,
                                                 std::int32_t position);
    // True the first time per creative identifier: the caller then sends the impression.
    bool setButtonImpression(const Y4ManualNewsButtonHandler& handler);
    // Called on the preparer's queue; takes the manager only on the main thread.
    static void onButtonPreparerDoneWithHandler(const std::weak_ptr<Y4NewsManager>& manager, const ContextPtr& context,
                                                const std::shared_ptr<Y4ManualNewsButtonHandler>& handler);
    void onButtonDone(const ContextPtr& context, const std::shared_ptr<Y4ManualNewsButtonHandler>& handler);

    void initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date time, bool fresh) override;
    void prepareNewsCreatives(const ContextPtr& context) override;
    void clear(bool all) override;
    void clearPrefs() override;

    std::vector<std::string> buttonImpressions() const;

private:
    using Y4NewsManager::Y4NewsManager;

    mutable std::mutex m_manualMutex;
    std::vector<std::string> m_buttonImpressions;
};

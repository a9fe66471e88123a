#pragma once
// Turns one news node of the grid's promo container into a news context that can be shown: parses
// it, drops news whose every advertised app is installed, prepares the creative images and
// announces readiness ("NEWS_READY"); the subclasses add the rules of their news kind. Owned by the
// native promo manager, made through a subclass's create(); main thread (only the preparers work in
// the background).
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsContext.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsPreparer.h"

class Y4NewsGridDataProxy;
class Y4NewsEventReporter;
class Y4NewsDataParser;
namespace pf {
struct Notification;
}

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

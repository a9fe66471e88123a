#pragma once
// The manager of the automatic news ("pc"."nC"): shows a news data at most once and never twice in a
// session, and tells while a news is pending. Owned by the native promo manager; main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Core/Date.h"
#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsManager.h"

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

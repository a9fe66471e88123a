#pragma once
// Decides which creatives of one news are prepared when, how many at once, and when the news counts
// as done for its manager, by the news's precache strategy. One per news context, owned by it; the
// handlers and their event observers live as long as the preparer. Work and callbacks run on the
// queue the caller gives (a global background queue in the app), possibly on several threads at once.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandlerObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

class Y4NewsEventReporter;

class Y4NewsPreparer : public std::enable_shared_from_this<Y4NewsPreparer> {
public:
    static constexpr const char* kDoneLoadingNotification = "Y4NewsPreparerDoneLoading";
    using DoneCallback = std::function<void()>;

    // One handler per creative whose advertised app is not installed, in creative order.
    Y4NewsPreparer(std::shared_ptr<Y4NewsData> newsData, std::shared_ptr<Y4NewsEventReporter> eventReporter,
                   std::shared_ptr<Y4PromoCreativeImageHandlerPool> imageHandlerPool, std::string cachePathDir);

    // Once per preparer: a second call throws std::logic_error("Already started").
    void startPreparingHandlersOnQueue(DoneCallback done, pf::DispatchQueue& queue);
    void startPreparingHandlersForOpenOnQueue(pf::DispatchQueue& queue);
    // The creative on screen is prepared whatever the strategy and the limit.
    void startPreparingHandlerForShowOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                             pf::DispatchQueue& queue);

    void continuePreparingFirstHandlersOnQueue(bool openMode, pf::DispatchQueue& queue);
    void startPreparingFirstHandlersOnQueue(bool openMode, pf::DispatchQueue& queue);
    bool
    checkAndStartPreparingHandlerWithOpenModeAndForcedOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                                              bool openMode, bool forced, pf::DispatchQueue& queue);
    // The four outcomes of one creative's preparation, on the preparation queue.
    void onHandlerPreparingStartwithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                                    bool openMode, pf::DispatchQueue& queue);
    void onHandlerPreparingCancelwithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                                     bool openMode, pf::DispatchQueue& queue);
    void onHandlerPreparingFinishwithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                                     bool openMode, pf::DispatchQueue& queue);
    void onHandlerPreparingErrorWithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                                    const pf::Error& error, bool openMode, pf::DispatchQueue& queue);
    // None for a creative whose advertised app is installed (or of another kind).
    std::shared_ptr<Y4NewsCreativeHandler> createHandler(const std::shared_ptr<Y4PromoCreativeData>& creative) const;
    // The handler's events go to the news's reporter for the preparer's life.
    void registerHandlerEvents(const std::shared_ptr<Y4NewsCreativeHandler>& handler);
    // Runs the done block at most once; announces the news as done every time.
    void callDoneCallback();
    // Throw std::invalid_argument for a strategy outside the table.
    bool shouldPreloadCreatives(bool openMode) const;
    bool shouldPreloadAllCreatives(bool openMode) const;
    bool isFirstDoneCreativeEnough() const;

    const std::shared_ptr<Y4NewsData>& newsData() const { return m_newsData; }
    const std::vector<std::shared_ptr<Y4NewsCreativeHandler>>& creativeHandlers() const { return m_creativeHandlers; }
    bool isStarted() const { return m_isStarted; }
    int preparingHandlerCount() const { return m_preparingHandlerCount; }

private:
    void onHandlerEnded(bool openMode, pf::DispatchQueue& queue);
    [[noreturn]] void unknownStrategy() const;

    const std::shared_ptr<Y4NewsData> m_newsData;
    const std::shared_ptr<Y4NewsEventReporter> m_eventReporter;
    const std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_imageHandlerPool;
    const std::string m_cachePathDir;
    std::vector<std::shared_ptr<Y4NewsCreativeHandler>> m_creativeHandlers;
    std::vector<std::unique_ptr<Y4NewsCreativeHandlerObserver>> m_handlerObservers;
    std::recursive_mutex m_handlerLock;
    std::mutex m_doneCallbackLock;
    std::atomic<bool> m_isStarted{false};
    DoneCallback m_doneCallback;
    std::atomic<int> m_preparingHandlerCount{0};
};

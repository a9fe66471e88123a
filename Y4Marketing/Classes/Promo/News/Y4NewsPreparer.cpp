/*
 * Runs one news item's creatives through preparation as a loop that feeds itself. A start call
 * enters continuePreparingFirstHandlersOnQueue, which either announces the news as done or starts
 * more handlers. Each handler that ends, for whatever reason, gives back its place in the count
 * and enters the same method again. The strategy switches at the end decide whether to prepare at
 * all, whether the first creative is enough, and whether the rest follow. The handler list is
 * filled in the constructor, and the count of running preparations is checked and raised under
 * m_handlerLock.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsPreparer.h"

#include <any>
#include <stdexcept>

#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

Y4NewsPreparer::Y4NewsPreparer(std::shared_ptr<Y4NewsData> newsData, std::shared_ptr<Y4NewsEventReporter> eventReporter,
                               std::shared_ptr<Y4PromoCreativeImageHandlerPool> imageHandlerPool,
                               std::string cachePathDir)
    : m_newsData(std::move(newsData)), m_eventReporter(std::move(eventReporter)),
      m_imageHandlerPool(std::move(imageHandlerPool)), m_cachePathDir(std::move(cachePathDir)) {
    // Without news data or a creative list the preparer simply has no handlers.
    if (!m_newsData || !m_newsData->creatives())
        return;
    for (const auto& creative : *m_newsData->creatives()) {
        auto handler = createHandler(creative);
        // Creatives without a handler are skipped, so an index in m_creativeHandlers can be lower
        // than the creative's place in the news.
        if (!handler)
            continue;
        // The observer is registered before the move below, which leaves this pointer empty.
        registerHandlerEvents(handler);
        m_creativeHandlers.push_back(std::move(handler));
    }
}

std::shared_ptr<Y4NewsCreativeHandler>
Y4NewsPreparer::createHandler(const std::shared_ptr<Y4PromoCreativeData>& creative) const {
    auto data = y4promo::uninstalledCreativeAs<Y4NewsCreativeData>(creative);
    return data ? std::make_shared<Y4NewsCreativeHandler>(data, m_imageHandlerPool, m_cachePathDir) : nullptr;
}

void Y4NewsPreparer::registerHandlerEvents(const std::shared_ptr<Y4NewsCreativeHandler>& handler) {
    m_handlerObservers.push_back(std::make_unique<Y4NewsCreativeHandlerObserver>(handler, m_eventReporter));
}

void Y4NewsPreparer::startPreparingHandlersOnQueue(DoneCallback done, pf::DispatchQueue& queue) {
    // The exchange tests and sets in one step, so of two simultaneous callers only one passes. The
    // loser throws before it can replace the winner's callback.
    if (m_isStarted.exchange(true))
        throw std::logic_error("Already started");
    {
        // The callback is stored before preparation begins, because the call below may run it at
        // once, for example with strategy None.
        std::lock_guard lock(m_doneCallbackLock);
        m_doneCallback = std::move(done);
    }
    continuePreparingFirstHandlersOnQueue(false, queue);
}

// Neither reads m_isStarted nor sets a callback, so it can be called again at each opening. Open
// mode is what lets AllOnOpen begin and FirstThenOpen go on past the first creative.
void Y4NewsPreparer::startPreparingHandlersForOpenOnQueue(pf::DispatchQueue& queue) {
    continuePreparingFirstHandlersOnQueue(true, queue);
}

void Y4NewsPreparer::startPreparingHandlerForShowOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>& handler,
                                                         pf::DispatchQueue& queue) {
    checkAndStartPreparingHandlerWithOpenModeAndForcedOnQueue(handler, true, true, queue);
}

void Y4NewsPreparer::continuePreparingFirstHandlersOnQueue(bool openMode, pf::DispatchQueue& queue) {
    // Nothing to preload counts as done, so whoever waits for the callback is not left waiting.
    if (!shouldPreloadCreatives(openMode)) {
        callDoneCallback();
        return;
    }
    // Both flags start true and stay so for an empty list. The scan stops at the first unfinished
    // handler: at index 0 neither flag holds, at index 2 firstDone stays true and only allDone is
    // cleared.
    bool firstDone = true;
    bool allDone = true;
    {
        std::lock_guard lock(m_handlerLock);
        for (std::size_t i = 0; i < m_creativeHandlers.size(); ++i) {
            if (!m_creativeHandlers[i]->isDone()) {
                allDone = false;
                firstDone = i > 0;
                break;
            }
        }
    }
    // With FirstThenOpen outside open mode, a finished first creative announces the news and stops
    // here. With FirstThenAll it announces and then goes on to the others. The lock is already
    // released, so the callback does not run under it.
    if (firstDone && isFirstDoneCreativeEnough()) {
        callDoneCallback();
        if (!shouldPreloadAllCreatives(openMode))
            return;
    }
    if (allDone)
        callDoneCallback();
    else
        startPreparingFirstHandlersOnQueue(openMode, queue);
}

void Y4NewsPreparer::startPreparingFirstHandlersOnQueue(bool openMode, pf::DispatchQueue& queue) {
    // The lock is held across the whole pass and taken again inside each call, which is why it is
    // a recursive mutex. Handlers are tried in creative order, so earlier ones get the free places
    // first.
    std::lock_guard lock(m_handlerLock);
    for (const auto& handler : m_creativeHandlers)
        checkAndStartPreparingHandlerWithOpenModeAndForcedOnQueue(handler, openMode, false, queue);
}

bool Y4NewsPreparer::checkAndStartPreparingHandlerWithOpenModeAndForcedOnQueue(
    const std::shared_ptr<Y4NewsCreativeHandler>& handler, bool openMode, bool forced, pf::DispatchQueue& queue) {
    {
        // Counted from the start request rather than the asynchronous start callback, so one pass
        // never starts more than the limit.
        std::lock_guard lock(m_handlerLock);
        // A forced start ignores the limit but is still counted. With a limit of 2 and two
        // running, a forced third makes the count 3, and unforced starts are refused until it
        // drops to 1.
        if (!forced && m_preparingHandlerCount >= m_newsData->maxConcurrentPrepare())
            return false;
        if (!handler->canPrepare(forced))
            return false;
        // Check and increment share one lock, so two threads cannot both take the last free place.
        ++m_preparingHandlerCount;
    }
    // The callbacks own the preparer, which keeps it alive while a preparation runs. This needs a
    // shared_ptr owner, so no preparation can be started from the constructor. The queue is held
    // only by address and must outlive the preparation.
    auto self = shared_from_this();
    auto* q = &queue;
    // Weak: the handler holds this feedback until it ends.
    std::weak_ptr<Y4NewsCreativeHandler> weakHandler = handler;
    auto blocks = std::make_shared<Y4BlockTaskFeedback>(
        [self, weakHandler, openMode, q] {
            self->onHandlerPreparingStartwithOpenModeOnQueue(weakHandler.lock(), openMode, *q);
        },
        [self, weakHandler, openMode, q] {
            self->onHandlerPreparingCancelwithOpenModeOnQueue(weakHandler.lock(), openMode, *q);
        },
        [self, weakHandler, openMode, q](const std::any&) {
            self->onHandlerPreparingFinishwithOpenModeOnQueue(weakHandler.lock(), openMode, *q);
        },
        [self, weakHandler, openMode, q](const pf::Error& error) {
            self->onHandlerPreparingErrorWithOpenModeOnQueue(weakHandler.lock(), error, openMode, *q);
        });
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(blocks, queue);
    wrapper->setShouldCleanUpWhenDone(true);
    handler->prepareAsyncWithFeedbackAndForced(wrapper, forced);
    return true;
}

// The creative was already counted when it was started, so its start report changes nothing.
void Y4NewsPreparer::onHandlerPreparingStartwithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>&, bool,
                                                                pf::DispatchQueue&) {}

// A cancelled preparation goes the same way as a finished one, so the remaining creatives still
// get their turn.
void Y4NewsPreparer::onHandlerPreparingCancelwithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>&,
                                                                 bool openMode, pf::DispatchQueue& queue) {
    onHandlerEnded(openMode, queue);
}

void Y4NewsPreparer::onHandlerPreparingFinishwithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>&,
                                                                 bool openMode, pf::DispatchQueue& queue) {
    onHandlerEnded(openMode, queue);
}

// The image events of a failure are reported by the handler's observer; here it only frees its place.
void Y4NewsPreparer::onHandlerPreparingErrorWithOpenModeOnQueue(const std::shared_ptr<Y4NewsCreativeHandler>&,
                                                                const pf::Error&, bool openMode,
                                                                pf::DispatchQueue& queue) {
    onHandlerEnded(openMode, queue);
}

void Y4NewsPreparer::onHandlerEnded(bool openMode, pf::DispatchQueue& queue) {
    // The place is freed before the next pass; with a limit of 1 nothing further could start
    // otherwise. Each counted start must end here exactly once, or the count drifts from the
    // number really running.
    --m_preparingHandlerCount;
    continuePreparingFirstHandlersOnQueue(openMode, queue);
}

void Y4NewsPreparer::callDoneCallback() {
    DoneCallback done;
    {
        std::lock_guard lock(m_doneCallbackLock);
        // The callback is taken out under the lock and run after it is released. Two threads
        // arriving together cannot both run it, and the callback may call back into the preparer
        // without blocking on this non-recursive mutex.
        done = std::exchange(m_doneCallback, nullptr);
    }
    if (done)
        done();
    pf::NotificationCenter::defaultCenter().post(kDoneLoadingNotification);
}

void Y4NewsPreparer::unknownStrategy() const {
    // A number outside the name table has no name, so the message then ends in "(null)".
    const auto name = Y4PrecacheStrategy::displayNameForType(m_newsData->prechacheStrategy());
    throw std::invalid_argument("Unknown NewsData.PrecacheStrategy: " + name.value_or("(null)"));
}

bool Y4NewsPreparer::shouldPreloadCreatives(bool openMode) const {
    // There is no default case: a value outside the list falls out of the switch and reaches the
    // throw below.
    switch (m_newsData->prechacheStrategy()) {
    case Y4PrecacheStrategy::None:
        return false;
    case Y4PrecacheStrategy::AllOnOpen:
        return openMode;
    case Y4PrecacheStrategy::First:
    case Y4PrecacheStrategy::FirstThenOpen:
    case Y4PrecacheStrategy::FirstThenAll:
    case Y4PrecacheStrategy::All:
        return true;
    }
    unknownStrategy();
}

// Asked once the first creative is done, to decide whether the others follow. First never goes on,
// FirstThenOpen does so only in open mode, FirstThenAll in either mode.
bool Y4NewsPreparer::shouldPreloadAllCreatives(bool openMode) const {
    switch (m_newsData->prechacheStrategy()) {
    case Y4PrecacheStrategy::None:
    case Y4PrecacheStrategy::First:
        return false;
    case Y4PrecacheStrategy::AllOnOpen:
    case Y4PrecacheStrategy::FirstThenOpen:
        return openMode;
    case Y4PrecacheStrategy::FirstThenAll:
    case Y4PrecacheStrategy::All:
        return true;
    }
    unknownStrategy();
}

bool Y4NewsPreparer::isFirstDoneCreativeEnough() const {
    // All serves as the upper bound of the known strategies.
    if (m_newsData->prechacheStrategy() > Y4PrecacheStrategy::All)
        unknownStrategy();
    // Only All makes the news wait for every creative before it counts as done.
    return m_newsData->prechacheStrategy() != Y4PrecacheStrategy::All;
}

/*
 * Builds one button handler for each creative that qualifies, attaches an event observer to it,
 * and later starts the handlers' image preparation. Both start methods end in the same check,
 * which either reports the handler back at once or hands it a feedback that reports at the end.
 * The callback receives the handler in either case and must ask it for the outcome.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonsPreparer.h"

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

Y4ManualNewsButtonsPreparer::Y4ManualNewsButtonsPreparer(
    std::shared_ptr<Y4NewsData> newsData, std::shared_ptr<Y4ManualNewsEventReporter> eventReporter,
    std::shared_ptr<Y4PromoCreativeImageHandlerPool> imageHandlerPool, std::string cacheDirPath)
    : m_newsData(std::move(newsData)), m_eventReporter(std::move(eventReporter)),
      m_imageHandlerPool(std::move(imageHandlerPool)), m_cacheDirPath(std::move(cacheDirPath)) {
    // Without news data or a creative list the preparer stays empty: starting it does nothing and
    // every lookup gives null.
    if (!m_newsData || !m_newsData->creatives())
        return;
    for (const auto& creative : *m_newsData->creatives()) {
        auto handler = createHandler(creative);
        // Skipped creatives leave no gap, so an index in m_buttonHandlers need not match the index
        // in the creative list; use getButtonHandler() to go from creative to handler.
        if (!handler)
            continue;
        // Must come before the move below, which empties the local pointer.
        registerHandlerEvents(handler);
        m_buttonHandlers.push_back(std::move(handler));
    }
}

std::shared_ptr<Y4ManualNewsButtonHandler>
Y4ManualNewsButtonsPreparer::createHandler(const std::shared_ptr<Y4PromoCreativeData>& creative) const {
    auto data = y4promo::uninstalledCreativeAs<Y4ManualNewsCreativeData>(creative);
    return data ? std::make_shared<Y4ManualNewsButtonHandler>(data, m_imageHandlerPool, m_cacheDirPath) : nullptr;
}

void Y4ManualNewsButtonsPreparer::registerHandlerEvents(const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
    m_handlerObservers.push_back(std::make_unique<Y4ManualNewsButtonHandlerObserver>(handler, m_eventReporter));
}

void Y4ManualNewsButtonsPreparer::callDoneCallbackWithHandler(
    const Callback& callback, const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
    if (callback)
        callback(handler);
}

void Y4ManualNewsButtonsPreparer::startPreparingHandlersOnQueueWithCallback(pf::DispatchQueue& queue,
                                                                            const Callback& callback) {
    // Handlers that cannot be prepared call back inside this loop, so the callback may run before
    // this method returns.
    for (const auto& handler : m_buttonHandlers)
        checkAndStartPreparingHandlerWithCallbackWithBoolOnQueue(handler, callback, false, queue);
}

void Y4ManualNewsButtonsPreparer::startPreparingHandlerForShowOnQueueWithCallback(
    const std::shared_ptr<Y4ManualNewsButtonHandler>& handler, pf::DispatchQueue& queue, const Callback& callback) {
    checkAndStartPreparingHandlerWithCallbackWithBoolOnQueue(handler, callback, true, queue);
}

bool Y4ManualNewsButtonsPreparer::checkAndStartPreparingHandlerWithCallbackWithBoolOnQueue(
    const std::shared_ptr<Y4ManualNewsButtonHandler>& handler, const Callback& callback, bool forced,
    pf::DispatchQueue& queue) {
    // This early report runs directly on the calling thread and does not pass through the queue.
    if (!handler->canPrepare(forced)) {
        callDoneCallbackWithHandler(callback, handler);
        return false;
    }
    // Captures the handler and callback by value and not this; the variadic parameters let one
    // lambda serve endings with different arguments.
    auto report = [handler, callback](auto&&...) { callDoneCallbackWithHandler(callback, handler); };
    // The first block does nothing and the other three are the same report, so success and failure
    // look alike to the callback.
    auto blocks = std::make_shared<Y4BlockTaskFeedback>([] {}, report, report, report);
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(blocks, queue);
    wrapper->setShouldCleanUpWhenDone(true);
    handler->prepareAsyncWithFeedbackAndForced(wrapper, forced);
    // True says that the preparation was handed to the handler, not that it succeeded.
    return true;
}

std::shared_ptr<Y4ManualNewsButtonHandler>
Y4ManualNewsButtonsPreparer::getButtonHandler(const Y4PromoCreativeData* creative) const {
    // Compares addresses, not contents: a copy of a creative finds nothing, and neither does one
    // skipped in the constructor.
    for (const auto& handler : m_buttonHandlers)
        if (handler->creativeData().get() == creative)
            return handler;
    return nullptr;
}

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonsPreparer.h"

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

Y4ManualNewsButtonsPreparer::Y4ManualNewsButtonsPreparer(
    std::shared_ptr<Y4NewsData> newsData, std::shared_ptr<Y4ManualNewsEventReporter> eventReporter,
    std::shared_ptr<Y4PromoCreativeImageHandlerPool> imageHandlerPool, std::string cacheDirPath)
    : m_newsData(std::move(newsData)) {
    if (!m_newsData || !m_newsData->creatives())
        return;
    for (const auto& creative : *m_newsData->creatives()) {
        auto data = y4promo::uninstalledCreativeAs<Y4ManualNewsCreativeData>(creative);
        if (!data)
            continue;
        auto handler = std::make_shared<Y4ManualNewsButtonHandler>(data, imageHandlerPool, cacheDirPath);
        m_handlerObservers.push_back(std::make_unique<Y4ManualNewsButtonHandlerObserver>(handler, eventReporter));
        m_buttonHandlers.push_back(std::move(handler));
    }
}

void Y4ManualNewsButtonsPreparer::startPreparingHandlersOnQueueWithCallback(pf::DispatchQueue& queue,
                                                                            const Callback& callback) {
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
    if (!handler->canPrepare(forced)) {
        if (callback)
            callback(handler);
        return false;
    }
    auto report = [handler, callback](auto&&...) {
        if (callback)
            callback(handler);
    };
    auto blocks = std::make_shared<Y4BlockTaskFeedback>([] {}, report, report, report);
    auto wrapper = Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(blocks, queue);
    wrapper->setShouldCleanUpWhenDone(true);
    handler->prepareAsyncWithFeedbackAndForced(wrapper, forced);
    return true;
}

std::shared_ptr<Y4ManualNewsButtonHandler>
Y4ManualNewsButtonsPreparer::getButtonHandler(const Y4PromoCreativeData* creative) const {
    for (const auto& handler : m_buttonHandlers)
        if (handler->creativeData().get() == creative)
            return handler;
    return nullptr;
}

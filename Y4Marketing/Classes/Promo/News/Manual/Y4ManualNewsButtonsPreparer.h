#pragma once
// Prepares the grid-button images of a manual news one by one, each reported back through the
// caller's callback when it ends. One per manual news context, owned by it; the handlers and their
// event observers live as long as the preparer. Work and callbacks run on the queue the caller gives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/DispatchQueue.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandlerObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

class Y4ManualNewsEventReporter;

class Y4ManualNewsButtonsPreparer {
public:
    using Callback = std::function<void(const std::shared_ptr<Y4ManualNewsButtonHandler>&)>;

    Y4ManualNewsButtonsPreparer(std::shared_ptr<Y4NewsData> newsData,
                                std::shared_ptr<Y4ManualNewsEventReporter> eventReporter,
                                std::shared_ptr<Y4PromoCreativeImageHandlerPool> imageHandlerPool,
                                std::string cacheDirPath);

    void startPreparingHandlersOnQueueWithCallback(pf::DispatchQueue& queue, const Callback& callback);
    void startPreparingHandlerForShowOnQueueWithCallback(const std::shared_ptr<Y4ManualNewsButtonHandler>& handler,
                                                         pf::DispatchQueue& queue, const Callback& callback);
    // A handler that cannot be prepared is reported back at once; otherwise it reports back when it ends.
    bool
    checkAndStartPreparingHandlerWithCallbackWithBoolOnQueue(const std::shared_ptr<Y4ManualNewsButtonHandler>& handler,
                                                             const Callback& callback, bool forced,
                                                             pf::DispatchQueue& queue);
    std::shared_ptr<Y4ManualNewsButtonHandler> getButtonHandler(const Y4PromoCreativeData* creative) const;
    // None for a creative whose advertised app is installed (or of another kind).
    std::shared_ptr<Y4ManualNewsButtonHandler>
    createHandler(const std::shared_ptr<Y4PromoCreativeData>& creative) const;
    // The handler's events go to the manual news's reporter for the preparer's life.
    void registerHandlerEvents(const std::shared_ptr<Y4ManualNewsButtonHandler>& handler);
    // Gives the handler to the callback; nothing without one. Holds nothing of the preparer, so a
    // preparation that ends after it reports all the same.
    static void callDoneCallbackWithHandler(const Callback& callback,
                                            const std::shared_ptr<Y4ManualNewsButtonHandler>& handler);

    const std::vector<std::shared_ptr<Y4ManualNewsButtonHandler>>& buttonHandlers() const { return m_buttonHandlers; }

private:
    const std::shared_ptr<Y4NewsData> m_newsData;
    const std::shared_ptr<Y4ManualNewsEventReporter> m_eventReporter;
    const std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_imageHandlerPool;
    const std::string m_cacheDirPath;
    std::vector<std::shared_ptr<Y4ManualNewsButtonHandler>> m_buttonHandlers;
    std::vector<std::unique_ptr<Y4ManualNewsButtonHandlerObserver>> m_handlerObservers;
};

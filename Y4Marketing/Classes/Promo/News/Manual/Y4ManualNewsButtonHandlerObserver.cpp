/*
 * Binds the image events of one button's image handler to the matching calls of the event
 * reporter, adding the button handler they concern. Subscribing happens during construction, and
 * the subscriptions are kept in a member of the observer.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandlerObserver.h"

#include <any>
#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageEvents.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"

Y4ManualNewsButtonHandlerObserver::Y4ManualNewsButtonHandlerObserver(
    std::shared_ptr<Y4ManualNewsButtonHandler> handler, std::shared_ptr<Y4ManualNewsEventReporter> eventReporter)
    : m_handler(std::move(handler)), m_eventReporter(std::move(eventReporter)) {
    registerOnEvents();
}

void Y4ManualNewsButtonHandlerObserver::registerOnEvents() {
    // The lambdas below dereference the handler and the reporter unchecked, so a missing one, or a
    // button without an image handler, leaves the observer with no subscriptions.
    if (!m_handler || !m_eventReporter || !m_handler->buttonImageHandler())
        return;
    // Local copies, since [=] would capture this instead of the members; each lambda now shares
    // ownership of both objects.
    auto r = m_eventReporter;
    auto h = m_handler;
    // The callbacks are told apart by position: the two that take just an error have the same
    // signature, so swapping them would still compile.
    y4promo::observeImage(
        m_subscriptions, m_handler->buttonImageHandler().get(),
        y4promo::ImageCalls{[=](const pf::Error& e) { r->onButtonImageCacheReadErrorWithError(*h, e); },
                            [=] { r->onButtonImageZeroCacheReadError(*h); },
                            [=](std::int64_t size, const pf::Error& e) {
                                r->onButtonImageCacheWriteErrorWithSizeAndError(*h, size, e);
                            },
                            [=] { r->onButtonImageDownloadStart(*h); },
                            [=](const pf::Error& e) { r->onButtonImageDownloadErrorWithError(*h, e); },
                            [=] { r->onButtonImagePrepareStart(*h); },
                            [=](bool fromCache) { r->onButtonImagePrepareFinishAndFromCache(*h, fromCache); }});
}

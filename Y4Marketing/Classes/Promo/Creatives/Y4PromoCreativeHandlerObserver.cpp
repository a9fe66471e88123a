/*
 * Connects the notifications of a creative's background and overlay image to the news event
 * reporter. Construction builds one set of calls per image, each tagged with whether it is the
 * overlay, and registers them with that image's handler as sender. The subscriptions are kept in
 * the observer, while the calls carry their own references to reporter and creative handler.
 */
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandlerObserver.h"

#include <any>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageEvents.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"

// A null handler or reporter is accepted and leaves an observer that reports nothing.
Y4NewsCreativeHandlerObserver::Y4NewsCreativeHandlerObserver(std::shared_ptr<Y4NewsCreativeHandler> handler,
                                                             std::shared_ptr<Y4NewsEventReporter> eventReporter)
    : m_handler(std::move(handler)), m_eventReporter(std::move(eventReporter)) {
    registerOnEvents();
}

void Y4NewsCreativeHandlerObserver::registerOnEvents() {
    if (!m_handler || !m_eventReporter)
        return;
    // The calls use the local copies r and h instead of the members, so none of them reaches back
    // into the observer.
    const auto forImage = [this](bool overlay) {
        // Held by the calls too: a notification may be under way on another thread as the observer goes.
        auto r = m_eventReporter;
        auto h = m_handler;
        return y4promo::ImageCalls{
            [=](const pf::Error& e) { r->onCreativeImageCacheReadErrorWithOverlayImageError(*h, overlay, e); },
            [=] { r->onCreativeImageZeroCacheReadErrorWithOverlayImage(*h, overlay); },
            [=](std::int64_t size, const pf::Error& e) {
                r->onCreativeImageCacheWriteErrorWithOverlayImageWithSizeError(*h, overlay, size, e);
            },
            [=] { r->onCreativeImageDownloadStartWithOverlayImage(*h, overlay); },
            [=](const pf::Error& e) { r->onCreativeImageDownloadErrorWithOverlayImageError(*h, overlay, e); },
            [=] { r->onCreativeImagePrepareStartWithOverlayImage(*h, overlay); },
            [=](bool fromCache) { r->onCreativeImagePrepareFinishWithOverlayImageFromCache(*h, overlay, fromCache); }};
    };
    // The raw pointer identifies the sender. It stays valid because m_handler owns the image
    // handlers for as long as the observer lives.
    y4promo::observeImage(m_subscriptions, m_handler->backgroundImageHandler().get(), forImage(false));
    if (m_handler->overlayImageHandler())
        y4promo::observeImage(m_subscriptions, m_handler->overlayImageHandler().get(), forImage(true));
}

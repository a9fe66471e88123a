#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandlerObserver.h"

#include <any>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"

namespace {
using IH = Y4PromoCreativeImageHandler;

pf::Error promoCreativeHandlerObserverErrorOf(const pf::Notification& n) {
    if (const auto* e = std::any_cast<pf::Error>(&n.payload))
        return *e;
    return pf::Error{};
}

// One image handler's seven notifications, each turned into a call with the parsed user info.
struct ImageCalls {
    std::function<void(const pf::Error&)> cacheReadError;
    std::function<void()> zeroCacheReadError;
    std::function<void(std::int64_t, const pf::Error&)> cacheWriteError;
    std::function<void()> downloadStart;
    std::function<void(const pf::Error&)> downloadError;
    std::function<void()> prepareStart;
    std::function<void(bool)> prepareFinish;
};

void observe(pf::Subscriptions& subscriptions, const IH* image, ImageCalls calls) {
    auto& center = pf::NotificationCenter::defaultCenter();
    subscriptions += center.observe(IH::kCacheReadError, image, [c = calls.cacheReadError](const pf::Notification& n) {
        c(promoCreativeHandlerObserverErrorOf(n));
    });
    subscriptions += center.observe(IH::kZeroCacheReadError, image,
                                    [c = calls.zeroCacheReadError](const pf::Notification&) { c(); });
    subscriptions +=
        center.observe(IH::kCacheWriteError, image, [c = calls.cacheWriteError](const pf::Notification& n) {
            c(n.userInfo().value("sizeKey", std::int64_t{0}), promoCreativeHandlerObserverErrorOf(n));
        });
    subscriptions +=
        center.observe(IH::kDownloadStart, image, [c = calls.downloadStart](const pf::Notification&) { c(); });
    subscriptions += center.observe(IH::kDownloadError, image, [c = calls.downloadError](const pf::Notification& n) {
        c(promoCreativeHandlerObserverErrorOf(n));
    });
    subscriptions +=
        center.observe(IH::kPrepareStart, image, [c = calls.prepareStart](const pf::Notification&) { c(); });
    subscriptions += center.observe(IH::kPrepareFinish, image, [c = calls.prepareFinish](const pf::Notification& n) {
        c(n.userInfo().value("cacheKey", false));
    });
}
} // namespace

Y4NewsCreativeHandlerObserver::Y4NewsCreativeHandlerObserver(std::shared_ptr<Y4NewsCreativeHandler> handler,
                                                             std::shared_ptr<Y4NewsEventReporter> eventReporter)
    : m_handler(std::move(handler)), m_eventReporter(std::move(eventReporter)) {
    registerOnEvents();
}

void Y4NewsCreativeHandlerObserver::registerOnEvents() {
    if (!m_handler || !m_eventReporter)
        return;
    const auto forImage = [this](bool overlay) {
        // Held by the calls too: a notification may be under way on another thread as the observer goes.
        auto r = m_eventReporter;
        auto h = m_handler;
        return ImageCalls{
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
    observe(m_subscriptions, m_handler->backgroundImageHandler().get(), forImage(false));
    if (m_handler->overlayImageHandler())
        observe(m_subscriptions, m_handler->overlayImageHandler().get(), forImage(true));
}

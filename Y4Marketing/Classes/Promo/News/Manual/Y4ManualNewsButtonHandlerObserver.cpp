#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandlerObserver.h"

#include <any>
#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"

namespace {

pf::Error manualNewsButtonHandlerObserverErrorOf(const pf::Notification& n) {
    if (const auto* e = std::any_cast<pf::Error>(&n.payload))
        return *e;
    return pf::Error{};
}

// One image handler's seven notifications, each turned into a call with the parsed user info.
struct ManualNewsButtonHandlerObserverImageCalls {
    std::function<void(const pf::Error&)> cacheReadError;
    std::function<void()> zeroCacheReadError;
    std::function<void(std::int64_t, const pf::Error&)> cacheWriteError;
    std::function<void()> downloadStart;
    std::function<void(const pf::Error&)> downloadError;
    std::function<void()> prepareStart;
    std::function<void(bool)> prepareFinish;
};

void manualNewsButtonHandlerObserverObserve(pf::Subscriptions& subscriptions, const Y4PromoCreativeImageHandler* image,
                                            ManualNewsButtonHandlerObserverImageCalls calls) {
    auto& center = pf::NotificationCenter::defaultCenter();
    subscriptions += center.observe(
        Y4PromoCreativeImageHandler::kCacheReadError, image,
        [c = calls.cacheReadError](const pf::Notification& n) { c(manualNewsButtonHandlerObserverErrorOf(n)); });
    subscriptions += center.observe(Y4PromoCreativeImageHandler::kZeroCacheReadError, image,
                                    [c = calls.zeroCacheReadError](const pf::Notification&) { c(); });
    subscriptions += center.observe(
        Y4PromoCreativeImageHandler::kCacheWriteError, image, [c = calls.cacheWriteError](const pf::Notification& n) {
            c(n.userInfo().value("sizeKey", std::int64_t{0}), manualNewsButtonHandlerObserverErrorOf(n));
        });
    subscriptions += center.observe(Y4PromoCreativeImageHandler::kDownloadStart, image,
                                    [c = calls.downloadStart](const pf::Notification&) { c(); });
    subscriptions += center.observe(
        Y4PromoCreativeImageHandler::kDownloadError, image,
        [c = calls.downloadError](const pf::Notification& n) { c(manualNewsButtonHandlerObserverErrorOf(n)); });
    subscriptions += center.observe(Y4PromoCreativeImageHandler::kPrepareStart, image,
                                    [c = calls.prepareStart](const pf::Notification&) { c(); });
    subscriptions += center.observe(
        Y4PromoCreativeImageHandler::kPrepareFinish, image,
        [c = calls.prepareFinish](const pf::Notification& n) { c(n.userInfo().value("cacheKey", false)); });
}
} // namespace

Y4ManualNewsButtonHandlerObserver::Y4ManualNewsButtonHandlerObserver(
    std::shared_ptr<Y4ManualNewsButtonHandler> handler, std::shared_ptr<Y4ManualNewsEventReporter> eventReporter)
    : m_handler(std::move(handler)), m_eventReporter(std::move(eventReporter)) {
    registerOnEvents();
}

void Y4ManualNewsButtonHandlerObserver::registerOnEvents() {
    if (!m_handler || !m_eventReporter || !m_handler->buttonImageHandler())
        return;
    auto r = m_eventReporter;
    auto h = m_handler;
    manualNewsButtonHandlerObserverObserve(
        m_subscriptions, m_handler->buttonImageHandler().get(),
        ManualNewsButtonHandlerObserverImageCalls{
            [=](const pf::Error& e) { r->onButtonImageCacheReadErrorWithError(*h, e); },
            [=] { r->onButtonImageZeroCacheReadError(*h); },
            [=](std::int64_t size, const pf::Error& e) {
                r->onButtonImageCacheWriteErrorWithSizeAndError(*h, size, e);
            },
            [=] { r->onButtonImageDownloadStart(*h); },
            [=](const pf::Error& e) { r->onButtonImageDownloadErrorWithError(*h, e); },
            [=] { r->onButtonImagePrepareStart(*h); },
            [=](bool fromCache) { r->onButtonImagePrepareFinishAndFromCache(*h, fromCache); }});
}

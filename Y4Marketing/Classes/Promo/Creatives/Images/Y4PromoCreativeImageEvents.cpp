/*
 * Small helpers for code that sits between an image handler and its listeners. One puts an inner
 * feedback on the right queue, one reports a run that ends at once, and one turns the handler's
 * notifications into plain calls with their values unpacked.
 */
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageEvents.h"

#include <any>

#include <nlohmann/json.hpp>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

namespace y4promo {

Y4PromoCreativeImageHandler::Feedback feedbackOnQueueOf(const Y4PromoCreativeImageHandler::Feedback& outer,
                                                        std::shared_ptr<Y4TaskFeedback> inner) {
    // The inner feedback uses the outer one's queue, so both are served from the same place;
    // without an outer one the global background queue stands in.
    auto wrapper = outer ? Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(inner, outer->queue())
                         : Y4QueueTaskFeedbackWrapper::wrapperWithTaskFeedbackAndQueue(
                               inner, pf::DispatchQueue::global(pf::QueuePriority::Background));
    wrapper->setShouldCleanUpWhenDone(true);
    return wrapper;
}

void startThenCancel(const Y4PromoCreativeImageHandler::Feedback& feedback) {
    if (!feedback)
        return;
    // The start comes first so that a listener sees a cancel only for something that has begun.
    feedback->onStart();
    feedback->onCancel();
}

// Passing image as the sender limits the calls to that one handler. Each lambda copies just its
// own callback, so calls need not outlive this function, but the callbacks are invoked without a
// test and must be set for events that can occur.
void observeImage(pf::Subscriptions& subscriptions, const Y4PromoCreativeImageHandler* image, ImageCalls calls) {
    using IH = Y4PromoCreativeImageHandler;
    auto& center = pf::NotificationCenter::defaultCenter();
    subscriptions += center.observe(IH::kCacheReadError, image,
                                    [c = calls.cacheReadError](const pf::Notification& n) { c(errorOf(n)); });
    subscriptions += center.observe(IH::kZeroCacheReadError, image,
                                    [c = calls.zeroCacheReadError](const pf::Notification&) { c(); });
    subscriptions +=
        center.observe(IH::kCacheWriteError, image, [c = calls.cacheWriteError](const pf::Notification& n) {
            // A notification without "sizeKey" is passed on with size 0.
            c(n.userInfo().value("sizeKey", std::int64_t{0}), errorOf(n));
        });
    subscriptions +=
        center.observe(IH::kDownloadStart, image, [c = calls.downloadStart](const pf::Notification&) { c(); });
    subscriptions += center.observe(IH::kDownloadError, image,
                                    [c = calls.downloadError](const pf::Notification& n) { c(errorOf(n)); });
    subscriptions +=
        center.observe(IH::kPrepareStart, image, [c = calls.prepareStart](const pf::Notification&) { c(); });
    subscriptions += center.observe(IH::kPrepareFinish, image, [c = calls.prepareFinish](const pf::Notification& n) {
        // Likewise, a missing "cacheKey" is passed on as false.
        c(n.userInfo().value("cacheKey", false));
    });
}

} // namespace y4promo

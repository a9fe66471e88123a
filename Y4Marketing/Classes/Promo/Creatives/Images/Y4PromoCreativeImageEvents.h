#pragma once
// What the creative handlers and their observers do alike with an image handler: hand its outcomes
// to the caller's queue, answer a request that has nothing to prepare, and turn its seven
// notifications into calls. Free functions; any thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"

class Y4TaskFeedback;

namespace y4promo {

// The image outcomes reach the creative on the caller's queue (a background queue without a caller).
Y4PromoCreativeImageHandler::Feedback feedbackOnQueueOf(const Y4PromoCreativeImageHandler::Feedback& outer,
                                                        std::shared_ptr<Y4TaskFeedback> inner);
// A request with nothing to prepare still starts and then ends, cancelled.
void startThenCancel(const Y4PromoCreativeImageHandler::Feedback& feedback);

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
void observeImage(pf::Subscriptions& subscriptions, const Y4PromoCreativeImageHandler* image, ImageCalls calls);

} // namespace y4promo

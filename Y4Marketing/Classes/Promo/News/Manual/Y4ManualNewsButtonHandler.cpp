/*
 * Prepares the optional button image of a manual news item through the shared image handler for
 * its URL. A request passes canPrepare() and is then handed to the image handler, whose outcomes
 * are forwarded to the caller without their data. No progress is stored here: preparing, done and
 * ready are derived from the image handler on each call.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"

#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageEvents.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

Y4ManualNewsButtonHandler::Y4ManualNewsButtonHandler(
    std::shared_ptr<Y4ManualNewsCreativeData> data, const std::shared_ptr<Y4PromoCreativeImageHandlerPool>& handlerPool,
    const std::string& cacheDir)
    : m_creativeData(std::move(data)) {
    if (!m_creativeData)
        throw std::invalid_argument("data must not be nil");
    const auto& url = m_creativeData->buttonImageUrl();
    if (url && !url->empty())
        m_buttonImageHandler = handlerPool->getOrCreate(*url, cacheDir);
}

Y4ManualNewsButtonHandler::DataPtr Y4ManualNewsButtonHandler::buttonImageData() const {
    return m_buttonImageHandler ? m_buttonImageHandler->imageData() : nullptr;
}

bool Y4ManualNewsButtonHandler::isPreparing() const {
    return m_buttonImageHandler && m_buttonImageHandler->isPreparing();
}

// Without a button image this is true while isReady() is false, so an unforced request is refused
// with a start and a cancel.
bool Y4ManualNewsButtonHandler::isDone() const {
    return !m_buttonImageHandler || m_buttonImageHandler->done();
}

bool Y4ManualNewsButtonHandler::isReady() const {
    return m_buttonImageHandler && m_buttonImageHandler->isReady();
}

// True also while the image is being prepared; such a second request is then refused by the image
// handler, again with a start and a cancel.
bool Y4ManualNewsButtonHandler::canPrepare(bool forced) const {
    std::lock_guard lock(m_lock);
    if (isReady())
        return false;
    return forced || !isDone();
}

void Y4ManualNewsButtonHandler::prepareAsyncWithFeedbackAndForced(const Feedback& feedback, bool forced) {
    {
        std::lock_guard lock(m_lock);
        if (canPrepare(forced)) {
            prepareWithFeedbackAndForced(feedback, forced);
            return;
        }
    }
    y4promo::startThenCancel(feedback);
}

void Y4ManualNewsButtonHandler::prepareWithFeedbackAndForced(const Feedback& feedback, bool forced) {
    std::lock_guard lock(m_lock);
    // Reached through the public prepare call only when forced, since a missing image counts as
    // done. The caller then gets a start and an error with code 66.
    if (!m_buttonImageHandler) {
        if (feedback) {
            feedback->onStart();
            feedback->onError(pf::Error{kNoButtonImageError, 66, kNoButtonImageError});
        }
        return;
    }
    // Each outcome passes straight through, on the caller's queue.
    auto pass = [feedback](auto call) {
        return [feedback, call](auto&&...) {
            if (feedback)
                call(*feedback);
        };
    };
    // The blocks capture only the feedback, so a running preparation does not keep this handler
    // alive. The finish carries an empty value; the bytes are read through buttonImageData().
    auto inner = std::make_shared<Y4BlockTaskFeedback>(
        pass([](Y4TaskFeedback& f) { f.onStart(); }), pass([](Y4TaskFeedback& f) { f.onCancel(); }),
        [feedback](const std::any&) {
            if (feedback)
                feedback->onFinish(std::any());
        },
        [feedback](const pf::Error& e) {
            if (feedback)
                feedback->onError(e);
        });
    m_buttonImageHandler->prepareAsyncWithFeedbackForced(y4promo::feedbackOnQueueOf(feedback, inner), forced);
}

std::string Y4ManualNewsButtonHandler::description() const {
    return "[ManualNewsButtonHandler: CreativeData=" + m_creativeData->description() +
           ", IsPreparing=" + std::to_string(isPreparing() ? 1 : 0) + ", IsDone=" + std::to_string(isDone() ? 1 : 0) +
           ", IsReady=" + std::to_string(isReady() ? 1 : 0) + "]";
}

/*
 * Prepares the one or two images of a creative and reports them to the caller as a single task. A
 * request passes canPrepare(), then prepareWithFeedbackAndForced() resets the join state and gives
 * each image handler its own feedback, all of which lead back to the check methods. Those methods
 * use the m_first fields under m_lock to decide whether to wait or to call the caller's feedback.
 * Done and ready are not stored here but read from the image handlers, so work started by another
 * creative with the same URL counts as well.
 */
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"

#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageEvents.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

// The background handler is set for good here, which lets the other methods use it without a null
// test. A null overlay handler is what marks a creative with one image, and the join logic relies
// on that.
Y4PromoCreativeHandler::Y4PromoCreativeHandler(std::shared_ptr<Y4PromoCreativeData> data,
                                               const std::shared_ptr<Y4PromoCreativeImageHandlerPool>& handlerPool,
                                               const std::string& cachePath)
    : m_creativeData(std::move(data)) {
    if (!m_creativeData)
        throw std::invalid_argument("data must not be nil");
    m_backgroundImageHandler = handlerPool->getOrCreate(m_creativeData->backgroundImageUrl().value_or(""), cachePath);
    const auto& overlay = m_creativeData->overlayImageUrl();
    if (overlay && !overlay->empty())
        m_overlayImageHandler = handlerPool->getOrCreate(*overlay, cachePath);
}

Y4PromoCreativeHandler::DataPtr Y4PromoCreativeHandler::backgroundImageData() const {
    return m_backgroundImageHandler->imageData();
}

Y4PromoCreativeHandler::DataPtr Y4PromoCreativeHandler::overlayImageData() const {
    return m_overlayImageHandler ? m_overlayImageHandler->imageData() : nullptr;
}

bool Y4PromoCreativeHandler::isDone() const {
    std::lock_guard lock(m_lock);
    return m_backgroundImageHandler->done() && (!m_overlayImageHandler || m_overlayImageHandler->done());
}

bool Y4PromoCreativeHandler::isReady() const {
    std::lock_guard lock(m_lock);
    return m_backgroundImageHandler->isReady() && (!m_overlayImageHandler || m_overlayImageHandler->isReady());
}

// m_preparingRequested is not reset after a run; isDone() is what turns this answer back to false.
bool Y4PromoCreativeHandler::isPreparing() const {
    std::lock_guard lock(m_lock);
    return !isDone() && m_preparingRequested;
}

// Readiness is tested before forced, so forcing cannot reload a complete creative. After a failed
// download the images are done but not ready: an unforced request is refused, a forced one goes
// through.
bool Y4PromoCreativeHandler::canPrepare(bool forced) const {
    std::lock_guard lock(m_lock);
    if (isReady())
        return false;
    if (forced)
        return true;
    if (isDone())
        return false;
    return !m_preparingRequested;
}

void Y4PromoCreativeHandler::prepareAsyncWithFeedbackAndForced(const Feedback& feedback, bool forced) {
    {
        // Held from the check through the request, so two unforced callers cannot both pass
        // canPrepare(). The called methods lock again, hence the recursive mutex. A refusal is
        // answered after the lock is released.
        std::lock_guard lock(m_lock);
        if (canPrepare(forced)) {
            prepareWithFeedbackAndForced(feedback, forced);
            return;
        }
    }
    y4promo::startThenCancel(feedback);
}

void Y4PromoCreativeHandler::prepareWithFeedbackAndForced(const Feedback& feedback, bool forced) {
    std::lock_guard lock(m_lock);
    m_preparingRequested = true;
    // The join state must be cleared before the first image request below, because that request
    // can already report its start, and leftovers from an earlier run would be taken for the first
    // image's outcome.
    m_firstStarted = m_firstCanceled = m_firstFinished = false;
    m_firstError.reset();
    auto self = shared_from_this();
    // Builds a separate feedback for each image over the same four check methods, so the join does
    // not know which image reported. The blocks hold self, keeping this handler alive until the
    // outcomes arrive. The wrapper also gives the image handlers a feedback to call when the
    // caller passed none.
    const auto joinFeedback = [&] {
        return y4promo::feedbackOnQueueOf(
            feedback, std::make_shared<Y4BlockTaskFeedback>(
                          [self, feedback] { self->checkStartedAndCallback(feedback); },
                          [self, feedback] { self->checkCanceledAndCallback(feedback); },
                          [self, feedback](const std::any&) { self->checkFinishedAndCallback(feedback); },
                          [self, feedback](const pf::Error& e) { self->checkErrorAndCallback(e, feedback); }));
    };
    m_backgroundImageHandler->prepareAsyncWithFeedbackForced(joinFeedback(), forced);
    if (m_overlayImageHandler)
        m_overlayImageHandler->prepareAsyncWithFeedbackForced(joinFeedback(), forced);
}

// With an overlay the first start to arrive sets m_firstStarted and goes to the caller, and the
// second returns early. With one image nothing needs joining.
void Y4PromoCreativeHandler::checkStartedAndCallback(const Feedback& feedback) {
    {
        std::lock_guard lock(m_lock);
        if (m_overlayImageHandler) {
            if (m_firstStarted)
                return;
            m_firstStarted = true;
        }
    }
    if (feedback)
        feedback->onStart();
}

void Y4PromoCreativeHandler::checkCanceledAndCallback(const Feedback& feedback) {
    checkEnd(End::Cancel, std::nullopt, feedback);
}

void Y4PromoCreativeHandler::checkFinishedAndCallback(const Feedback& feedback) {
    checkEnd(End::Finish, std::nullopt, feedback);
}

void Y4PromoCreativeHandler::checkErrorAndCallback(const pf::Error& error, const Feedback& feedback) {
    checkEnd(End::Error, error, feedback);
}

// Called once per image end. If the background fails first and the overlay then finishes, the
// first call stores m_firstError and returns, and the second picks it up and calls onError(). A
// finish followed by a cancel gives onCancel(). An image handler that refuses the request, being
// already busy or done, counts as a cancel here.
void Y4PromoCreativeHandler::checkEnd(End end, const std::optional<pf::Error>& error, const Feedback& feedback) {
    std::optional<pf::Error> reportError;
    bool cancel = end == End::Cancel;
    {
        std::lock_guard lock(m_lock);
        if (m_overlayImageHandler) {
            if (!m_firstCanceled && !m_firstFinished && !m_firstError) {
                // The other image has not ended yet: wait for it.
                if (end == End::Cancel)
                    m_firstCanceled = true;
                else if (end == End::Finish)
                    m_firstFinished = true;
                else
                    m_firstError = error;
                return;
            }
            cancel = cancel || m_firstCanceled;
            // When both images failed, the earlier error is the one reported.
            reportError = m_firstError ? m_firstError : error;
        } else {
            reportError = error;
        }
    }
    if (!feedback)
        return;
    // Runs outside the lock, so the caller's code is not entered with m_lock taken by this method.
    // An error outranks a cancel, and a finish is reported only when neither image brought one of
    // them.
    if (reportError)
        feedback->onError(*reportError);
    else if (cancel)
        feedback->onCancel();
    else
        feedback->onFinish(std::any());
}

std::string Y4PromoCreativeHandler::description() const {
    return "[PromoCreativeHandler: CreativeData=" + m_creativeData->description() +
           ", ShouldUseOverlayImage=" + std::to_string(shouldUseOverlayImage() ? 1 : 0) +
           ", IsPreparing=" + std::to_string(isPreparing() ? 1 : 0) + " IsDone=" + std::to_string(isDone() ? 1 : 0) +
           ", IsReady=" + std::to_string(isReady() ? 1 : 0) + "]";
}

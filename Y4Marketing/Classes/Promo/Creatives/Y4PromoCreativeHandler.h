#pragma once
// The preparation of one page creative (a background image and an optional overlay), over the
// shared image handlers. It joins its two image outcomes into one: one start, then one end (the
// first error seen, else a cancel, else a finish without data); the bytes are read back through the
// handler. Made and owned by the preparer; any thread. Lock order: this handler, then its image
// handlers.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeData.h"

class Y4PromoCreativeHandler : public std::enable_shared_from_this<Y4PromoCreativeHandler> {
public:
    using Feedback = Y4PromoCreativeImageHandler::Feedback;
    using DataPtr = Y4PromoCreativeImageHandler::DataPtr;

    // Throws std::invalid_argument("data must not be nil"). An empty overlay URL counts as no overlay.
    Y4PromoCreativeHandler(std::shared_ptr<Y4PromoCreativeData> data,
                           const std::shared_ptr<Y4PromoCreativeImageHandlerPool>& handlerPool,
                           const std::string& cachePath);
    virtual ~Y4PromoCreativeHandler() = default;

    DataPtr backgroundImageData() const;
    // None without an overlay.
    DataPtr overlayImageData() const;
    bool shouldUseOverlayImage() const { return m_overlayImageHandler != nullptr; }
    bool isPreparing() const;
    bool isDone() const;
    bool isReady() const;
    // A ready creative is never prepared again, not even when forced.
    bool canPrepare(bool forced) const;
    // A refused request gets a start and a cancel. Without a feedback the outcomes are dropped.
    void prepareAsyncWithFeedbackAndForced(const Feedback& feedback, bool forced);
    void prepareWithFeedbackAndForced(const Feedback& feedback, bool forced);

    void checkStartedAndCallback(const Feedback& feedback);
    void checkCanceledAndCallback(const Feedback& feedback);
    void checkFinishedAndCallback(const Feedback& feedback);
    void checkErrorAndCallback(const pf::Error& error, const Feedback& feedback);

    const std::shared_ptr<Y4PromoCreativeData>& creativeData() const { return m_creativeData; }
    const std::shared_ptr<Y4PromoCreativeImageHandler>& backgroundImageHandler() const {
        return m_backgroundImageHandler;
    }
    const std::shared_ptr<Y4PromoCreativeImageHandler>& overlayImageHandler() const { return m_overlayImageHandler; }
    std::string description() const;

private:
    enum class End { Cancel, Finish, Error };
    void checkEnd(End end, const std::optional<pf::Error>& error, const Feedback& feedback);

    mutable std::recursive_mutex m_lock;
    bool m_preparingRequested = false;
    bool m_firstStarted = false;
    bool m_firstCanceled = false;
    bool m_firstFinished = false;
    std::optional<pf::Error> m_firstError;
    std::shared_ptr<Y4PromoCreativeImageHandler> m_backgroundImageHandler;
    std::shared_ptr<Y4PromoCreativeImageHandler> m_overlayImageHandler;
    const std::shared_ptr<Y4PromoCreativeData> m_creativeData;
};

class Y4NewsCreativeHandler : public Y4PromoCreativeHandler {
public:
    using Y4PromoCreativeHandler::Y4PromoCreativeHandler;
    std::shared_ptr<Y4NewsCreativeData> newsCreativeData() const {
        return std::dynamic_pointer_cast<Y4NewsCreativeData>(creativeData());
    }
};

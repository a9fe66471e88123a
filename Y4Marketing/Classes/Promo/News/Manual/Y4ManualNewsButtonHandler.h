#pragma once
// The preparation of one grid-button creative (one image), over the shared image handlers. Made and
// owned by the buttons preparer; any thread. Lock order: this handler, then its image handler.
#include <memory>
#include <mutex>
#include <string>

#include "Y4Marketing/Classes/Promo/Creatives/Images/Y4PromoCreativeImageHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"

class Y4ManualNewsButtonHandler : public std::enable_shared_from_this<Y4ManualNewsButtonHandler> {
public:
    using Feedback = Y4PromoCreativeImageHandler::Feedback;
    using DataPtr = Y4PromoCreativeImageHandler::DataPtr;
    static constexpr const char* kNoButtonImageError = "Error button image url is empty";

    // Throws std::invalid_argument("data must not be nil"). A button without an image URL can never
    // be ready: it is done from the start, and a forced preparation ends in an error.
    Y4ManualNewsButtonHandler(std::shared_ptr<Y4ManualNewsCreativeData> data,
                              const std::shared_ptr<Y4PromoCreativeImageHandlerPool>& handlerPool,
                              const std::string& cacheDir);

    DataPtr buttonImageData() const;
    bool isPreparing() const;
    bool isDone() const;
    bool isReady() const;
    bool canPrepare(bool forced) const;
    void prepareAsyncWithFeedbackAndForced(const Feedback& feedback, bool forced);
    void prepareWithFeedbackAndForced(const Feedback& feedback, bool forced);

    const std::shared_ptr<Y4ManualNewsCreativeData>& creativeData() const { return m_creativeData; }
    const std::shared_ptr<Y4PromoCreativeImageHandler>& buttonImageHandler() const { return m_buttonImageHandler; }
    std::string description() const;

private:
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<Y4PromoCreativeImageHandler> m_buttonImageHandler;
    const std::shared_ptr<Y4ManualNewsCreativeData> m_creativeData;
};

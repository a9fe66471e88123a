/*
 * Forwards each task event to the std::function stored for it, on the calling thread and before
 * returning. The factory moves its five callbacks into the constructor, which stores them; each
 * event method then tests its own member and calls it if set.
 */
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"

#include "PlumoSdk/Common/Utils/PlumoLogger.h"

std::shared_ptr<PlumoBlockTaskFeedback>
PlumoBlockTaskFeedback::feedbackWithOnStartBlockOnCancelBlockOnResultsBlockOnFinishBlockAndOnErrorBlock(
    VoidBlock onStart, VoidBlock onCancel, ObjectBlock onResults, ObjectBlock onFinish, ErrorBlock onError) {
    return std::make_shared<PlumoBlockTaskFeedback>(std::move(onStart), std::move(onCancel), std::move(onResults),
                                                    std::move(onFinish), std::move(onError));
}

PlumoBlockTaskFeedback::PlumoBlockTaskFeedback(VoidBlock onStart, VoidBlock onCancel, ObjectBlock onResults,
                                               ObjectBlock onFinish, ErrorBlock onError)
    : m_onStart(std::move(onStart)), m_onCancel(std::move(onCancel)), m_onResults(std::move(onResults)),
      m_onFinish(std::move(onFinish)), m_onError(std::move(onError)) {}

PlumoBlockTaskFeedback::~PlumoBlockTaskFeedback() {
    PlumoLogger::logDealloc("PlumoBlockTaskFeedback", this);
}

void PlumoBlockTaskFeedback::onStart() {
    // Calling an empty std::function throws std::bad_function_call, so this test is what lets a
    // caller leave a callback out. The four methods below test for the same reason.
    if (m_onStart)
        m_onStart();
}
void PlumoBlockTaskFeedback::onCancel() {
    if (m_onCancel)
        m_onCancel();
}
void PlumoBlockTaskFeedback::onResults(const std::any& results) {
    if (m_onResults)
        m_onResults(results);
}
void PlumoBlockTaskFeedback::onFinish(const std::any& result) {
    if (m_onFinish)
        m_onFinish(result);
}
void PlumoBlockTaskFeedback::onError(const pf::Error& error) {
    if (m_onError)
        m_onError(error);
}

/*
 * Passes a request's delegate calls on to the current task feedback and drops them while none is
 * set. attachTo registers the object for both kinds of report, so it must already be owned by a
 * shared_ptr.
 */
#include "Classes/Sharing/Online/Y4TaskFeedbackHttpRequestDelegate.h"

#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

void Y4TaskFeedbackHttpRequestDelegate::attachTo(pf::HttpFormRequest& request) {
    request.setDelegate(std::static_pointer_cast<pf::HttpRequestDelegate>(shared_from_this()));
    request.setUploadProgressDelegate(std::static_pointer_cast<pf::HttpUploadProgressDelegate>(shared_from_this()));
}

void Y4TaskFeedbackHttpRequestDelegate::requestStarted(pf::HttpFormRequest& request) {
    // Retries after a time-out are the same task: announce only the first try.
    if (request.retryCount() <= 1)
        if (auto f = m_feedback)
            f->onStart();
}

void Y4TaskFeedbackHttpRequestDelegate::requestFinished(pf::HttpFormRequest& request) {
    // The local copy keeps the feedback alive if its own callback replaces it through setFeedback.
    if (auto f = m_feedback)
        f->onFinish(request.shared_from_this());
}

void Y4TaskFeedbackHttpRequestDelegate::requestFailed(pf::HttpFormRequest& request) {
    auto f = m_feedback;
    if (!f)
        return;
    const auto& e = request.error();
    // The domain is compared as well as the code, since another domain may use the same number for
    // a different error.
    if (e && e->domain == pf::kHttpRequestErrorDomain &&
        e->code == static_cast<int>(pf::HttpRequestErrorType::RequestCancelled))
        f->onCancel();
    else
        f->onError(e.value_or(pf::Error{pf::kHttpRequestErrorDomain,
                                        static_cast<int>(pf::HttpRequestErrorType::ConnectionFailure), "failed"}));
}

void Y4TaskFeedbackHttpRequestDelegate::setProgress(float progress) {
    auto f = m_feedback;
    // Progress starts from 0, so reports of 0, 0.4, 0.4 and 1 pass on just 0.4 and 1.
    if (!f || !f->respondsToOnProgressChange() || progress == m_lastProgress)
        return;
    f->onProgressChange(progress);
    m_lastProgress = progress;
}

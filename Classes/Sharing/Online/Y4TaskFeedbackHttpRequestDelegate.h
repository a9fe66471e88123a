#pragma once
// Turns an upload request's reports into a task feedback: the first try's start, the end (a
// cancelled request ends as a cancel, any other failure as an error, an answer as a finish with the
// request) and each new progress value. The base of the uploaders; they set the feedback before a
// request starts and replace it per request. Shared object; main thread (where requests report).
#include <memory>

#include "Platform/Net/HttpFormRequest.h"

class Y4TaskFeedback;

class Y4TaskFeedbackHttpRequestDelegate : public pf::HttpRequestDelegate,
                                          public pf::HttpUploadProgressDelegate,
                                          public std::enable_shared_from_this<Y4TaskFeedbackHttpRequestDelegate> {
public:
    const std::shared_ptr<Y4TaskFeedback>& feedback() const { return m_feedback; }
    // A new feedback follows a new request: its progress starts again from 0, so a value the
    // previous request reached (the small opening request's 1.0) does not hide the new one's.
    void setFeedback(std::shared_ptr<Y4TaskFeedback> f) {
        m_feedback = std::move(f);
        m_lastProgress = 0;
    }
    float lastProgress() const { return m_lastProgress; }

    void requestStarted(pf::HttpFormRequest& request) override;
    // The feedback's result is the request (a std::shared_ptr<pf::HttpFormRequest>).
    void requestFinished(pf::HttpFormRequest& request) override;
    void requestFailed(pf::HttpFormRequest& request) override;
    void setProgress(float progress) override;

protected:
    // Makes this object the request's delegate and progress delegate.
    void attachTo(pf::HttpFormRequest& request);

private:
    std::shared_ptr<Y4TaskFeedback> m_feedback;
    float m_lastProgress = 0;
};

/*
 * Sends an upload through the HTTP client and reports its course to weakly held delegates.
 * Starting encodes the form once; each try then sends a copy of the same body, and its completion
 * either begins the next try or ends the request. The request owns itself from start to that end,
 * while the client's callbacks hold it weakly. The flags have no lock, since it all runs on the
 * main thread.
 */
#include "Platform/Net/HttpFormRequest.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/MultipartForm.h"

namespace pf {

namespace {
HttpClient* s_client = nullptr; // tests only
HttpClient& client() {
    return s_client ? *s_client : HttpClient::shared();
}
} // namespace

void HttpFormRequest::setClientForTests(HttpClient* c) {
    s_client = c;
}

std::shared_ptr<HttpFormRequest> HttpFormRequest::requestWithURL(const std::string& url) {
    return std::shared_ptr<HttpFormRequest>(new HttpFormRequest(url));
}

void HttpFormRequest::addPostValue(const std::string& key, const std::string& value) {
    m_form.push_back({key, value, {}, {}, false});
    if (m_method == "GET")
        m_method = "POST";
}

void HttpFormRequest::addData(std::string bytes, const std::string& fileName, const std::string& contentType,
                              const std::string& key) {
    m_form.push_back({key, std::move(bytes), fileName, contentType, true});
    if (m_method == "GET")
        m_method = "POST";
}

void HttpFormRequest::startAsynchronous() {
    // A request runs once: a second start while running, or after its end or cancel, does nothing.
    if (m_self || m_finished || m_cancelled)
        return;
    m_self = shared_from_this();
    if (!m_form.empty()) {
        MultipartForm form;
        // File bytes are moved out, so the parts can be encoded only once; retries rely on m_body.
        // The encoded form replaces a body given with setPostBody.
        for (auto& p : m_form) {
            if (p.isFile)
                form.addFile(p.key, p.fileName, p.contentType, std::move(p.value));
            else
                form.addField(p.key, p.value);
        }
        m_form.clear();
        m_body = form.body();
        m_headers.set("Content-Type", form.contentType());
    }
    startTry();
}

void HttpFormRequest::startTry() {
    ++m_try;
    HttpRequest req;
    req.url = m_url;
    req.method = m_method;
    req.headers = m_headers;
    // Copied rather than moved, because a retry sends it again.
    req.body = m_body;
    req.timeout = m_timeout;
    req.followRedirects = false;
    std::weak_ptr<HttpFormRequest> weak = weak_from_this();
    HttpCallbacks callbacks;
    callbacks.onUploadProgress = [weak](std::int64_t sent, std::int64_t total) {
        auto self = weak.lock();
        // A total of zero would make the division below meaningless.
        if (!self || self->m_cancelled || total <= 0)
            return;
        if (auto d = self->m_progress.lock())
            d->setProgress(static_cast<float>(static_cast<double>(sent) / static_cast<double>(total)));
    };
    callbacks.onComplete = [weak](HttpResult& result) {
        if (auto self = weak.lock())
            self->completed(result);
    };
    Error refusal;
    m_task = client().send(std::move(req), std::move(callbacks), &refusal);
    if (!m_task) {
        // Reported on the next turn, as a transfer failure would be.
        RunLoop::main().post([self = shared_from_this(), refusal] {
            // A cancel before this turn has already told the delegate, so a second report is held
            // back.
            if (!self->m_cancelled && !self->m_finished)
                self->fail(HttpRequestErrorType::UnableToCreateRequest, refusal.message);
        });
        return;
    }
    // The try number is captured because a retry may begin before this turn comes: a post from try
    // 1 then finds m_try at 2 and leaves the announcement to the later try.
    RunLoop::main().post([self = shared_from_this(), attempt = m_try] {
        if (self->m_cancelled || self->m_finished || self->m_try != attempt)
            return;
        self->announceStart();
    });
}

void HttpFormRequest::announceStart() {
    if (m_announcedTry == m_try)
        return;
    m_announcedTry = m_try;
    if (auto d = m_delegate.lock())
        d->requestStarted(*this);
}

void HttpFormRequest::completed(HttpResult& result) {
    if (m_cancelled || m_finished)
        return;
    // A quick transfer can end before the turn that tells of its start.
    announceStart();
    // The delegate may have cancelled from within requestStarted, which has already reported the
    // end.
    if (m_cancelled || m_finished)
        return;
    if (result.error) {
        if (result.error->code == static_cast<int>(HttpErrorCode::TimedOut)) {
            // With m_retries at 2, tries 1 and 2 lead to another and try 3 fails, so three are
            // sent in all. Other errors are not retried.
            if (m_try <= m_retries) {
                startTry();
                return;
            }
            fail(HttpRequestErrorType::RequestTimedOut, "The request timed out");
            return;
        }
        fail(HttpRequestErrorType::ConnectionFailure, result.error->message);
        return;
    }
    // An answer of any status counts as finished, 404 included; the delegate has to look at the
    // status itself.
    m_finished = true;
    m_status = result.status;
    m_responseHeaders = std::move(result.headers);
    m_responseData = std::move(result.body);
    // Emptying m_self ends the self-ownership; the local keeps the request alive until the
    // delegate returns.
    auto hold = std::move(m_self);
    m_task.reset();
    if (auto d = m_delegate.lock())
        d->requestFinished(*this);
}

void HttpFormRequest::fail(HttpRequestErrorType type, const std::string& message) {
    m_finished = true;
    m_error = Error{kHttpRequestErrorDomain, static_cast<int>(type), message};
    auto hold = std::move(m_self);
    // A request cancelled before its start has no m_self, so a fresh reference covers the delegate
    // call.
    if (!hold)
        hold = shared_from_this();
    m_task.reset();
    if (auto d = m_delegate.lock())
        d->requestFailed(*this);
}

void HttpFormRequest::cancel() {
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    if (m_task)
        m_task->cancel();
    fail(HttpRequestErrorType::RequestCancelled, "The request was cancelled");
}

} // namespace pf

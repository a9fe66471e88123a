#pragma once
// A request object over the HTTP client for uploads: a method, headers and either a plain body or
// form fields and file parts (sent as multipart/form-data), a time-out after which it is tried
// again a given number of times, cancel, and a delegate that hears its start (once per try), its
// end and its upload progress. The request holds itself while it runs, so its starter may let it
// go. Started, cancelled and reported on the main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Net/HttpClient.h"

namespace pf {

inline constexpr const char* kHttpRequestErrorDomain = "pf.request";

enum class HttpRequestErrorType {
    ConnectionFailure = 1, // no answer: refused, unreachable, broken off
    RequestTimedOut = 2,   // still timing out after the last retry
    RequestCancelled = 4,  // cancel() ended it
    UnableToCreateRequest = 5,
};

class HttpFormRequest;

class HttpRequestDelegate {
public:
    virtual ~HttpRequestDelegate() = default;
    virtual void requestStarted(HttpFormRequest& /*request*/) {}
    virtual void requestFinished(HttpFormRequest& /*request*/) {}
    virtual void requestFailed(HttpFormRequest& /*request*/) {}
};

class HttpUploadProgressDelegate {
public:
    virtual ~HttpUploadProgressDelegate() = default;
    // The fraction of the body sent, 0 to 1.
    virtual void setProgress(float /*progress*/) {}
};

class HttpFormRequest : public std::enable_shared_from_this<HttpFormRequest> {
public:
    static std::shared_ptr<HttpFormRequest> requestWithURL(const std::string& url);

    const std::string& url() const { return m_url; }
    void setRequestMethod(const std::string& method) { m_method = method; }
    const std::string& requestMethod() const { return m_method; }
    // Replaces a header of the same name (any letter case); the name is sent as spelled here.
    void addRequestHeader(const std::string& name, const std::string& value) { m_headers.set(name, value); }
    const HttpHeaders& requestHeaders() const { return m_headers; }
    void setPostBody(std::string body) { m_body = std::move(body); }
    // Form fields and file parts; any of them makes the body multipart/form-data.
    void addPostValue(const std::string& key, const std::string& value);
    void addData(std::string bytes, const std::string& fileName, const std::string& contentType,
                 const std::string& key);
    void setTimeOutSeconds(double seconds) { m_timeout = seconds; }
    double timeOutSeconds() const { return m_timeout; }
    void setNumberOfTimesToRetryOnTimeout(int times) { m_retries = times; }
    // The try running now: 1 for the first, 2 for the first retry after a time-out, ...
    int retryCount() const { return m_try; }

    void setDelegate(std::weak_ptr<HttpRequestDelegate> d) { m_delegate = std::move(d); }
    void setUploadProgressDelegate(std::weak_ptr<HttpUploadProgressDelegate> d) { m_progress = std::move(d); }

    void startAsynchronous();
    // Stops the request; the delegate hears requestFailed with RequestCancelled before this returns.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }

    // The answer.
    int responseStatusCode() const { return m_status; }
    const HttpHeaders& responseHeaders() const { return m_responseHeaders; }
    const std::vector<std::uint8_t>& responseData() const { return m_responseData; }
    std::string responseString() const { return std::string(m_responseData.begin(), m_responseData.end()); }
    const std::optional<Error>& error() const { return m_error; }

    // Tests: the client transfers go through (the shared one by default).
    static void setClientForTests(HttpClient* client);

private:
    explicit HttpFormRequest(std::string url) : m_url(std::move(url)) {}
    void startTry();
    void fail(HttpRequestErrorType type, const std::string& message);
    void completed(HttpResult& result);
    // Tells the delegate this try has started, once: from the turn after sending, or before its
    // result when the transfer ended first.
    void announceStart();

    std::string m_url;
    std::string m_method = "GET";
    HttpHeaders m_headers;
    std::optional<std::string> m_body;
    struct FormPart {
        std::string key, value, fileName, contentType;
        bool isFile = false;
    };
    std::vector<FormPart> m_form;
    double m_timeout = 60;
    int m_retries = 0;
    int m_try = 0;
    int m_announcedTry = 0;
    std::weak_ptr<HttpRequestDelegate> m_delegate;
    std::weak_ptr<HttpUploadProgressDelegate> m_progress;
    std::shared_ptr<HttpTask> m_task;
    std::shared_ptr<HttpFormRequest> m_self; // while running
    bool m_cancelled = false;
    bool m_finished = false;
    int m_status = 0;
    HttpHeaders m_responseHeaders;
    std::vector<std::uint8_t> m_responseData;
    std::optional<Error> m_error;
};

} // namespace pf

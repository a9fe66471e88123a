#pragma once
// One asynchronous HTTP request of the promotion library and of the code above it: configured by its
// caller, sent once from the main thread, answered by calling the caller's callback with the request.
// A sent request holds itself until its result is delivered; a caller that reads it after delivery
// keeps its own reference. Process-wide, requests share a table of requests in flight keyed by what they
// fetch (equal requests share one connection), a cap on open connections with a first-in-first-out
// waiting list, the network-activity count and the backend host rewriting done at creation.
// Main thread only; the class's shared state has no locks.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Network/Y4DownloadLimits.h"

namespace pf {
class HttpTask;
struct HttpResponseHead;
struct HttpResult;
} // namespace pf

class Y4AsyncHttpRequest : public std::enable_shared_from_this<Y4AsyncHttpRequest> {
public:
    using Callback = std::function<void(Y4AsyncHttpRequest&)>;
    using Headers = std::map<std::string, std::string>;

    static constexpr int kDefaultMaximumConcurrentRequests = 10;
    static constexpr double kDefaultTimeout = 60;

    // The designated creator: with useProxy the URL first passes the backend host rewriting, once.
    static std::shared_ptr<Y4AsyncHttpRequest>
    initWithURLHttpMethodUseProxy(const std::string& url, const std::string& httpMethod, bool useProxy);
    static std::shared_ptr<Y4AsyncHttpRequest> initWithStringURL(const std::string& url);
    static std::shared_ptr<Y4AsyncHttpRequest> initWithURLHttpMethod(const std::string& url,
                                                                     const std::string& httpMethod);
    ~Y4AsyncHttpRequest();

    // Sending. True when the request was started, queued or joined to an equal request; false when it
    // was refused (not the main thread, sent before, or it could not start) or dropped as a duplicate.
    bool sendRequest();
    bool sendRequestWithBody(const std::optional<std::string>& body);
    // Stops a loading request without calling its own callback; its riders are still answered.
    void cancelRequest();

    // The callback runs at delivery while the target lives (a target that is gone is not called). The
    // progress callback (Y4DownloadProgressChanged) runs under the same rule.
    void setCallbackSelectorTarget(Callback callback, std::weak_ptr<const void> target);
    // Without a target: always called.
    void setCallbackSelector(Callback callback);
    const std::weak_ptr<const void>& callbackTarget() const { return m_callbackTarget; }
    // A new target for the callback already set: it is called only while the target lives.
    void setCallbackTarget(std::weak_ptr<const void> target) {
        m_callbackTarget = std::move(target);
        m_hasTarget = true;
    }
    void setDownloadProgressChanged(Callback progress);

    // Results.
    int httpStatus() const { return m_httpStatus; }
    void setHttpStatus(int v) { m_httpStatus = v; }
    const std::optional<pf::Error>& httpError() const { return m_httpError; }
    void setHttpError(const std::optional<pf::Error>& v) { m_httpError = v; }
    const std::shared_ptr<std::vector<std::uint8_t>>& receivedData() const { return m_receivedData; }
    void setReceivedData(std::shared_ptr<std::vector<std::uint8_t>> v) { m_receivedData = std::move(v); }
    const Headers& httpHeaders() const { return m_httpHeaders; }
    int downloadProgress() const { return m_downloadProgress; }
    void setDownloadProgress(int v) { m_downloadProgress = v; }
    std::optional<std::string> getDataAsString() const;
    std::string getErrorString() const;
    std::string getErrorStringWithCodes() const;
    bool isHTTPSuccess() const { return m_httpStatus >= 200 && m_httpStatus <= 299; }

    // Configuration.
    const std::string& urlStr() const { return m_urlStr; }
    void setUrlStr(const std::string& v) { m_urlStr = v; }
    const std::string& httpMethod() const { return m_httpMethod; }
    void setHttpMethod(const std::string& v) { m_httpMethod = v; }
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double v) { m_timeoutInterval = v; }
    const std::shared_ptr<pf::HttpTask>& connection() const { return m_connection; }
    const std::optional<std::string>& base64Auth() const { return m_base64Auth; }
    void setBase64Auth(const std::optional<std::string>& v) { m_base64Auth = v; }
    bool isContentTypeJSON() const { return m_isContentTypeJSON; }
    void setIsContentTypeJSON(bool v) { m_isContentTypeJSON = v; }
    bool acceptEncodingGZip() const { return m_acceptEncodingGZip; }
    void setAcceptEncodingGZip(bool v) { m_acceptEncodingGZip = v; }
    const std::string& requestIdStr() const { return m_requestIdStr; }
    void setRequestIdStr(const std::string& v) { m_requestIdStr = v; }
    int requestId() const { return m_requestId; }
    void setRequestId(int v) { m_requestId = v; }
    // The caller's own object, carried untouched.
    const std::any& userParams() const { return m_userParams; }
    void setUserParams(std::any v) { m_userParams = std::move(v); }
    const std::optional<std::string>& requestBody() const { return m_requestBody; }
    void setRequestBody(const std::optional<std::string>& v) { m_requestBody = v; }
    const std::string& requestKey() const { return m_requestKey; }
    void setRequestKey(const std::string& v) { m_requestKey = v; }
    const std::vector<std::shared_ptr<Y4AsyncHttpRequest>>& otherEqualRequests() const { return m_otherEqualRequests; }
    bool callbackDisbledIfEqualRequestInProgress() const { return m_callbackDisbledIfEqualRequestInProgress; }
    void setCallbackDisbledIfEqualRequestInProgress(bool v) { m_callbackDisbledIfEqualRequestInProgress = v; }
    bool redirectDisabled() const { return m_redirectDisabled; }
    void setRedirectDisabled(bool v) { m_redirectDisabled = v; }
    bool doingCallback() const { return m_doingCallback; }
    // Kept for callers that hold the request after delivery; ownership is shared, so a caller that keeps
    // its own reference keeps the request whatever this says.
    bool doNotAutoreleaseInCallback() const { return m_doNotAutoreleaseInCallback; }
    void setDoNotAutoreleaseInCallback(bool v) { m_doNotAutoreleaseInCallback = v; }
    // Before sending: extra request headers. After a response: the response's header fields.
    void setHttpHeaders(const Headers& v) { m_httpHeaders = v; }
    // Stored; the HTTP stack keeps no response cache, so no policy changes what is fetched.
    std::uint32_t customCachePolicy() const { return m_customCachePolicy; }
    void setCustomCachePolicy(std::uint32_t v) { m_customCachePolicy = v; }
    const std::string& resumableDLFilePath() const { return m_resumableDLFilePath; }
    // Refused like setFile once the request is sent.
    bool setResumableDLFilePath(const std::string& v);
    // The bytes the answer may bring (decoded) and the seconds its whole transfer may take; without it
    // the HTTP client's defaults hold. An answer past it fails with the client's TooLarge or TimedOut error.
    void setDownloadLimit(const Y4DownloadLimit& limit) { m_downloadLimit = limit; }
    const Y4DownloadLimit& downloadLimit() const { return m_downloadLimit; }
    const std::optional<std::string>& userAgentOverride() const { return m_userAgentOverride; }
    void setUserAgentOverride(const std::optional<std::string>& v) { m_userAgentOverride = v; }
    const std::string& customRequestHash() const { return m_customRequestHash; }
    void setCustomRequestHash(const std::string& v) { m_customRequestHash = v; }
    const std::string& expectedDataRange() const { return m_expectedDataRange; }
    void setExpectedDataRange(const std::string& v) { m_expectedDataRange = v; }
    // The file a resumable download is writing (the HTTP client holds the handle); none otherwise.
    std::optional<std::string> file() const {
        return m_fileOpen ? std::optional<std::string>(m_resumableDLFilePath) : std::nullopt;
    }
    // Before sending: the file the download is to write (none: the body comes into memory). From sending
    // until delivery the HTTP client owns the file and the table knows the request by it, so a change is
    // refused (logged, false).
    bool setFile(const std::optional<std::string>& path);
    std::int64_t expectedContentLength() const { return m_expectedContentLength; }
    std::int64_t receivedDataLength() const { return m_receivedDataLength; }

    // Class operations.
    static void setMaximumConcurrentRequests(int maximum);
    static int maximumConcurrentRequests();
    static void checkForPendingRequests();
    static void setBasicAuthHeaderBase64hash(Headers& requestHeaders, const std::optional<std::string>& base64hash);
    static std::string userAgent();
    static std::string userAgentWithGzip();
    // Diagnostics and tests: the shared state's sizes.
    static int openConnectionsCount();
    static std::size_t requestsInTableCount();
    static std::size_t waitingRequestsCount();
    // Tests only: cancels every request and empties the shared state.
    static void resetForTests();

    // The key of the in-flight table for this request and body.
    std::string requestHashWithBody(const std::optional<std::string>& body) const;

private:
    Y4AsyncHttpRequest() = default;
    bool makeRequestWithBody(const std::optional<std::string>& body, pf::Error* refusal);
    void addEqualRequest(const std::shared_ptr<Y4AsyncHttpRequest>& request);
    void updateProgress();
    void callProgressUpdate();
    void doCallbackCall();
    void releaseTableEntry();

    void didReceiveResponse(const pf::HttpResponseHead& head);
    void didReceiveData(const std::uint8_t* data, std::size_t size);
    void didReceiveProgress(std::int64_t received, std::int64_t expected);
    void didComplete(pf::HttpResult& result);

    std::string m_urlStr;
    std::string m_httpMethod;
    double m_timeoutInterval = kDefaultTimeout;
    std::shared_ptr<pf::HttpTask> m_connection;
    std::shared_ptr<std::vector<std::uint8_t>> m_receivedData;
    std::optional<pf::Error> m_httpError;
    std::optional<std::string> m_base64Auth;
    int m_httpStatus = 0;
    bool m_isContentTypeJSON = true;
    bool m_acceptEncodingGZip = false;
    Callback m_callback;
    Callback m_progressCallback;
    std::weak_ptr<const void> m_callbackTarget;
    bool m_hasTarget = false;
    std::string m_requestIdStr;
    int m_requestId = 0;
    std::any m_userParams;
    std::optional<std::string> m_requestBody;
    std::string m_requestKey;
    std::vector<std::shared_ptr<Y4AsyncHttpRequest>> m_otherEqualRequests;
    bool m_callbackDisbledIfEqualRequestInProgress = false;
    bool m_redirectDisabled = false;
    bool m_redirectDelivered = false;
    bool m_doingCallback = false;
    std::int64_t m_expectedContentLength = 0;
    std::int64_t m_receivedDataLength = 0;
    bool m_doNotAutoreleaseInCallback = false;
    Headers m_httpHeaders;
    std::uint32_t m_customCachePolicy = 0;
    std::string m_resumableDLFilePath;
    int m_downloadProgress = 0;
    std::optional<std::string> m_userAgentOverride;
    std::string m_customRequestHash;
    std::string m_expectedDataRange;
    Y4DownloadLimit m_downloadLimit; // zeros: the client's defaults

    bool m_sent = false;                        // sending is allowed once
    bool m_activityCounted = false;             // this request holds one unit of the activity count
    bool m_connectionCounted = false;           // this request counts among the open connections
    bool m_lengthKnown = false;                 // the response gave the body's length
    bool m_transferFinished = false;            // the transfer ended normally (not failed or cancelled)
    bool m_fileOpen = false;                    // a resumable download is writing its file
    std::shared_ptr<Y4AsyncHttpRequest> m_self; // held from sending until delivery
};

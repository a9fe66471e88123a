/*
 * Sends HTTP requests, shares one transfer among equal ones and queues those over the connection
 * limit. A send computes a key and looks it up in the in-flight table: a match makes the request a
 * rider on the first one, otherwise it enters the table and starts or waits. Connection events
 * fill in status, headers and body or file progress, and each ending goes through doCallbackCall,
 * which answers the sender, then the riders, then frees the table entry and lets waiting requests
 * start. A request holds itself through m_self from the send until that point.
 */
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"

#include <cstdio>
#include <deque>
#include <filesystem>

#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4NetworkActivityIndicator.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

constexpr std::size_t kInitialBodyCapacity = 10240;
// didComplete puts these two codes and domains in place of the HTTP client's own, so callers see
// them for download failures.
constexpr int kFileWriteErrorCode = 88;
constexpr int kRangeNotSatisfiableCode = 89;
constexpr const char* kFileWriteErrorDomain = "Download error: File write error";
constexpr const char* kRangeNotSatisfiableDomain = "Download error: Requested Range Not Satisfiable";

// The class's process-wide state (main thread only).
struct SharedState {
    int maximumConcurrent = Y4AsyncHttpRequest::kDefaultMaximumConcurrentRequests;
    int openConnections = 0;
    // Keyed by requestHashWithBody. A waiting request is in this table as well as in the queue, so
    // an equal one can ride on it before it has started.
    std::map<std::string, std::shared_ptr<Y4AsyncHttpRequest>> inFlight;
    std::deque<std::shared_ptr<Y4AsyncHttpRequest>> waiting;
};

SharedState& shared() {
    // Never deleted, so the state stays usable while other static objects are destroyed at process
    // end.
    static SharedState* state = new SharedState();
    return *state;
}

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

std::string formatTimeout(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", seconds);
    return buf;
}

} // namespace

// --- Creation

std::shared_ptr<Y4AsyncHttpRequest> Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy(const std::string& url,
                                                                                      const std::string& httpMethod,
                                                                                      bool useProxy) {
    std::shared_ptr<Y4AsyncHttpRequest> r(new Y4AsyncHttpRequest());
    // The proxy rewrite comes first, so that the address it returns also goes through the scheme
    // change.
    std::string u = useProxy ? Y4HttpProxyHelper::getUrl(url) : url;
    r->m_urlStr = Y4URLUtils::changeURLStringSchemeToHTTPS(u);
    r->m_httpMethod = httpMethod;
    r->m_timeoutInterval = kDefaultTimeout;
    r->m_isContentTypeJSON = true;
    return r;
}

std::shared_ptr<Y4AsyncHttpRequest> Y4AsyncHttpRequest::initWithStringURL(const std::string& url) {
    return initWithURLHttpMethodUseProxy(url, "GET", true);
}

std::shared_ptr<Y4AsyncHttpRequest> Y4AsyncHttpRequest::initWithURLHttpMethod(const std::string& url,
                                                                              const std::string& httpMethod) {
    return initWithURLHttpMethodUseProxy(url, httpMethod, true);
}

Y4AsyncHttpRequest::~Y4AsyncHttpRequest() {
    // A connection still present here has not ended; cancelling it stops a transfer whose result
    // nobody could receive.
    if (m_connection)
        m_connection->cancel();
}

// --- Callbacks

void Y4AsyncHttpRequest::setCallbackSelectorTarget(Callback callback, std::weak_ptr<const void> target) {
    m_callback = std::move(callback);
    m_callbackTarget = std::move(target);
    // An empty weak pointer and one whose target died both report expired. This flag tells them
    // apart: without a target the callback runs, with a dead one it is skipped.
    m_hasTarget = true;
}

void Y4AsyncHttpRequest::setCallbackSelector(Callback callback) {
    m_callback = std::move(callback);
    m_callbackTarget.reset();
    m_hasTarget = false;
}

void Y4AsyncHttpRequest::setDownloadProgressChanged(Callback progress) {
    m_progressCallback = std::move(progress);
}

// --- Results

std::optional<std::string> Y4AsyncHttpRequest::getDataAsString() const {
    // No buffer (never started, or a download into a file) gives none, while an empty answer gives
    // an empty string.
    if (!m_receivedData)
        return std::nullopt;
    return std::string(m_receivedData->begin(), m_receivedData->end());
}

std::string Y4AsyncHttpRequest::getErrorString() const {
    return m_httpError ? m_httpError->message : std::string("unknown http error");
}

std::string Y4AsyncHttpRequest::getErrorStringWithCodes() const {
    // A transport error takes precedence over the status, for example "NetErr=88,Download error:
    // File write error (disk full)"; without one the text is like "HTTP status code 404".
    if (m_httpError)
        return "NetErr=" + std::to_string(m_httpError->code) + "," + m_httpError->domain + " (" + m_httpError->message +
               ")";
    return "HTTP status code " + std::to_string(m_httpStatus);
}

// --- Class operations

void Y4AsyncHttpRequest::setMaximumConcurrentRequests(int maximum) {
    // Only stores the limit. Raising it starts no waiting request by itself; the next released
    // table entry does that.
    shared().maximumConcurrent = maximum;
}
int Y4AsyncHttpRequest::maximumConcurrentRequests() {
    return shared().maximumConcurrent;
}
int Y4AsyncHttpRequest::openConnectionsCount() {
    return shared().openConnections;
}
std::size_t Y4AsyncHttpRequest::requestsInTableCount() {
    return shared().inFlight.size();
}
std::size_t Y4AsyncHttpRequest::waitingRequestsCount() {
    return shared().waiting.size();
}

void Y4AsyncHttpRequest::setBasicAuthHeaderBase64hash(Headers& requestHeaders,
                                                      const std::optional<std::string>& base64hash) {
    if (base64hash)
        requestHeaders["Authorization"] = "Basic " + *base64hash;
}

std::string Y4AsyncHttpRequest::userAgent() {
    return Y4AppsGridItem::getAppURLScheme() + " " + Y4AppsGridItem::getAppVersion();
}

std::string Y4AsyncHttpRequest::userAgentWithGzip() {
    return userAgent() + " gzip";
}

void Y4AsyncHttpRequest::checkForPendingRequests() {
    SharedState& s = shared();
    // Runs each time a table entry is released. Open connections are counted here, not table
    // entries, because the waiting requests are in the table too.
    while (!s.waiting.empty() && s.openConnections < s.maximumConcurrent) {
        std::shared_ptr<Y4AsyncHttpRequest> next = s.waiting.front();
        // Taken off the queue before it starts: a refused start runs doCallbackCall, which comes
        // back into this function and must not find the same request again.
        s.waiting.pop_front();
        pf::Error refusal;
        if (!next->makeRequestWithBody(next->m_requestBody, &refusal)) {
            // Its sender was told it would be answered: answer it with why it could not start.
            next->m_httpError = refusal;
            next->doCallbackCall();
        }
    }
}

void Y4AsyncHttpRequest::resetForTests() {
    SharedState& s = shared();
    // The tables are moved into locals first, so the requests stay alive while their connections
    // and self-holds are undone. No callback runs for them.
    auto inFlight = std::move(s.inFlight);
    auto waiting = std::move(s.waiting);
    s = SharedState();
    for (auto& [key, r] : inFlight) {
        if (r->m_connection)
            r->m_connection->cancel();
        r->m_connection.reset();
        for (auto& rider : r->m_otherEqualRequests)
            rider->m_self.reset();
        r->m_otherEqualRequests.clear();
        r->m_self.reset();
    }
    for (auto& r : waiting)
        r->m_self.reset();
    Y4NetworkActivityIndicator::init();
}

// --- Sending

std::string Y4AsyncHttpRequest::requestHashWithBody(const std::optional<std::string>& body) const {
    // A custom hash replaces the whole key, so body, credentials and file no longer tell requests
    // apart; the caller has to choose one that does.
    if (!isBlank(m_customRequestHash))
        return m_customRequestHash;
    const std::string bodyHash = body ? Y4URLUtils::sha1StringWithString(*body) : std::string("(null)");
    // Requests that send other credentials (the auth text, or headers, which can carry them) are
    // different requests: sharing one answer would hand one caller what was fetched for another.
    // Compression and the user agent change how the same answer travels, not what it is.
    std::string sent = m_base64Auth ? "auth=" + *m_base64Auth + "\n" : std::string("noauth\n");
    for (const auto& [name, value] : m_httpHeaders)
        sent += name + ":" + value + "\n";
    // A download into a file is another request than one into memory (or into another file, or
    // resumed from elsewhere): a rider would be told "done" with nothing written where it asked.
    if (!m_resumableDLFilePath.empty()) {
        // The size already on disk is where a resumed download goes on, so it belongs to the key:
        // 4096 bytes give "Range:bytes=4096-". A missing file gives an error code instead of an
        // exception and counts as 0.
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_resumableDLFilePath, ec);
        sent += "file=" + m_resumableDLFilePath + "\nRange:bytes=" + std::to_string(ec ? 0 : size) + "-\n";
    }
    // Only one of the two follows a redirect; the other answers with it.
    sent += m_redirectDisabled ? "noredirect\n" : "redirect\n";
    // For a JSON GET without a body and a 30-second timeout the key starts "GET301(null)",
    // followed by the address, "#" and the hash of the parts above. Timeouts are rounded to whole
    // seconds, so 30.2 and 30.4 give the same key.
    return m_httpMethod + formatTimeout(m_timeoutInterval) + (m_isContentTypeJSON ? "1" : "0") + bodyHash + m_urlStr +
           "#" + Y4URLUtils::sha1StringWithString(sent);
}

bool Y4AsyncHttpRequest::setFile(const std::optional<std::string>& path) {
    return setResumableDLFilePath(path.value_or(std::string()));
}

bool Y4AsyncHttpRequest::setResumableDLFilePath(const std::string& path) {
    // The path is part of the key and decides where the bytes go, so it is fixed from the send
    // until delivery begins.
    if (m_sent && !m_doingCallback) {
        pf::Log::warning("Y4AsyncHttpRequest: the file of " + m_urlStr + " cannot change while it is sent");
        return false;
    }
    m_resumableDLFilePath = path;
    return true;
}

bool Y4AsyncHttpRequest::sendRequest() {
    return sendRequestWithBody(std::nullopt);
}

bool Y4AsyncHttpRequest::sendRequestWithBody(const std::optional<std::string>& body) {
    // A request waiting for a connection has no body buffer yet, so "sent before" is its own flag.
    if (m_sent || m_receivedData || !pf::RunLoop::main().isMainThread())
        return false;
    SharedState& s = shared();
    const std::string key = requestHashWithBody(body);
    auto found = s.inFlight.find(key);
    if (found != s.inFlight.end()) {
        std::shared_ptr<Y4AsyncHttpRequest> first = found->second;
        // A request that is already delivering takes no more riders, since its rider list may have
        // been handed out. An equal request sent from inside its callback therefore gets false.
        if (m_callbackDisbledIfEqualRequestInProgress || first->m_doingCallback)
            return false; // dropped: never called back
        m_sent = true;
        // The rider keeps itself alive until it is answered. It gets no key and no connection of
        // its own, so cancelRequest does nothing on it and releaseTableEntry returns early.
        m_self = shared_from_this();
        first->addEqualRequest(m_self);
        Y4NetworkActivityIndicator::on();
        m_activityCounted = true;
        return true;
    }

    m_sent = true;
    m_self = shared_from_this();
    // Stored because it could not be computed again later: didReceiveResponse replaces the request
    // headers in m_httpHeaders with those of the answer, and a download changes the file's size.
    m_requestKey = key;
    s.inFlight[key] = m_self;
    // The table already contains this request, so with a maximum of 4 the fourth entry goes to the
    // queue. Entries that are themselves waiting count too. A negative maximum becomes a huge
    // unsigned number and queues nothing.
    if (static_cast<unsigned>(s.inFlight.size()) < static_cast<unsigned>(s.maximumConcurrent)) {
        if (makeRequestWithBody(body, nullptr))
            return true;
        // Could not start: free its table entry and give up its own hold; the caller has the false.
        auto keep = m_self;
        s.inFlight.erase(m_requestKey);
        m_requestKey.clear();
        m_self.reset();
        return false;
    }
    // Kept for checkForPendingRequests, which starts the request later without its sender. True
    // here means accepted, not started.
    m_requestBody = body;
    s.waiting.push_back(m_self);
    return true;
}

bool Y4AsyncHttpRequest::makeRequestWithBody(const std::optional<std::string>& body, pf::Error* refusal) {
    pf::HttpRequest req;
    req.url = m_urlStr;
    req.method = m_httpMethod;
    req.timeout = m_timeoutInterval;
    // A caller that disables redirects follows each hop itself, so no status is followed for it: 300 to
    // 307 end the request as a refused redirect, a 308 arrives as an answer of its own, Location included.
    req.followRedirects = !m_redirectDisabled;
    if (m_base64Auth)
        req.headers.set("Authorization", "Basic " + *m_base64Auth);
    if (m_isContentTypeJSON) {
        req.headers.set("Accept", "application/json");
        req.headers.set("Content-Type", "application/json");
    }
    if (m_acceptEncodingGZip) {
        req.headers.set("Accept-Encoding", "gzip, deflate");
        req.headers.set("User-Agent", userAgentWithGzip());
        req.acceptCompressed = true;
    }
    if (m_userAgentOverride)
        req.headers.set("User-Agent", *m_userAgentOverride);
    // The custom headers are set last, after the authorization, JSON, gzip and user-agent ones,
    // which matters when the same name is set twice.
    for (const auto& [name, value] : m_httpHeaders)
        req.headers.set(name, value);
    req.body = body;
    req.maxBytes = m_downloadLimit.maxBytes;
    req.deadline = m_downloadLimit.deadline;
    const bool download = !m_resumableDLFilePath.empty();
    if (download)
        req.downloadPath = m_resumableDLFilePath;
    else
        m_receivedData.reset();

    // The callbacks hold the request weakly, so a transfer does not keep it alive and late events
    // are dropped. The locked pointer in each one keeps the object valid until its handler
    // returns, even when delivery gives up the last other hold.
    std::weak_ptr<Y4AsyncHttpRequest> weak = weak_from_this();
    pf::HttpCallbacks callbacks;
    callbacks.onResponse = [weak](const pf::HttpResponseHead& head) {
        if (auto self = weak.lock())
            self->didReceiveResponse(head);
    };
    if (download) {
        callbacks.onProgress = [weak](std::int64_t received, std::int64_t expected) {
            if (auto self = weak.lock())
                self->didReceiveProgress(received, expected);
        };
    } else {
        callbacks.onData = [weak](const std::uint8_t* data, std::size_t size) {
            if (auto self = weak.lock())
                self->didReceiveData(data, size);
        };
    }
    callbacks.onComplete = [weak](pf::HttpResult& result) {
        if (auto self = weak.lock())
            self->didComplete(result);
    };

    pf::Error error;
    std::shared_ptr<pf::HttpTask> task = pf::HttpClient::shared().send(std::move(req), std::move(callbacks), &error);
    // Nothing has been counted yet at this point, so a refused start leaves the activity indicator
    // and the connection count untouched.
    if (!task) {
        pf::Log::warning("Y4AsyncHttpRequest: cannot start " + m_urlStr + ": " + error.message);
        if (refusal)
            *refusal = error;
        return false;
    }
    if (download) {
        // A resumed download starts from what is on disk: with 4096 bytes there, the received
        // length begins at 4096 and the range text is "bytes 4096-".
        m_receivedDataLength = task->resumeOffset();
        m_expectedDataRange = "bytes " + std::to_string(m_receivedDataLength) + "-";
        m_fileOpen = true;
    } else {
        m_receivedData = std::make_shared<std::vector<std::uint8_t>>();
        m_receivedData->reserve(kInitialBodyCapacity);
    }
    m_connection = task;
    Y4NetworkActivityIndicator::on();
    // These two flags record what this request has added to the shared counts, so that delivery
    // takes back exactly that and only once.
    m_activityCounted = true;
    m_connectionCounted = true;
    ++shared().openConnections;
    return true;
}

void Y4AsyncHttpRequest::addEqualRequest(const std::shared_ptr<Y4AsyncHttpRequest>& request) {
    if (m_otherEqualRequests.empty())
        m_otherEqualRequests.reserve(2);
    m_otherEqualRequests.push_back(request);
}

// The callbacks are cleared before delivery, so the sender hears nothing. doCallbackCall must
// still run: it balances the activity indicator, answers the riders, frees the table entry and
// lets a waiting request start.
void Y4AsyncHttpRequest::cancelRequest() {
    if (!m_connection)
        return; // waiting requests and riders are not affected
    m_connection->cancel();
    m_connection.reset();
    m_callback = nullptr;
    m_progressCallback = nullptr;
    m_callbackTarget.reset();
    doCallbackCall();
}

// --- Connection events

void Y4AsyncHttpRequest::didReceiveResponse(const pf::HttpResponseHead& head) {
    if (m_redirectDelivered)
        return;
    m_httpStatus = head.status;
    // From here on the map holds the answer's headers instead of the ones sent. Repeated fields
    // are joined: two values "a" and "b" under one name become "a, b".
    m_httpHeaders.clear();
    for (const auto& h : head.headers.fields()) {
        auto it = m_httpHeaders.find(h.name);
        if (it == m_httpHeaders.end())
            m_httpHeaders.emplace(h.name, h.value);
        else
            it->second += ", " + h.value;
    }
    if (m_redirectDisabled && head.status >= 300 && head.status <= 307) {
        // The caller reads the target from the headers; the redirect itself is refused.
        m_redirectDelivered = true;
        if (m_connection)
            m_connection->cancel();
        m_connection.reset();
        m_transferFinished = true;
        doCallbackCall();
        return;
    }
    // Each response head starts the body afresh, so bytes that came with an earlier head do not
    // end up in front of this one's.
    if (m_receivedData)
        m_receivedData->clear();
    // Whether a length was given is remembered apart, because the stored length is at least 1 to
    // keep the division in updateProgress defined.
    m_lengthKnown = head.contentLength >= 0;
    m_expectedContentLength = head.contentLength > 0 ? head.contentLength : 1;
}

void Y4AsyncHttpRequest::didReceiveData(const std::uint8_t* data, std::size_t size) {
    // The buffer exists only for requests into memory that have started; without it there is
    // nowhere to append.
    if (m_redirectDelivered || !m_receivedData)
        return;
    m_receivedData->insert(m_receivedData->end(), data, data + size);
}

void Y4AsyncHttpRequest::didReceiveProgress(std::int64_t received, std::int64_t expected) {
    if (m_redirectDelivered)
        return;
    m_receivedDataLength = received;
    m_lengthKnown = expected >= 0;
    m_expectedContentLength = expected > 0 ? expected : 1;
    updateProgress();
}

void Y4AsyncHttpRequest::didComplete(pf::HttpResult& result) {
    if (m_redirectDelivered)
        return;
    // The transfer is over, so a cancelRequest from inside the callback finds no connection and
    // does nothing.
    m_connection.reset();
    // When no head was reported but the result has a status, it is replayed as a head. That fills
    // in status and headers, and may end the request as a refused redirect, already delivered by
    // then.
    if (m_httpStatus == 0 && result.status != 0) {
        pf::HttpResponseHead head;
        head.status = result.status;
        head.headers = result.headers;
        head.contentLength = result.expected;
        didReceiveResponse(head);
        if (m_redirectDelivered)
            return;
    }
    // The final counts replace those of the head and the progress events, because doCallbackCall
    // compares the two to decide whether the file is whole.
    if (!m_resumableDLFilePath.empty()) {
        m_receivedDataLength = result.received;
        if (result.expected >= 0) {
            m_lengthKnown = true;
            m_expectedContentLength = result.expected > 0 ? result.expected : 1;
        }
    }
    if (result.error) {
        pf::Error error = *result.error;
        if (error.domain == pf::kHttpErrorDomain && (error.code == static_cast<int>(pf::HttpErrorCode::TooLarge) ||
                                                     error.code == static_cast<int>(pf::HttpErrorCode::TimedOut)))
            pf::Log::warning("Y4AsyncHttpRequest: " + error.message);
        if (error.domain == pf::kHttpErrorDomain) {
            if (error.code == static_cast<int>(pf::HttpErrorCode::FileWriteError))
                error = pf::Error{kFileWriteErrorDomain, kFileWriteErrorCode, error.message};
            else if (error.code == static_cast<int>(pf::HttpErrorCode::RangeNotSatisfiable))
                error = pf::Error{kRangeNotSatisfiableDomain, kRangeNotSatisfiableCode, error.message};
        }
        // A transfer that broke off after a success status such as 200 must not read as a success,
        // so the status becomes -1; an error status is kept.
        if (isHTTPSuccess())
            m_httpStatus = -1;
        m_httpError = error;
    } else {
        m_transferFinished = true;
    }
    doCallbackCall();
}

// --- Progress

void Y4AsyncHttpRequest::updateProgress() {
    // Without a known length the expected value is 1, so a larger received count stops here and no
    // progress is reported.
    if (m_expectedContentLength < 1 || m_receivedDataLength > m_expectedContentLength)
        return;
    // Truncated, not rounded: 512 of 2048 bytes give 25, and 2047 of 2048 give 99. The check below
    // then reports a value only when it changes, not for each piece received.
    const int percent = static_cast<int>(static_cast<float>(m_receivedDataLength) /
                                         static_cast<float>(m_expectedContentLength) * 100.0f);
    if (percent == m_downloadProgress)
        return;
    m_downloadProgress = percent;
    callProgressUpdate();
    for (auto& rider : m_otherEqualRequests) {
        rider->m_downloadProgress = percent;
        rider->callProgressUpdate();
    }
}

void Y4AsyncHttpRequest::callProgressUpdate() {
    // Progress shares the target of the main callback and stops when that target is gone.
    if (!m_progressCallback || (m_hasTarget && m_callbackTarget.expired()))
        return;
    Callback progress = m_progressCallback; // the callback may replace itself
    progress(*this);
}

// --- Delivery

void Y4AsyncHttpRequest::doCallbackCall() {
    auto keep = shared_from_this(); // the last hold may go below
    m_doingCallback = true;

    if (!m_resumableDLFilePath.empty() && m_fileOpen) {
        // A file is whole when the transfer finished and, where the server gave a length, all of it is on
        // disk. A finished transfer without a length is whole too. Only answers that carry the file count.
        const bool carriesFile = m_httpStatus == 200 || m_httpStatus == 206 || m_httpStatus == -1;
        const bool whole = m_transferFinished && (!m_lengthKnown || m_receivedDataLength == m_expectedContentLength);
        if (carriesFile && !whole)
            m_httpStatus = -1;
        m_fileOpen = false;
    }

    if (m_activityCounted) {
        Y4NetworkActivityIndicator::off();
        m_activityCounted = false;
    }

    // Moved out first, so it can run only once. The member is cleared explicitly because a
    // moved-from object's content is unspecified.
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    m_progressCallback = nullptr;
    const bool targetAlive = !m_hasTarget || !m_callbackTarget.expired();
    auto targetHold = m_callbackTarget.lock(); // the target lives through its callback
    if (callback && targetAlive)
        callback(*this);
    // Letting go of the target may destroy it, so this waits until its callback has returned.
    m_callbackTarget.reset();
    targetHold.reset();

    auto riders = std::move(m_otherEqualRequests);
    m_otherEqualRequests.clear();
    for (auto& rider : riders) {
        // The body is a shared pointer, so the sender and the riders see the same buffer; a change
        // made by one is visible to the others.
        rider->m_receivedData = m_receivedData;
        rider->m_httpError = m_httpError;
        rider->m_httpStatus = m_httpStatus;
        rider->m_httpHeaders = m_httpHeaders;
        rider->m_downloadProgress = m_downloadProgress;
        rider->doCallbackCall();
    }

    // Comes after all answers: until then an equal request still finds this entry and is refused,
    // and no waiting request takes the slot. Only then may the self-hold go.
    releaseTableEntry();
    m_self.reset();
}

void Y4AsyncHttpRequest::releaseTableEntry() {
    // Riders have no key, and a released entry has lost its own, so a second call changes nothing.
    if (m_requestKey.empty())
        return;
    SharedState& s = shared();
    auto it = s.inFlight.find(m_requestKey);
    if (it != s.inFlight.end() && it->second.get() == this)
        s.inFlight.erase(it);
    // A waiting request that failed to start was never counted, so it must not lower the number of
    // open connections.
    if (m_connectionCounted && s.openConnections > 0)
        --s.openConnections;
    m_connectionCounted = false;
    m_requestKey.clear();
    // Last, because the loop there needs the lowered count to see the free slot, and it can start
    // or answer other requests before it returns.
    checkForPendingRequests();
}

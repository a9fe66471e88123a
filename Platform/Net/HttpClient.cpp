#include "Platform/Net/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Thread.h"
#include "Platform/Net/ServiceUrl.h"

namespace pf {

namespace {

using Steady = std::chrono::steady_clock;

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The scheme of an absolute URL ("http"), lower-cased; empty when the text does not start with one.
std::string urlScheme(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return lower(url.substr(0, colon));
}

// Checked here rather than by libcurl, so that making a request does not load it: no blanks or
// control characters, "//" then a host (a name, an address or [an IPv6 address]), and a port of
// at most 65535 when one is given.
bool hasValidAuthority(const std::string& url, size_t schemeLength) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return false;
    if (url.compare(schemeLength, 3, "://") != 0)
        return false;
    const size_t begin = schemeLength + 3;
    const size_t end = std::min(url.find_first_of("/?#", begin), url.size());
    std::string authority = url.substr(begin, end - begin);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host = authority, port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        host = authority.substr(1, close - 1);
        if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return false;
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return false;
        port = rest.empty() ? "" : rest.substr(1);
    } else {
        if (const size_t colon = authority.find(':'); colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if (host.empty() || host.find_first_of("<>\"\\^`{|}[]") != std::string::npos)
            return false;
    }
    if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
        (!port.empty() && !pf::integerFromText<std::uint16_t>(port)))
        return false;
    return true;
}

std::optional<std::int64_t> parseLength(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string t = trim(*text);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return pf::integerFromText<std::int64_t>(t);
}

} // namespace

// --- HttpHeaders

void HttpHeaders::set(const std::string& name, const std::string& value) {
    remove(name);
    m_fields.push_back({name, value});
}

void HttpHeaders::add(const std::string& name, const std::string& value) {
    m_fields.push_back({name, value});
}

void HttpHeaders::remove(const std::string& name) {
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [&](const HttpHeader& h) { return equalsIgnoreCase(h.name, name); }),
                   m_fields.end());
}

std::optional<std::string> HttpHeaders::get(const std::string& name) const {
    for (const auto& h : m_fields)
        if (equalsIgnoreCase(h.name, name))
            return h.value;
    return std::nullopt;
}

// --- Transfer state

struct HttpTask::State : std::enable_shared_from_this<HttpTask::State> {
    HttpRequest request;
    HttpCallbacks callbacks; // main thread only
    bool wantsData = false;
    bool wantsProgress = false;
    bool wantsUploadProgress = false;
    std::weak_ptr<HttpClient::Impl> client;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // Holds app time (pf::BackgroundWork) from send until the completion handler has returned, the
    // transfer is cancelled, or its delivery is dropped unrun.
    std::atomic<bool> counted{false};
    void uncount() {
        if (counted.exchange(false))
            BackgroundWork::end();
    }
    std::int64_t resumeOffset = 0;

    // Owned by the worker once the transfer is handed to it.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string bodyStorage;
    int fd = -1;
    bool headDone = false;
    bool discardBody = false;
    bool deleteFile = false;
    int status = 0;
    HttpHeaders headers;
    std::int64_t received = 0;
    std::int64_t expected = -1;
    std::vector<std::uint8_t> body;
    std::optional<Error> error;
    Steady::time_point lastActivity;
    Steady::time_point startedAt;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    std::atomic<bool> progressPending{false};
    std::atomic<std::int64_t> progressReceived{0};
    std::atomic<std::int64_t> progressExpected{-1};
    std::atomic<bool> uploadPending{false};
    std::atomic<std::int64_t> uploadSent{0};

    bool isDownload() const { return !request.downloadPath.empty(); }
    // False, with the error set, once `more` bytes would take the body past its limit.
    bool admits(std::int64_t more) {
        if (received + more <= request.maxBytes)
            return true;
        error = HttpClient::makeError(HttpErrorCode::TooLarge, "the answer from " + request.url +
                                                                   " is larger than its limit of " +
                                                                   std::to_string(request.maxBytes) + " bytes");
        if (isDownload())
            deleteFile = true;
        return false;
    }
    void touch() { lastActivity = Steady::now(); }
    bool prepareTransfer();

    ~State() {
        release();
        uncount();
    }
    void release() {
        if (easy) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (headerList) {
            curl_slist_free_all(headerList);
            headerList = nullptr;
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
    enum class Command { Open, Add, Cancel, Stop };

    // Made by the worker, so that building a client does not load libcurl on the caller's thread.
    std::atomic<CURLM*> multi{nullptr};
    long maxConnectionsPerHost = 0;
    std::int64_t maxBytes = kDefaultMaxBytes;
    double deadline = kDefaultDeadline;
    std::thread worker;
    mutable std::mutex mutex;
    std::condition_variable commandsReady;
    std::deque<std::pair<Command, std::shared_ptr<HttpTask::State>>> commands;
    // Transfers started and not yet delivered or cancelled (main thread's view).
    std::unordered_set<std::shared_ptr<HttpTask::State>> live;
    // Main thread: the worker has been told to open the library (a transfer or openLibrary).
    bool libraryAsked = false;
    // Worker only.
    std::vector<std::shared_ptr<HttpTask::State>> running;

    ~Impl() {
        if (CURLM* m = multi.load())
            curl_multi_cleanup(m);
    }

    void start() {
        worker = std::thread([this] { run(); });
    }

    void stop() {
        push(Command::Stop, nullptr);
        if (worker.joinable())
            worker.join();
    }

    // Transfers still running end without a callback.
    void cancelAndStop() {
        {
            std::lock_guard lock(mutex);
            for (const auto& st : live) {
                st->cancelled = true;
                st->uncount();
            }
            live.clear();
        }
        stop();
    }

    void push(Command c, std::shared_ptr<HttpTask::State> st) {
        {
            std::lock_guard lock(mutex);
            commands.emplace_back(c, std::move(st));
        }
        commandsReady.notify_one();
        // Before the worker has its handle there is nothing to wake: it reads the commands first.
        if (CURLM* m = multi.load())
            curl_multi_wakeup(m);
    }

    void forget(const std::shared_ptr<HttpTask::State>& st) {
        std::lock_guard lock(mutex);
        live.erase(st);
    }

    void run();
    void detach(const std::shared_ptr<HttpTask::State>& st);
    void complete(const std::shared_ptr<HttpTask::State>& st, CURLcode rc);
    int pollTimeoutMs() const;
};

namespace {

std::atomic<double> g_httpDeliveryDelayForTests{0};

// A transfer's hold on app time, let go when the last copy of its delivery goes: after the handler
// ran, or unrun when the main loop drops its tasks.
class HttpDeliveryHold {
public:
    explicit HttpDeliveryHold(std::shared_ptr<HttpTask::State> st) : m_st(std::move(st)) {}
    HttpDeliveryHold(const HttpDeliveryHold&) = delete;
    HttpDeliveryHold& operator=(const HttpDeliveryHold&) = delete;
    ~HttpDeliveryHold() { m_st->uncount(); }

private:
    std::shared_ptr<HttpTask::State> m_st;
};

void postProgress(const std::shared_ptr<HttpTask::State>& st) {
    st->progressReceived = st->received;
    st->progressExpected = st->expected;
    if (!st->wantsProgress || st->progressPending.exchange(true))
        return;
    // Coalesced: one pending notice at a time, reporting the latest counts when it runs.
    RunLoop::main().post([st] {
        st->progressPending = false;
        if (st->cancelled || !st->callbacks.onProgress)
            return;
        st->callbacks.onProgress(st->progressReceived.load(), st->progressExpected.load());
    });
}

bool truncateDownload(HttpTask::State& st) {
    if (::ftruncate(st.fd, 0) != 0 || ::lseek(st.fd, 0, SEEK_SET) < 0) {
        st.error = HttpClient::makeError(HttpErrorCode::FileWriteError,
                                         "cannot truncate " + st.request.downloadPath + ": " + std::strerror(errno));
        return false;
    }
    st.received = 0;
    return true;
}

// The final response's header block is complete. Answers false to stop the transfer.
bool finishHead(const std::shared_ptr<HttpTask::State>& sp) {
    HttpTask::State& st = *sp;
    st.headDone = true;
    std::int64_t length = parseLength(st.headers.get("Content-Length")).value_or(-1);
    if (st.request.acceptCompressed || st.request.headers.contains("Accept-Encoding")) {
        auto enc = st.headers.get("Content-Encoding");
        if (enc && !equalsIgnoreCase(trim(*enc), "identity"))
            length = -1; // the length counts encoded bytes; the body arrives decoded
    }
    bool keepGoing = true;
    if (st.isDownload()) {
        if (st.status == 200) {
            if (st.received > 0 && !truncateDownload(st))
                keepGoing = false;
            st.expected = length;
        } else if (st.status == 206) {
            const std::string range = st.headers.get("Content-Range").value_or("");
            const std::string wanted = "bytes " + std::to_string(st.resumeOffset) + "-";
            if (!range.empty() && st.received > 0 && range.rfind(wanted, 0) != 0 && !truncateDownload(st))
                keepGoing = false;
            st.expected = length >= 0 ? length + st.received : -1;
        } else if (st.status == 416) {
            st.error = HttpClient::makeError(HttpErrorCode::RangeNotSatisfiable, "Requested Range Not Satisfiable");
            st.deleteFile = true;
            keepGoing = false;
        } else {
            // An error page must not be appended to a partial file that a later attempt resumes.
            st.discardBody = true;
            st.expected = length;
        }
    } else {
        st.expected = length;
    }
    // A length given up front that is past the limit fails before any of the body is taken.
    if (keepGoing && length > 0 && !st.discardBody && (!st.isDownload() || st.status == 200 || st.status == 206) &&
        !st.admits(length))
        keepGoing = false;

    HttpResponseHead head;
    head.status = st.status;
    head.headers = st.headers;
    head.contentLength = length;
    char* effective = nullptr;
    if (curl_easy_getinfo(st.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        head.url = effective;
    RunLoop::main().post([sp, head = std::move(head)] {
        if (!sp->cancelled && sp->callbacks.onResponse)
            sp->callbacks.onResponse(head);
    });
    if (keepGoing && st.isDownload() && (st.status == 200 || st.status == 206))
        postProgress(sp);
    return keepGoing;
}

bool isFollowedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Callbacks of curl, on the worker thread, with the running state as their user data.

size_t pfHttpHeaderCallback(char* buffer, size_t size, size_t nitems, void* userdata) {
    const size_t len = size * nitems;
    auto sp = static_cast<HttpTask::State*>(userdata)->shared_from_this();
    HttpTask::State& st = *sp;
    st.touch();
    std::string line(buffer, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (the first, or one after a redirect or an interim answer) starts its head anew.
        st.headers = HttpHeaders();
        st.headDone = false;
        size_t sp1 = line.find(' ');
        std::size_t used = 0;
        st.status = sp1 == std::string::npos
                        ? 0
                        : pf::integerFromText<int>(std::string_view(line).substr(sp1 + 1), &used).value_or(0);
        return len;
    }
    if (st.headDone)
        return len; // trailers
    if (line.empty()) {
        if (st.status >= 100 && st.status < 200)
            return len;
        if (st.request.followRedirects && isFollowedRedirect(st.status) && st.headers.contains("Location"))
            return len;
        return finishHead(sp) ? len : 0;
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos)
        st.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return len;
}

size_t pfHttpWriteCallback(char* buffer, size_t size, size_t nitems, void* userdata) {
    const size_t len = size * nitems;
    auto sp = static_cast<HttpTask::State*>(userdata)->shared_from_this();
    HttpTask::State& st = *sp;
    st.touch();
    if (!st.headDone && !finishHead(sp))
        return 0;
    if (st.isDownload()) {
        if (st.discardBody)
            return len;
        if (!st.admits(static_cast<std::int64_t>(len)))
            return 0;
        if (!writeAll(st.fd, buffer, len)) {
            st.error = HttpClient::makeError(HttpErrorCode::FileWriteError,
                                             "cannot write " + st.request.downloadPath + ": " + std::strerror(errno));
            return 0;
        }
        st.received += static_cast<std::int64_t>(len);
        postProgress(sp);
        return len;
    }
    if (!st.admits(static_cast<std::int64_t>(len)))
        return 0;
    st.received += static_cast<std::int64_t>(len);
    if (st.wantsData) {
        RunLoop::main().post([sp, chunk = std::vector<std::uint8_t>(buffer, buffer + len)] {
            if (!sp->cancelled && sp->callbacks.onData)
                sp->callbacks.onData(chunk.data(), chunk.size());
        });
    } else {
        st.body.insert(st.body.end(), buffer, buffer + len);
    }
    postProgress(sp);
    return len;
}

void postUploadProgress(const std::shared_ptr<HttpTask::State>& st, std::int64_t sent) {
    st->uploadSent = sent;
    if (!st->wantsUploadProgress || st->uploadPending.exchange(true))
        return;
    RunLoop::main().post([st] {
        st->uploadPending = false;
        if (st->cancelled || !st->callbacks.onUploadProgress)
            return;
        st->callbacks.onUploadProgress(st->uploadSent.load(), static_cast<std::int64_t>(st->bodyStorage.size()));
    });
}

int pfHttpProgressCallback(void* clientp, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* st = static_cast<HttpTask::State*>(clientp);
    if (dlnow != st->lastDown || ulnow != st->lastUp) {
        const bool uploaded = ulnow != st->lastUp;
        st->lastDown = dlnow;
        st->lastUp = ulnow;
        st->touch();
        if (uploaded) {
            // The deadline bounds what the peer sends: time spent sending our own body does not count.
            st->startedAt = st->lastActivity;
            postUploadProgress(st->shared_from_this(), static_cast<std::int64_t>(ulnow));
        }
    }
    return 0;
}

} // namespace

// Called by the worker, so that the request's maker never waits for libcurl to be loaded. False when
// libcurl is not available.
bool HttpTask::State::prepareTransfer() {
    const HttpRequest& req = request;
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    this->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (const std::string trust = tlsTrustFile(); !trust.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, trust.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A transfer dropped while its name is being looked up leaves the lookup's thread to end alone: else
    // the worker (a cancel, the stop at exit) waits for the system resolver, whose time-outs may add up
    // to minutes when DNS goes unanswered.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(req.timeout * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, pfHttpHeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, pfHttpWriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, pfHttpProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // An explicit Accept-Encoding header replaces curl's own, and the body is still decoded.
    if (req.acceptCompressed || req.headers.contains("Accept-Encoding"))
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

    const std::string method = req.method.empty() ? std::string("GET") : req.method;
    if (req.body)
        bodyStorage = *req.body;
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "POST" || req.body) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyStorage.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bodyStorage.c_str());
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // curl silently sends a request again when the kept-alive connection it reused turns out dead, so a
    // server can count a POST twice; a request that is not a plain read goes out on a connection of its own.
    if (method != "HEAD" && !(method == "GET" && !req.body))
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

    for (const auto& h : req.headers.fields()) {
        std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    if (!req.headers.contains("Expect")) // no 100-continue round trip before a body
        headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    return true;
}

// --- Worker

void HttpClient::Impl::detach(const std::shared_ptr<HttpTask::State>& st) {
    if (st->easy)
        curl_multi_remove_handle(multi, st->easy);
    running.erase(std::remove(running.begin(), running.end(), st), running.end());
}

void HttpClient::Impl::complete(const std::shared_ptr<HttpTask::State>& st, CURLcode rc) {
    if (rc == CURLE_OK && !st->headDone && st->status > 0)
        finishHead(st); // a response without a blank line closing its head
    if (!st->error && rc != CURLE_OK) {
        std::string detail = st->errorBuffer[0] ? st->errorBuffer : curl_easy_strerror(rc);
        HttpErrorCode code = HttpErrorCode::TransferFailed;
        switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            code = HttpErrorCode::TimedOut;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            code = HttpErrorCode::CannotConnect;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            code = HttpErrorCode::TooManyRedirects;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            code = HttpErrorCode::UnsupportedURL;
            break;
        case CURLE_URL_MALFORMAT:
            code = HttpErrorCode::BadURL;
            break;
        default:
            break;
        }
        st->error = makeError(code, detail);
    }
    HttpResult result;
    result.status = st->status;
    result.headers = st->headers;
    result.body = std::move(st->body);
    result.error = st->error;
    result.received = st->received;
    result.expected = st->expected;
    char* effective = nullptr;
    if (st->easy && curl_easy_getinfo(st->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.url = effective;
    else
        result.url = st->request.url;
    detach(st);
    st->release();
    if (st->deleteFile)
        ::unlink(st->request.downloadPath.c_str());
    if (const double delay = g_httpDeliveryDelayForTests.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    std::weak_ptr<Impl> self = weak_from_this();
    auto hold = std::make_shared<HttpDeliveryHold>(st);
    RunLoop::main().post([st, self, hold, result = std::move(result)]() mutable {
        if (auto impl = self.lock())
            impl->forget(st);
        if (st->cancelled)
            return;
        st->finished = true;
        HttpCallbacks callbacks = std::move(st->callbacks);
        st->callbacks = {};
        if (callbacks.onComplete)
            callbacks.onComplete(result);
        // Only now: a retry the handler started holds app time on its own before this lets go.
        st->uncount();
    });
}

int HttpClient::Impl::pollTimeoutMs() const {
    if (running.empty())
        return 60000; // a new command wakes the poll
    const auto now = Steady::now();
    double soonest = 60.0;
    for (const auto& st : running) {
        double left = st->request.timeout - std::chrono::duration<double>(now - st->lastActivity).count();
        soonest = std::min(soonest, left);
        soonest = std::min(soonest, st->request.deadline - std::chrono::duration<double>(now - st->startedAt).count());
    }
    return std::max(0, pf::addClamped<int>(pf::clampToInteger<int>(soonest * 1000.0), 1));
}

void HttpClient::Impl::run() {
    // libcurl is opened when the first request comes (or openLibrary asks), not when the client is
    // made: a launch that fetches nothing never loads it.
    {
        std::unique_lock lock(mutex);
        commandsReady.wait(lock, [this] { return !commands.empty(); });
        if (commands.front().first == Command::Stop)
            return;
    }
    // Threads wait to start while a library is being opened (glibc holds its thread-storage lock), so
    // those wanted meanwhile start first, here, where the caller does not wait for them: OpenSSL's
    // set-up (its configuration, the better part of the HTTP library's own) runs beside the opening
    // instead of after it, and spares are parked for the threads a launch starts meanwhile (the
    // network watcher's, the microphone's). Only the process's first client opens the library.
    static std::once_flag s_openingHelpers;
    std::call_once(s_openingHelpers, [] {
        runOnNewThread([] { OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr); });
        parkSpareThreads(2);
    });
    CURLM* handle = curl_multi_init();
    if (handle && maxConnectionsPerHost > 0)
        curl_multi_setopt(handle, CURLMOPT_MAX_HOST_CONNECTIONS, maxConnectionsPerHost);
    multi = handle;
    for (;;) {
        std::deque<std::pair<Command, std::shared_ptr<HttpTask::State>>> todo;
        {
            std::lock_guard lock(mutex);
            todo.swap(commands);
        }
        for (auto& [command, st] : todo) {
            switch (command) {
            case Command::Open: // done above
                break;
            case Command::Add:
                if (st->cancelled) {
                    st->release();
                    break;
                }
                st->touch();
                st->startedAt = st->lastActivity;
                running.push_back(st);
                if (!st->prepareTransfer()) {
                    st->error = makeError(HttpErrorCode::TransferFailed, "the HTTP library (libcurl) is not available");
                    complete(st, CURLE_FAILED_INIT);
                    break;
                }
                curl_multi_add_handle(multi, st->easy);
                break;
            case Command::Cancel:
                if (std::find(running.begin(), running.end(), st) != running.end()) {
                    detach(st);
                    st->release();
                }
                break;
            case Command::Stop:
                for (auto& r : std::vector(running)) {
                    detach(r);
                    r->release();
                }
                return;
            }
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* easy = msg->easy_handle;
            CURLcode rc = msg->data.result;
            auto it = std::find_if(running.begin(), running.end(), [&](const auto& s) { return s->easy == easy; });
            if (it != running.end())
                complete(std::shared_ptr<HttpTask::State>(*it), rc);
        }

        const auto now = Steady::now();
        for (auto& st : std::vector(running)) {
            if (std::chrono::duration<double>(now - st->lastActivity).count() >= st->request.timeout) {
                st->error = makeError(HttpErrorCode::TimedOut, "The request timed out.");
                complete(st, CURLE_OPERATION_TIMEDOUT);
            } else if (std::chrono::duration<double>(now - st->startedAt).count() >= st->request.deadline) {
                std::ostringstream text;
                text << "the transfer from " << st->request.url << " did not finish within its deadline of "
                     << st->request.deadline << " s";
                st->error = makeError(HttpErrorCode::TimedOut, text.str());
                complete(st, CURLE_OPERATION_TIMEDOUT);
            }
        }

        if (handle) {
            curl_multi_poll(handle, nullptr, 0, pollTimeoutMs(), nullptr);
        } else { // no libcurl: every request fails as it comes
            std::unique_lock lock(mutex);
            commandsReady.wait(lock, [this] { return !commands.empty(); });
        }
    }
}

// --- HttpTask

void HttpTask::cancel() {
    if (m_state->cancelled.exchange(true))
        return;
    m_state->callbacks = {};
    m_state->uncount();
    if (auto impl = m_state->client.lock()) {
        impl->forget(m_state);
        impl->push(HttpClient::Impl::Command::Cancel, m_state);
    }
}

bool HttpTask::isCancelled() const {
    return m_state->cancelled;
}
bool HttpTask::isFinished() const {
    return m_state->finished;
}
std::int64_t HttpTask::resumeOffset() const {
    return m_state->resumeOffset;
}

// --- HttpClient

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(const Options& options) : m_impl(std::make_shared<Impl>()) {
    m_impl->maxConnectionsPerHost = options.maxConnectionsPerHost;
    m_impl->maxBytes = options.maxBytes > 0 ? options.maxBytes : kDefaultMaxBytes;
    m_impl->deadline = options.deadline > 0 ? options.deadline : kDefaultDeadline;
    m_impl->start();
}

void HttpClient::openLibrary() {
    if (m_impl->libraryAsked)
        return;
    m_impl->libraryAsked = true;
    m_impl->push(Impl::Command::Open, nullptr);
}

HttpClient::~HttpClient() {
    m_impl->cancelAndStop();
}

HttpClient& HttpClient::shared() {
    // Lives for the process, as code running at exit may still reach it; its worker is stopped before
    // the libraries it uses are torn down.
    static HttpClient* client = [] {
        auto* made = new HttpClient();
        addExitHook([impl = made->m_impl] { impl->cancelAndStop(); });
        return made;
    }();
    return *client;
}

void HttpClient::setDeliveryDelayForTests(double seconds) {
    g_httpDeliveryDelayForTests = seconds > 0 ? seconds : 0;
}

Error HttpClient::makeError(HttpErrorCode code, const std::string& message) {
    return Error{kHttpErrorDomain, static_cast<int>(code), message};
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, HttpCallbacks callbacks, Error* refusal) {
    auto refuse = [&](HttpErrorCode code, const std::string& message) -> std::shared_ptr<HttpTask> {
        if (refusal)
            *refusal = makeError(code, message);
        return nullptr;
    };
    const std::string scheme = urlScheme(request.url);
    if (scheme.empty())
        return refuse(HttpErrorCode::BadURL, "not an absolute URL: \"" + request.url + "\"");
    if (scheme != "http" && scheme != "https")
        return refuse(HttpErrorCode::UnsupportedURL,
                      "unsupported URL scheme \"" + scheme + "\": only http and https URLs are accepted");
    if (!hasValidAuthority(request.url, scheme.size()))
        return refuse(HttpErrorCode::BadURL, "not a valid URL: \"" + request.url + "\"");
    if (request.timeout <= 0)
        request.timeout = 60;
    if (request.deadline <= 0)
        request.deadline = m_impl->deadline;
    if (request.maxBytes <= 0)
        request.maxBytes = m_impl->maxBytes;

    auto st = std::make_shared<HttpTask::State>();
    st->wantsData = static_cast<bool>(callbacks.onData);
    st->wantsProgress = static_cast<bool>(callbacks.onProgress);
    st->wantsUploadProgress = static_cast<bool>(callbacks.onUploadProgress);
    st->callbacks = std::move(callbacks);
    st->client = m_impl;

    if (!request.downloadPath.empty()) {
        const std::string folder = deletingLastPathComponent(request.downloadPath);
        if (!folder.empty() && !isDirectory(folder))
            createDirectories(folder);
        // The file a download resumes is one of the user's alone: never a link or a second name of another file.
        std::uint64_t size = 0;
        st->fd = openFileInPlace(request.downloadPath, 0, &size);
        if (st->fd < 0)
            return refuse(HttpErrorCode::FileError,
                          "cannot open " + request.downloadPath + ": " +
                              (errno == EEXIST ? std::string("it is not a regular file of its own (a link, a device or "
                                                             "a file with a second name)")
                                               : std::string(std::strerror(errno))));
        st->resumeOffset = static_cast<std::int64_t>(size);
        st->received = static_cast<std::int64_t>(size);
        ::lseek(st->fd, 0, SEEK_END);
        request.headers.set("Range", "bytes=" + std::to_string(st->resumeOffset) + "-");
    }
    st->request = std::move(request);

    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->live.insert(st);
    }
    st->counted = true;
    BackgroundWork::begin();
    m_impl->libraryAsked = true;
    m_impl->push(Impl::Command::Add, st);
    return std::make_shared<HttpTask>(st);
}

void HttpClient::cancelAll() {
    std::vector<std::shared_ptr<HttpTask::State>> all;
    {
        std::lock_guard lock(m_impl->mutex);
        all.assign(m_impl->live.begin(), m_impl->live.end());
    }
    for (auto& st : all)
        HttpTask(st).cancel();
}

std::size_t HttpClient::activeCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->live.size();
}

} // namespace pf

#pragma once
// HTTP and HTTPS transfers. Each client drives all its transfers from one worker thread of its own,
// which sleeps until a socket, a timer or a new command needs it; every event of a transfer (response
// head, body data, progress, completion) is posted to the main run loop, so callers start, cancel and
// hear about transfers on the main thread only. Only http and https URLs are accepted. The shared
// client lives for the process; a client made by a caller must outlive its transfers.
//
// Every transfer counts as background work (pf::BackgroundWork) from send until its completion handler
// has returned on the main thread (or it is cancelled), so a run on app time stands still while a
// request is in flight and while its answer is handled, retries the handler starts included.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"

namespace pf {

inline constexpr const char* kHttpErrorDomain = "pf.http";

enum class HttpErrorCode {
    UnsupportedURL = 1,      // not an http or https URL
    BadURL = 2,              // not a URL at all
    TimedOut = 3,            // nothing moved for the request's timeout
    CannotConnect = 4,       // host not found or connection refused
    FileError = 5,           // the download file could not be opened or created
    FileWriteError = 6,      // the download file could not be written
    RangeNotSatisfiable = 7, // the server answered 416 to a resumed download
    TooManyRedirects = 8,
    TransferFailed = 9, // any other failure of the transfer
    TooLarge = 10,      // the body (decoded, or the download file) grew past the request's byte limit
};

struct HttpHeader {
    std::string name;
    std::string value;
};

// Header fields in order; names compare without regard to letter case.
class HttpHeaders {
public:
    void set(const std::string& name, const std::string& value); // replaces every field of that name
    void add(const std::string& name, const std::string& value);
    void remove(const std::string& name);
    std::optional<std::string> get(const std::string& name) const; // the first field of that name
    bool contains(const std::string& name) const { return get(name).has_value(); }
    const std::vector<HttpHeader>& fields() const { return m_fields; }
    bool empty() const { return m_fields.empty(); }

private:
    std::vector<HttpHeader> m_fields;
};

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    std::optional<std::string> body;
    // Seconds the transfer may go without any progress (connecting included) before it fails.
    double timeout = 60;
    // Seconds the whole transfer may take, however steadily bytes arrive, counted from the end of the
    // request body's upload; 0: the client's default.
    double deadline = 0;
    // Body bytes the transfer may receive, counted after decoding (a download counts the whole file);
    // past it the transfer fails with TooLarge and a download's file is deleted. 0: the client's default.
    std::int64_t maxBytes = 0;
    bool followRedirects = true;
    // Advertise compressed encodings and hand back the decoded body.
    bool acceptCompressed = false;
    // When set, the body goes into this file instead of memory. The transfer resumes after what the file
    // already holds ("Range: bytes=<size>-"); a 200 answer starts the file anew, a 416 answer deletes it,
    // and the body of any other status is not written.
    std::string downloadPath;
};

struct HttpResponseHead {
    int status = 0;
    HttpHeaders headers;
    std::int64_t contentLength = -1; // of the body as it arrives; -1 when not given
    std::string url;                 // after redirects
};

struct HttpResult {
    int status = 0; // 0 when no response arrived
    HttpHeaders headers;
    std::vector<std::uint8_t> body; // memory transfers without an onData handler
    std::optional<Error> error;
    std::int64_t received = 0;  // body bytes; for a download, the bytes the file holds
    std::int64_t expected = -1; // body length; for a download, the whole file's length; -1 when unknown
    std::string url;            // after redirects

    bool isSuccess() const { return !error && status >= 200 && status < 300; }
};

// Main-thread handlers of one transfer; only onComplete is required. When onData is set, body bytes are
// handed over as they arrive and not kept in the result.
struct HttpCallbacks {
    std::function<void(const HttpResponseHead&)> onResponse;
    std::function<void(const std::uint8_t* data, std::size_t size)> onData;
    std::function<void(std::int64_t received, std::int64_t expected)> onProgress;
    std::function<void(HttpResult&)> onComplete;
    // Request body bytes sent so far and the body's length; reports coalesce, the last one is kept.
    std::function<void(std::int64_t sent, std::int64_t total)> onUploadProgress;
};

class HttpClient;

// One transfer, from send until its completion or cancel.
class HttpTask {
public:
    struct State;
    explicit HttpTask(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // Main thread: stops the transfer; no handler of it runs afterwards. A download keeps its file.
    void cancel();
    bool isCancelled() const;
    bool isFinished() const;
    // Bytes the download file held when the transfer started (0 for memory transfers).
    std::int64_t resumeOffset() const;

private:
    std::shared_ptr<State> m_state;
};

class HttpClient {
public:
    // Bounds of a request that names none: everything from the network is untrusted, so no answer may
    // grow without end or go on for ever.
    static constexpr std::int64_t kDefaultMaxBytes = 32LL * 1024 * 1024;
    static constexpr double kDefaultDeadline = 300;

    struct Options {
        long maxConnectionsPerHost = 0; // 0: no limit; transfers beyond it wait for a connection
        std::int64_t maxBytes = kDefaultMaxBytes;
        double deadline = kDefaultDeadline;
    };

    HttpClient();
    explicit HttpClient(const Options& options);
    ~HttpClient(); // stops the worker; transfers still running end without a callback
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process's client. Its worker is stopped by an exit hook (pf::addExitHook), before the
    // libraries it uses are torn down; transfers still running then end without a callback.
    static HttpClient& shared();

    // Main thread. Starts the transfer, or refuses it at once (a URL that is not http or https, a download
    // file that cannot be created): then the answer is null, *refusal (when given) holds why, and no
    // handler runs.
    std::shared_ptr<HttpTask> send(HttpRequest request, HttpCallbacks callbacks, Error* refusal = nullptr);
    // Main thread: the worker opens the HTTP library now rather than on the first transfer. Opening
    // it takes tens of milliseconds; a caller about to fetch asks first, so that they pass beside the
    // caller's own work.
    void openLibrary();
    // Main thread: cancels every transfer started so far.
    void cancelAll();
    // Transfers started and not yet completed or cancelled.
    std::size_t activeCount() const;

    static Error makeError(HttpErrorCode code, const std::string& message);

    // Tests only: the workers wait this many real seconds before handing each finished transfer to the
    // main thread, as on a loaded machine; 0 ends the wait.
    static void setDeliveryDelayForTests(double seconds);

    // For a program about to exit: waits for the HTTP library's loading and set-up if a worker is in
    // the middle of it, and refuses any later load. Exit's clean-up handlers run in the reverse order
    // of their registration, so those the TLS libraries register at their set-up would otherwise run
    // first and tear them down under a set-up still going on.
    static void finishLibraryLoadBeforeExit();

    struct Impl; // the worker and its transfers

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace pf

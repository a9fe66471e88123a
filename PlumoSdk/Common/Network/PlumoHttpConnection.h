#pragma once
// Synchronous HTTP for the SDK's workers: one request on the calling thread, never following
// redirects by itself (the redirect follower decides each hop), bypassing caches, decoding gzip
// when asked. Every answer is untrusted: its body (counted once decoded) and the whole transfer's time
// are bounded, and a transfer past either ends as a failure. Transport failures come back as errors of
// the platform's HTTP domain. Transfers are blocking ones (pf::beginBlockingTransfer): the process's
// end, or the SDK's shutdown, ends those in flight at once. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Error.h"

struct PlumoHttpRequest {
    std::string url;
    std::optional<std::string> method; // none: GET
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // Seconds without progress (connecting included) before the transfer fails.
    double timeout = 30;
    // Seconds the whole transfer may take, however steadily bytes trickle in.
    double deadline = kDefaultDeadline;
    // Body bytes the answer may bring once decoded; past it the transfer fails as too large.
    std::int64_t maxBytes = kDefaultMaxBytes;

    // The backend's JSON answers are small; pictures ask for more.
    static constexpr std::int64_t kDefaultMaxBytes = 4LL * 1024 * 1024;
    static constexpr double kDefaultDeadline = 45;

    std::optional<std::string> header(const std::string& name) const;
    void setHeader(const std::string& name, const std::string& value);
};

struct PlumoHttpResponse {
    int status = 0; // 0 when no response arrived
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<pf::Error> error; // transport failures only

    std::optional<std::string> header(const std::string& name) const;
};

class PlumoHttpConnection {
public:
    // With skipRedirectBodies, the body of a 3xx answer is not loaded.
    static PlumoHttpResponse send(const PlumoHttpRequest& request, bool skipRedirectBodies = false);
    // The standard reason phrase of a status ("Not Found").
    static std::string reasonPhrase(int status);
};

// The parts of a URL the SDK needs: scheme, host (lower case), path and query.
struct PlumoUrlParts {
    std::string scheme;
    std::string host;
    std::string path;
    std::string query;
    static PlumoUrlParts parse(const std::string& url);
    // A relative reference resolved against a base URL (the root "/" relative to base, etc.).
    static std::string resolve(const std::string& base, const std::string& reference);
};

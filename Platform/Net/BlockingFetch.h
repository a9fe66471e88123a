#pragma once
// A whole-body HTTP GET that blocks its calling thread: for worker threads that read one resource
// and go on with it (wrapper chains, JSON reads). Only http and https URLs are fetched, redirects
// stay on http and https, and the transfer has a time-out and a body cap. Any thread but the main
// one should call it; it keeps no state.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"

namespace pf {

struct BlockingFetchOptions {
    std::vector<std::string> headers; // "Name: value" lines
    double timeout = 60;              // seconds for the whole transfer
    std::size_t maxBody = 16u * 1024 * 1024;
};

struct BlockingFetchResult {
    long status = 0; // 0 when no response arrived
    std::string body;
    std::optional<Error> error; // set when the transfer failed (not for an HTTP error status)

    bool isSuccess() const { return !error && status >= 200 && status <= 299; }
};

inline constexpr const char* kBlockingFetchErrorDomain = "pf.fetch";

BlockingFetchResult fetchBlocking(const std::string& url, const BlockingFetchOptions& options = {});

// True for an absolute http or https URL.
bool isHttpUrl(const std::string& url);

} // namespace pf

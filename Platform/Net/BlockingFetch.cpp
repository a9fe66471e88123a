/*
 * Runs one curl transfer to its end on the calling thread, with onData gathering the reply
 * straight into the result's body. The handle is registered with the shared transfer count before
 * its options are set, and from then on the path must reach endBlockingTransfer. Refusals and
 * transfer failures come back in the result's error, while an HTTP error status alone leaves it
 * unset.
 */
#include "Platform/Net/BlockingFetch.h"

#include <curl/curl.h>

#include <mutex>

#include "Platform/Net/BlockingTransfers.h"
#include "Platform/Net/ServiceUrl.h"

namespace pf {

namespace {

struct Body {
    std::string* text;
    std::size_t max;
    bool tooLarge = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    // Tested before appending, so the text never passes the cap: with max 10 and 8 bytes held, 2
    // more fit but 3 abort.
    if (body->text->size() + n > body->max) {
        // Curl reports the abort as a plain write error; this flag lets fetchBlocking name the
        // real cause.
        body->tooLarge = true;
        return 0; // aborts the transfer
    }
    body->text->append(data, n);
    return n;
}

} // namespace

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

BlockingFetchResult fetchBlocking(const std::string& url, const BlockingFetchOptions& options) {
    BlockingFetchResult result;
    if (!isHttpUrl(url)) {
        result.error = Error{kBlockingFetchErrorDomain, 1, "only http and https URLs are fetched"};
        return result;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = Error{kBlockingFetchErrorDomain, 2, "no HTTP session"};
        return result;
    }
    if (!beginBlockingTransfer(curl)) {
        // A refused transfer was not counted, so endBlockingTransfer must not be called here.
        curl_easy_cleanup(curl);
        result.error = Error{kBlockingFetchErrorDomain, 3, "cancelled: the process is ending"};
        return result;
    }
    Body body{&result.body, options.maxBody};
    curl_slist* headers = nullptr;
    for (const auto& h : options.headers)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (const std::string trust = tlsTrustFile(); !trust.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trust.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout * 1000));
    // Keeps curl from using signals for time-outs, which is unsafe with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Last, because the exit hook stops waiting once the count reaches zero, and cleanup may still
    // use the TLS library.
    endBlockingTransfer();
    if (rc != CURLE_OK || result.status == 0)
        result.error =
            Error{kBlockingFetchErrorDomain, 3, body.tooLarge ? "response too large" : curl_easy_strerror(rc)};
    return result;
}

} // namespace pf

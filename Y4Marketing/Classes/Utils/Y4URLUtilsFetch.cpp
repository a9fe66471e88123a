// Y4URLUtils: the blocking JSON fetch, kept apart so that only its users link libcurl's easy API.
#include <curl/curl.h>

#include <mutex>

#include "Y4Marketing/Classes/Utils/Y4TextUtils.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

constexpr long kTimeoutSeconds = 60;
constexpr std::size_t kMaxBody = 16u * 1024 * 1024;

struct Body {
    std::string text;
    bool tooLarge = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    if (body->text.size() + n > kMaxBody) {
        body->tooLarge = true;
        return 0; // aborts the transfer
    }
    body->text.append(data, n);
    return n;
}

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

} // namespace

std::optional<std::string> Y4URLUtils::jsonStringWithContentsOfURLWithAuthError(
    const std::string& url, const std::optional<std::string>& base64Credentials, pf::Error* error) {
    auto fail = [&](int code, const std::string& message) -> std::optional<std::string> {
        if (error)
            *error = pf::Error{"Y4URLUtils", code, message};
        return std::nullopt;
    };
    if (!isHttpUrl(url))
        return fail(-1, "only http and https URLs are fetched");
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl)
        return fail(-1, "no HTTP session");
    Body body;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    if (base64Credentials)
        headers = curl_slist_append(headers, ("Authorization: Basic " + *base64Credentials).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status == 0)
        return fail(-1, body.tooLarge ? "response too large" : curl_easy_strerror(rc));
    if (status < 200 || status > 299) {
        if (error)
            *error = pf::Error{"HTTP status code " + std::to_string(status) + ".", -1000, ""};
        return std::nullopt;
    }
    if (!y4text::isValidUtf8(body.text))
        return fail(-1, "response is not UTF-8 text");
    return body.text;
}

// Y4URLUtils: the blocking JSON fetch.
#include "Platform/Net/BlockingFetch.h"
#include "Y4Marketing/Classes/Utils/Y4TextUtils.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

// Three outcomes give nothing: a failed connection and a body that is not UTF-8 go through fail
// with code -1, while a status outside 200 to 299 carries its number in the error's domain and
// leaves the message empty. The connection error is tested first because the status means
// something only after a response. On success the caller's error is left untouched, so judge by
// the returned value.
std::optional<std::string> Y4URLUtils::jsonStringWithContentsOfURLWithAuthError(
    const std::string& url, const std::optional<std::string>& base64Credentials, pf::Error* error) {
    auto fail = [&](int code, const std::string& message) -> std::optional<std::string> {
        if (error)
            *error = pf::Error{"Y4URLUtils", code, message};
        return std::nullopt;
    };
    pf::BlockingFetchOptions options;
    options.headers.push_back("Accept: application/json");
    if (base64Credentials)
        options.headers.push_back("Authorization: Basic " + *base64Credentials);
    pf::BlockingFetchResult result = pf::fetchBlocking(url, options);
    if (result.error)
        return fail(-1, result.error->message);
    if (result.status < 200 || result.status > 299) {
        if (error)
            *error = pf::Error{"HTTP status code " + std::to_string(result.status) + ".", -1000, ""};
        return std::nullopt;
    }
    if (!y4text::isValidUtf8(result.body))
        return fail(-1, "response is not UTF-8 text");
    return std::move(result.body);
}

#include "Classes/Shell/Y4AppUrlUtils.h"

#include <curl/curl.h>

#include <vector>

#include "Classes/Shell/Y4AboutUtils.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {

constexpr const char* kInfoHost = "info";

std::optional<std::string> urlPart(const std::string& url, CURLUPart part) {
    CURLU* u = curl_url();
    if (!u)
        return std::nullopt;
    std::optional<std::string> result;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(u, part, &value, 0) == CURLUE_OK && value && *value)
            result = value;
        curl_free(value);
    }
    curl_url_cleanup(u);
    return result;
}

} // namespace

std::optional<std::string> Y4AppUrlUtils::hostOfUrl(const std::string& url) {
    return urlPart(url, CURLUPART_HOST);
}

std::optional<std::string> Y4AppUrlUtils::pageIdOfUrl(const std::string& url) {
    const auto path = urlPart(url, CURLUPART_PATH);
    if (!path)
        return std::nullopt;
    // Path components as the platform counts them: "/" first, then each named component.
    std::vector<std::string> components{"/"};
    std::string current;
    for (char c : *path) {
        if (c == '/') {
            if (!current.empty())
                components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        components.push_back(current);
    if (components.size() < 2)
        return std::nullopt;
    return components[1];
}

bool Y4AppUrlUtils::isValidAppUrl(const std::string& url) {
    const auto host = hostOfUrl(url);
    return host && *host == kInfoHost;
}

bool Y4AppUrlUtils::openAppUrlWithParentOnWillOpen(const std::string& url,
                                                   const std::shared_ptr<pf::ViewController>& parent,
                                                   const std::function<void()>& onWillOpen) {
    const auto host = hostOfUrl(url);
    if (!host || *host != kInfoHost)
        return false;
    if (onWillOpen)
        onWillOpen();
    auto hostApp = Y4ShellHost::installed();
    Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(
        parent, hostApp ? hostApp->mainViewBackgroundImage() : nullptr, pageIdOfUrl(url));
    return true;
}

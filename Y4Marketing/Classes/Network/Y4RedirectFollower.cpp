/*
 * Walks a redirect chain with one request at a time. start() resets the state and enters
 * willSendRequest(), which either sends a request or ends the walk; gotAnswer() feeds a resolved
 * Location back into it or calls finish(). The object must be owned by a shared_ptr, because the
 * callbacks and finish() rely on shared_from_this().
 */
#include "Y4Marketing/Classes/Network/Y4RedirectFollower.h"

#include <algorithm>
#include <cctype>

#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {
bool redirectContainsIgnoringCase(const std::string& text, const std::string& marker) {
    auto it = std::search(text.begin(), text.end(), marker.begin(), marker.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}
} // namespace

bool Y4RedirectFollower::isRedirectUrl(const std::optional<std::string>& url) {
    // Needed first, since isY4HttpAddress() returns true for an absent URL.
    if (!url || url->empty())
        return false;
    return Y4HttpProxyHelper::isY4HttpAddress(url) && !redirectContainsIgnoringCase(*url, "y4noredirectinapp=1");
}

std::string Y4RedirectFollower::resolveLocation(const std::string& base, const std::string& location) {
    if (location.find("://") != std::string::npos)
        return location;
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos)
        return location;
    if (location.rfind("//", 0) == 0)
        return base.substr(0, schemeEnd + 1) + location;
    const size_t pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (!location.empty() && location[0] == '/')
        return origin + location;
    const std::string path = Y4URLUtils::getUrlWithoutParams(base);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos || slash < schemeEnd + 3 ? origin + "/" : path.substr(0, slash + 1)) + location;
}

void Y4RedirectFollower::start(const std::string& url, std::function<void(const std::string&, int)> hop,
                               std::function<void(const std::string&)> done) {
    // An earlier walk is dropped without its done call. A URL that is no redirect link runs hop
    // and done before start() returns.
    cancel();
    m_hop = std::move(hop);
    m_done = std::move(done);
    m_redirectCount = 0;
    m_lastUrl = url;
    m_work = std::make_unique<pf::BackgroundWork::Scope>();
    willSendRequest(url);
}

void Y4RedirectFollower::willSendRequest(const std::string& url) {
    ++m_redirectCount;
    m_lastUrl = url;
    if (m_hop)
        m_hop(url, m_redirectCount);
    // The count already includes this URL: five redirects in a row send requests 1 to 5, and the
    // sixth URL is reported to hop but only becomes the result.
    if (m_redirectCount > kMaxRedirectRequests || !isRedirectUrl(url)) {
        finish();
        return;
    }
    auto request = Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy(url, "GET", false);
    request->setRedirectDisabled(true);
    request->setIsContentTypeJSON(false);
    request->setTimeoutInterval(kRedirectTimeout);
    // A strong pointer would form a cycle, as m_connection holds the request and the request holds
    // the callback.
    std::weak_ptr<Y4RedirectFollower> weak = weak_from_this();
    request->setCallbackSelector([weak](Y4AsyncHttpRequest& answer) {
        if (auto self = weak.lock())
            self->gotAnswer(answer);
    });
    m_connection = request;
    if (!request->sendRequest()) {
        m_connection.reset();
        finish();
    }
}

void Y4RedirectFollower::gotAnswer(Y4AsyncHttpRequest& request) {
    m_connection.reset();
    const int status = request.httpStatus();
    if (status >= 300 && status <= 308) {
        // Length 8 plus the search amounts to equality in any letter case, so "Content-Location"
        // is not taken.
        for (const auto& [name, value] : request.httpHeaders())
            if (name.size() == 8 && redirectContainsIgnoringCase(name, "location") && !value.empty()) {
                willSendRequest(resolveLocation(request.urlStr(), value));
                return;
            }
    }
    finish();
}

void Y4RedirectFollower::finish() {
    m_connection.reset();
    m_work.reset();
    // The callbacks are cleared before done runs, so done may call start() again without losing
    // its new ones. self keeps the object and m_lastUrl alive if done releases the last owner.
    auto done = std::move(m_done);
    m_done = nullptr;
    m_hop = nullptr;
    auto self = shared_from_this();
    if (done)
        done(m_lastUrl);
}

void Y4RedirectFollower::cancel() {
    // Cleared before cancelRequest(), so an answer delivered during the cancel finds no callback
    // to run.
    m_work.reset();
    m_done = nullptr;
    m_hop = nullptr;
    if (m_connection) {
        m_connection->cancelRequest();
        m_connection.reset();
    }
}

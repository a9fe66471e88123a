/*
 * Picks links apart with libcurl's URL parser and opens the info screen for those whose host is
 * "info". Each question about a link parses it afresh through urlPart and keeps nothing between
 * calls. Opening settles the host first, then runs one open closure either at once or, in child
 * mode, after the grown-ups' question laid over the parent's view has been answered.
 */
#include "Classes/Shell/Y4AppUrlUtils.h"

#include <curl/curl.h>

#include <vector>

#include "Classes/Shell/Y4AboutUtils.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {

constexpr const char* kInfoHost = "info";

// Nullopt stands for a link that does not parse as well as for a part that is missing or empty, so
// callers need a single check. CURLU_NON_SUPPORT_SCHEME is required because curl_url_set otherwise
// refuses schemes libcurl has no handler for, such as an app's own.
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
        // Empty runs between slashes are dropped, so "/web//x/" gives "/", "web" and "x".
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
    // A bare "/" leaves just the root component and so has no page id.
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
    auto hostApp = Y4ShellHost::installed();
    // The page id is worked out now, but the background is fetched when the closure runs, which
    // behind the gate can be much later. onWillOpen belongs inside it: a cancelled gate must not
    // trigger it.
    const auto open = [parent, onWillOpen, pageId = pageIdOfUrl(url)] {
        if (onWillOpen)
            onWillOpen();
        auto app = Y4ShellHost::installed();
        Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(
            parent, app ? app->mainViewBackgroundImage() : nullptr, pageId);
    };
    // The info screen can switch child mode off, so in child mode a link there passes the
    // grown-ups' question first, like every other link that leads past child mode.
    if (hostApp && hostApp->childMode() && parent) {
        auto gate = Y4ChildModeInstructionsControl::initWithUniversalSettings();
        // The gate keeps these blocks, so a strong pointer to it inside them would be a cycle.
        std::weak_ptr<Y4ChildModeInstructionsControl> weak = gate;
        gate->setOnConfirmBlock([weak, open] {
            if (auto g = weak.lock())
                g->removeFromSuperview();
            open();
        });
        gate->setOnCancelBlock([weak] {
            if (auto g = weak.lock())
                g->removeFromSuperview();
        });
        gate->setAlpha(0);
        parent->view()->addSubview(gate);
        pf::View::animate(0.5, [gate] { gate->setAlpha(1); });
        // True means the link was taken on, not that the screen is already open.
        return true;
    }
    open();
    return true;
}

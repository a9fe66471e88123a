#pragma once
// The app's own links ("<app scheme>://info/web"): which ones the app handles and opening them over a
// screen. Class operations only; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pf {
class ViewController;
}

class Y4AppUrlUtils {
public:
    // YES for a link whose host the app handles ("info"); NO without a host.
    static bool isValidAppUrl(const std::string& url);
    // Opens the link over the parent, running onWillOpen first; YES when it was handled.
    static bool openAppUrlWithParentOnWillOpen(const std::string& url,
                                               const std::shared_ptr<pf::ViewController>& parent,
                                               const std::function<void()>& onWillOpen);

    // The link's host, and the page id (the second path component: "web" of "/web").
    static std::optional<std::string> hostOfUrl(const std::string& url);
    static std::optional<std::string> pageIdOfUrl(const std::string& url);
};

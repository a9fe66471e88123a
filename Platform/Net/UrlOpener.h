#pragma once
// Hands a URL to the system to open (the desktop's browser or mail program). A backend or a test may
// install its own handler. The default handler opens only http, https and mailto URLs, and only where a
// desktop session is present; it never passes the URL through a shell. Main thread.
#include <functional>
#include <string>

namespace pf {

class UrlOpener {
public:
    using Handler = std::function<bool(const std::string& url)>;
    // The handler's answer: whether the URL was handed over.
    static bool open(const std::string& url);
    static void setHandler(Handler handler); // empty: the default handler
};

} // namespace pf

#pragma once
// Hands a URL to the desktop to open (the user's browser or mail program). Only the application
// (pf::Application::openURL) calls it, and only in a window run; a test may install its own handler
// to see what would be handed over. The default handler opens only http, https and mailto URLs, and
// only where a desktop session is present; it never passes the URL through a shell, and it does not
// wait for the program it starts (a browser that stays in the foreground would freeze the caller):
// the program is reaped off the calling thread. Main thread.
#include <functional>
#include <string>

namespace pf {

class UrlOpener {
public:
    using Handler = std::function<bool(const std::string& url)>;
    // The handler's answer: whether the URL was handed over (for the default handler, whether the
    // desktop's opener could be started).
    static bool open(const std::string& url);
    static void setHandler(Handler handler); // empty: the default handler
};

} // namespace pf

#include "Platform/Net/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace pf {

namespace {

std::mutex g_openerMutex;
UrlOpener::Handler g_handler;

std::string lowerScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return {};
    std::string s = url.substr(0, colon);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool openWithDesktop(const std::string& url) {
    const std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return false;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return false;
    // A leading "-" would read as an option; the schemes above rule that out.
    char program[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reaped aside: the opener may run as long as the browser it starts.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until the app ends, which harms nothing.
    }
    return true;
}

} // namespace

bool UrlOpener::open(const std::string& url) {
    Handler handler;
    {
        std::lock_guard lock(g_openerMutex);
        handler = g_handler;
    }
    return handler ? handler(url) : openWithDesktop(url);
}

void UrlOpener::setHandler(Handler handler) {
    std::lock_guard lock(g_openerMutex);
    g_handler = std::move(handler);
}

} // namespace pf

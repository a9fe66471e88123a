/*
 * Keeps the cookies in one list at file scope, guarded by one mutex. Readers get a copy, so they
 * may go on using it while others change the list. The header parser works without the lock and
 * hands its cookie to setCookie, which takes it; the mutex is not recursive, so code holding it
 * must not call another locking method.
 */
#include "Platform/Net/HttpCookieStorage.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace pf {

namespace {
std::mutex g_cookieMutex;
std::vector<HttpCookie> g_cookies;

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The value takes no part, so a cookie can be deleted without knowing its current value. Domains
// compare exactly, letter case included.
bool sameCookie(const HttpCookie& a, const HttpCookie& b) {
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}
} // namespace

HttpCookieStorage& HttpCookieStorage::shared() {
    static HttpCookieStorage storage;
    return storage;
}

std::vector<HttpCookie> HttpCookieStorage::cookies() const {
    std::lock_guard lock(g_cookieMutex);
    return g_cookies;
}

void HttpCookieStorage::setCookie(const HttpCookie& cookie) {
    std::lock_guard lock(g_cookieMutex);
    g_cookies.erase(
        std::remove_if(g_cookies.begin(), g_cookies.end(), [&](const HttpCookie& c) { return sameCookie(c, cookie); }),
        g_cookies.end());
    g_cookies.push_back(cookie);
}

void HttpCookieStorage::deleteCookie(const HttpCookie& cookie) {
    std::lock_guard lock(g_cookieMutex);
    g_cookies.erase(
        std::remove_if(g_cookies.begin(), g_cookies.end(), [&](const HttpCookie& c) { return sameCookie(c, cookie); }),
        g_cookies.end());
}

void HttpCookieStorage::setCookieFromHeader(const std::string& headerValue, const std::string& host) {
    HttpCookie cookie;
    cookie.domain = host;
    std::size_t start = 0;
    bool first = true;
    // An empty header still makes one pass, whose empty key returns below. For "a=b; Path=/x" (12
    // characters) start goes 0, 4, 13 and the loop ends.
    while (start <= headerValue.size()) {
        std::size_t end = headerValue.find(';', start);
        if (end == std::string::npos)
            end = headerValue.size();
        const std::string part = trimmed(headerValue.substr(start, end - start));
        const auto eq = part.find('=');
        // Splits at the first "=", so "sid=a=b" gives "sid" and "a=b"; without one, substr takes
        // the whole part as the key.
        const std::string key = trimmed(part.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : trimmed(part.substr(eq + 1));
        if (first) {
            if (key.empty())
                return;
            cookie.name = key;
            cookie.value = value;
            first = false;
        } else {
            std::string lower = key;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "domain" && !value.empty())
                cookie.domain = value;
            else if (lower == "path" && !value.empty())
                cookie.path = value;
        }
        start = end + 1;
    }
    setCookie(cookie);
}

void HttpCookieStorage::removeAll() {
    std::lock_guard lock(g_cookieMutex);
    g_cookies.clear();
}

} // namespace pf

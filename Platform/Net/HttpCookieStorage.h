#pragma once
// The process's store of HTTP cookies that sign-ins leave behind: each cookie with its name, value
// and domain (the host it came from unless its "Domain" attribute names another). Signing out
// deletes the cookies of the sign-in host. Thread-safe; one shared store for the process.
#include <string>
#include <vector>

namespace pf {

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path = "/";
};

class HttpCookieStorage {
public:
    static HttpCookieStorage& shared();

    std::vector<HttpCookie> cookies() const;
    // Replaces a cookie of the same name, domain and path.
    void setCookie(const HttpCookie& cookie);
    void deleteCookie(const HttpCookie& cookie);
    // Takes in a "Set-Cookie" header value received from the host.
    void setCookieFromHeader(const std::string& headerValue, const std::string& host);
    void removeAll();
};

} // namespace pf

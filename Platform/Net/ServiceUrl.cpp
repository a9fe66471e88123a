/*
 * Chooses service addresses from the environment or built-in defaults, and encodes text that goes
 * into URLs. A replacement address must pass isBaseUrl() before it is used; an unset or empty
 * variable falls back silently.
 */
#include "Platform/Net/ServiceUrl.h"

#include <cctype>
#include <cstdlib>

#include "Platform/Core/Log.h"

namespace pf {

namespace {
bool isBaseUrl(const std::string& v) {
    std::size_t rest;
    if (v.rfind("http://", 0) == 0)
        rest = 7;
    else if (v.rfind("https://", 0) == 0)
        rest = 8;
    else
        return false;
    // A bare scheme has no host, and this check also keeps v[rest] below within range.
    if (v.size() <= rest)
        return false;
    for (std::size_t i = rest; i < v.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        // No credentials, query, fragment or blanks: the base only ever gets a path appended.
        if (std::isspace(c) || c == '@' || c == '?' || c == '#' || c < 0x20)
            return false;
    }
    return v[rest] != '/';
}

std::string withoutTrailingSlash(std::string v) {
    while (!v.empty() && v.back() == '/')
        v.pop_back();
    return v;
}
} // namespace

std::string serviceUrlSetting(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    if (value && isBaseUrl(value))
        return withoutTrailingSlash(value);
    if (value && *value)
        Log::warningOnce(std::string("service url ") + variable,
                         std::string(variable) + "='" + value + "' is not an http or https URL; using " + builtIn);
    return withoutTrailingSlash(builtIn);
}

std::string tlsTrustFile() {
    const char* value = std::getenv("CORVO_CA_FILE");
    return value ? value : "";
}

// Works on bytes, not characters: a space (0x20) becomes "%20", and a two-byte UTF-8 letter
// becomes two escapes, as "é" gives "%C3%A9".
std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> urlPathSegment(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    return percentEncode(std::string(name));
}

} // namespace pf

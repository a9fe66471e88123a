#pragma once
// Base URLs of the outside services the app speaks to: each has a built-in default and an
// environment variable that replaces it (so runs and tests can point a service at a local peer).
// A replacement must be an absolute http or https URL; anything else is named in a warning once and
// the default is used. The answer never ends in "/". Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace pf {

std::string serviceUrlSetting(const char* environmentVariable, const char* builtIn);

// The certificates (a PEM file) that https peers are checked against in place of the system's:
// CORVO_CA_FILE, for a local peer with a certificate of its own; "" means the system's. Every https
// connection is checked, by the HTTP client and by the media decoder alike. Any thread.
std::string tlsTrustFile();

// Percent-encodes everything but RFC 3986's unreserved characters (form values, OAuth parameters).
std::string percentEncode(const std::string& s);
// One segment of a URL's path made of a name from outside: percent-encoded, so "/", "?", "#" and "%"
// cannot change the path; none for an empty name, "." or ".." (which a client or server takes as a
// step up or none), or a name with NUL.
std::optional<std::string> urlPathSegment(std::string_view name);

} // namespace pf

#pragma once
// Base URLs of the outside services the app speaks to: each has a built-in default and an
// environment variable that replaces it (so runs and tests can point a service at a local peer).
// A replacement must be an absolute http or https URL; anything else is named in a warning once and
// the default is used. The answer never ends in "/". Any thread.
#include <string>

namespace pf {

std::string serviceUrlSetting(const char* environmentVariable, const char* builtIn);

// The certificates (a PEM file) that https peers are checked against in place of the system's:
// CORVO_CA_FILE, for a local peer with a certificate of its own; "" means the system's. Every https
// connection is checked, by the HTTP client and by the media decoder alike. Any thread.
std::string tlsTrustFile();

// Percent-encodes everything but RFC 3986's unreserved characters (form values, OAuth parameters).
std::string percentEncode(const std::string& s);

} // namespace pf

#pragma once
// Base URLs of the outside services the app speaks to: each has a built-in default and an
// environment variable that replaces it (so runs and tests can point a service at a local peer).
// A replacement must be an absolute http or https URL; anything else is named in a warning once and
// the default is used. The answer never ends in "/". Any thread.
#include <string>

namespace pf {

std::string serviceUrlSetting(const char* environmentVariable, const char* builtIn);

// Percent-encodes everything but RFC 3986's unreserved characters (form values, OAuth parameters).
std::string percentEncode(const std::string& s);

} // namespace pf

/*
 * Supplies the fixed protocol values and picks the backend hosts. The constants are function-local
 * statics, built once on first use even with several threads, so they can be read during static
 * initialisation of other code and the returned references stay valid. The backend hosts take
 * another path: every call reads an environment variable, checks its form and falls back to the
 * built-in name, so the result is a new string each time.
 */
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"

#include <cctype>
#include <cstdlib>

// Changing any value here changes identifiers already stored on devices and shared between the
// maker's apps: the scramble of a stored identifier is never recomputed, but new ones differ.

const std::array<int, 11>& Y4ClientConfig::uidScramblePositions() {
    static const std::array<int, 11> positions = {2, 6, 9, 13, 17, 20, 24, 27, 30, 33, 36};
    return positions;
}

const std::array<std::uint8_t, 60>& Y4ClientConfig::uidScrambleKey() {
    static const std::array<std::uint8_t, 60> key = {
        0x92, 0x7B, 0x4C, 0xC0, 0xF4, 0x11, 0xEA, 0xE2, 0xF7, 0x77, 0xFD, 0x80, 0xE5, 0x06, 0x66,
        0xA7, 0x3C, 0xEB, 0x07, 0xC5, 0xBA, 0x74, 0xA0, 0x89, 0xC9, 0xF3, 0x7A, 0x84, 0x5D, 0x09,
        0x73, 0x9C, 0x7E, 0x2B, 0x1F, 0xD7, 0x15, 0xA5, 0x14, 0x78, 0x35, 0xDD, 0x70, 0xED, 0xC7,
        0xC5, 0x35, 0x1A, 0x9D, 0xDF, 0xFD, 0xF8, 0xCF, 0xE4, 0xC5, 0x75, 0x17, 0x7A, 0xE5, 0x4E};
    return key;
}

const std::string& Y4ClientConfig::appUUIDShortSalt() {
    static const std::string salt = "Ir*m0bwy1AwI7Ow^Tt#pmvY^s*CftI5=02z_1@Jt";
    return salt;
}

const std::string& Y4ClientConfig::keychainDeveloperPrefix() {
    static const std::string prefix = "S1MZKXI8VE";
    return prefix;
}

const std::string& Y4ClientConfig::makerReverseDomain() {
    static const std::string domain = "com.y4vontal";
    return domain;
}

std::string Y4ClientConfig::keychainServiceName() {
    // Derived from the reverse domain, giving "com.y4vontal.kc"; a change of the domain therefore
    // changes the service name too.
    return makerReverseDomain() + ".kc";
}

const std::string& Y4ClientConfig::storeWebHost() {
    static const std::string host = "apps.tabletstore.example";
    return host;
}

const std::string& Y4ClientConfig::storeLinkHost() {
    static const std::string host = "links.tabletstore.example";
    return host;
}

namespace {

// "host", "host:port", "[v6 address]" or "[v6 address]:port": nothing that could change the URL's path,
// query or credentials when written between "://" and "/".
bool isHostWithOptionalPort(const std::string& value) {
    // The length limit covers the whole value, with port and brackets.
    if (value.empty() || value.size() > 255)
        return false;
    std::string host = value;
    std::string port;
    if (value.front() == '[') {
        // The bracket form needs at least one character inside: "[]" closes at index 1 and is
        // refused, "[::1]" closes at index 4.
        const size_t close = value.find(']');
        if (close == std::string::npos || close < 2)
            return false;
        for (size_t i = 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(value[i])) && value[i] != ':' && value[i] != '.')
                return false;
        const std::string rest = value.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        // An empty port means "no port" from here on, so "[::1]:" with its bare colon has to be
        // refused at once.
        port = rest.empty() ? std::string() : rest.substr(1);
        if (!rest.empty() && port.empty())
            return false;
    } else {
        // Splits at the first colon. A v6 address without brackets does not get through: "::1"
        // leaves an empty host, and "fe80::1" leaves the port ":1", which fails the digit test.
        const size_t colon = value.find(':');
        if (colon != std::string::npos) {
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
            if (port.empty())
                return false;
        }
        if (host.empty())
            return false;
        // This set keeps out "/", "?", "#" and "@", which would end the host or turn it into
        // credentials.
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
                return false;
    }
    // The highest port, 65535, has five digits; this also limits leading zeros.
    if (port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    // The 16-bit type sets the upper bound: "65535" passes, "70000" does not fit.
    return port.empty() || pf::integerFromText<std::uint16_t>(port).has_value();
}

std::string hostSetting(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    // Returning makes a string copy, so the result does not depend on the environment's own
    // buffer, which later changes may overwrite.
    if (value && isHostWithOptionalPort(value))
        return value;
    // An unset or empty variable falls back silently; only text that was refused is worth a
    // warning. The key contains the variable's name, so each setting has its own.
    if (value && *value)
        pf::Log::warningOnce(std::string("host setting ") + variable,
                             std::string(variable) + "='" + value +
                                 "' is not a host name or address with an optional port; using " + builtIn);
    return builtIn;
}

} // namespace

std::string Y4ClientConfig::primaryBackendHost() {
    return hostSetting("CORVO_PRIMARY_HOST", "backend.y4vontal.example");
}

std::string Y4ClientConfig::fallbackBackendHost() {
    return hostSetting("CORVO_FALLBACK_HOST", "backend-fallback.y4vontal.example");
}

std::string Y4ClientConfig::developmentBackendHost() {
    return hostSetting("CORVO_DEVELOPMENT_HOST", "backend-devel.y4vontal.example");
}

// The two values below are shared with the backend and with the maker's other apps: changing one
// makes every upload (or reward link) fail its check until the other side changes too.

const std::string& Y4ClientConfig::eventUploadSignatureSalt() {
    static const std::string salt = "q7Xr-2mKd9-Vw4Lp8-Zt3Nh6-Bc5Jy1-Gf0Ue7";
    return salt;
}

// The index is the place in the signed text: element 0 stands before the target app id and element
// 6 after the payload, so reordering breaks links just as a changed value does.
const std::array<std::string, 7>& Y4ClientConfig::rewardLinkSignatureFragments() {
    static const std::array<std::string, 7> fragments = {"rW7k", "x3Tq", "m9Lb", "Pz2d", "v8Ns", "K4hc", "j6Ye"};
    return fragments;
}

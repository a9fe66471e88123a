/*
 * Builds query strings from JSON dictionaries and takes URLs apart again, with text hashing and a
 * store-link parser beside it. Going out, each value is turned to text, percent-encoded and
 * joined, then hung on the URL by withQuery. Coming back, the query is split on "&" and "=" and
 * its values decoded. The store lookup combines both halves of the parsing: parseUrl isolates host
 * and path, and the dictionary gives the query values. Nothing is kept between calls.
 */
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

#include <nlohmann/json.hpp>

#include "Platform/Services/Crypto.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4TextUtils.h"

namespace {

// Strings are taken raw because dump() would wrap them in quotes. A true becomes "1", and a null
// becomes empty text, so its key still appears as "key=".
template <class Json> std::string valueText(const Json& v) {
    if (v.is_string())
        return v.template get<std::string>();
    if (v.is_boolean())
        return v.template get<bool>() ? "1" : "0";
    if (v.is_null())
        return "";
    // Numbers, arrays and nested objects become compact JSON. The replace handler substitutes bad
    // UTF-8 inside them, where the default handler would throw.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class Json> std::string queryFrom(const Json& dict) {
    if (!dict.is_object())
        return "";
    std::string out;
    bool first = true;
    // The container decides the order: ordered_json keeps insertion order, while plain json walks
    // its keys sorted.
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        if (!first)
            out += "&";
        first = false;
        out += Y4URLUtils::URL_UTF8EncodedString(it.key()) + "=" + Y4URLUtils::URL_UTF8EncodedString(valueText(*it));
    }
    return out;
}

std::string withQuery(const std::string& url, const std::string& query) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

// Empty pieces are kept, so there is at least one part even for empty text. "a==b" split on "="
// gives "a", "" and "b", which lets callers judge an item by its number of parts.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos)
            return parts;
        start = pos + 1;
    }
}

struct UrlParts {
    std::string host; // lower case, without user information and port
    std::string path;
    std::optional<std::string> query;
};

// The cutting order matters: the fragment goes first, then the query, and only then is the first
// "/" sought, so a "?" in the fragment or a "/" in the query cannot be taken for structure. A URL
// without a scheme before "://" gives nothing.
std::optional<UrlParts> parseUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    std::string rest = url.substr(schemeEnd + 3);
    if (auto hash = rest.find('#'); hash != std::string::npos)
        rest.erase(hash);
    UrlParts parts;
    if (auto q = rest.find('?'); q != std::string::npos) {
        parts.query = rest.substr(q + 1);
        rest.erase(q);
    }
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    parts.path = slash == std::string::npos ? "" : rest.substr(slash);
    // User information goes before the port because it may hold a colon itself: "user:pw@Host:80"
    // becomes "Host:80", then "Host", then "host".
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (auto colon = authority.find(':'); colon != std::string::npos)
        authority.erase(colon);
    for (char& c : authority)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.host = authority;
    return parts;
}

// The host or one of its sub-domains; "evilhost.example" is not "host.example".
bool hostMatches(const std::string& host, const std::string& suffix) {
    if (host == suffix)
        return true;
    // The strict size test guarantees a character before the suffix. For "a.b.c" and "b.c" that is
    // index 5 - 3 - 1 = 1, the dot.
    return host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           host[host.size() - suffix.size() - 1] == '.';
}

bool allDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string Y4URLUtils::urlStringWithParametersWithParams(const std::string& url,
                                                          const nlohmann::ordered_json& params) {
    return withQuery(url, createQueryStringFromDict(params));
}

std::string Y4URLUtils::urlStringWithParametersWithParams(const std::string& url, const nlohmann::json& params) {
    return withQuery(url, createQueryStringFromDict(params));
}

std::string Y4URLUtils::createQueryStringFromDict(const nlohmann::ordered_json& dict) {
    return queryFrom(dict);
}

std::string Y4URLUtils::createQueryStringFromDict(const nlohmann::json& dict) {
    return queryFrom(dict);
}

std::string Y4URLUtils::URL_UTF8EncodedString(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (unsigned char c : s) {
        // isalnum follows the C locale, so the 0x80 bound keeps bytes of multi-byte characters
        // out. Each such byte is escaped by itself: "é" becomes "%C3%A9".
        if (std::isalnum(c) && c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0f]);
        }
    }
    return out;
}

int Y4URLUtils::hexDigitValue(char c) {
    return pf::hexDigitValue(c);
}

std::string Y4URLUtils::decodeURL_UTF8EncodedString(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text: in "%41" the test is 2 < 3 and gives "A", while a
        // trailing "%4" is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hexDigitValue(s[i + 1]), lo = hexDigitValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    // The check covers the whole result, so one escape that breaks the UTF-8 returns the input
    // with its other escapes undecoded too.
    return y4text::isValidUtf8(out) ? out : s;
}

// An item needs exactly one "=": "a=" stores an empty value, while "a" and "a=b=c" are skipped.
// Keys are stored as written, without decoding, and a repeated key keeps its last value.
nlohmann::json Y4URLUtils::dictionaryWithUrlQueryString(const std::string& query) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& item : split(query, '&')) {
        const auto kv = split(item, '=');
        if (kv.size() != 2)
            continue;
        out[kv[0]] = decodeURL_UTF8EncodedString(kv[1]);
    }
    return out;
}

std::optional<std::string> Y4URLUtils::getUrlParamsString(const std::string& url) {
    const auto q = url.find('?');
    if (q == std::string::npos)
        return std::nullopt;
    return url.substr(q + 1);
}

bool Y4URLUtils::isWebOrAppURL(const std::string& url, const std::string& appScheme) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string own = appScheme;
    for (char& c : own)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Web schemes need the full "://", so "http:page" is refused; the app's own scheme needs only
    // its colon.
    if (scheme == "http" || scheme == "https")
        return url.compare(colon, 3, "://") == 0;
    return !own.empty() && scheme == own;
}

std::string Y4URLUtils::getUrlWithoutParams(const std::string& url) {
    // Without a "?" find gives npos, and substr then returns the whole URL.
    return url.substr(0, url.find('?'));
}

std::string Y4URLUtils::replaceLastPathComponentInUrlWithString(const std::string& url, const std::string& text) {
    const auto slash = url.rfind('/');
    if (slash == std::string::npos)
        return url;
    return url.substr(0, slash + 1) + text;
}

std::string Y4URLUtils::sha1StringWithString(const std::string& s) {
    return pf::crypto::hexString(pf::crypto::sha1(s));
}

std::string Y4URLUtils::sha1StringWithData(const std::vector<std::uint8_t>& data) {
    return pf::crypto::hexString(pf::crypto::sha1(data));
}

std::optional<std::string> Y4URLUtils::sha1StringForFile(const std::string& path) {
    auto d = pf::crypto::sha1OfFile(path);
    if (!d)
        return std::nullopt;
    return pf::crypto::hexString(*d);
}

bool Y4URLUtils::checkSHA1ForFileWithHash(const std::string& path, const std::string& hash) {
    const auto digits = sha1StringForFile(path);
    // The comparison is exact, so the given hash must use the same letter case as hexString. A
    // file that cannot be hashed counts as a mismatch.
    return digits && *digits == hash;
}

std::optional<std::string>
Y4URLUtils::appStoreIdentifierFromUrlAffilateToken(const std::string& url, std::optional<std::string>* affiliateToken) {
    const auto parts = parseUrl(url);
    const nlohmann::json query =
        parts && parts->query ? dictionaryWithUrlQueryString(*parts->query) : nlohmann::json::object();
    auto queryValue = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        if (it == query.end())
            return std::nullopt;
        // Values in this dictionary come from the decoder and are strings, so get cannot meet
        // another type.
        return it->get<std::string>();
    };
    // Written before the early returns, so the caller's old value is replaced even when the URL
    // cannot be parsed or holds no identifier.
    if (affiliateToken)
        *affiliateToken = queryValue("at");
    if (!parts)
        return std::nullopt;
    std::optional<std::string> id;
    // On the web host the last path component comes first: "/us/app/name/id123/" loses its
    // trailing slash, then "id123" gives "123". Only when that component lacks the "id" prefix is
    // the query's "id" used. The link host looks at the query alone.
    if (hostMatches(parts->host, Y4ClientConfig::storeWebHost())) {
        std::string last = parts->path;
        while (!last.empty() && last.back() == '/')
            last.pop_back();
        last = last.substr(last.rfind('/') == std::string::npos ? 0 : last.rfind('/') + 1);
        if (last.rfind("id", 0) == 0)
            id = last.substr(2);
        else
            id = queryValue("id");
    } else if (hostMatches(parts->host, Y4ClientConfig::storeLinkHost())) {
        id = queryValue("id");
    }
    // Rejects leftovers such as "eas" from a component "ideas", and the empty text left by a bare
    // "id".
    if (!id || !allDigits(*id))
        return std::nullopt;
    return id;
}

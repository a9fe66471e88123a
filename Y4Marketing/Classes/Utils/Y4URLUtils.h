#pragma once
// URL building and taking apart, percent-encoding, and SHA-1 digits of text, data and files.
// Class operations only; safe on any thread (jsonStringWithContentsOfURL blocks its caller).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Error.h"

class Y4URLUtils {
public:
    // The URL followed by "?" (or "&" when it already has a query) and the query of params.
    static std::string urlStringWithParametersWithParams(const std::string& url, const nlohmann::ordered_json& params);
    static std::string urlStringWithParametersWithParams(const std::string& url, const nlohmann::json& params);
    // "key=value" pairs, both percent-encoded, joined by "&" in the dictionary's key order; a value
    // that is not a dictionary (none) gives the empty text.
    static std::string createQueryStringFromDict(const nlohmann::ordered_json& dict);
    static std::string createQueryStringFromDict(const nlohmann::json& dict);
    // Everything but letters, digits and "-._~" is escaped, so a value never carries a raw "&",
    // "=", "+", "/" or "?".
    static std::string URL_UTF8EncodedString(const std::string& s);
    // Percent escapes decoded as UTF-8; a malformed escape stays as written, and text whose
    // escapes do not decode to UTF-8 comes back unchanged.
    static std::string decodeURL_UTF8EncodedString(const std::string& s);
    // The value of one hexadecimal digit of a percent escape, -1 for any other character.
    static int hexDigitValue(char c);
    // A JSON object of the query's "key=value" items (values decoded); other items are skipped.
    static nlohmann::json dictionaryWithUrlQueryString(const std::string& query);
    static std::optional<std::string> getUrlParamsString(const std::string& url);
    static std::string getUrlWithoutParams(const std::string& url);
    // Whether an address the server names for a page or media may be shown: http, https, or the app's
    // own scheme when one is given (letter case aside). Anything else (file:, javascript:, data:) is not.
    static bool isWebOrAppURL(const std::string& url, const std::string& appScheme = {});
    static std::string replaceLastPathComponentInUrlWithString(const std::string& url, const std::string& text);

    static std::string sha1StringWithString(const std::string& s);
    static std::string sha1StringWithData(const std::vector<std::uint8_t>& data);
    static std::optional<std::string> sha1StringForFile(const std::string& path);
    static bool checkSHA1ForFileWithHash(const std::string& path, const std::string& hash);

    // The numeric store identifier of a store URL; the "at" query value goes to affiliateToken
    // (nothing when absent) whenever a place is given.
    static std::optional<std::string>
    appStoreIdentifierFromUrlAffilateToken(const std::string& url,
                                           std::optional<std::string>* affiliateToken = nullptr);

    // A blocking GET with "Accept: application/json" and optional Basic credentials (Base64).
    // The body for a 2xx status; nothing otherwise, with error set for another status
    // (domain "HTTP status code <n>.", code -1000) or a failed connection.
    static std::optional<std::string>
    jsonStringWithContentsOfURLWithAuthError(const std::string& url,
                                             const std::optional<std::string>& base64Credentials, pf::Error* error);

    // Every backend URL passes through here; the scheme is left as it is.
    static std::string changeURLSchemeToHTTPS(const std::string& url) { return url; }
    static std::string changeURLStringSchemeToHTTPS(const std::string& url) { return url; }
};

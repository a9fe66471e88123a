#pragma once
// The SDK's string category: trimming, the "has text" test every reader of a usable string applies,
// case-insensitive equality, form-encoded query texts, and the few other string helpers the SDK shares.
// Class operations without state; any thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

class NSString_PlumoUtils {
public:
    static std::string trim(const std::string& s);
    // Present and not empty after trimming white space and line breaks.
    static bool hasText(const std::string& s);
    static bool hasText(const std::optional<std::string>& s);
    static bool hasText(const char* s) { return hasText(std::string(s)); }
    static bool isEqualToStringIgnoreCase(const std::string& a, const std::string& b);
    // "+" becomes a space, then percent escapes decode as UTF-8; none when an escape is broken or the
    // result is not UTF-8.
    static std::optional<std::string> stringByUnescapingFromURLQuery(const std::string& s);
    // Percent-escapes (UTF-8) every character outside the unreserved set, and !*'"();:@&=+$,/?%#[] and space.
    static std::string stringByEscapingToURLQuery(const std::string& s);
    // "a=1&b=&&c" -> {a: "1", b: "", c: ""}; parts whose key or value cannot be unescaped are skipped;
    // a later duplicate replaces an earlier one.
    static std::map<std::string, std::string> queryDictionaryFromFormEncodedString(const std::string& s);

    static bool startsWith(const std::string& s, const std::string& prefix);
    static bool endsWith(const std::string& s, const std::string& suffix);
    static std::string toLower(std::string s);
    static std::string toUpper(std::string s);

    // Fills a text from outside the app (server or string table) that holds one integer placeholder: the
    // first "%d", "%i", "%u", "%ld", "%li", "%lu", "%lld", "%llu" or "%@" takes the number, "%%" reads "%",
    // and everything else, other placeholders included, stays as written. The text never reaches printf.
    static std::string formatWithOneNumber(const std::string& format, long long number);

    // The log form of a list, one item a line in parentheses; a set's the same inside braces.
    static std::string listDescription(const std::vector<std::string>& items);
    static std::string setDescription(const std::vector<std::string>& items);
};

#pragma once
// The SDK's string helpers (its string category): trimming, the "has text" test every reader of a
// usable string applies, case-insensitive equality, and form-encoded query texts. Pure functions.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace PlumoString {

std::string trim(const std::string& s);
// Present and not empty after trimming white space and line breaks.
bool hasText(const std::string& s);
bool hasText(const std::optional<std::string>& s);
inline bool hasText(const char* s) {
    return hasText(std::string(s));
}
bool isEqualToStringIgnoreCase(const std::string& a, const std::string& b);
// "+" becomes a space, then percent escapes decode as UTF-8; none when an escape is broken or the
// result is not UTF-8.
std::optional<std::string> stringByUnescapingFromURLQuery(const std::string& s);
// Percent-escapes (UTF-8) every character outside the unreserved set, and !*'"();:@&=+$,/?%#[] and space.
std::string stringByEscapingToURLQuery(const std::string& s);
// "a=1&b=&&c" -> {a: "1", b: "", c: ""}; parts whose key or value cannot be unescaped are skipped;
// a later duplicate replaces an earlier one.
std::map<std::string, std::string> queryDictionaryFromFormEncodedString(const std::string& s);

bool startsWith(const std::string& s, const std::string& prefix);
bool endsWith(const std::string& s, const std::string& suffix);
std::string toLower(std::string s);
std::string toUpper(std::string s);

// Fills a text from outside the app (server or string table) that holds one integer placeholder: the
// first "%d", "%i", "%u", "%ld", "%li", "%lu", "%lld", "%llu" or "%@" takes the number, "%%" reads "%",
// and everything else, other placeholders included, stays as written. The text never reaches printf.
std::string formatWithOneNumber(const std::string& format, long long number);

// The log form of a list, one item a line in parentheses; a set's the same inside braces.
std::string listDescription(const std::vector<std::string>& items);
std::string setDescription(const std::vector<std::string>& items);

} // namespace PlumoString

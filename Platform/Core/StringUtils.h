#pragma once
// Small ASCII string helpers that many classes need; kept here so each file does not grow its own copy.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace pf {

inline bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

inline bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// ASCII only: protocol tokens, header names and file extensions, never user text.
inline std::string lowercasedAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

inline std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Where the colon after a URL scheme at the text's start stands (a letter, then letters, digits, '+',
// '.' or '-'); npos when the text starts with none. A plain scan: the text may come from outside.
inline std::size_t urlSchemeColon(std::string_view s) {
    const auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (s.empty() || !isAlpha(s[0]))
        return std::string_view::npos;
    std::size_t i = 1;
    while (i < s.size() && (isAlpha(s[i]) || (s[i] >= '0' && s[i] <= '9') || s[i] == '+' || s[i] == '.' || s[i] == '-'))
        ++i;
    return i < s.size() && s[i] == ':' ? i : std::string_view::npos;
}

} // namespace pf

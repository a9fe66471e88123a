/*
 * Offers string helpers that work byte by byte, while the decoding of form-encoded text is left to
 * the platform's pf::formUnescape and pf::formFields. The text tests build on trim, and the
 * case-insensitive comparison on toLower.
 */
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"

#include <cctype>
#include <cstdio>

#include "Platform/Core/TextCoding.h"

namespace {

// A fixed ASCII set, independent of the locale. Bytes of multi-byte UTF-8 characters never match,
// so trimming cannot cut one apart.
bool nsStringPlumoUtilsIsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::string NSString_PlumoUtils::trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && nsStringPlumoUtilsIsSpace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && nsStringPlumoUtilsIsSpace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool NSString_PlumoUtils::hasText(const std::string& s) {
    return !trim(s).empty();
}
bool NSString_PlumoUtils::hasText(const std::optional<std::string>& s) {
    return s && hasText(*s);
}

bool NSString_PlumoUtils::isEqualToStringIgnoreCase(const std::string& a, const std::string& b) {
    // Folding goes byte by byte, so in the "C" locale only A to Z match their small letters; "É"
    // and "é" in UTF-8 stay different.
    return toLower(a) == toLower(b);
}

std::optional<std::string> NSString_PlumoUtils::stringByUnescapingFromURLQuery(const std::string& s) {
    return pf::formUnescape(s);
}

std::string NSString_PlumoUtils::stringByEscapingToURLQuery(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the terminating null: byte 0xC3 gives "%C3".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::map<std::string, std::string> NSString_PlumoUtils::queryDictionaryFromFormEncodedString(const std::string& s) {
    std::map<std::string, std::string> result;
    for (auto& [key, value] : pf::formFields(s))
        result[key] = std::move(value);
    return result;
}

bool NSString_PlumoUtils::startsWith(const std::string& s, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return s.rfind(prefix, 0) == 0;
}
bool NSString_PlumoUtils::endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
std::string NSString_PlumoUtils::toLower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string NSString_PlumoUtils::toUpper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string NSString_PlumoUtils::formatWithOneNumber(const std::string& format, long long number) {
    // No entry is the beginning of another, so their order does not matter; a shorter form such as
    // "%l" would have to follow the longer ones.
    static const char* const kPlaceholders[] = {"%lld", "%llu", "%ld", "%li", "%lu", "%d", "%i", "%u", "%@"};
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        // Tested before the placeholders, so "%%d" reads "%d" and does not use up the number. With
        // 3, "%d of %d, 5%%" becomes "3 of %d, 5%".
        if (format.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
            continue;
        }
        bool matched = false;
        if (!filled)
            for (const char* p : kPlaceholders)
                if (format.compare(i, std::char_traits<char>::length(p), p) == 0) {
                    out += std::to_string(number);
                    i += std::char_traits<char>::length(p);
                    filled = matched = true;
                    break;
                }
        // Copies just the "%"; the characters after it follow as plain text in the next rounds.
        if (!matched)
            out += format[i++];
    }
    return out;
}

std::string NSString_PlumoUtils::listDescription(const std::vector<std::string>& items) {
    std::string out = "(\n";
    // Only the last item goes without a comma: a and b give "(\n    a,\n    b\n)", and an empty
    // list "(\n)".
    for (std::size_t i = 0; i < items.size(); ++i)
        out += "    " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out + ")";
}

std::string NSString_PlumoUtils::setDescription(const std::vector<std::string>& items) {
    return "{" + listDescription(items) + "}";
}

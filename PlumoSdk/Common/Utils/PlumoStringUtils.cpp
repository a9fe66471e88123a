/*
 * Provides stateless string helpers, with the decoding of form-encoded text written out here. A
 * query is split into parts first, then each key and value is unescaped, and the decoded bytes
 * must form valid UTF-8. A failure comes back as an empty optional, which makes the query reader
 * skip that part and go on with the next.
 */
#include "PlumoSdk/Common/Utils/PlumoStringUtils.h"

#include <cctype>
#include <cstdio>

namespace PlumoString {

namespace {
bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns -1 for a character that is no hex digit, which the unescaping takes as a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The lead byte tells how many continuation bytes follow, and each of these adds six bits to the
// code point. For C3 A9, n is 1 and cp starts at 3, then becomes (3 << 6) | 0x29 = 0xE9. Empty
// text is valid.
bool isUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            // The text ends in the middle of a character.
            if (i + k >= s.size())
                return false;
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses characters written longer than needed (C0 80 decodes to 0 with n = 1), values
        // beyond 0x10FFFF, and surrogates, which UTF-8 does not allow.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}
} // namespace

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(static_cast<unsigned char>(s[b])))
        ++b;
    // The bound e > b matters for all-blank text: b has already reached the end, and the result is
    // empty.
    while (e > b && isSpace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool hasText(const std::string& s) {
    return !trim(s).empty();
}
bool hasText(const std::optional<std::string>& s) {
    return s && hasText(*s);
}

bool isEqualToStringIgnoreCase(const std::string& a, const std::string& b) {
    return toLower(a) == toLower(b);
}

std::optional<std::string> stringByUnescapingFromURLQuery(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must be there: "%41" passes with 2 < 3, while "a%4" fails, as i is 1 and
            // the size 3.
            if (i + 2 >= s.size())
                return std::nullopt;
            const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    // Checked only once everything is decoded, because one character can span several escapes, as
    // "%C3%A9" does.
    if (!isUtf8(out))
        return std::nullopt;
    return out;
}

std::string stringByEscapingToURLQuery(const std::string& s) {
    std::string out;
    // Going through unsigned char keeps bytes above 0x7F positive, as isalnum requires and the
    // two-digit format needs.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::map<std::string, std::string> queryDictionaryFromFormEncodedString(const std::string& s) {
    std::map<std::string, std::string> result;
    size_t start = 0;
    // The last part sets start to size + 1, which ends the loop. At start == size there is only an
    // empty part, from empty text or a trailing "&", and it is skipped.
    while (start <= s.size()) {
        size_t amp = s.find('&', start);
        if (amp == std::string::npos)
            amp = s.size();
        const std::string part = s.substr(start, amp - start);
        start = amp + 1;
        if (part.empty())
            continue;
        const size_t eq = part.find('=');
        // Split at the first "=" and before unescaping: "a=b=c" gives a the value "b=c", and an
        // escaped "%3D" or "%26" stays inside its key or value. A part such as "=x" is kept under
        // the empty key.
        const auto key = stringByUnescapingFromURLQuery(eq == std::string::npos ? part : part.substr(0, eq));
        const auto value = eq == std::string::npos ? std::optional<std::string>(std::string())
                                                   : stringByUnescapingFromURLQuery(part.substr(eq + 1));
        if (!key || !value)
            continue;
        result[*key] = *value;
    }
    return result;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}
bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first, since the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
std::string toLower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast of a possibly signed
    // char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string toUpper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace PlumoString

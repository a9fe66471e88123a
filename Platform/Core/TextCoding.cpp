/*
 * Checks and decodes text in single forward passes that keep no state between calls. Form text is
 * split into fields first, then each key and value is unescaped and the resulting bytes must pass
 * the UTF-8 check. The JSON depth scan stands apart and only counts brackets, without validating
 * the text.
 */
#include "Platform/Core/TextCoding.h"

namespace pf {

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t len;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The length bounds refuse overlong forms: C0 80 decodes to 0, which needs one byte, not
        // two.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> formUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65, the
            // letter A.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexDigitValue(text[i + 1]);
            const int lo = hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    // Checked on the whole output, since one character may span several escapes, as in "%C3%A9".
    if (!isValidUtf8(out))
        return std::nullopt;
    return out;
}

std::vector<std::pair<std::string, std::string>> formFields(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    // After the last field start becomes size + 1, which ends the loop; empty text makes one pass
    // and is skipped as an empty part.
    while (start <= text.size()) {
        std::size_t amp = text.find('&', start);
        if (amp == std::string_view::npos)
            amp = text.size();
        const std::string_view part = text.substr(start, amp - start);
        start = amp + 1;
        if (part.empty())
            continue;
        // Splitting comes before unescaping, so an escaped "=" or "&" stays data. Only the first
        // "=" separates: "a=b=c" gives key "a" and value "b=c".
        const std::size_t eq = part.find('=');
        const auto key = formUnescape(part.substr(0, eq));
        const auto value =
            eq == std::string_view::npos ? std::optional<std::string>("") : formUnescape(part.substr(eq + 1));
        if (key && value)
            fields.emplace_back(*key, *value);
    }
    return fields;
}

int jsonNestingDepth(std::string_view text, int stopAbove) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit is tested only when a new depth is reached: with stopAbove 1, "[[["
            // returns 2 at the second bracket.
            if (++depth > deepest && (deepest = depth) > stopAbove)
                return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace pf

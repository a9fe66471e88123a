#include "Classes/Game/Utils/NSString_Utils.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

bool isUtf8(const std::string& s) {
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
using GString = std::unique_ptr<gchar, GFree>;

// Case-folded and canonically decomposed, so "É" and "e\u0301" and "é" compare equal.
std::string foldForComparison(const std::string& s) {
    GString folded(g_utf8_casefold(s.data(), static_cast<gssize>(s.size())));
    GString normal(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_DEFAULT));
    return normal ? std::string(normal.get()) : std::string(folded.get());
}

bool isSpaceOrLineBreak(gunichar c) {
    return c == 0x0B || c == 0x85 || g_unichar_isspace(c);
}

} // namespace

bool NSString_Utils::isEqualToStringIgnoreCase(const std::string& text, const std::string& other) {
    if (!isUtf8(text) || !isUtf8(other))
        return text == other;
    return foldForComparison(text) == foldForComparison(other);
}

std::string NSString_Utils::trim(const std::string& text) {
    if (!isUtf8(text)) {
        // Not text: only ASCII white space can be recognised safely.
        const char* ws = " \t\n\v\f\r";
        const auto first = text.find_first_not_of(ws);
        if (first == std::string::npos)
            return {};
        return text.substr(first, text.find_last_not_of(ws) - first + 1);
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && isSpaceOrLineBreak(g_utf8_get_char(begin)))
        begin = g_utf8_next_char(begin);
    const char* last = end;
    while (last > begin) {
        const char* prev = g_utf8_find_prev_char(begin, last);
        if (!prev || !isSpaceOrLineBreak(g_utf8_get_char(prev)))
            break;
        last = prev;
    }
    return std::string(begin, last);
}

bool NSString_Utils::hasText(const std::string& text) {
    return !trim(text).empty();
}

std::optional<std::string> NSString_Utils::stringByUnescapingFromURLQuery(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = Y4URLUtils::hexDigitValue(text[i + 1]);
            const int lo = Y4URLUtils::hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    if (!isUtf8(out))
        return std::nullopt;
    return out;
}

nlohmann::json NSString_Utils::queryDictionaryFromFormEncodedString(const std::string& text) {
    nlohmann::json dict = nlohmann::json::object();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t amp = text.find('&', start);
        if (amp == std::string::npos)
            amp = text.size();
        const std::string part = text.substr(start, amp - start);
        start = amp + 1;
        if (part.empty())
            continue;
        const std::size_t eq = part.find('=');
        const auto key = stringByUnescapingFromURLQuery(part.substr(0, eq));
        const auto value = eq == std::string::npos ? std::optional<std::string>("")
                                                   : stringByUnescapingFromURLQuery(part.substr(eq + 1));
        if (key && value)
            dict[*key] = *value;
    }
    return dict;
}

pf::Font NSString_Utils::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                                 const pf::Font& font, pf::Size size,
                                                                                 pf::LineBreakMode mode) {
    return NSString_Y4Additions::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(text, font, size, mode);
}

pf::Font NSString_Utils::computeMaxFontSizeForFontConstrainedWordsToWidth(const std::string& text, const pf::Font& font,
                                                                          double width) {
    return NSString_Y4Additions::computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, width);
}

pf::Size NSString_Utils::y4SizeWithFont(const std::string& text, const pf::Font& font) {
    return NSString_Y4Additions::y4SizeWithFont(text, font);
}

pf::Size NSString_Utils::y4SizeWithFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                      const std::optional<pf::Font>& font,
                                                                      pf::Size size, pf::LineBreakMode mode) {
    return NSString_Y4Additions::y4SizeWithFontConstrainedToSizeLineBreakMode(text, font, size, mode);
}

pf::Size NSString_Utils::y4SizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(
    const std::string& text, const pf::Font& font, double minFontSize, double* actualFontSize, double width,
    pf::LineBreakMode mode) {
    const pf::Font fitted = computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, width);
    if (actualFontSize)
        *actualFontSize = std::max(fitted.pointSize(), minFontSize);
    const pf::Size s = pf::TextLayout::measure(text, fitted, width, mode, 1);
    return {std::ceil(s.width), std::ceil(s.height)};
}

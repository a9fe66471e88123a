/*
 * Compares and trims text by Unicode characters through GLib, falling back to plain bytes when the
 * input is not valid UTF-8. The query functions rest on the platform's form decoding. The font
 * functions forward to NSString_Y4Additions, except the last, which combines a fit with its own
 * one-line measurement.
 */
#include "Classes/Game/Utils/NSString_Utils.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "Platform/Core/TextCoding.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"

namespace {

// Given an explicit length, GLib also rejects text with a zero byte inside. Strings that pass can
// therefore be read up to their terminator without losing a tail.
bool isUtf8(const std::string& s) {
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

// Memory handed out by GLib must go back through g_free, not delete.
struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
using GString = std::unique_ptr<gchar, GFree>;

// Case-folded and canonically decomposed, so "É" and "e\u0301" and "é" compare equal.
std::string foldForComparison(const std::string& s) {
    // Both calls expect valid UTF-8, which the caller checks first. The folded string is the
    // fallback because g_utf8_normalize returns null on invalid input.
    GString folded(g_utf8_casefold(s.data(), static_cast<gssize>(s.size())));
    GString normal(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_DEFAULT));
    return normal ? std::string(normal.get()) : std::string(folded.get());
}

// The vertical tab and U+0085 are named here because GLib classes them as control characters, not
// as space.
bool isSpaceOrLineBreak(gunichar c) {
    return c == 0x0B || c == 0x85 || g_unichar_isspace(c);
}

} // namespace

bool NSString_Utils::isEqualToStringIgnoreCase(const std::string& text, const std::string& other) {
    // One invalid side is enough to make this an exact byte comparison, in which case matters.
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
        // For "  ab " the first kept byte is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
        return text.substr(first, text.find_last_not_of(ws) - first + 1);
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The bound is tested before the character is read. Text of white space alone brings begin to
    // end, the loop below does not run, and the result is empty.
    while (begin < end && isSpaceOrLineBreak(g_utf8_get_char(begin)))
        begin = g_utf8_next_char(begin);
    const char* last = end;
    while (last > begin) {
        // Steps back over a whole character, so a trailing U+3000 loses its three bytes together
        // and the cut never falls inside a sequence.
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
    return pf::formUnescape(text);
}

nlohmann::json NSString_Utils::queryDictionaryFromFormEncodedString(const std::string& text) {
    nlohmann::json dict = nlohmann::json::object();
    for (auto& [key, value] : pf::formFields(text))
        dict[key] = value;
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
    // The minimum affects only the reported size: if the fit gives 8 and the minimum is 12, the
    // caller is told 12 but the returned size is measured at 8.
    const pf::Font fitted = computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, width);
    if (actualFontSize)
        *actualFontSize = std::max(fitted.pointSize(), minFontSize);
    const pf::Size s = pf::TextLayout::measure(text, fitted, width, mode, 1);
    // Rounding up keeps a frame of this size from clipping: 52.3 by 14.1 becomes 53 by 15.
    return {std::ceil(s.width), std::ceil(s.height)};
}

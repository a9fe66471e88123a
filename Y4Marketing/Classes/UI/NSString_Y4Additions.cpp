/*
 * Measures text and fits fonts by trial: measure, take one point off, measure again. Both fitting
 * loops end when the text fits, when it measures zero, or when canShrink refuses another step. The
 * measuring functions take the same layout calls and adjust the result.
 */
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {
double wrappedHeight(const std::string& text, const pf::Font& font, double width) {
    return pf::TextLayout::measure(text, font, width > 0 ? width : 0, pf::LineBreakMode::WordWrap, 0).height;
}

bool canShrink(const pf::Font& font) {
    return font.pointSize() - 1 >= NSString_Y4Additions::kSmallestFontSize;
}
} // namespace

pf::Font NSString_Y4Additions::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                                       const pf::Font& font,
                                                                                       pf::Size size,
                                                                                       pf::LineBreakMode) {
    pf::Font f = font;
    for (;;) {
        const double h = wrappedHeight(text, f, size.width);
        if (h <= size.height || h == 0 || !canShrink(f))
            return f;
        f = f.withSize(f.pointSize() - 1);
    }
}

pf::Font NSString_Y4Additions::computeMaxFontSizeForFontConstrainedWordsToWidth(const std::string& text,
                                                                                const pf::Font& font, double width) {
    pf::Font f = font;
    std::istringstream words(text); // white space and line breaks separate words
    // The font carries over from word to word and only gets smaller, so words that already fitted
    // need no second check.
    std::string word;
    while (words >> word) {
        for (;;) {
            const double w = std::ceil(pf::TextLayout::measure(word, f).width);
            if (w <= width || w == 0 || !canShrink(f))
                break;
            f = f.withSize(f.pointSize() - 1);
        }
    }
    return f;
}

pf::Size NSString_Y4Additions::y4SizeWithFont(const std::string& text, const pf::Font& font) {
    const pf::Size s = pf::TextLayout::measure(text, font);
    return {std::ceil(s.width), std::ceil(s.height)};
}

pf::Size NSString_Y4Additions::y4SizeWithFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                            const std::optional<pf::Font>& font,
                                                                            pf::Size size, pf::LineBreakMode) {
    // Without text or a font there is nothing to measure, and the empty size is returned before
    // the font is dereferenced.
    if (text.empty() || !font)
        return {};
    pf::Size s = pf::TextLayout::measure(text, *font, size.width > 0 ? size.width : 0, pf::LineBreakMode::WordWrap, 0);
    // A height of zero or less means no limit.
    if (size.height > 0)
        s.height = std::min(s.height, size.height);
    return s;
}

std::string NSString_Y4Additions::stringByReplacingPlaceholder(std::string text, const std::string& value) {
    // The search goes on behind the inserted value, so a value that itself contains "%@" is not
    // replaced again and the loop ends. With "a%@b" and the value "%@" the next search starts at
    // 3.
    for (std::size_t at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + value.size()))
        text.replace(at, 2, value);
    return text;
}

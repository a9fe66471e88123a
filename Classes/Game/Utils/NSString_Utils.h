#pragma once
// The app's text utilities: case-insensitive comparison, trimming, form-encoded query parsing, and
// the font fitting and text measuring of the labels and buttons (the measuring itself lives in
// NSString_Y4Additions; the operations here with the same names forward to it). Class operations
// only; no state; any thread.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/TextLayout.h"

class NSString_Utils {
public:
    // True when the texts are equal ignoring case (Unicode case folding, canonical equivalence).
    static bool isEqualToStringIgnoreCase(const std::string& text, const std::string& other);
    // Without leading and trailing white space and line breaks.
    static std::string trim(const std::string& text);
    // True when the trimmed text is not empty.
    static bool hasText(const std::string& text);
    // "+" becomes " ", then percent escapes are decoded; none when an escape is malformed or the
    // result is not UTF-8.
    static std::optional<std::string> stringByUnescapingFromURLQuery(const std::string& text);
    // The pairs of "k=v&k2=v2" as a JSON object of strings: empty parts skipped, a part without "="
    // is a key with "", a pair that does not decode is dropped, a later key replaces an earlier one.
    static nlohmann::json queryDictionaryFromFormEncodedString(const std::string& text);

    static pf::Font computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                            const pf::Font& font, pf::Size size,
                                                                            pf::LineBreakMode mode);
    static pf::Font computeMaxFontSizeForFontConstrainedWordsToWidth(const std::string& text, const pf::Font& font,
                                                                     double width);
    static pf::Size y4SizeWithFont(const std::string& text, const pf::Font& font);
    static pf::Size y4SizeWithFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                 const std::optional<pf::Font>& font, pf::Size size,
                                                                 pf::LineBreakMode mode);
    // Fits the words to the width; reports the larger of the fitted point size and minFontSize in
    // actualFontSize (when given); answers the text's one-line size at the width with the fitted
    // font and the mode, rounded up.
    static pf::Size y4SizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(const std::string& text,
                                                                                 const pf::Font& font,
                                                                                 double minFontSize,
                                                                                 double* actualFontSize, double width,
                                                                                 pf::LineBreakMode mode);
};

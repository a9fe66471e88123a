#pragma once
// Text measuring and font fitting used by the app's labels and buttons: the largest font of a
// family (one point at a time) whose wrapped text fits a box, or whose every word fits a width,
// and text sizes on one line or wrapped in a box. Class operations; any thread.
#include <optional>
#include <string>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/TextLayout.h"

class NSString_Y4Additions {
public:
    // Shrinking stops here: a text that fits at no size ends at this size instead of looping.
    static constexpr double kSmallestFontSize = 1.0;

    // The font itself when the text wrapped at size.width is at most size.height high (or has no
    // height); otherwise the same family one point smaller, repeated until that holds. The
    // line-break mode is not used.
    static pf::Font computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                            const pf::Font& font, pf::Size size,
                                                                            pf::LineBreakMode mode);
    // Each word (split at white space and line breaks) in turn: while its one-line width
    // (rounded up) exceeds the width and is not 0, one point smaller.
    static pf::Font computeMaxFontSizeForFontConstrainedWordsToWidth(const std::string& text, const pf::Font& font,
                                                                     double width);
    // The text with every literal "%@" replaced by the value. Server texts pass through here instead
    // of a printf-style format, so no other percent sign can read an argument that is not there.
    static std::string stringByReplacingPlaceholder(std::string text, const std::string& value);
    // One-line size, each dimension rounded up.
    static pf::Size y4SizeWithFont(const std::string& text, const pf::Font& font);
    // The bounding size of the text wrapped inside the size (no taller than it when it has a
    // height); zero for no text or no font. The line-break mode is not used.
    static pf::Size y4SizeWithFontConstrainedToSizeLineBreakMode(const std::string& text,
                                                                 const std::optional<pf::Font>& font, pf::Size size,
                                                                 pf::LineBreakMode mode);
};

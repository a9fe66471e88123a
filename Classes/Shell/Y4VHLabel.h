#pragma once
// The rate dialog's label: it keeps the font size asked for and shrinks its font until the text
// fits its frame, and every word its width for word-wrapped text outside Chinese, Japanese and
// Korean. The fitting is the app label's own; this class adds the measuring steps by name. Owned
// by its superview; main thread only.
#include <string>

#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"

class Y4VHLabel : public Y4Label {
protected:
    friend class pf::View;
    Y4VHLabel() = default;
    using Y4Label::Y4Label;

public:
    pf::Font computeMaxFontSizeForFontConstrainedToSizeLineBreakModeForText(const pf::Font& font, pf::Size size,
                                                                            pf::LineBreakMode mode,
                                                                            const std::string& text) const {
        return NSString_Y4Additions::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(text, font, size, mode);
    }
    pf::Font computeMaxFontSizeForFontConstrainedWordsToWidthForText(const pf::Font& font, double width,
                                                                     const std::string& text) const {
        return NSString_Y4Additions::computeMaxFontSizeForFontConstrainedWordsToWidth(text, font, width);
    }
};

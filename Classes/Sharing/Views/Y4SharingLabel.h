#pragma once
// The text of the sharing pages: dark grey, bold, centred, any number of lines, with a soft white
// shadow. Shared view; main thread.
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"

class Y4SharingLabel : public Y4Label {
public:
    // Sets the text and shrinks the font until it fits.
    void updateTextWithFontSizeAdjustment(const std::string& text);

protected:
    friend class pf::View;
    // 28 points on the pad, 20 elsewhere.
    explicit Y4SharingLabel(const pf::Rect& frame);
    Y4SharingLabel(const pf::Rect& frame, double fontSize);
};

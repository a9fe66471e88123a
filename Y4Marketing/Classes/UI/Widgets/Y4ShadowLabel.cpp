/*
 * Applies the label's whole style in its constructor; the caller chooses the frame and font size.
 */
#include "Y4Marketing/Classes/UI/Widgets/Y4ShadowLabel.h"

Y4ShadowLabel::Y4ShadowLabel(const pf::Rect& frame, int fontSize) : pf::Label(frame) {
    setTextColor(pf::Color::white());
    setBackgroundColor(pf::Color::clear());
    // This is the largest size used, since width fitting only shrinks.
    setFont(pf::Font::boldSystemFont(fontSize));
    setAdjustsFontSizeToFitWidth(true);
    setShadowColor(pf::Color::black(kShadowAlpha));
    setShadowOffset({0, 1});
    setShadowBlur(kShadowBlur);
}

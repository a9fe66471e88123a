/*
 * Sets the look of the label at construction, where fontSize is only the starting size.
 * updateTextWithFontSizeAdjustment sets the text before it fits the font, because the fit has to
 * measure the new words and not the old ones.
 */
#include "Classes/Sharing/Views/Y4SharingLabel.h"

#include "Platform/Core/Device.h"

Y4SharingLabel::Y4SharingLabel(const pf::Rect& frame) : Y4SharingLabel(frame, pf::Device::isPad() ? 28 : 20) {}

Y4SharingLabel::Y4SharingLabel(const pf::Rect& frame, double fontSize) : Y4Label(frame) {
    setBackgroundColor(pf::Color::clear());
    setTextColor(pf::Color::rgb(50, 50, 50));
    setTextAlignment(pf::TextAlignment::Center);
    setNumberOfLines(0);
    setFont(pf::Font::boldSystemFont(fontSize));
    const bool pad = pf::Device::isPad();
    setShadowColor(pf::Color::white(0.6));
    setShadowOffset({0, pad ? 2.0 : 1.0});
    setShadowBlur(pad ? 3.0 : 1.5);
}

void Y4SharingLabel::updateTextWithFontSizeAdjustment(const std::string& text) {
    setText(text);
    adjustFontSizeToFit();
}

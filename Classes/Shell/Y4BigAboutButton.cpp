/*
 * Builds a picture button and lays a title label over it, in one form that takes its size from the
 * image and one stretched to a given size. Both make the button first, then add the label as its
 * subview and keep it in m_label for label().
 */
#include "Classes/Shell/Y4BigAboutButton.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

std::shared_ptr<Y4BigAboutButton>
Y4BigAboutButton::initWithPointAndImageAndTitle(pf::Point point, const std::shared_ptr<pf::Image>& image,
                                                const std::string& title) {
    // Without an image the button has zero size but still gets its label.
    const pf::Size s = image ? image->size() : pf::Size{0, 0};
    auto button = pf::View::make<Y4BigAboutButton>(pf::Rect(point.x, point.y, s.width, s.height));
    button->setExclusiveTouch(true);
    button->setBackgroundImage(image);
    const bool pad = pf::Device::isPad();
    const bool landscapePhone = !pad && Y4CatUtils::realScreenWidth() > Y4CatUtils::realScreenHeight();
    // The label is centred vertically: on the tablet an image 100 high gives y = floor((100 - 70)
    // / 2) = 15.
    double w = pad ? 270 : 124, h = pad ? 70 : 60, x = pad ? 26 : 18, y = std::floor((s.height - h) / 2);
    // Replaces the centred position with a fixed corner and lowers the height from 60 to floor(60
    // * 0.7) = 42.
    if (landscapePhone) {
        x = 8;
        y = 8;
        h = std::floor(h * 0.7);
    }
    auto label = pf::View::make<Y4Label>(pf::Rect(x, y, w, h));
    label->setFont(pf::Font::boldSystemFont(pad ? 30 : 18));
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(pf::Color::rgb(50, 50, 50));
    label->setShadowOffset({0, 0});
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setText(title);
    // Comes last because the fit depends on the font, frame and text set above.
    label->adjustFontSizeToFit();
    button->addSubview(label);
    button->m_label = label;
    return button;
}

std::shared_ptr<Y4BigAboutButton>
Y4BigAboutButton::initWithPointAndImageAndTitleAndFontAndResizableWithCappedInsetsAndWidthAndHeightAndLabelPadding(
    pf::Point point, const std::shared_ptr<pf::Image>& image, const std::string& title, const pf::Font& font,
    pf::EdgeInsets capInsets, double width, double height, double labelPadding) {
    auto button = pf::View::make<Y4BigAboutButton>(pf::Rect(point.x, point.y, width, height));
    button->setExclusiveTouch(true);
    button->setBackgroundImage(image, pf::ControlState::Normal, capInsets);
    // The title gets 35% of the width, leaving the rest to the picture. For 400 x 80 with padding
    // 20 the label is at (20, 10) and measures 140 x 60, so 10 stays free above and below.
    auto label = pf::View::make<Y4Label>(pf::Rect(labelPadding, labelPadding / 2, width * 0.35, height - labelPadding));
    label->setFont(font);
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(pf::Color::rgb(107, 17, 17));
    label->setShadowOffset({0, 0});
    label->setTextAlignment(pf::TextAlignment::Left);
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    label->setNumberOfLines(2);
    label->setText(title);
    label->setAdjustsFontSizeToFitWidth(true);
    button->addSubview(label);
    button->m_label = label;
    return button;
}

/*
 * Builds the sharing screen's buttons in layers. The icon variants load an image by name, let the
 * text variant choose font, play size and title insets, and that one passes everything on to the
 * long-named method, which creates the button. The icon is then laid on top and the title insets
 * are widened to clear it. Missing images do not stop the build: fixed sizes stand in for them.
 */
#include "Classes/Sharing/Views/Y4SharingButtonFactory.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace {

std::string upper(std::string s) {
    // Going through unsigned char keeps bytes above 127 in the range toupper accepts; a negative
    // char would be undefined behaviour.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

pf::Size sharingButtonFactorySizeOf(const std::shared_ptr<pf::Image>& image, pf::Size fallback) {
    return image ? image->size() : fallback;
}
} // namespace

std::shared_ptr<pf::Button> Y4SharingButtonFactory::buttonWithTextAndIconName(const std::string& text,
                                                                              const std::string& iconName) {
    return buttonWithTextAndIconIsPlayIsSpecial(text, pf::Image::named(iconName), false, false);
}

std::shared_ptr<pf::Button> Y4SharingButtonFactory::playButtonWithTextAndIconName(const std::string& text,
                                                                                  const std::string& iconName) {
    return buttonWithTextAndIconIsPlayIsSpecial(text, pf::Image::named(iconName), true, false);
}

std::shared_ptr<pf::Button> Y4SharingButtonFactory::buttonWithTextIsPlayIsSpecial(const std::string& text, bool isPlay,
                                                                                  bool isSpecial) {
    const double fontSize = isPlay ? (pf::Device::isPad() ? 43 : 23) : (pf::Device::isPad() ? 24 : 18);
    auto playImage = pf::Image::named(pf::Device::isPad() ? "sharing_play_button_ipad.png" : "sharing_play_button.png");
    const pf::Size play =
        sharingButtonFactorySizeOf(playImage, {pf::Device::isPad() ? 220.0 : 120.0, pf::Device::isPad() ? 70.0 : 44.0});
    // The play button is wider than its image to make room for title and icon: with the fallback
    // sizes 120 * 1.7 + 14 = 218 on a phone and 220 * 1.4 + 22 = 330 on the pad.
    const double playWidth = pf::Device::isPad() ? play.width * 1.4 + 22 : play.width * 1.7 + 14;
    const double a = pf::Device::isPad() ? 11 : 7, b = pf::Device::isPad() ? 10 : 5;
    const pf::Size size = isPlay ? pf::Size{playWidth, play.height} : play;
    const double side = a + (isPlay ? b : 0);
    return buttonWithTextIsPlayIsSpecialAndFontAndBackgroundImageAndButtonSizeAndTitleEdgeInsets(
        text, isPlay, isSpecial, pf::Font::boldSystemFont(fontSize), playImage, size, {0, side, 0, side});
}

std::shared_ptr<pf::Button>
Y4SharingButtonFactory::buttonWithTextIsPlayIsSpecialAndFontAndBackgroundImageAndButtonSizeAndTitleEdgeInsets(
    const std::string& text, bool isPlay, bool isSpecial, const pf::Font& font,
    const std::shared_ptr<pf::Image>& backgroundImage, pf::Size buttonSize, pf::EdgeInsets titleInsets) {
    auto shareImage = pf::Image::named(pf::Device::isPad() ? "share_button_ipad.png" : "share_button.png");
    std::shared_ptr<pf::Image> background = shareImage;
    pf::EdgeInsets caps{};
    if (isPlay) {
        // A special play button, or one whose play image is missing, takes the share image
        // instead.
        background = (isSpecial || !backgroundImage) ? shareImage : backgroundImage;
        if (background) {
            const pf::Size s = background->size();
            // The caps leave only the middle 2 by 2 points to stretch, so the borders keep their
            // shape: a 120 by 44 image gets 21 at top and bottom and 59 at the sides.
            caps = {s.height / 2 - 1, s.width / 2 - 1, s.height / 2 - 1, s.width / 2 - 1};
        }
    }
    const pf::Size own = sharingButtonFactorySizeOf(
        background, {pf::Device::isPad() ? 332.0 : 244.0, pf::Device::isPad() ? 70.0 : 48.0});
    // Without isPlay this size stays, the background's own, and buttonSize is not used; that is
    // why such a button needs no caps.
    auto button = pf::View::make<pf::Button>(pf::Rect{0, 0, std::floor(own.width), std::floor(own.height)});
    button->setBackgroundImage(background, pf::ControlState::Normal, caps);
    button->setTitleEdgeInsets(titleInsets);
    button->titleLabel()->setFont(font);
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setTextAlignment(pf::TextAlignment::Center);
    if (isPlay) {
        button->setFrame({0, 0, std::floor(buttonSize.width), std::floor(buttonSize.height)});
        button->setTitleColor(pf::Color::white());
        button->setTitle(upper(text));
        button->setTitleShadowColor(pf::Color::black(250.0 / 255.0));
    } else {
        button->setTitleColor(isSpecial ? pf::Color::white() : pf::Color::rgb(50, 50, 50));
        button->setTitle(text);
        button->setTitleShadowColor(pf::Color::white(0));
    }
    button->titleLabel()->setShadowOffset({0, 1});
    return button;
}

std::shared_ptr<pf::Button> Y4SharingButtonFactory::buttonWithTextAndIconIsPlayIsSpecial(
    const std::string& text, const std::shared_ptr<pf::Image>& icon, bool isPlay, bool isSpecial) {
    auto button = buttonWithTextIsPlayIsSpecial(text, isPlay, isSpecial);
    // Without an icon the button keeps the narrower title insets it was made with.
    if (!icon)
        return button;
    // White matches the title colour of play and special buttons; other buttons show the icon in
    // its own colours.
    auto shown = (isSpecial || isPlay) ? icon->tinted(pf::Color::white()) : icon;
    const double a = pf::Device::isPad() ? 11 : 7, b = pf::Device::isPad() ? 10 : 5, c = pf::Device::isPad() ? 22 : 14;
    const pf::Size s = shown->size();
    auto iconView = pf::View::make<pf::ImageView>(pf::Rect{a + (isPlay ? b : 0),
                                                           std::floor((button->frame().height() - s.height) / 2),
                                                           std::floor(s.width), std::floor(s.height)});
    iconView->setImage(shown);
    button->addSubview(iconView);
    // The same inset on both sides keeps the title centred on the button, not on the space beside
    // the icon. For a 30 point icon on a phone it is 14 + 30 = 44, while the icon ends at 37, or
    // at 42 on a play button.
    const double side = c + iconView->frame().width();
    button->setTitleEdgeInsets({0, side, 0, side});
    return button;
}

void Y4SharingButtonFactory::addOutlineToButtonWithColor(const std::shared_ptr<pf::Button>& button, pf::Color color) {
    if (!button)
        return;
    auto label = button->titleLabel();
    // Taken from the font set at this moment, so set the title's font first; 20 points give an
    // outline of 0.6.
    label->setTextOutline(pf::TextOutline{color, label->font().pointSize() * 0.03});
}

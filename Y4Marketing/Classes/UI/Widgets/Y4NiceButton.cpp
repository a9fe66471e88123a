/*
 * Builds custom buttons from bundle skins, labels and underlines, with sizes that depend on
 * whether the device is a tablet. The icon button shows its text in the button's own title label;
 * the others lay a separate label over the button as a subview, so their text is not the button's
 * title. The link factories chain down to the one that takes both colour and font, which
 * underlines its label as it finishes. No state is kept between calls.
 */
#include "Y4Marketing/Classes/UI/Widgets/Y4NiceButton.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"

namespace {
bool pad() {
    return pf::Device::isPad();
}
// A missing image measures 0 by 0, so layout arithmetic goes on without a null check in each
// factory.
pf::Size imageSize(const std::shared_ptr<pf::Image>& image) {
    return image ? image->size() : pf::Size{};
}
std::shared_ptr<pf::Label> fittingLabel(const pf::Rect& frame, const pf::Font& font) {
    auto label = pf::View::make<pf::Label>(frame);
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setFont(font);
    label->setBackgroundColor(pf::Color::clear());
    label->setAdjustsFontSizeToFitWidth(true);
    // The limit is a fraction of the font size: 8 / 18 is about 0.44, which stops an 18-point
    // title near 8 points. The point size is a divisor and must not be zero.
    label->setMinimumScaleFactor(8 / font.pointSize());
    return label;
}
} // namespace

std::shared_ptr<pf::Button> Y4NiceButton::buttonWithTextAndIconAtPoint(const std::string& title,
                                                                       const std::string& iconName, pf::Point point) {
    auto background = pf::Image::named(pad() ? "niceButtonIpad.png" : "niceButton.png");
    const pf::Size bs = imageSize(background);
    // The point is the top left corner and the skin alone sets the size. Fractions are cut off, so
    // (10.7, 5.2) becomes (10, 5).
    auto button =
        pf::Button::custom({std::trunc(point.x), std::trunc(point.y), std::trunc(bs.width), std::trunc(bs.height)});
    button->setBackgroundImage(background);
    const double m = pad() ? 13 : 10;
    auto icon = pf::View::make<pf::ImageView>(pf::Image::named(iconName));
    const pf::Size is = imageSize(icon->image());
    // The icon sits m points from the left and is centred vertically: a 25-point icon on a
    // 44-point skin gets 9.5, cut to 9.
    icon->setFrame({m, std::trunc((bs.height - is.height) / 2), std::trunc(is.width), std::trunc(is.height)});
    icon->setUserInteractionEnabled(false);
    button->addSubview(icon);

    const double size = pad() ? 24 : 18;
    button->setTitle(title);
    button->setTitleColor(pf::Color::black());
    auto label = button->titleLabel();
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setFont(pf::Font::boldSystemFont(size));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(8 / size);
    // Equal insets on both sides keep the title centred on the whole button and clear of the icon:
    // a margin of 10 and a 24-point icon reserve 34 points at each edge.
    button->setTitleEdgeInsets({0, m + is.width, 0, m + is.width});
    button->setTitleShadowColor(pf::Color::white(), pf::ControlState::Normal);
    button->setTitleShadowColor(pf::Color::rgb(85, 85, 85), pf::ControlState::Highlighted);
    label->setShadowOffset({0, 1});
    return button;
}

std::shared_ptr<pf::Button> Y4NiceButton::buttonWithTextAndBigIcon(const std::string& title,
                                                                   const std::string& imageName) {
    auto image = pf::Image::named(imageName);
    auto button = pf::Button::custom();
    button->setImage(image);
    // The title label below starts at the image's height, so the image has to stay at the top;
    // centred, it would run into the text.
    button->setContentVerticalAlignment(pf::ContentVerticalAlignment::Top);
    const pf::Font font = pf::Font::systemFont(pad() ? 18 : 12);
    const pf::Size ts = NSString_Y4Additions::y4SizeWithFont(title, font);
    const pf::Size is = imageSize(image);
    const double w = std::trunc(std::max(is.width, ts.width));
    const double h = std::trunc(is.height + ts.height);
    // The frame is known only after both image and title are measured. Its origin is (0, 0), so
    // the caller has to place the button.
    button->setFrame({0, 0, w, h});
    auto label = pf::View::make<pf::Label>(pf::Rect(std::trunc((w - ts.width) / 2), is.height, ts.width, ts.height));
    label->setText(title);
    label->setTextColor(pf::Color::white());
    label->setShadowColor(pf::Color::rgb(128, 128, 128));
    label->setBackgroundColor(pf::Color::clear());
    label->setFont(font);
    label->setTextAlignment(pf::TextAlignment::Center);
    button->addSubview(label);
    return button;
}

std::shared_ptr<pf::Button> Y4NiceButton::buttonWithExpandableTextAndFrame(const std::string& title,
                                                                           const pf::Rect& frame) {
    auto background = pf::Image::named(pad() ? "niceButtonResizableIpad.png" : "niceButtonResizable.png");
    const double leftCap = pad() ? 23 : 22;
    const pf::Size bs = imageSize(background);
    // The height comes from the skin and the frame's own height is ignored: a 200 by 60 frame with
    // a 40-point skin gives 200 by 40.
    auto button = pf::Button::custom({frame.x(), frame.y(), frame.width(), bs.height});
    // The caps are computed from the image itself, so this step must be skipped when the image is
    // missing.
    if (background)
        button->setBackgroundImage(background, pf::ControlState::Normal,
                                   pf::ResizableImageView::stretchableCaps(*background, leftCap, 0));
    // Ten points stay free on each side, so a 200-point button leaves 180 for the text.
    auto label = fittingLabel({10, 0, frame.width() - 20, bs.height}, pf::Font::boldSystemFont(pad() ? 24 : 18));
    label->setTextColor(pf::Color::black());
    label->setShadowColor(pf::Color::white());
    label->setShadowOffset({0, 1});
    label->setText(title);
    button->addSubview(label);
    return button;
}

std::shared_ptr<pf::Button> Y4NiceButton::buttonLinkWithExpandableTextAndFrame(const std::string& title,
                                                                               const pf::Rect& frame) {
    return buttonLinkWithExpandableTextAndFrameAndTextColor(title, frame, linkColor());
}

std::shared_ptr<pf::Button> Y4NiceButton::buttonLinkWithExpandableTextAndFrameAndTextColor(const std::string& title,
                                                                                           const pf::Rect& frame,
                                                                                           pf::Color color) {
    return buttonLinkWithExpandableTextAndFrameAndTextColorAndFont(title, frame, color,
                                                                   pf::Font::boldSystemFont(pad() ? 20 : 14));
}

std::shared_ptr<pf::Button>
Y4NiceButton::buttonLinkWithExpandableTextAndFrameAndTextColorAndFont(const std::string& title, const pf::Rect& frame,
                                                                      pf::Color color, const pf::Font& font) {
    auto button = pf::Button::custom(frame);
    auto label = fittingLabel({10, 0, frame.width() - 20, frame.height()}, font);
    label->setTextColor(color);
    label->setText(title);
    label->setShadowOffset({0, 1});
    // The underline takes its position and colour from the label's present text, font, frame,
    // alignment and text colour, so these must be set first; changing them later does not update
    // the line.
    setLabelUnderline(label);
    // The line lies at the text's lower edge, so with text as tall as the label it falls just
    // outside and clipping would hide it.
    label->setClipsToBounds(false);
    button->addSubview(label);
    return button;
}

std::shared_ptr<pf::Label> Y4NiceButton::setLabelUnderline(const std::shared_ptr<pf::Label>& label) {
    if (!label)
        return label;
    const pf::Size f = label->frame().size;
    const pf::Size ts = NSString_Y4Additions::y4SizeWithFontConstrainedToSizeLineBreakMode(label->text(), label->font(),
                                                                                           f, label->lineBreakMode());
    // Left and other alignments keep 0. For 100-point text in a 200-point label, centring gives 50
    // and right alignment 100.
    double x = 0;
    if (label->textAlignment() == pf::TextAlignment::Center)
        x = (f.width - ts.width) / 2;
    else if (label->textAlignment() == pf::TextAlignment::Right)
        x = f.width - ts.width;
    // The line is 5 % wider than the text and reaches out on both sides: text 100 wide at x = 50
    // gets a 105-point line starting at 48.
    const double width = std::trunc(ts.width * 1.05);
    auto line = pf::View::make<pf::View>(
        pf::Rect(std::trunc(x - std::trunc((width - ts.width) / 2)), std::trunc(ts.height), width, 1));
    line->setBackgroundColor(label->textColor());
    line->setUserInteractionEnabled(false);
    // As a subview the line moves with the label. Each call adds another line, so call this once
    // per label.
    label->addSubview(line);
    return label;
}

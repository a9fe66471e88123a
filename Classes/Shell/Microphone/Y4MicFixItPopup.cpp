/*
 * Lays out a card whose rows follow the way to the switch, each one stacked under the last by a
 * running y offset. All of it is built in the constructor, so a popup from init is complete apart
 * from its delegate. The OK button and a touch both end in closePopup, which only passes the
 * request to the delegate. The view never removes itself, so what happens on screen is the
 * delegate's choice.
 */
#include "Classes/Shell/Microphone/Y4MicFixItPopup.h"

#include <cmath>

#include "Classes/Shell/Microphone/Y4MicWarningPopup.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ImageMask.h"

namespace {
using pf::sizeOf;
} // namespace

std::shared_ptr<Y4MicFixItPopup> Y4MicFixItPopup::init() {
    return pf::View::make<Y4MicFixItPopup>();
}

Y4MicFixItPopup::Y4MicFixItPopup()
    : pf::View(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight())) {
    setBackgroundColor(pf::Color::clear());
    layout();
}

void Y4MicFixItPopup::layout() {
    const pf::Size screen = Y4BaseViewController::currentOrientationScreenSize();
    // A pad keeps the portrait measures in either orientation. Only a phone on its side gets the
    // lower, wider card: 310 points high instead of 340 and 40 wider than the image, with margins
    // of 15 instead of 30.
    const bool landscapePhone = !pf::Device::isPad() && screen.width > screen.height;

    auto card = pf::Image::named("mic_push_popup.png");
    const pf::Size cs = sizeOf(card);
    m_panel = pf::View::make<pf::ResizableImageView>(
        pf::Rect(0, 0, cs.width + (landscapePhone ? 40 : 0), landscapePhone ? 310 : 340));
    if (card) {
        m_panel->setImage(card);
        // Caps of half the image on every side leave only its middle to stretch, so the card's
        // corners keep their shape when the panel is larger than the image.
        m_panel->setCapInsets({cs.height / 2, cs.width / 2, cs.height / 2, cs.width / 2});
    }
    m_panel->setCenter({bounds().midX(), bounds().midY()});
    m_panel->setUserInteractionEnabled(true);
    addSubview(m_panel);

    // The path to the switch, one row per step, an arrow between rows.
    const double margin = landscapePhone ? 15 : 30;
    const pf::Rect panel = m_panel->bounds();
    auto arrowImage = pf::Image::named("mic_push_popup_arrow.png");
    const pf::Size as = sizeOf(arrowImage);
    auto settingsIcon = pf::Image::named("mic_push_settings_icon.png");
    const pf::Size is = sizeOf(settingsIcon);
    // Left edge of the text column, shared by the labels and the switch, cut to a whole point.
    // With an icon 28.5 wide and a margin of 30, 28.5 + 30 + 12 = 70.5 gives 70.
    const double textX = std::trunc(is.width + margin + 12);
    const double textWidth = panel.width() - textX - margin;
    double y = margin;

    // The label takes its top and height from the icon's frame, so text and icon share a row. The
    // text must be set before the font is fitted to that frame.
    const auto addLabel = [&](const std::string& key, const pf::Rect& iconFrame) {
        auto label = pf::View::make<Y4Label>(pf::Rect(textX, iconFrame.y(), textWidth, iconFrame.height()));
        label->setFont(pf::Font::named("HelveticaNeue-Light", 20));
        label->setLineBreakMode(pf::LineBreakMode::WordWrap);
        label->setBackgroundColor(pf::Color::clear());
        label->setTextAlignment(pf::TextAlignment::Left);
        label->setNumberOfLines(0);
        label->setText(pf::localizedString(key));
        label->adjustFontSizeToFit();
        m_panel->addSubview(label);
        m_labels.push_back(label);
    };
    // Places the image at the current y, then moves y to its lower edge. The returned frame still
    // holds the row's own top, which addLabel needs once y has moved on.
    const auto addIcon = [&](const std::shared_ptr<pf::Image>& image) {
        auto view = pf::View::make<pf::ImageView>(image);
        const pf::Size s = sizeOf(image);
        view->setFrame({margin, y, s.width, s.height});
        m_panel->addSubview(view);
        y += s.height;
        return view->frame();
    };
    const auto addArrow = [&] {
        auto view = pf::View::make<pf::ImageView>(arrowImage);
        // Centred on the width of the settings icon, with 2 points free above and below, hence the
        // step of height + 4. An icon 30 wide and an arrow 10 wide put the arrow at margin + 10.
        view->setFrame({margin + (is.width - as.width) / 2, y + 2, as.width, as.height});
        m_panel->addSubview(view);
        y += as.height + 4;
    };

    addLabel("Settings", addIcon(settingsIcon));
    addArrow();
    addLabel("Privacy", addIcon(pf::Image::named("mic_push_popup_privacy_icon.png")));
    addArrow();
    auto micIcon = pf::Image::named("mic_popup_mic_icon.png");
    const pf::Rect micFrame = addIcon(micIcon);
    addLabel("Microphone", micFrame);
    addArrow();

    // The app's own row: its icon clipped to the home-screen shape, and its switch turned on.
    auto appIcon = maskImageWithMask(pf::Image::named(pf::Device::isPad() ? "Icon-76.png" : "Icon-60.png"),
                                     pf::Image::named("mic_push_appicon_mask.png"));
    auto appIconView = pf::View::make<pf::ImageView>(appIcon);
    // Drawn at the microphone icon's size, whatever the masked image measures, so the last row
    // matches the one above. Nothing follows it, so y stays at the row's top for the switch.
    appIconView->setFrame({margin, y, micFrame.width(), micFrame.height()});
    m_panel->addSubview(appIconView);
    auto switchView = pf::View::make<pf::ImageView>(pf::Image::named("mic_popup_on_switch.png"));
    const pf::Size ss = sizeOf(switchView->image());
    // Centred in the row's height: a switch 20 high in a row of 30 starts 5 points below y.
    switchView->setFrame({textX, y + (micFrame.height() - ss.height) / 2, ss.width, ss.height});
    m_panel->addSubview(switchView);

    m_button = makeMicPopupButton(panel, pf::localizedString("OK"));
    m_buttonAction = m_button->addAction(pf::ControlEvent::TouchDown, [this] { closePopup(); });
    m_panel->addSubview(m_button);
}

Y4MicFixItPopup::~Y4MicFixItPopup() = default;

void Y4MicFixItPopup::closePopup() {
    // Without a delegate that takes the call, nothing happens and the guide stays up.
    if (!m_delegate || !m_delegate->answersCloseMicFixView())
        return;
    // The delegate may drop the overlay that owns this popup. The extra reference keeps the object
    // alive until the call has returned.
    auto keep = shared_from_this();
    m_delegate->closeMicFixView();
}

void Y4MicFixItPopup::touchesBegan(const pf::TouchSet& touches, const pf::Event* event) {
    // Needed beyond closePopup's own reference, because the base class is still called on this
    // object after the popup may have been closed.
    auto keep = shared_from_this();
    closePopup();
    pf::View::touchesBegan(touches, event);
}

std::shared_ptr<pf::Image> Y4MicFixItPopup::maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                              const std::shared_ptr<pf::Image>& mask) {
    return Y4ImageMask::maskImageWithMask(image, mask);
}

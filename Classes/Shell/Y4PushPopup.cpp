/*
 * Builds a card of pictures and captions, stacked top to bottom, and passes a touch or the OK
 * button on to the delegate as a request to close. Layout runs once, from the factory, and each
 * row takes its vertical position from the frame of the one above, so moving one row moves those
 * below it. The popup does not remove itself: closing is left to the delegate.
 */
#include "Classes/Shell/Y4PushPopup.h"

#include <cmath>

#include "Classes/Shell/Microphone/Y4MicWarningPopup.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ImageMask.h"

namespace {

using pf::sizeOf;

std::string appDisplayName() {
    auto info = pf::Sandbox::infoDictionary();
    // Without an info dictionary the app's row gets an empty caption.
    return info ? (*info)["CFBundleDisplayName"].asString() : std::string();
}

} // namespace

// The children are built after construction because shared_from_this cannot work inside a
// constructor; create the popup through this function, or it stays empty.
std::shared_ptr<Y4PushPopup> Y4PushPopup::init() {
    auto popup = pf::View::make<Y4PushPopup>();
    popup->layout();
    return popup;
}

Y4PushPopup::Y4PushPopup() : pf::View(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight())) {
    setBackgroundColor(pf::Color::clear());
}

void Y4PushPopup::layout() {
    auto cardImage = pf::Image::named("mic_push_popup.png");
    const pf::Size cs = sizeOf(cardImage);
    // The width comes from the image but the height is fixed at 390, so the image has to stretch
    // vertically.
    m_card = pf::View::make<pf::ResizableImageView>(pf::Rect(0, 0, cs.width, 390));
    if (cardImage) {
        m_card->setImage(cardImage);
        // Insets of half the image on each side keep the corners undistorted and stretch only the
        // middle.
        m_card->setCapInsets({cs.height / 2, cs.width / 2, cs.height / 2, cs.width / 2});
    }
    m_card->setCenter({bounds().midX(), bounds().midY()});
    m_card->setUserInteractionEnabled(true);
    addSubview(m_card);

    const double x = 30;
    const pf::Rect card = m_card->bounds();
    auto settingsIcon = pf::Image::named("mic_push_settings_icon.png");
    const pf::Size is = sizeOf(settingsIcon);
    // Captions start 12 points right of the settings icon, which itself starts at 30. With an icon
    // 40 wide and a card 300 wide, textX is 82 and textWidth is 300 - 82 - 30 = 188.
    const double textX = std::trunc(is.width + 30 + 12);
    const double textWidth = card.width() - textX - 30;
    auto arrowImage = pf::Image::named("mic_push_popup_arrow.png");
    const pf::Size as = sizeOf(arrowImage);

    // Returns the frame it was given, so that the next row can be placed from its maxY.
    const auto picture = [&](const std::shared_ptr<pf::Image>& image, const pf::Rect& frame) {
        auto view = pf::View::make<pf::ImageView>(image);
        view->setFrame(frame);
        m_card->addSubview(view);
        m_pictures.push_back(view);
        return frame;
    };
    // Takes only the vertical position and height from the row; the column is the same for all
    // captions. The font is shrunk after the text is set, since the fit depends on it.
    const auto text = [&](const std::string& value, const pf::Rect& row) {
        auto label = pf::View::make<Y4Label>(pf::Rect(textX, row.y(), textWidth, row.height()));
        label->setFont(pf::Font::named("HelveticaNeue-Light", 20));
        label->setLineBreakMode(pf::LineBreakMode::WordWrap);
        label->setTextAlignment(pf::TextAlignment::Left);
        label->setNumberOfLines(0);
        label->setBackgroundColor(pf::Color::clear());
        label->setText(value);
        label->adjustFontSizeToFit();
        m_card->addSubview(label);
        m_labels.push_back(label);
    };
    const auto arrowBelow = [&](double y, const pf::Rect& over) {
        // Centres the arrow on the picture passed in: over an icon at x 30 and 40 wide, a 10-wide
        // arrow lands at 30 + 15 = 45.
        return picture(arrowImage, pf::Rect(over.x() + (over.width() - as.width) / 2, y, as.width, as.height));
    };

    const pf::Rect settings = picture(settingsIcon, pf::Rect(x, 30, is.width, is.height));
    text(pf::localizedString("Settings"), settings);
    const pf::Rect arrow1 = arrowBelow(settings.maxY() + 2, settings);
    auto pushIcon = pf::Image::named("push_popup_push_icon.png");
    const pf::Size ps = sizeOf(pushIcon);
    const pf::Rect notifications = picture(pushIcon, pf::Rect(x, arrow1.maxY(), ps.width, ps.height));
    text(pf::localizedString("Notification Center"), notifications);
    // Height comes from the notifications row but the centring from the settings icon, which keeps
    // this arrow in line with the first one.
    const pf::Rect arrow2 = arrowBelow(notifications.maxY(), settings);
    auto appIcon = maskImageWithMask(pf::Image::named(pf::Device::isPad() ? "Icon-76.png" : "Icon-60.png"),
                                     pf::Image::named("mic_push_appicon_mask.png"));
    // The app icon is drawn at the push icon's size, whatever its own size is.
    const pf::Rect app = picture(appIcon, pf::Rect(x, arrow2.maxY() + 2, ps.width, ps.height));
    text(appDisplayName(), app);
    const pf::Rect arrow3 = arrowBelow(app.maxY() + 3, app);
    auto switches = pf::Image::named("push_popup_push_settings_images.png");
    const pf::Size ss = sizeOf(switches);
    picture(switches, pf::Rect(x, arrow3.maxY() - 6, ss.width, ss.height));

    m_button = makeMicPopupButton(card, pf::localizedString("OK"));
    // The handler captures a bare this, so its subscription is held in a member and goes away with
    // the popup.
    m_buttonAction = m_button->addAction(pf::ControlEvent::TouchDown, [this] { closePopup(); });
    m_card->addSubview(m_button);
}

void Y4PushPopup::closePopup() {
    if (!m_delegate || !m_delegate->answersClosePushRegFixItPopup())
        return;
    // The delegate may drop the last reference to the popup while closing it; this one keeps the
    // object alive until the call returns.
    auto keep = shared_from_this();
    m_delegate->closePushRegFixItPopup();
}

void Y4PushPopup::touchesBegan(const pf::TouchSet& touches, const pf::Event* event) {
    // closePopup releases its own reference on return, and the base class call below still needs
    // this object.
    auto keep = shared_from_this();
    closePopup();
    pf::View::touchesBegan(touches, event);
}

std::shared_ptr<pf::Image> Y4PushPopup::maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                          const std::shared_ptr<pf::Image>& mask) {
    return Y4ImageMask::maskImageWithMask(image, mask);
}

/*
 * Builds the microphone card in one of two forms, chosen by the state given at construction, and
 * reports to its delegate how the user left it. The button goes through buttonPressed; a touch or
 * the timer goes through closePopup, which acts only in the warning state. Both stop the timer
 * before calling out, and neither takes the view off the screen itself. The button factory at the
 * top also serves the picture guide.
 */
#include "Classes/Shell/Microphone/Y4MicWarningPopup.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

std::shared_ptr<pf::Button> makeMicPopupButton(const pf::Rect& panel, const std::string& title) {
    auto image = pf::Image::named("mic_push_button.png");
    const pf::Size s = image ? image->size() : pf::Size{};
    // The frame is in the panel's own coordinates: a panel of 300 by 340 and an image of 100 by 44
    // put the button at (200, 296). A missing image gives a button of zero size in that corner.
    auto button = pf::Button::custom({panel.width() - s.width, panel.height() - s.height, s.width, s.height});
    button->setTitleColor(pf::Color::rgb(21, 126, 251));
    button->titleLabel()->setFont(pf::Font::boldSystemFont(17));
    button->setBackgroundImage(image);
    button->setTitle(title);
    button->setTitleEdgeInsets({0, 10, 0, 10});
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    return button;
}

std::shared_ptr<Y4MicWarningPopup> Y4MicWarningPopup::initWithState(int state) {
    return pf::View::make<Y4MicWarningPopup>(state);
}

Y4MicWarningPopup::Y4MicWarningPopup(int state)
    : pf::View(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight())), m_currentState(state) {
    setBackgroundColor(pf::Color::clear());
    layout();
    // Started in both states; when it fires on an asking popup, closePopup returns without doing
    // anything.
    m_autoClose = pf::RunLoop::main().after(kAutoCloseDelay, [this] { closePopup(); });
}

void Y4MicWarningPopup::layout() {
    // Read once, while building. A later setCurrentState changes how closePopup behaves, but not
    // the wording or the cross.
    const bool ask = m_currentState == kStateAsk;

    m_panel = pf::View::make<pf::ImageView>(pf::Image::named("mic_push_popup.png"));
    m_panel->setCenter({bounds().midX(), bounds().midY()});
    m_panel->setUserInteractionEnabled(true);
    addSubview(m_panel);

    const pf::Rect panel = m_panel->bounds();
    m_button = makeMicPopupButton(panel, pf::localizedString(ask ? "OK" : "FIX IT"));
    m_buttonAction = m_button->addAction(pf::ControlEvent::TouchDown, [this] { buttonPressed(); });
    m_panel->addSubview(m_button);

    auto icon = pf::View::make<pf::ImageView>(pf::Image::named("mic_character_icon.jpg"));
    icon->setFrame(icon->frame().offsetBy(6, 6));
    m_panel->addSubview(icon);
    if (!ask) {
        m_cross = pf::View::make<pf::ImageView>(pf::Image::named("mic_popup_cross.png"));
        // The same offset as the icon's, so the cross starts at the icon's top-left corner. It is
        // added after the icon and therefore drawn over it.
        m_cross->setFrame(m_cross->frame().offsetBy(6, 6));
        m_panel->addSubview(m_cross);
    }

    const pf::Rect i = icon->frame();
    // The message starts 10 points right of the icon, as high as the icon and a third of the panel
    // wide; the font is then fitted to that box.
    m_message = pf::View::make<Y4Label>(pf::Rect(i.maxX() + 10, i.y(), panel.width() / 3, i.height()));
    m_message->setFont(pf::Font::named("HelveticaNeue-Light", 15));
    m_message->setLineBreakMode(pf::LineBreakMode::WordWrap);
    m_message->setBackgroundColor(pf::Color::clear());
    m_message->setTextAlignment(pf::TextAlignment::Center);
    m_message->setNumberOfLines(0);
    m_message->setText(pf::localizedString(ask ? "I need microphone access to hear you!"
                                               : "I can\u2019t hear you! I need microphone access."));
    m_message->adjustFontSizeToFit();
    m_panel->addSubview(m_message);
}

Y4MicWarningPopup::~Y4MicWarningPopup() = default;

void Y4MicWarningPopup::buttonPressed() {
    if (!m_delegate || !m_delegate->answersMicPopupButtonPressed())
        return;
    auto keep = shared_from_this();
    // The timer must stop before the delegate is told. After "FIX IT" this popup stays in the
    // overlay beneath the guide, and a late closePopup would take down the overlay with the guide
    // in it.
    m_autoClose.cancel();
    m_delegate->micPopupButtonPressed();
}

// An asking popup stays until its button is pressed.
void Y4MicWarningPopup::closePopup() {
    // The timer is left running when any of these checks fails, because the cancel comes after
    // them.
    if (m_currentState != kStateWarn || !m_delegate || !m_delegate->answersCloseMicPopup())
        return;
    auto keep = shared_from_this();
    m_autoClose.cancel();
    m_delegate->closeMicPopup();
}

void Y4MicWarningPopup::touchesBegan(const pf::TouchSet& touches, const pf::Event* event) {
    // Holds the popup through the base call below, since closePopup may release its last owner.
    auto keep = shared_from_this();
    closePopup();
    pf::View::touchesBegan(touches, event);
}

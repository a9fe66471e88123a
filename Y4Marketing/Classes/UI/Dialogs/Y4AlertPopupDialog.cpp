/*
 * Builds an alert from the top down, placing each part from the frame of the one above, and shows
 * it once its height is known. Texts, fonts, colours and button titles are read while showDialog
 * runs, so setting them later does not change what is on screen. A press goes through the button's
 * handler to the inherited buttonWithIndexSelected, with index 0 or 1. For the child-mode tag,
 * opening and answering are logged as well.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"

#include <stdexcept>

#include "Platform/Core/Device.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/UI/UIImage_Y4UniversalResources.h"

namespace {
using pf::sizeOf;
} // namespace

Y4AlertPopupDialog::Y4AlertPopupDialog(std::optional<std::string> title, std::string subtitle)
    : m_titleFont(pf::Font::named("HelveticaNeue-Bold", 17)), m_textFont(pf::Font::named("HelveticaNeue", 17)),
      m_title(std::move(title)), m_subtitle(std::move(subtitle)) {}

std::shared_ptr<pf::Button> Y4AlertPopupDialog::makeButton(const std::shared_ptr<pf::Image>& image,
                                                           const pf::Rect& frame, const std::string& title,
                                                           const pf::Font& font) {
    auto button = pf::Button::custom(frame);
    button->setBackgroundImage(image);
    button->setTitle(title);
    button->titleLabel()->setFont(font);
    button->setTitleColor(m_buttonColor);
    button->setTitleShadowColor(pf::Color::black(250.0 / 255));
    button->titleLabel()->setShadowOffset({0, 1});
    return button;
}

void Y4AlertPopupDialog::showDialog() {
    if (m_buttons.empty())
        throw std::logic_error("Y4AlertPopupDialog needs at least one button title");
    const bool pad = pf::Device::isPad();
    if (tag() == kChildModeTag)
        Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("dialog-enter", "dialog-child-mode", true);

    auto bgImage = UIImage_Y4UniversalResources::universalImageNamed("general_popup.png");
    auto buttonImage = UIImage_Y4UniversalResources::universalImageNamed("general_popup_button.png");
    auto lineImage = pf::Image::named("popup_lineSplitter.png");
    const pf::Size B = sizeOf(bgImage), K = sizeOf(buttonImage);
    const double Lh = sizeOf(lineImage).height;

    // A provisional height: of the layout below only the subtitle's box uses it, 30 percent of 300
    // or 200, so 90 or 60 points. The fitted size at the end replaces it.
    setFrame({0, 0, B.width, pad ? 300.0 : 200.0});
    m_background = pf::View::make<pf::ResizableImageView>(frame());
    if (bgImage) {
        m_background->setImage(bgImage);
        m_background->setCapInsets(pf::ResizableImageView::centredCaps(*bgImage));
    }
    m_background->setUserInteractionEnabled(true);

    const auto styleLabel = [&](Y4Label& label, const pf::Font& font, const std::string& text) {
        label.setFont(font);
        label.setLineBreakMode(pf::LineBreakMode::WordWrap);
        label.setBackgroundColor(pf::Color::clear());
        label.setTextAlignment(pf::TextAlignment::Center);
        label.setShadowColor(pf::Color::white(0));
        label.setShadowOffset({0, 1});
        label.setTextColor(m_textColor);
        label.setText(text);
        label.setNumberOfLines(0);
        label.adjustFontSizeToFit();
    };

    // Without a title the label still exists at zero height, since its frame anchors everything
    // below and its font is reused for the buttons.
    m_titleLabel = pf::View::make<Y4Label>(
        pf::Rect(B.width * 0.1, B.height * 0.1 + 20, B.width * 0.8, m_title ? B.height * 0.2 : 0));
    // withSize replaces the stored point size, so a font given to setTitleFont or setTextFont
    // counts for its face alone: 50 or 25 here, 36 or 18 for the subtitle.
    styleLabel(*m_titleLabel, m_titleFont.withSize(pad ? 50 : 25), m_title.value_or(""));
    const pf::Rect t = m_titleLabel->frame();

    m_separator = pf::View::make<pf::ResizableImageView>(pf::Rect(0, t.maxY(), t.width(), Lh));
    if (lineImage) {
        m_separator->setImage(lineImage);
        m_separator->setCapInsets(pf::ResizableImageView::centredCaps(*lineImage));
    }
    m_separator->setCenter({m_background->bounds().width() / 2, m_separator->center().y});

    m_subtitleLabel =
        pf::View::make<Y4Label>(pf::Rect(t.x(), t.maxY() + 20, t.width(), m_background->bounds().height() * 0.3));
    styleLabel(*m_subtitleLabel, m_textFont.withSize(pad ? 36 : 18), m_subtitle);
    // Shrinks the box to the text so that the buttons sit 20 points under the last line, not under
    // the reserved box. The width changes too, hence the centring after it.
    m_subtitleLabel->sizeToFit();
    m_subtitleLabel->setCenter({m_background->bounds().width() / 2, m_subtitleLabel->center().y});

    // The dialog keeps the buttons and their subscriptions, so a shared pointer in the handlers
    // would hold the dialog in a cycle.
    std::weak_ptr<pf::View> weak = weak_from_this();
    const pf::Font buttonFont = m_titleLabel->font();
    m_button1 = makeButton(buttonImage, {t.x(), m_subtitleLabel->frame().maxY() + 20, K.width, K.height}, m_buttons[0],
                           buttonFont);
    m_actions += m_button1->addAction(pf::ControlEvent::TouchDown, [weak] {
        if (auto self = std::static_pointer_cast<Y4AlertPopupDialog>(weak.lock()))
            self->btn1Pressed();
    });
    if (m_buttons.size() >= 2) {
        // Right-aligned to the text column. With a 300-point popup image and 110-point buttons the
        // column runs from 30 to 270, so the buttons start at 30 and 160.
        m_button2 = makeButton(buttonImage, {t.x() + t.width() - K.width, m_button1->frame().y(), K.width, K.height},
                               m_buttons[1], buttonFont);
        m_actions += m_button2->addAction(pf::ControlEvent::TouchDown, [weak] {
            if (auto self = std::static_pointer_cast<Y4AlertPopupDialog>(weak.lock()))
                self->btn2Pressed();
        });
    } else {
        m_button1->setCenter({frame().width() / 2, m_button1->center().y});
    }

    addSubview(m_background);
    if (m_title) {
        m_background->addSubview(m_titleLabel);
        m_background->addSubview(m_separator);
    }
    m_background->addSubview(m_subtitleLabel);
    m_background->addSubview(m_button1);
    if (m_button2)
        m_background->addSubview(m_button2);

    // Leaves half a button plus 10 points below the button: at y 180 and height 40 the alert
    // becomes 180 + 60 + 10 = 250 high.
    const pf::Rect fitted(0, 0, B.width, m_button1->frame().y() + 1.5 * m_button1->frame().height() + 10);
    setFrame(fitted);
    m_background->setFrame(fitted);
    Y4PopupDialog::showDialog();
}

// Does nothing for other tags, so both button handlers can call it unconditionally.
void Y4AlertPopupDialog::reportExit(const char* answer) {
    if (tag() == kChildModeTag)
        Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("dialog-exit", "dialog-child-mode", answer,
                                                                       std::nullopt, true);
}

void Y4AlertPopupDialog::btn1Pressed() {
    reportExit("yes");
    buttonWithIndexSelected(0);
}

void Y4AlertPopupDialog::btn2Pressed() {
    reportExit("no");
    buttonWithIndexSelected(1);
}

/*
 * Lays out a square panel centred on a dimmed cover, with the offer's icon above a sentence naming
 * the level and an OK button below. Everything is placed in fractions of the panel's side, so the
 * layout follows the cover's width. The button and the larger hit area around it both lead to
 * hideLockedView, which reports the closing through the popups delegate and then takes the view
 * off with a timer. A flag shared by both ways in lets the closing run once.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

std::shared_ptr<PlumoGameWallLocked> PlumoGameWallLocked::create(const std::shared_ptr<PlumoAppOffer>& offer,
                                                                 PlumoGameWallPopupsDelegate* parentDel) {
    auto popup = pf::View::make<PlumoGameWallLocked>(PlumoGameWallResources::popupCoverFrame(), parentDel);
    // A null offer is replaced by a default one, so build can rely on a reference.
    popup->build(offer ? *offer : PlumoAppOffer{});
    return popup;
}

PlumoGameWallLocked::PlumoGameWallLocked(const pf::Rect& frame, PlumoGameWallPopupsDelegate* parentDel)
    : pf::View(frame), m_parentDel(parentDel) {
    setBackgroundColor(pf::Color::black(0.8));
}

std::string PlumoGameWallLocked::lockedText(const std::string& format, int level) {
    return NSString_PlumoUtils::formatWithOneNumber(format, level);
}

// Runs once, from create. The panel's side P depends on the cover's width alone: a cover 320 wide
// gives 300 on a phone, one 768 wide gives 460.8 on a pad.
void PlumoGameWallLocked::build(const PlumoAppOffer& offer) {
    const bool pad = pf::Device::isPad();
    const double C = bounds().size.width;
    const double P = pad ? C * 0.6 : C - 20;
    const auto font = PlumoGameWallResources::font(pad ? 46 : 28);

    const auto bg = PlumoGameWallResources::image("/gamewall/plumo_popup_bg.png");
    auto panel = pf::View::make<pf::ResizableImageView>(bg, PlumoGameWallResources::halfCaps(bg));
    panel->setFrame({0, 0, P, P});
    panel->setCenter({bounds().size.width / 2, bounds().size.height / 2});
    // Without the background image the panel would be see-through, and the black text hard to read
    // on the dark cover.
    if (!bg)
        panel->setBackgroundColor(pf::Color::white());
    // The panel holds the buttons, so it has to take touches for them to be reached.
    panel->setUserInteractionEnabled(true);
    m_panel = panel;
    addSubview(m_panel);

    const double side = pad ? 112 : 56;
    m_icon = pf::View::make<PlumoImageView>(pf::Rect{P / 2 - side / 2, P * 0.1, side, side}, true);
    if (offer.iconImage)
        m_icon->setImage(std::const_pointer_cast<pf::Image>(offer.iconImage));
    m_panel->addSubview(m_icon);

    m_text = pf::View::make<pf::Label>(pf::Rect{P * 0.05, 0, P * 0.9, P * 0.5});
    m_text->setText(
        lockedText(PlumoGameWallResources::text("Reach level %d\nto unlock this game."), offer.lockedLevel));
    m_text->setFont(font);
    m_text->setTextAlignment(pf::TextAlignment::Center);
    m_text->setTextColor(pf::Color::black());
    m_text->setNumberOfLines(2);
    // A translation longer than two lines of the wall font shrinks rather than lose its end.
    m_text->setAdjustsFontSizeToFitWidth(true);
    m_text->setMinimumScaleFactor(0.5);
    // sizeToFit changes the label's size, so the centre is set after it.
    m_text->sizeToFit();
    m_text->setCenter({P / 2, P / 2});
    m_panel->addSubview(m_text);

    // The OK button: as wide and high as its text needs with a margin, at least its image's size.
    const std::string ok = PlumoGameWallResources::text("OK");
    const auto blank = PlumoGameWallResources::image("/gamewall/plumo_btn_blank.png");
    const pf::Size okSize = PlumoGameWallResources::okButtonSize(ok, font, blank);
    const double w = okSize.width, h = okSize.height;
    m_ok = pf::Button::custom({0, 0, w, h});
    m_ok->setBackgroundImage(blank, pf::ControlState::Normal, PlumoGameWallResources::halfCaps(blank));
    if (!blank)
        m_ok->setBackgroundColor(pf::Color::rgb(55, 63, 84)); // a host without the image still sees the button
    m_ok->setCenter({P / 2, P * 0.8});
    auto okLabel = pf::View::make<pf::Label>(pf::Rect{0, 0, w, h});
    okLabel->setText(ok);
    okLabel->setFont(font);
    okLabel->setTextAlignment(pf::TextAlignment::Center);
    okLabel->setTextColor(pf::Color::white());
    okLabel->setShadowColor(pf::Color::clear());
    okLabel->setShadowOffset(pad ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
    // The label covers the whole button; it must let touches through to it.
    okLabel->setUserInteractionEnabled(false);
    m_ok->addSubview(okLabel);
    m_buttonActions += m_ok->addAction(pf::ControlEvent::TouchDown, [this] { hideLockedView(); });
    m_panel->addSubview(m_ok);

    const double margin = pad ? 10 : 5;
    const pf::Rect f = m_ok->frame();
    // Reaches past the button by the margin on every side: a 100 x 40 button on a phone gets a 110
    // x 50 area. It is added after the button and so lies over it.
    m_hitArea = pf::Button::custom(
        {f.origin.x - margin, f.origin.y - margin, f.size.width + 2 * margin, f.size.height + 2 * margin});
    m_buttonActions += m_hitArea->addAction(pf::ControlEvent::TouchDown, [this] { hideLockedView(); });
    m_panel->addSubview(m_hitArea);
}

// A second touch before the view has gone is ignored, so the wall hears of one closing and one
// timer runs.
void PlumoGameWallLocked::hideLockedView() {
    if (m_hiding)
        return;
    m_hiding = true;
    if (auto* parent = m_parentDel)
        parent->reportOnNextTurn(&PlumoGameWallPopupsDelegate::closedLocked);
    // The callback holds a plain this, so the timer is kept in a member and must not outlive the
    // popup.
    m_removeTimer = pf::RunLoop::main().after(0.1, [this] { removeFromSuperview(); });
}

/*
 * Builds the icon and the title under it during construction, in a frame whose size depends on the
 * device and not on the title. The strip can therefore place the buttons in even columns, and sets
 * their origin and offer afterwards.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledButton.h"

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace W = PlumoClassicWall;

double PlumoGameWallInstalledButton::iconSide() {
    return W::isPad() ? 224 : 56;
}

std::shared_ptr<PlumoGameWallInstalledButton> PlumoGameWallInstalledButton::initWithImageAndImageUrlAndTitleAndId(
    const std::shared_ptr<pf::Image>& image, const std::optional<std::string>& imageUrl, const std::string& title,
    const std::string& gameId) {
    return pf::View::make<PlumoGameWallInstalledButton>(image, imageUrl, title, gameId);
}

PlumoGameWallInstalledButton::PlumoGameWallInstalledButton(const std::shared_ptr<pf::Image>& image,
                                                           const std::optional<std::string>& imageUrl,
                                                           const std::string& title, std::string gameId)
    : m_gameId(std::move(gameId)) {
    build(image, imageUrl, title);
}

void PlumoGameWallInstalledButton::build(const std::shared_ptr<pf::Image>& image,
                                         const std::optional<std::string>& imageUrl, const std::string& title) {
    const double side = iconSide();
    setBackgroundColor(pf::Color::clear());
    // Keeps the origin and sets just the size: 56 by 100.8 on a phone.
    setFrame({frame().origin.x, frame().origin.y, side, side * 1.8});
    const pf::Rect iconFrame{0, 0, side, side};
    // The strip passes no image, so its buttons take the URL branch.
    if (image) {
        auto view = pf::View::make<pf::ImageView>(iconFrame);
        view->setImage(image);
        m_icon = view;
    } else {
        auto view = pf::View::make<PlumoImageView>(iconFrame);
        view->setImageUrl(imageUrl);
        m_icon = view;
    }
    const double gap = W::isPad() ? 12 : 6;
    // Wider than the icon on purpose of layout: on a phone 86 against 56, so a full-width title
    // reaches 15 points past the icon on either side, well within the strip's gap of 48.
    const double titleWidth = W::isPad() ? side + 20 : side + 30;
    m_title = pf::View::make<pf::Label>(pf::Rect{0, iconFrame.maxY() + gap, titleWidth, side * 0.8 - gap});
    m_title->setBackgroundColor(pf::Color::clear());
    m_title->setFont(W::avenir(W::isPad() ? 28 : 14));
    m_title->setTextColor(W::textColor());
    m_title->setLineBreakMode(pf::LineBreakMode::WordWrap);
    m_title->setTextAlignment(pf::TextAlignment::Center);
    m_title->setNumberOfLines(0);
    m_title->setText(title);
    // Has to follow the font, wrapping and text, which decide the fitted size. The label starts at
    // x = 0, so it is then centred under the icon, at x = 28 on a phone.
    m_title->sizeToFit();
    m_title->setCenter({m_icon->center().x, m_title->center().y});
    W::snap(*m_title);
    addSubview(m_icon);
    addSubview(m_title);
}

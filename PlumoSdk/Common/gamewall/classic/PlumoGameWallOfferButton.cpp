/*
 * Lays a row out from both ends during construction: the icon from the left, the pill from the
 * right, and the title in what remains between them. The pill therefore has to be measured before
 * the title gets its width. The position in the list picks the margins, and the separator takes
 * its start from the finished title.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOfferButton.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace W = PlumoClassicWall;

namespace {

// Left is the space before the icon, right the space after the pill, and gap the space on either
// side of the title.
struct Insets {
    double left, right, gap;
};

// Indexed by position: 0 for the single column, 1 for the left and 2 for the right one. Larger
// values are held at 2 so the index stays inside the tables. Positions 1 and 2 mirror each other,
// which gives a landscape row equal outer margins.
Insets insetsFor(unsigned position) {
    static const Insets phone[] = {{10, 10, 16}, {18, 16, 16}, {16, 18, 16}};
    static const Insets pad[] = {{40, 40, 64}, {40, 20, 20}, {20, 40, 20}};
    const unsigned i = std::min(position, 2u);
    return W::isPad() ? pad[i] : phone[i];
}

} // namespace

std::shared_ptr<PlumoGameWallOfferButton>
PlumoGameWallOfferButton::initWithFrameAndIconUrlAndTitleAndIdIsFirstAndAppOfferAndPosition(
    const pf::Rect& frame, const std::optional<std::string>& iconUrl, const std::string& title,
    const std::string& gameId, bool isFirst, const PlumoAppOffer& offer, unsigned position) {
    return pf::View::make<PlumoGameWallOfferButton>(frame, iconUrl, title, gameId, isFirst, offer, position);
}

PlumoGameWallOfferButton::PlumoGameWallOfferButton(const pf::Rect& frame, const std::optional<std::string>& iconUrl,
                                                   const std::string& title, std::string gameId, bool isFirst,
                                                   const PlumoAppOffer& offer, unsigned position)
    : pf::Button(frame), m_gameId(std::move(gameId)) {
    build(iconUrl, title, isFirst, offer, position);
}

void PlumoGameWallOfferButton::build(const std::optional<std::string>& iconUrl, const std::string& title, bool isFirst,
                                     const PlumoAppOffer& offer, unsigned position) {
    const auto frame = this->frame();
    setUserInteractionEnabled(true);
    const auto in = insetsFor(position);
    const double rowWidth = frame.size.width, rowHeight = frame.size.height;

    const double side = W::isPad() ? 224 : 56;
    // Centred in the row's height: a 56-point icon in a 231-point row starts at y = 87.5.
    m_icon = pf::View::make<PlumoImageView>(pf::Rect{in.left, (rowHeight - side) / 2, side, side});
    m_icon->setImageUrl(iconUrl);

    const auto picture = W::picture("button.png");
    const auto p = W::sizeOf(picture);
    const double e = W::isPad() ? 6 : 3;
    const auto font = W::rowFont(W::isPad() ? 19 : 13);
    const std::string pillTitle = W::text(offer.state == 1 ? "OPEN" : "FREE");
    m_pill = pf::Button::custom();
    // Insets of half the width less one leave two points in the middle to stretch: a 40-point
    // picture keeps 19 at either end.
    m_pill->setBackgroundImage(picture, pf::ControlState::Normal, {0, p.width / 2 - 1, 0, p.width / 2 - 1});
    m_pill->setTitleColor(W::claimTitleColor());
    m_pill->setTitle(pillTitle);
    m_pill->setTitleEdgeInsets({e, e, e, e});
    m_pill->titleLabel()->setFont(font);
    m_pill->setContentVerticalAlignment(pf::ContentVerticalAlignment::Center);
    m_pill->setUserInteractionEnabled(false);
    // Measured in the pill's own font. A 33.4-point text with e = 3 needs 40 points, but a
    // 50-point picture would win, as the pill is never narrower than its picture.
    const double textWidth = pf::TextLayout::measure(pillTitle, font).width;
    // Whole points that still hold the whole title: truncating the text's width would cut its last letter.
    const double pillWidth = static_cast<int>(std::max(std::ceil(textWidth + 2 * e), p.width));
    m_pill->setFrame({rowWidth - in.right - pillWidth, (rowHeight - p.height) / 2, pillWidth, p.height});

    const auto icon = m_icon->frame();
    // On a 320-point phone row at position 0 with a 60-point pill, the title starts at 10 + 56 +
    // 16 = 82 and is 320 - 56 - 10 - 60 - 32 - 10 = 152 wide. It ends at 234, one gap before the
    // pill at 250.
    m_title = pf::View::make<pf::Label>(
        pf::Rect{icon.maxX() + in.gap, icon.origin.y,
                 static_cast<double>(
                     static_cast<int>(rowWidth - icon.size.width - icon.origin.x - pillWidth - 2 * in.gap - in.right)),
                 icon.size.height});
    m_title->setBackgroundColor(pf::Color::clear());
    m_title->setTextColor(W::textColor());
    m_title->setFont(W::rowFont(W::isPad() ? 35 : 18));
    m_title->setLineBreakMode(pf::LineBreakMode::WordWrap);
    m_title->setNumberOfLines(0);
    m_title->setText(title);

    addSubview(m_icon);
    addSubview(m_pill);
    addSubview(m_title);
    // The line runs from the title's left edge to the pill's right edge, leaving the icon's column
    // free: with the numbers above, from 82 to 310.
    if (!isFirst) {
        const double x = static_cast<int>(m_title->frame().origin.x);
        m_separator =
            pf::View::make<pf::View>(pf::Rect{x, 0, static_cast<double>(static_cast<int>(rowWidth - x - in.right)), 1});
        m_separator->setBackgroundColor(W::separatorColor());
        addSubview(m_separator);
    }
}

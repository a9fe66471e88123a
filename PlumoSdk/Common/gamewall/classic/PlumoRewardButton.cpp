/*
 * The background picture fixes the badge's geometry: its size becomes the button's frame, and the
 * icons and the amount are placed from its width and height. The button must already be held by a
 * shared_ptr when it is touched, because the touch handler ends in closeRewardButton, which keeps
 * a strong reference until the delayed removal has run.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoRewardButton.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace W = PlumoClassicWall;

PlumoRewardButton::PlumoRewardButton() = default;

void PlumoRewardButton::setupWithVirtaulCurrencyIconNamedAndCenterPointAndReward(
    const std::optional<std::string>& iconName, pf::Point center, const PlumoReward& reward) {
    setBackgroundColor(pf::Color::clear());
    const auto background = W::picture("reward_bg.png");
    const auto size = W::sizeOf(background);
    auto backgroundView = pf::View::make<pf::ImageView>(pf::Rect{0, 0, size.width, size.height});
    backgroundView->setImage(background);
    addSubview(backgroundView);
    // The size is set first, so that the centre below places a frame with its final width and
    // height.
    setFrame({0, 0, size.width, size.height});
    setCenter(center);

    const double side = W::isPad() ? 100 : 50;
    // With a scale of 1 and a 200 by 60 background, the icons centre at x 45 and 155 and the
    // amount, before snapping, at 100, each at y 30.
    const double middle = size.height / 2;
    m_appIcon = pf::View::make<PlumoImageView>(pf::Rect{0, 0, side, side});
    m_appIcon->setImageUrl(reward.iconUrlWithSize(static_cast<int>(W::iconSize())));
    m_appIcon->setCenter({45.0 * W::s(), middle});
    addSubview(m_appIcon);

    m_currencyIcon = pf::View::make<PlumoImageView>(pf::Rect{0, 0, side, side});
    // An empty name counts as none. The bundled coin is used when the reward has no currency URL
    // either.
    if (iconName && !iconName->empty())
        m_currencyIcon->setImage(pf::Image::named(*iconName));
    else if (const auto url = reward.virtualCurrencyIconUrlWithSize(static_cast<int>(W::iconSize())))
        m_currencyIcon->setImageUrl(url);
    else
        m_currencyIcon->setImage(W::plainPicture("claim_coin112.png"));
    m_currencyIcon->setCenter({size.width - 45.0 * W::s(), middle});
    addSubview(m_currencyIcon);

    m_amount = W::amountLabel(reward.virtualCurrencyAmount(), W::isPad() ? 72 : 36);
    m_amount->setCenter({size.width / 2, middle});
    W::snap(*m_amount);
    addSubview(m_amount);

    setExclusiveTouch(true);
    m_controlActions += addAction(pf::ControlEvent::TouchDown, [this] { closeRewardButton(); });
}

void PlumoRewardButton::closeRewardButton() {
    // The button stays until it has gone from the screen.
    pf::RunLoop::main().after(0.1, [self = shared_from_this()] { self->removeFromSuperview(); }).release();
}

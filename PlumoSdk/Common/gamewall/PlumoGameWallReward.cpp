/*
 * Shows an earned reward on a dimmed cover and takes itself away again. The factory makes the
 * cover and, given a reward, lays out the panel with icon, amount and coin from left to right,
 * then starts the closing timer. Timer and touch both end in closeReward, which a flag lets run
 * once: it queues the report to the wall and then removes the view.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallReward.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {

// The host app's own icon: the last icon file its Info.plist names.
std::shared_ptr<pf::Image> hostIcon() {
    const auto info = pf::Sandbox::infoDictionary();
    if (!info || !info->isDict())
        return nullptr;
    // A list that is absent, empty or ends in something other than a string gives no icon instead
    // of a failed lookup.
    const auto& files = (*info)["CFBundleIcons"]["CFBundlePrimaryIcon"]["CFBundleIconFiles"];
    if (!files.isArray() || files.asArray().empty() || !files.asArray().back().isString())
        return nullptr;
    return pf::Image::named(files.asArray().back().asString() + ".png");
}

} // namespace

std::shared_ptr<PlumoGameWallReward> PlumoGameWallReward::create(const std::shared_ptr<PlumoReward>& reward,
                                                                 float factor, PlumoGameWallPopupsDelegate* parentDel,
                                                                 double delayFactor) {
    auto popup = pf::View::make<PlumoGameWallReward>(PlumoGameWallResources::popupCoverFrame(), parentDel);
    // Without a reward the cover stays empty and no timer starts; a touch or a call of closeReward
    // still ends it.
    if (reward)
        popup->build(*reward, factor, delayFactor);
    return popup;
}

PlumoGameWallReward::PlumoGameWallReward(const pf::Rect& frame, PlumoGameWallPopupsDelegate* parentDel)
    : pf::View(frame), m_parentDel(parentDel) {
    setBackgroundColor(pf::Color::black(0.8));
    setExclusiveTouch(true);
}

unsigned long PlumoGameWallReward::shownAmount(std::uint32_t virtualCurrencyAmount, float factor) {
    // The product is cut, not rounded: 5 times 1.5 shows 7, and 1 times 0.5 gives 0 and so shows
    // 1. The test for a positive value keeps a negative or NaN product out of the conversion to
    // unsigned, where it would be undefined.
    const float scaled = static_cast<float>(virtualCurrencyAmount) * factor;
    const unsigned long n = scaled > 0 ? static_cast<unsigned long>(scaled) : 0;
    return n == 0 ? 1 : n;
}

void PlumoGameWallReward::build(const PlumoReward& reward, float factor, double delayFactor) {
    const bool pad = pf::Device::isPad();
    const double C = bounds().size.width, H = bounds().size.height;
    // On a cover of 320 by 568 points a phone's panel is 224 by 113.6.
    const double pw = C * (pad ? 0.6 : 0.7), ph = H * 0.2;

    const auto bg = PlumoGameWallResources::image("/gamewall/plumo_popup_bg.png");
    const pf::EdgeInsets caps = PlumoGameWallResources::halfCaps(bg);
    auto panel = pf::View::make<pf::ResizableImageView>(bg, caps);
    panel->setFrame({0, 0, pw, ph});
    panel->setCenter({C / 2, H / 2});
    if (!bg)
        panel->setBackgroundColor(pf::Color::white());
    m_panel = panel;
    addSubview(m_panel);

    const double side = pad ? 112 : 56;
    m_icon = pf::View::make<PlumoImageView>(pf::Rect{0, 0, side, side}, true);
    // With sides of 56 and 112 points, these centres leave a margin of 20 points left of the icon
    // on a phone and 40 on the iPad.
    m_icon->setCenter({pad ? 96.0 : 48.0, ph / 2});
    // A hidden reward does not show its own picture; the host app's icon takes its place.
    if (reward.hidden())
        m_icon->setImage(hostIcon());
    else
        m_icon->setImageUrl(reward.iconUrlWithSize(1));
    m_panel->addSubview(m_icon);

    m_amount = pf::View::make<pf::Label>();
    m_amount->setText("+ " + std::to_string(shownAmount(reward.virtualCurrencyAmount(), factor)));
    m_amount->setFont(PlumoGameWallResources::font(pad ? 46 : 28));
    m_amount->setTextColor(pf::Color::rgb(55, 63, 84));
    m_amount->setNumberOfLines(1);
    m_amount->sizeToFit();
    // Centres the text in the space right of the icon. For a phone's 224-point panel that is 56 +
    // 20 + (224 - 56 - 60) / 2 = 130.
    m_amount->setCenter({side + (pad ? 40 : 20) + (pw - side - (pad ? 120 : 60)) / 2, ph / 2});
    const pf::Rect f = m_amount->frame();
    // Moves the edges outwards to whole points, so the label does not become narrower than its
    // text: 100.3 to 159.7 becomes 100 to 160.
    const double x0 = std::floor(f.origin.x), y0 = std::floor(f.origin.y);
    m_amount->setFrame({x0, y0, std::ceil(f.origin.x + f.size.width) - x0, std::ceil(f.origin.y + f.size.height) - y0});
    m_panel->addSubview(m_amount);

    const pf::Rect a = m_amount->frame();
    // Takes the label's final frame, so it has to follow the rounding: the coin is as high as the
    // label and starts at its right edge.
    const double coinSide = a.size.height;
    m_coin = pf::View::make<pf::ImageView>(pf::Rect{0, 0, coinSide, coinSide});
    m_coin->setImage(PlumoGameWallResources::image("/gamewall/plumo_currency.png"));
    m_coin->setContentMode(pf::ContentMode::ScaleAspectFit);
    m_coin->setCenter({a.origin.x + a.size.width + coinSide / 2, a.origin.y + a.size.height / 2});
    m_panel->addSubview(m_coin);

    // The callback holds a plain this; the subscription is a member, so it ends with the popup. A
    // delay factor of 0.5 closes after 5 s.
    m_closeTimer = pf::RunLoop::main().after(10 * delayFactor, [this] { closeReward(); });
}

void PlumoGameWallReward::touchesEnded(const pf::TouchSet&, const pf::Event*) {
    m_closeTimer.cancel();
    closeReward();
}

void PlumoGameWallReward::closeReward() {
    // The timer, a touch and the wall may all ask to close; the later calls stop here, so the wall
    // hears of it once.
    if (m_closed)
        return;
    m_closed = true;
    m_closeTimer.cancel();
    // The report is queued with the wall's delegate, not with the popup, so it still arrives when
    // the popup is already destroyed.
    if (auto* parent = m_parentDel)
        parent->reportOnNextTurn(&PlumoGameWallPopupsDelegate::closedReward);
    // Comes last because the superview may hold the last reference to the popup; no member is used
    // after it.
    removeFromSuperview();
}

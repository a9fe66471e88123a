/*
 * Builds a button for claiming a reward, either as a bar that is itself the control or as a card
 * with its own close and claim buttons. Setup lays out the subviews and sets the corner radius and
 * grey-top flag that draw reads later. A claim schedules the button's removal and then tells the
 * weakly held delegate; closing only schedules the removal. The press handlers capture a bare
 * this, so they must not outlive the button; their registrations are collected in
 * m_controlActions.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoCollectButton.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace W = PlumoClassicWall;

namespace {

// The card's "Claim" button: white with a thin outline and rounded corners.
class OutlinedButton : public pf::Button {
public:
    explicit OutlinedButton(const pf::Rect& frame) : pf::Button(frame) { setBackgroundColor(pf::Color::clear()); }
    // The dark fill shows only as the 1-point edge left around the white one, whose radius is 1
    // less to match. The base class draws last so that its content lands on top of the white.
    void draw(pf::Canvas& canvas, const pf::Rect& rect) override {
        canvas.fillRoundedRect(rect, 4, W::textColor());
        canvas.fillRoundedRect({rect.origin.x + 1, rect.origin.y + 1, rect.size.width - 2, rect.size.height - 2}, 3,
                               pf::Color::white());
        pf::Button::draw(canvas, rect);
    }
};

std::shared_ptr<PlumoImageView> makeCurrencyIcon(const PlumoReward& reward, double side) {
    auto view = pf::View::make<PlumoImageView>(pf::Rect{0, 0, side, side});
    if (const auto url = reward.virtualCurrencyIconUrlWithSize(static_cast<int>(W::iconSize())))
        view->setImageUrl(url);
    else
        view->setImage(W::plainPicture("claim_coin112.png"));
    return view;
}

} // namespace

PlumoCollectButton::PlumoCollectButton() = default;

void PlumoCollectButton::setupWithDelegateAndButtonTypeAndCenterPointAndReward(
    std::weak_ptr<PlumoCollectButtonDelegate> delegate, unsigned type, pf::Point center, const PlumoReward& reward) {
    m_delegate = std::move(delegate);
    // Type 0 is the bar; any other value gives the card, where type 1 differs only in being
    // taller.
    if (type == 0)
        setupSmallWithButtonTypeAndCenterPointAndReward(center, reward);
    else
        setupLargeWithButtonTypeAndCenterPointAndReward(type, center, reward);
}

void PlumoCollectButton::setupSmallWithButtonTypeAndCenterPointAndReward(pf::Point center, const PlumoReward& reward) {
    const int s = W::s();
    setBackgroundColor(pf::Color::clear()); // the white rounded bar is drawn
    setFrame({0, 0, 300.0 * s, 44.0 * s});
    m_cornerRadius = 10;
    setClipsToBounds(true);
    // The frame was set at the origin just to fix the size; centring afterwards moves the bar into
    // place, so the two calls cannot be swapped.
    setCenter(center);
    const double width = frame().size.width, middle = frame().size.height / 2;

    m_appIcon = pf::View::make<PlumoImageView>(pf::Rect{8.0 * s, 8.0 * s, 28.0 * s, 28.0 * s});
    m_appIcon->setImageUrl(reward.iconUrlWithSize(static_cast<int>(W::iconSize())));
    addSubview(m_appIcon);

    auto claim = pf::View::make<pf::Label>();
    claim->setBackgroundColor(pf::Color::clear());
    claim->setFont(W::avenir(19.0 * s));
    claim->setTextColor(W::textColor());
    claim->setTextAlignment(pf::TextAlignment::Center);
    claim->setNumberOfLines(1);
    claim->setText(W::text("Claim"));
    claim->sizeToFit();
    W::snap(*claim);
    // The left edge follows from the icon: 8 margin + 28 icon + 8 gap = 44, times the device
    // scale. The fitted size is kept.
    claim->setFrame(
        {44.0 * s, middle - claim->frame().size.height / 2, claim->frame().size.width, claim->frame().size.height});
    addSubview(claim);

    m_currencyIcon = makeCurrencyIcon(reward, 28.0 * s);
    // The centre lies 22 from the right end, leaving a margin of 8: on a phone 300 - 22 = 278, so
    // the icon spans 264 to 292.
    m_currencyIcon->setCenter({width - 22.0 * s, middle});
    addSubview(m_currencyIcon);

    m_amount = W::amountLabel(reward.virtualCurrencyAmount(), 19.0 * s);
    W::snap(*m_amount);
    const auto a = m_amount->frame().size;
    // The amount is placed by its right edge, 8 before the icon, so longer numbers grow to the
    // left: on a phone a label 40 wide starts at 264 - 8 - 40 = 216.
    m_amount->setFrame(
        {m_currencyIcon->frame().origin.x - 8.0 * s - a.width, middle - a.height / 2, a.width, a.height});
    addSubview(m_amount);

    // The bar acts on the press itself, not on the release.
    m_controlActions += addAction(pf::ControlEvent::TouchDown, [this] { claimButtonClicked(); });
}

void PlumoCollectButton::setupLargeWithButtonTypeAndCenterPointAndReward(unsigned type, pf::Point center,
                                                                         const PlumoReward& reward) {
    const int s = W::s();
    const int height = (type == 1 ? 297 : 264) * s;
    const int width = 230 * s;
    setBackgroundColor(pf::Color::clear()); // the white card and its grey top half are drawn
    setFrame({0, 0, static_cast<double>(width), static_cast<double>(height)});
    m_cornerRadius = 7;
    m_greyTop = true;
    setClipsToBounds(true);
    setCenter(center);

    const int icon = W::isPad() ? 224 : 56;
    // Half of any extra height goes above the icon, in whole points: type 1 on a phone gives 21 +
    // 33 / 2 = 37, the other card types 21.
    const int top = 21 * s + (height - 264 * s) / 2;

    const auto closePicture = W::picture("close.png");
    const auto cs = W::sizeOf(closePicture);
    m_close = pf::Button::custom({0, 0, cs.width, cs.height});
    m_close->setBackgroundImage(closePicture);
    // This puts the picture's right edge at 214 and its top at 16, whatever its size, so it is 16
    // from both card edges (230 - 214), all times the device scale.
    m_close->setCenter({214.0 * s - cs.width / 2, cs.height / 2 + 16.0 * s});
    m_controlActions += m_close->addAction(pf::ControlEvent::TouchDown, [this] { closeCollectButton(); });
    W::snap(*m_close);
    addSubview(m_close);

    m_appIcon = pf::View::make<PlumoImageView>(pf::Rect{0, 0, static_cast<double>(icon), static_cast<double>(icon)});
    m_appIcon->setImageUrl(reward.iconUrlWithSize(static_cast<int>(W::iconSize())));
    m_appIcon->setCenter({115.0 * s, static_cast<double>(top + icon / 2)});
    addSubview(m_appIcon);

    m_name = pf::View::make<pf::Label>(pf::Rect{0, 0, static_cast<double>(width), 50});
    m_name->setBackgroundColor(pf::Color::clear());
    m_name->setFont(W::avenir(20.0 * s));
    m_name->setTextColor(W::textColor());
    m_name->setTextAlignment(pf::TextAlignment::Center);
    m_name->setNumberOfLines(1);
    m_name->setText(reward.localizedName());
    m_name->sizeToFit();
    W::snap(*m_name);
    // Centring comes after the fitting because it uses the final height: the label's top stays 16
    // below the icon, which is 21 + 56 + 16 = 93 on a phone for the shorter card.
    m_name->setCenter({115.0 * s, top + icon + 16.0 * s + m_name->frame().size.height / 2});
    addSubview(m_name);

    // The integer half keeps the line on whole points. For a 297-point card it covers 148 to 149,
    // hiding the seam at 148.5 where the grey half ends.
    auto separator = pf::View::make<pf::View>(
        pf::Rect{0, static_cast<double>(height / 2), static_cast<double>(width), static_cast<double>(s)});
    separator->setBackgroundColor(W::separatorColor());
    addSubview(separator);

    m_amount =
        W::amountLabel(reward.virtualCurrencyAmount(), 40.0 * s, {0, 0, static_cast<double>(width), height / 2.0});
    m_amount->setCenter({width / 2.0, height / 2.0 + 45.0 * s});
    // Snapped before the currency icon is placed, because that icon takes its position from this
    // frame.
    W::snap(*m_amount);
    addSubview(m_amount);

    m_currencyIcon = makeCurrencyIcon(reward, icon / 2);
    const auto amount = m_amount->frame();
    // The icon's side is icon / 2, so icon / 4 is half of it. An amount ending at x = 145 on a
    // phone puts the centre at 145 + 8 + 14 = 167, leaving a gap of 8. The amount alone is centred
    // on the card.
    m_currencyIcon->setCenter({amount.midX() + amount.size.width / 2 + 8.0 * s + icon / 4, amount.midY()});
    addSubview(m_currencyIcon);

    m_claim = pf::View::make<OutlinedButton>(pf::Rect{0, 0, 140.0 * s, 36.0 * s});
    m_claim->setClipsToBounds(true);
    // Measured from the bottom of the currency icon: with that icon centred at 177 on a phone, the
    // button's centre is 177 + 14 + 45 = 236.
    m_claim->setCenter({width / 2.0, m_currencyIcon->center().y + icon / 4 + 45.0 * s});
    m_claim->setTitle(W::text("Claim"));
    m_claim->setTitleColor(W::claimTitleColor());
    m_claim->titleLabel()->setFont(W::avenir(14.0 * s));
    m_claim->setContentVerticalAlignment(pf::ContentVerticalAlignment::Center);
    m_controlActions += m_claim->addAction(pf::ControlEvent::TouchDown, [this] { claimButtonClicked(); });
    addSubview(m_claim);
}

void PlumoCollectButton::draw(pf::Canvas& canvas, const pf::Rect& rect) {
    // A radius of zero paints no background; the setup methods set it to 10 or 7.
    if (m_cornerRadius > 0) {
        canvas.fillRoundedRect(rect, m_cornerRadius, pf::Color::white());
        if (m_greyTop) {
            canvas.save();
            // Clipping the full rounded shape to its top half gives round upper corners and a
            // straight lower edge. The restore is needed so that the base class's drawing is not
            // clipped as well.
            canvas.clipToRect({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height / 2});
            canvas.fillRoundedRect(rect, m_cornerRadius, W::lightGrey());
            canvas.restore();
        }
    }
    pf::Button::draw(canvas, rect);
}

// The queued call holds a strong reference, so the button must already be owned by a shared_ptr
// when this runs.
void PlumoCollectButton::removeSoon() {
    // The button stays until it has gone from the screen.
    pf::RunLoop::main().after(0.1, [self = shared_from_this()] { self->removeFromSuperview(); }).release();
}

// The removal is queued first, so its reference keeps the button alive even if the delegate drops
// its own during the call. With the delegate gone, the button still disappears but no claim is
// made.
void PlumoCollectButton::claimButtonClicked() {
    removeSoon();
    if (const auto del = m_delegate.lock())
        del->plumoClaimReward();
}

// The delegate is not told about a close.
void PlumoCollectButton::closeCollectButton() {
    removeSoon();
}

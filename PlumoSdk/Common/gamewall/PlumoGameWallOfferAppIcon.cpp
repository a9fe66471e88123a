/*
 * Builds one tile of the wall and routes its taps. create makes the view and build fills it: icon,
 * name, top icons for an offer not yet connected, and a tap area above them. The offer is shared
 * with the container and is changed here, as its videoOffer and rewardVideo flags are written
 * while the top icons are made or refreshed. The delegate part keeps the ident of the rewarded
 * video and calls its observers on each set; a tile whose offer matches clears its reward and
 * rebuilds its top icons.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferAppIcon.h"

#include <cairo.h>

#include <cmath>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/WeakSubscription.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {
// Compared with an offer's state: at this value build adds no top icons and isXPromoVideoOffer is
// false.
constexpr unsigned kGameWallOfferAppIconConnected = 2;

pf::Color gameWallOfferAppIconTextColor() {
    return pf::Color::rgb(55, 63, 84);
}

// Asks the model anew on each call, so a changed setting counts from the next tap or rebuild.
// Without a model the answer is false.
bool xPromoVideoButtonEnabled() {
    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    return model && model->gameWallXPromoVideoButtonEnabled();
}

std::shared_ptr<pf::ImageView> imageView(const std::string& path) {
    auto view = pf::View::make<pf::ImageView>(PlumoGameWallResources::image(path));
    // Top icons rebuilt after a paid video are added above the tap area, so these images must let
    // touches through or a tap on them would be lost.
    view->setUserInteractionEnabled(false);
    return view;
}
} // namespace

// Tells the observers even when the ident is the same as before or empty; they decide whether it
// concerns them.
void PlumoGameWallOfferAppIconDelegate::setRewardVideoIdent(std::optional<std::string> ident) {
    m_rewardVideoIdent = std::move(ident);
    // An observer may remove itself (or others) while it is told.
    std::vector<std::uint64_t> tokens;
    for (const auto& [token, fn] : *m_observers)
        tokens.push_back(token);
    // Each token is looked up again before its call. With observers 1, 2 and 3, if 1 removes 2,
    // then 1 and 3 are called; one added during the round waits for the next set.
    for (auto token : tokens) {
        const auto it = m_observers->find(token);
        if (it != m_observers->end()) {
            // A copy, since an observer that removes itself would otherwise destroy the function
            // while it runs.
            const auto fn = it->second;
            fn();
        }
    }
}

pf::Subscription PlumoGameWallOfferAppIconDelegate::observeRewardVideoIdent(std::function<void()> observer) {
    // Tokens only count up, so a late removal cannot hit another observer's entry.
    const auto token = m_nextToken++;
    m_observers->emplace(token, std::move(observer));
    return pf::weakSubscription(m_observers, token);
}

// The offer must not be null: build reads it without a check. The delegate may be.
std::shared_ptr<PlumoGameWallOfferAppIcon>
PlumoGameWallOfferAppIcon::create(const pf::Rect& frame, std::shared_ptr<PlumoAppOffer> offer,
                                  std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate, int offerNum) {
    auto icon = pf::View::make<PlumoGameWallOfferAppIcon>(frame, std::move(offer), std::move(delegate));
    icon->build(offerNum);
    return icon;
}

PlumoGameWallOfferAppIcon::PlumoGameWallOfferAppIcon(const pf::Rect& frame, std::shared_ptr<PlumoAppOffer> offer,
                                                     std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate)
    : pf::View(frame), m_offer(std::move(offer)), m_delegate(std::move(delegate)) {
    if (const auto d = m_delegate.lock())
        m_rewardVideoIdentObserver = d->observeRewardVideoIdent([this] { rewardVideoIdentChanged(); });
}

// Three cases: an offer that is not an innerApp loads its icon by URL, whatever its locked flag
// says; an unlocked innerApp shows its own image; a locked one gets the washed image, the lock and
// the level. The two out pointers may be null and are left untouched in the first two cases.
std::shared_ptr<PlumoImageView> PlumoGameWallOfferAppIcon::makeOfferIcon(const pf::Rect& frame,
                                                                         const PlumoAppOffer& offer,
                                                                         std::shared_ptr<pf::ImageView>* lockOut,
                                                                         std::shared_ptr<pf::Label>* levelOut) {
    auto icon = pf::View::make<PlumoImageView>(frame, true);
    if (!offer.innerApp) {
        icon->setImageUrl(offer.iconUrlWithSize(1));
        return icon;
    }
    if (!offer.locked) {
        // Images are immutable once made; the view only shows it.
        icon->setImage(std::const_pointer_cast<pf::Image>(offer.iconImage));
        return icon;
    }
    // A missing image leaves the icon empty, but the lock and level are still shown.
    icon->setImage(offer.iconImage ? applyBadge(*offer.iconImage) : nullptr);
    auto lock = imageView("/gamewall/plumo_icon_lock.png");
    // The lock is a child of the icon, so its centre is reckoned from the icon's size and not from
    // the frame's origin.
    lock->setCenter({frame.size.width / 2, frame.size.height / 2});
    icon->addSubview(lock);

    const bool pad = pf::Device::isPad();
    auto level = pf::View::make<pf::Label>(pf::Rect{0, 0, lock->bounds().size.width, pad ? 40.0 : 20.0});
    level->setFont(PlumoGameWallResources::fontOrDefault(pad ? 28 : 14));
    level->setBackgroundColor(pf::Color::clear());
    level->setTextColor(gameWallOfferAppIconTextColor());
    level->setTextAlignment(pf::TextAlignment::Center);
    level->setNumberOfLines(1);
    level->setAdjustsFontSizeToFitWidth(true);
    level->setText(std::to_string(offer.lockedLevel));
    level->sizeToFit();
    // Slightly below the lock's middle: on a lock 70 high the number is centred at 40.
    level->setCenter({lock->bounds().size.width * 0.5, lock->bounds().size.height * 4 / 7});
    lock->addSubview(level);
    if (lockOut)
        *lockOut = lock;
    if (levelOut)
        *levelOut = level;
    return icon;
}

void PlumoGameWallOfferAppIcon::build(int offerNum) {
    const bool pad = pf::Device::isPad();
    const double w = bounds().size.width, h = bounds().size.height;
    const double side = pad ? 112 : 56;

    auto tapArea = pf::View::make<PlumoTouchHandlerView>(pf::Rect{0, 0, w, h}, this,
                                                         [this](PlumoTouchHandlerView&) { offerClicked(); });
    // removeTopIcons picks views by tag, so offerNum must not be 9, 10 or 11, the tags of the top
    // icons.
    tapArea->setTag(offerNum);
    tapArea->setExclusiveTouch(true);

    // On a phone tile of 100 x 120 the icon starts at x 22 and spans y 24 to 80; the name below it
    // starts at 86.4.
    m_icon = makeOfferIcon({w * 0.5 - side / 2, h * 0.2, side, side}, *m_offer, &m_lock, &m_level);

    m_name = pf::View::make<pf::Label>(pf::Rect{w * 0.1, h * 0.72, w * 0.8, h * 0.25});
    m_name->setFont(PlumoGameWallResources::fontOrDefault(pad ? 28 : 14));
    m_name->setBackgroundColor(pf::Color::clear());
    m_name->setTextColor(gameWallOfferAppIconTextColor());
    m_name->setTextAlignment(pf::TextAlignment::Center);
    m_name->setNumberOfLines(2);
    m_name->setAdjustsFontSizeToFitWidth(true);
    m_name->setText(m_offer->localizedName());
    // Fitting the label to its text changes its width, so the horizontal centre is saved and put
    // back. The vertical one is taken from the fitted frame.
    const double centreX = m_name->center().x;
    m_name->sizeToFit();
    m_name->setCenter({centreX, m_name->center().y});

    addSubview(m_icon);
    addSubview(m_name);
    if (m_offer->state != kGameWallOfferAppIconConnected)
        addTopIcons();
    // Added last, so that it lies above the icon, the name and the first top icons and gets
    // touches anywhere on the tile.
    addSubview(tapArea);
}

// One test picks both the badge and the way a tap goes, so a play badge and the video action go
// together while the setting stays the same.
bool PlumoGameWallOfferAppIcon::isXPromoVideoOffer() const {
    return xPromoVideoButtonEnabled() && m_offer->campaignIsCrossPromo &&
           m_offer->state != kGameWallOfferAppIconConnected && m_offer->videoUrl.has_value();
}

// Does not look for top icons already there: a refresh must call removeTopIcons first, or they
// would be doubled.
void PlumoGameWallOfferAppIcon::addTopIcons() {
    const bool pad = pf::Device::isPad();
    const double w = bounds().size.width, h = bounds().size.height;
    const double side = pad ? 112 : 56;

    if (isXPromoVideoOffer()) {
        m_offer->videoOffer = true;
        m_badgePath = "/gamewall/plumo_btn_play3.png";
    } else {
        m_badgePath = "/gamewall/plumo_btn_dl2.png";
    }

    if (m_offer->rewardVideo && xPromoVideoButtonEnabled()) {
        // Without a publisher configuration there is no reward: the label shows 0.
        const auto reward = PlumoDefaultPublisher::sharedInstance().generateVideoRewardFor(*m_offer);
        auto label = pf::View::make<pf::Label>(pf::Rect{w * 0.5 - 7, 1, pad ? 66.0 : 38.0, pad ? 24.0 : 12.0});
        label->setTag(kTagReward);
        label->setTextColor(gameWallOfferAppIconTextColor());
        label->setBackgroundColor(pf::Color::clear());
        label->setFont(PlumoGameWallResources::fontOrDefault(pad ? 20 : 10));
        label->setTextAlignment(pf::TextAlignment::Right);
        label->setText("+" + std::to_string(reward ? reward->virtualCurrencyAmount() : 0));
        addSubview(label);

        // The right-aligned amount ends just before the coin. On a phone tile 100 wide the label
        // spans x 43 to 81, and the coin, centred at 50 + 28 + 9 = 87, spans 82 to 92.
        const double c = pad ? 18 : 10;
        auto currency = imageView("/gamewall/plumo_currency.png");
        currency->setFrame({0, 0, c, c});
        currency->setCenter({w * 0.5 + side / 2 + (pad ? 14 : 9), pad ? 13.0 : 7.0});
        currency->setTag(kTagCurrency);
        addSubview(currency);
    }

    auto badge = imageView(m_badgePath);
    // The centre sits on the icon's right edge, 4 below its top, so the badge overlaps the corner.
    badge->setCenter({w * 0.5 + side / 2, h * 0.2 + 4});
    badge->setTag(kTagBadge);
    addSubview(badge);
}

void PlumoGameWallOfferAppIcon::removeTopIcons() {
    // A copy of the list, as removing a view changes the tile's own list during the loop.
    const auto subs = subviews();
    for (const auto& view : subs)
        if (view->tag() == kTagBadge || view->tag() == kTagReward || view->tag() == kTagCurrency)
            view->removeFromSuperview();
    m_badgePath.clear();
}

// With the container gone the tap does nothing.
void PlumoGameWallOfferAppIcon::offerClicked() {
    const auto d = m_delegate.lock();
    if (!d)
        return;
    if (isXPromoVideoOffer())
        d->xPromoOfferClicked(m_offer);
    else
        d->appOfferClicked(m_offer);
}

void PlumoGameWallOfferAppIcon::rewardVideoIdentChanged() {
    const auto d = m_delegate.lock();
    if (!d)
        return;
    const auto& ident = d->rewardVideoIdent();
    if (!ident || !m_offer->rewardVideo || m_offer->ident != *ident)
        return;
    // Cleared before the setting is asked, so the reward stays gone even if the button is enabled
    // later. The rebuilt top icons then hold the badge alone.
    m_offer->rewardVideo = false;
    if (xPromoVideoButtonEnabled()) {
        removeTopIcons();
        addTopIcons();
    }
}

std::shared_ptr<pf::Image> PlumoGameWallOfferAppIcon::applyBadge(const pf::Image& image) {
    const double scale = pf::Screen::main().scale();
    const pf::Size size = image.size();
    // The canvas is sized in whole pixels: 57 points at a scale of 1.5 give 85.5, rounded to 86.
    pf::Canvas canvas(static_cast<int>(std::lround(size.width * scale)),
                      static_cast<int>(std::lround(size.height * scale)), scale);
    // Our canvas is top-down already: no flip is needed to keep the image upright.
    cairo_t* cr = canvas.native();
    cairo_set_operator(cr, CAIRO_OPERATOR_COLOR_BURN);
    canvas.drawImage(image, {0, 0, size.width, size.height});
    // ATOP paints only where the image already has coverage and keeps its alpha, so transparent
    // corners stay transparent. An opaque channel of 0.5 becomes 0.3 + 0.7 * 0.5 = 0.65.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return canvas.makeImage();
}

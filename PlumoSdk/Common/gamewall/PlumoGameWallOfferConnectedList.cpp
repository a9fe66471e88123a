/*
 * Provides two kinds of line for the wall's list: a row of offer tiles in three columns, and a
 * full-width banner for one offer with a play button. The row also works out which of its tiles
 * have newly come into view: getImpressions collects the offers not yet connected, and
 * visibleUnreported tests their positions against the scroll view and remembers the idents it
 * hands out. The banner sends a tap on its surface or on its button to its delegate, which it
 * holds weakly.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferConnectedList.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace {
// Offers in this state are left out of the impressions.
constexpr unsigned kGameWallOfferConnectedListConnected = 2;
}

std::shared_ptr<PlumoGameWallOfferConnectedList>
PlumoGameWallOfferConnectedList::create(const pf::Rect& frame,
                                        std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate, Offers offers) {
    auto row = pf::View::make<PlumoGameWallOfferConnectedList>(frame, std::move(delegate), std::move(offers));
    row->build();
    return row;
}

PlumoGameWallOfferConnectedList::PlumoGameWallOfferConnectedList(
    const pf::Rect& frame, std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate, Offers offers)
    : pf::View(frame), m_delegate(std::move(delegate)), m_offers(std::move(offers)) {
    // Room for one ident per column; the list can still grow.
    m_impressions.reserve(3);
    setUserInteractionEnabled(true);
}

void PlumoGameWallOfferConnectedList::build() {
    const double W = bounds().size.width, H = bounds().size.height;
    for (std::size_t k = 0; k < m_offers.size(); ++k)
        addSubview(
            PlumoGameWallOfferAppIcon::create({k * W / 3, 0, W / 3, H}, m_offers[k], m_delegate, static_cast<int>(k)));
}

// No value means the row has no tiles at all; an empty list means none of them is newly visible.
// forceNew forgets what was reported, so tiles still in view are returned again.
std::optional<PlumoGameWallOfferConnectedList::Offers>
PlumoGameWallOfferConnectedList::getImpressions(const pf::ScrollView& scrollView, const pf::View& parentView,
                                                bool forceNew) {
    PlumoLogger::debug("getImpressions");
    if (forceNew)
        m_impressions.clear();
    if (subviews().empty())
        return std::nullopt;
    std::vector<Candidate> candidates;
    for (const auto& sub : subviews())
        if (const auto icon = std::dynamic_pointer_cast<PlumoGameWallOfferAppIcon>(sub);
            icon && icon->offer() && icon->offer()->state != kGameWallOfferConnectedListConnected)
            candidates.emplace_back(icon, icon->offer());
    return visibleUnreported(scrollView, parentView, candidates, m_impressions);
}

// The caller owns the reported list and must pass the same one each time, as it is what keeps an
// offer from being returned twice. Results follow the order of the candidates.
PlumoGameWallOfferConnectedList::Offers
PlumoGameWallOfferConnectedList::visibleUnreported(const pf::ScrollView& scrollView, const pf::View& parentView,
                                                   const std::vector<Candidate>& candidates,
                                                   std::vector<std::string>& reported) {
    // The scroll view's visible content, in the parent's coordinates; a test point converted through
    // the scroll view already carries the content offset.
    const pf::Rect visible = scrollView.convertRectToView(scrollView.bounds(), &parentView);
    Offers found;
    for (const auto& [view, offer] : candidates) {
        const pf::Rect b = view->bounds();
        // The point lies on the view's bottom edge, so a tile cut off below does not count yet:
        // with 0 to 400 visible, one that is 100 high and starts at 350 has its point at 450 and
        // waits.
        const pf::Point point =
            view->convertPointToView({b.origin.x + b.size.height * 0.5, b.origin.y + b.size.height}, &parentView);
        if (visible.contains(point) && std::find(reported.begin(), reported.end(), offer->ident) == reported.end()) {
            found.push_back(offer);
            // Noted at once, so a second candidate with the same ident in this pass is skipped
            // too.
            reported.push_back(offer->ident);
        }
    }
    return found;
}

// The offer must not be null, as build reads it without a check.
std::shared_ptr<PlumoGameWallOfferConnectedBanner>
PlumoGameWallOfferConnectedBanner::create(const pf::Rect& frame,
                                          std::weak_ptr<PlumoGameWallOfferConnectedBannerDelegate> delegate,
                                          std::shared_ptr<PlumoAppOffer> offer) {
    auto banner = pf::View::make<PlumoGameWallOfferConnectedBanner>(frame, std::move(delegate), std::move(offer));
    banner->build();
    return banner;
}

PlumoGameWallOfferConnectedBanner::PlumoGameWallOfferConnectedBanner(
    const pf::Rect& frame, std::weak_ptr<PlumoGameWallOfferConnectedBannerDelegate> delegate,
    std::shared_ptr<PlumoAppOffer> offer)
    : pf::View(frame), m_delegate(std::move(delegate)), m_offer(std::move(offer)) {}

void PlumoGameWallOfferConnectedBanner::build() {
    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, H = bounds().size.height;
    const double M = pad ? 20 : 10, S = pad ? 112 : 56;

    const auto bgImage = PlumoGameWallResources::image("/gamewall/plumo_cell_bg.png");
    // Leaves a strip of 2 points in the middle to stretch: an image 60 high gets caps of 29 at top
    // and bottom. Without an image the caps are 0.
    const double capV = bgImage ? bgImage->size().height / 2 - 1 : 0;
    auto background = pf::View::make<pf::ResizableImageView>(bgImage, pf::EdgeInsets{capV, 0, capV, 0});
    background->setFrame({0, 0, W, H});
    background->setUserInteractionEnabled(false);
    addSubview(background);

    // Centred in the height less 2, so one point above the middle: in a phone banner 80 high the
    // icon starts at y 11.
    const pf::Rect iconFrame{M, (H - 2) * 0.5 - S / 2, S, S};
    m_icon = PlumoGameWallOfferAppIcon::makeOfferIcon(iconFrame, *m_offer);
    addSubview(m_icon);

    m_name = pf::View::make<pf::Label>(pf::Rect{iconFrame.origin.x + S + M, pad ? 10.0 : 5.0, W * 0.7 - S, H - M});
    m_name->setText(m_offer->localizedName());
    m_name->setFont(PlumoGameWallResources::font(pad ? 40 : 22));
    m_name->setTextColor(pf::Color::rgb(55, 63, 84));
    m_name->setTextAlignment(pf::TextAlignment::Left);
    m_name->setNumberOfLines(2);
    m_name->setBackgroundColor(pf::Color::clear());
    m_name->setShadowColor(pf::Color::clear());
    m_name->setShadowOffset(pad ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
    addSubview(m_name);

    // Lies over the background, icon and name but under the play button, which is added later and
    // so gets its own touches. Both call the same method.
    addSubview(pf::View::make<PlumoTouchHandlerView>(background->frame(), this,
                                                     [this](PlumoTouchHandlerView&) { playButtonClicked(); }));

    const auto playImage = PlumoGameWallResources::image("/gamewall/plumo_btn_game.png");
    const pf::Size imageSize = playImage ? playImage->size() : pf::Size{0, 0};
    // The button is larger than its image by M, which widens the touch target. Without an image a
    // button of M x M remains, and the rest of the banner still takes taps.
    m_play = pf::Button::custom({0, 0, imageSize.width + M, imageSize.height + M});
    // Keeps the image M away from the right edge: on a phone, with W 320 and an image 60 wide, the
    // centre is 280 and the image spans 250 to 310.
    m_play->setCenter({W - imageSize.width * 0.5 - M, H * 0.5});
    m_play->setImage(playImage);
    m_play->setBackgroundColor(pf::Color::clear());
    m_controlActions += m_play->addAction(pf::ControlEvent::TouchUpInside, [this] { playButtonClicked(); });
    addSubview(m_play);
}

// If the delegate has gone, the tap is logged and nothing else happens.
void PlumoGameWallOfferConnectedBanner::playButtonClicked() {
    PlumoLogger::debug("playButtonClicked");
    if (const auto d = m_delegate.lock())
        d->playButtonClicked(m_offer);
}

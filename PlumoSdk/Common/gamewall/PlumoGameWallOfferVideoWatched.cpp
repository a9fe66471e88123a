/*
 * Lays out one offer row from the size of its frame and reports taps on it. create() makes the
 * view and then runs build(), which adds the subviews back to front, so a view added later lies
 * over the earlier ones. A tap ends in one of three handlers; each writes its origin code into the
 * shared offer and then calls offerClickHandler(), which passes that offer to the delegate. The
 * row does not act on the offer itself.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideoWatched.h"

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"

namespace {
constexpr std::uint32_t kOriginButton = 0;
constexpr std::uint32_t kOriginIcon = 7;
constexpr std::uint32_t kOriginText = 8;
} // namespace

std::shared_ptr<PlumoGameWallOfferVideoWatched>
PlumoGameWallOfferVideoWatched::create(const pf::Rect& frame, PlumoGameWallOfferVideoWatchedDelegate* delegate,
                                       std::shared_ptr<PlumoAppOffer> offer) {
    auto banner = pf::View::make<PlumoGameWallOfferVideoWatched>(frame, delegate, std::move(offer));
    // The constructor adds no subviews, so a row made through View::make alone would stay empty.
    banner->build();
    return banner;
}

PlumoGameWallOfferVideoWatched::PlumoGameWallOfferVideoWatched(const pf::Rect& frame,
                                                               PlumoGameWallOfferVideoWatchedDelegate* delegate,
                                                               std::shared_ptr<PlumoAppOffer> offer)
    : pf::View(frame), m_delegate(delegate), m_offer(std::move(offer)) {}

PlumoGameWallOfferVideoWatched::~PlumoGameWallOfferVideoWatched() {
    m_delegate = nullptr;
}

void PlumoGameWallOfferVideoWatched::build() {
    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, H = bounds().size.height;
    const double g = pad ? 20 : 10;

    // 1, 2: the background and its tap area.
    const auto bgImage = PlumoGameWallResources::image("/gamewall/plumo_cell_bg_gradient.png");
    // Caps of half the image height less 1 leave a band of 2 in the middle to stretch: a height of
    // 68 gives 33 at the top and 33 at the bottom. With no image the caps are 0.
    const double capV = bgImage ? bgImage->size().height / 2 - 1 : 0;
    auto background = pf::View::make<pf::ResizableImageView>(bgImage, pf::EdgeInsets{capV, 0, capV, 0});
    background->setFrame({0, 0, W, H});
    addSubview(background);
    // Must be added before the icon, name and button areas. Added last it would cover them, and
    // their taps would be recorded with the button's origin.
    addSubview(pf::View::make<PlumoTouchHandlerView>(pf::Rect{0, 0, W, H}, this,
                                                     [this](PlumoTouchHandlerView&) { downloadButtonClicked(); }));

    // 3: the icon.
    const double side = pad ? 112 : 56;
    // Centred in the height less 2: on a phone with H = 68 the top is 33 - 28 = 5.
    const pf::Rect iconFrame{g, (H - 2) / 2 - side / 2, side, side};
    m_icon = pf::View::make<PlumoImageView>(iconFrame, true);
    m_icon->setImageUrl(m_offer ? m_offer->iconUrlWithSize(1) : std::nullopt);
    addSubview(m_icon);

    // 4: the name, shrinking down to 18 points.
    const double fontSize = pad ? 40 : 22;
    // The width leaves room for the button. On a phone with W = 320 the name starts at 10 + 56 +
    // 10 = 76 and is 320 - 56 - 120 - 50 = 94 wide, so it ends at 170, 20 before the button at
    // 190.
    const pf::Rect nameFrame{iconFrame.origin.x + side + g, pad ? 10.0 : 5.0,
                             pad ? W - side - 210 - 100 : W - side - 120 - 50, pad ? H - 20 : H - 10};
    m_name = pf::View::make<pf::Label>(nameFrame);
    m_name->setText(m_offer ? m_offer->localizedName() : "");
    m_name->setFont(PlumoGameWallResources::font(fontSize));
    m_name->setTextColor(pf::Color::rgb(55, 63, 84));
    m_name->setBackgroundColor(pf::Color::clear());
    m_name->setTextAlignment(pf::TextAlignment::Left);
    m_name->setNumberOfLines(2);
    m_name->setAdjustsFontSizeToFitWidth(true);
    // The factor is relative to the font size: 18 / 40 = 0.45 on a pad, about 0.82 on a phone.
    m_name->setMinimumScaleFactor(18 / fontSize);
    m_name->setShadowColor(pf::Color::clear());
    m_name->setShadowOffset(pad ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
    addSubview(m_name);

    // 5, 6: tap areas over the icon and the name.
    addSubview(
        pf::View::make<PlumoTouchHandlerView>(iconFrame, this, [this](PlumoTouchHandlerView&) { offerIconClicked(); }));
    addSubview(
        pf::View::make<PlumoTouchHandlerView>(nameFrame, this, [this](PlumoTouchHandlerView&) { offerTextClicked(); }));

    // 7: the Download button.
    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    // The free label needs a model, its flag and an English language; otherwise the plain image is
    // used.
    const bool free = model && model->gameWallShowFreeLabel() && PlumoGameWallResources::languageBeginsWith("en");
    m_downloadImagePath = free ? "/gamewall/plumo_btn_download_free.png" : "/gamewall/plumo_btn_download.png";
    const auto buttonImage = PlumoGameWallResources::buttonImage(m_downloadImagePath, true);
    const double bw = pad ? 210 : 120;
    // The height comes from the image, so the button has no height when the image is missing.
    const double bh = buttonImage ? buttonImage->size().height : 0;
    m_download = pf::Button::custom({W - bw - g, H / 2 - bh / 2, bw, bh});
    m_download->setBackgroundColor(pf::Color::clear());
    m_download->setBackgroundImage(buttonImage, pf::ControlState::Normal,
                                   pad ? pf::EdgeInsets{0, 62, 0, 25} : pf::EdgeInsets{0, 31, 0, 12});
    m_download->setTitle(PlumoGameWallResources::text("Download"));
    m_download->setTitleColor(pf::Color::white());
    m_download->setTitleEdgeInsets(pad ? pf::EdgeInsets{0, 63, 2, 26} : pf::EdgeInsets{2, 32, 2, 13});
    m_download->setContentHorizontalAlignment(pf::ContentHorizontalAlignment::Left);
    m_download->titleLabel()->setFont(PlumoGameWallResources::font(pad ? 33 : 17));
    m_download->titleLabel()->setTextAlignment(pf::TextAlignment::Left);
    m_download->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_download->titleLabel()->setMinimumScaleFactor(0.5);
    m_controlActions += m_download->addAction(pf::ControlEvent::TouchUpInside, [this] { downloadButtonClicked(); });
    addSubview(m_download);
}

void PlumoGameWallOfferVideoWatched::offerIconClicked() {
    if (m_offer)
        m_offer->clickOrigin = kOriginIcon;
    // The origin is set before this call so that the delegate already finds it in the offer.
    offerClickHandler();
}

void PlumoGameWallOfferVideoWatched::offerTextClicked() {
    if (m_offer)
        m_offer->clickOrigin = kOriginText;
    offerClickHandler();
}

void PlumoGameWallOfferVideoWatched::downloadButtonClicked() {
    if (m_offer)
        m_offer->clickOrigin = kOriginButton;
    offerClickHandler();
}

// Without a delegate the tap is dropped. A null offer is still passed on, so the delegate has to
// cope with one.
void PlumoGameWallOfferVideoWatched::offerClickHandler() {
    if (m_delegate)
        m_delegate->downloadButtonClicked(m_offer);
}

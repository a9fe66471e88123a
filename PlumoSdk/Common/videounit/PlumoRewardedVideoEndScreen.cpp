/*
 * Builds the end screen as a stack of subviews and turns taps into delegate calls. create
 * constructs the view and then runs addInterface, which derives the card's square from the frame's
 * height and places icon, name, stars and download button relative to it. The order of the
 * addSubview calls matters: later views lie above earlier ones and get touches first, so the
 * icon's and the download button's taps win over the card-wide overlay. Whether the name needs two
 * lines is measured midway and shifts what comes below it.
 */
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoEndScreen.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/videounit/PlumoGradientView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoDownloadButton.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoStars.h"
#include "PlumoSdk/Common/videounit/PlumoVideoUnitResources.h"

namespace {

// The button comes back without an action or a parent; the caller must add both.
std::shared_ptr<pf::Button> cornerButton(const pf::Rect& frame, const char* image) {
    auto b = pf::Button::custom(frame);
    b->setImage(PlumoVideoUnitResources::image(image));
    b->setBackgroundColor(pf::Color::clear());
    b->setTitleColor(pf::Color::white());
    return b;
}

} // namespace

PlumoRewardedVideoEndScreen::PlumoRewardedVideoEndScreen(const pf::Rect& frame, std::shared_ptr<PlumoAppOffer> offer,
                                                         double minRatingsValue)
    : pf::View(frame), m_ratingsMinValue(minRatingsValue), m_offer(std::move(offer)) {
    setBackgroundColor(pf::Color{0.94, 0.94, 0.94, 1});
}

// addInterface runs once, here. It adds views without removing earlier ones, so a second run would
// stack another whole interface on the first. A null offer is accepted and gives placeholders.
std::shared_ptr<PlumoRewardedVideoEndScreen> PlumoRewardedVideoEndScreen::create(const pf::Rect& frame,
                                                                                 std::shared_ptr<PlumoAppOffer> offer,
                                                                                 double minRatingsValue) {
    auto screen = pf::View::make<PlumoRewardedVideoEndScreen>(frame, std::move(offer), minRatingsValue);
    screen->addInterface();
    return screen;
}

PlumoRewardedVideoEndScreen::~PlumoRewardedVideoEndScreen() {
    m_delegate = nullptr;
}

// Divides the height the text needs at the label's current width by the font's line height and
// drops the remainder: 50 over a line height of 24 gives 2. The label must already have its width,
// text and font. A line height of zero or less gives 0 instead of a division by zero.
int PlumoRewardedVideoEndScreen::lineCount(const pf::Label& label) {
    const double width = label.bounds().size.width;
    const double height = label.sizeThatFits({width, 1e6}).height;
    const double line = label.font().lineHeight();
    if (line <= 0)
        return 0;
    return std::max(0, static_cast<int>(height / line));
}

void PlumoRewardedVideoEndScreen::addInterface() {
    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, H = bounds().size.height;
    // The card is a square sized from the height alone and centred. On a phone with a frame of 568
    // by 320, S is 243.2, X is 162.4 and Y is 38.4.
    const double S = H * (pad ? 0.41 : 0.76);
    const double X = W / 2 - S / 2, Y = H / 2 - S / 2;
    const std::string cdn = PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery);

    // 1, 2: the blurred creative under a dim layer.
    m_creative = pf::View::make<PlumoImageView>(pf::Rect{0, 0, W, H}, false, true);
    // The test is on the offer, not on its URL: the placeholder stands in when there is no offer,
    // while an offer's own value is passed on as it is. The icon below follows the same rule.
    m_creative->setImageUrlWithContentMode(m_offer ? m_offer->creativeUrl
                                                   : std::optional(cdn + "/videounit/placeholder_creative.jpg"),
                                           PlumoImageView::kModeAspectFill);
    addSubview(m_creative);
    auto dim = pf::View::make<pf::View>(pf::Rect{0, 0, W, H});
    dim->setBackgroundColor(pf::Color::black(0.5));
    dim->setUserInteractionEnabled(false);
    addSubview(dim);

    // 3, 4: the card and its tap area.
    // A white rounded card with its outline inside its edge; the gradient over it is a little rounder.
    m_card = pf::View::make<PlumoGradientView>(pf::Rect{X, Y, S, S}, pf::Color::rgb(232, 232, 232, 0.98),
                                               pf::Color::white(), pad ? 6 : 5);
    m_card->setBackgroundColor(pf::Color::white());
    m_card->setCornerRadius(pad ? 5.6 : 4);
    m_card->setBorderColor(pf::Color::black());
    m_card->setBorderWidth(1);
    addSubview(m_card);
    // A button without a title or image over the whole card catches the taps that no view above it
    // takes. The handler captures a bare this, so its subscription is kept in m_controlActions, a
    // member that goes away with the screen.
    auto overlay = pf::Button::custom(pf::Rect{X, Y, S, S});
    overlay->setCornerRadius(pad ? 5.6 : 4);
    m_controlActions += overlay->addAction(pf::ControlEvent::TouchUpInside, [this] { didPressOverlay(); });
    m_cardOverlay = overlay;
    addSubview(m_cardOverlay);

    // 5: the icon, which takes its own taps.
    const pf::Rect iconFrame{X + S / 3, Y + S / 12, S / 3, S / 3};
    m_icon = pf::View::make<PlumoImageView>(iconFrame);
    m_icon->setImageUrlWithContentMode(m_offer ? m_offer->iconUrlWithSize(1)
                                               : std::optional(cdn + "/videounit/placeholder_icon.png"),
                                       PlumoImageView::kModeCenter);
    addSubview(m_icon);
    auto iconTap = pf::Button::custom(iconFrame);
    m_controlActions += iconTap->addAction(pf::ControlEvent::TouchUpInside, [this] { didPressIconButton(); });
    addSubview(iconTap);

    // 6: the name; taps on it reach the card.
    const float rating = m_offer ? static_cast<float>(m_offer->userRatings) : 0.0f;
    // The minimum itself counts: 3.5 against a minimum of 3.5 shows the stars. Without an offer
    // the rating is 0, so the stars then appear only for a minimum of 0 or less.
    const bool showStars = m_ratingsMinValue <= rating;
    // Without the star row the name gets 30 points more height, taking up the room the stars would
    // have used.
    const double nameHeight = showStars ? 45 : 75;
    m_name = pf::View::make<pf::Label>(pf::Rect{X + 20, Y + S / 2 - S / 12, S - 40, nameHeight});
    m_name->setText(m_offer ? m_offer->name.value_or("") : "/");
    m_name->setFont(pf::Font::named("Avenir-Black", pad ? 23 : 18));
    m_name->setTextColor(pf::Color{0.37, 0.37, 0.37, 1});
    m_name->setTextAlignment(pf::TextAlignment::Center);
    m_name->setNumberOfLines(2);
    m_name->setLineBreakMode(pf::LineBreakMode::TruncateTail);
    m_name->setAdjustsFontSizeToFitWidth(true);
    m_name->setUserInteractionEnabled(false);
    // Measured only now because the count depends on the text, font and width set above. Two lines
    // make the label 10 points taller, and the same flag moves the stars down by 13 and the
    // download button by 5.
    const bool twoLines = lineCount(*m_name) >= 2;
    if (twoLines) {
        pf::Rect f = m_name->frame();
        if (pad)
            f.origin.y += 5;
        f.size.height = showStars ? 55 : 85;
        m_name->setFrame(f);
    }
    addSubview(m_name);

    // 7: the stars, only from the minimum rating on.
    if (showStars) {
        // m_stars stays null when the rating is below the minimum, so users of stars() must check
        // it.
        m_stars = PlumoRewardedVideoStars::create(pf::Rect{X, Y + S / 2 + S / 12 + (twoLines ? 13 : 0), S, 30});
        m_stars->setUserRating(rating);
        m_stars->setUserInteractionEnabled(false);
        addSubview(m_stars);
    }

    // 8: the download button.
    const double bw = pad ? 230 : 170, bh = pad ? 61 : 45;
    // Centred, with its bottom edge a twelfth of the card above the card's own. On a phone with S
    // at 240 the button covers 175 to 220 below Y, or 180 to 225 under a two-line name.
    m_download = pf::View::make<PlumoRewardedVideoDownloadButton>(
        pf::Rect{X + S / 2 - bw / 2, Y + S - S / 12 - bh + (twoLines ? 5 : 0), bw, bh});
    m_controlActions += m_download->addAction(pf::ControlEvent::TouchUpInside, [this] { didPressDownloadButton(); });
    addSubview(m_download);

    // 9: the powered-by mark at the bottom right.
    const auto powered = PlumoVideoUnitResources::image("/videounit/plumo_vu_icon_poweredby.png");
    // A missing image gives a view of zero size at the margin corner instead of a null access.
    const pf::Size ps = powered ? powered->size() : pf::Size{0, 0};
    const double margin = pad ? 20 : 10;
    m_poweredBy =
        pf::View::make<pf::ImageView>(pf::Rect{W - margin - ps.width, H - margin - ps.height, ps.width, ps.height});
    m_poweredBy->setImage(powered);
    m_poweredBy->setContentMode(pf::ContentMode::Center);
    // The view is created and added even when hidden, so poweredBy() is set in either case.
    m_poweredBy->setHidden(PlumoUtils::isZhSimple());
    addSubview(m_poweredBy);

    // 10, 11: replay at the top left, close at the top right.
    const double side = pad ? 80 : 40;
    m_replay = cornerButton({0, 0, side, side}, "/videounit/plumo_vu_btn_replay.png");
    m_controlActions += m_replay->addAction(pf::ControlEvent::TouchUpInside, [this] { didPressReplayButton(); });
    addSubview(m_replay);
    m_close = cornerButton({W - side, 0, side, side}, "/videounit/plumo_vu_btn_close_background.png");
    m_controlActions += m_close->addAction(pf::ControlEvent::TouchUpInside, [this] { didPressCloseButton(); });
    addSubview(m_close);
}

// The delegate is a bare pointer that the screen does not own: it must stay valid while set, or be
// cleared with setDelegate(nullptr). Without one, this tap and those handled below do nothing.
void PlumoRewardedVideoEndScreen::didPressReplayButton() {
    if (m_delegate)
        m_delegate->wantsToReplayVideo();
}

void PlumoRewardedVideoEndScreen::didPressCloseButton() {
    if (m_delegate)
        m_delegate->wantsToDismissEndScreen();
}

void PlumoRewardedVideoEndScreen::didPressDownloadButton() {
    if (m_delegate)
        m_delegate->wantsToDownloadAppClick(false, 1);
}

void PlumoRewardedVideoEndScreen::didPressIconButton() {
    if (m_delegate)
        m_delegate->wantsToDownloadAppClick(false, 0);
}

// Reached from the overlay, which also receives taps on the name and the stars because both have
// user interaction turned off.
void PlumoRewardedVideoEndScreen::didPressOverlay() {
    if (m_delegate)
        m_delegate->wantsToDownloadAppClick(false, 2);
}

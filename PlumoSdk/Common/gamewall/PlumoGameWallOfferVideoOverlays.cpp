// The video cell's overlays: what it draws over the player area (end creative, reward, keep
// watching, video error, play) and the collapsed bar that replaces the video area.
#include <algorithm>
#include <cctype>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"

namespace {
// User defaults key of a flag that setKeepWatchingShown stores and wasKeepWatchingShown reads. It
// outlives the cell and the app session, so renaming it would bring the prompt back for users who
// have already seen it.
constexpr const char* kKeepWatchingShownKey = "plumoKeepWatchingShown";
// NEXT, its label and icon: shown only once the next video is ready.
constexpr int kNextControlsTag = 1;

// Picks between two fixed sizes, the phone's first. When one number of a layout changes, its pair
// has to be checked as well, since several pairs depend on each other (see the collapsed bar).
double byDevice(double phone, double pad) {
    return pf::Device::isPad() ? pad : phone;
}

// The alpha belongs to the background colour and not to the view, so texts and buttons added on
// top stay fully opaque and the view's own alpha is free for fading.
std::shared_ptr<pf::View> overlayView(const pf::Rect& frame, double alpha) {
    auto v = pf::View::make<pf::View>(frame);
    v->setBackgroundColor(pf::Color::black(alpha));
    return v;
}

// Sized to its text, because callers place it by its bounds. Whoever changes the text or the font
// afterwards must call sizeToFit again. It takes no touches, so a label laid over a button leaves
// the tap to the button.
std::shared_ptr<pf::Label> whiteLabel(const std::string& text, double size) {
    auto l = pf::View::make<pf::Label>();
    l->setText(text);
    l->setFont(PlumoGameWallResources::font(size));
    l->setTextColor(pf::Color::white());
    l->setBackgroundColor(pf::Color::clear());
    l->setNumberOfLines(1);
    l->setUserInteractionEnabled(false);
    l->sizeToFit();
    return l;
}

// A centred white text of several lines, sized to fit within the width.
std::shared_ptr<pf::Label> messageLabel(const pf::Rect& frame, const std::string& text, double size) {
    auto l = pf::View::make<pf::Label>(frame);
    l->setText(text);
    l->setFont(PlumoGameWallResources::font(size));
    l->setTextColor(pf::Color::white());
    l->setBackgroundColor(pf::Color::clear());
    l->setNumberOfLines(0);
    l->setTextAlignment(pf::TextAlignment::Center);
    l->setUserInteractionEnabled(false);
    // The frame's width is the limit for wrapping, and the label then shrinks to what the text
    // needs. With a frame 308 wide at x 6 and text that needs 250, it ends up 250 wide, still at x
    // 6. It therefore sits left of the middle until the caller sets its center.
    const pf::Size fit = l->sizeThatFits({frame.size.width, frame.size.height});
    l->setFrame({frame.origin.x, frame.origin.y, std::min(fit.width, frame.size.width), fit.height});
    return l;
}

// Japanese gets smaller text in the keep watching and video error overlays, and the currency
// symbol before the amount in the reward overlay.
bool languageIsJapanese() {
    return PlumoGameWallResources::languageBeginsWith("ja");
}
} // namespace

// Null counts as not shown. Just the hidden flag is read, not the alpha, so an overlay that is
// fading out still counts as shown until the animation's completion hides it.
bool PlumoGameWallOfferVideo::isShown(const std::shared_ptr<pf::View>& view) {
    return view && !view->isHidden();
}

// The end creative is built ahead of time and attached later, so existing is not enough: it must
// also have a superview.
bool PlumoGameWallOfferVideo::isEndCreativeVisible() const {
    return isShown(m_overlayNextRewardedVideo) && m_overlayNextRewardedVideo->superview();
}

// The play overlay is judged by its dark backdrop and not by m_playButton. hidePlayButton hides
// the backdrop at once, so the button's fade does not keep this true.
bool PlumoGameWallOfferVideo::overlayCurrentlyShown() const {
    return isEndCreativeVisible() || isShown(m_overlaySmallNoMoreOffers) || isShown(m_overlayPlayButton) ||
           isShown(m_overlayVideoError) || isShown(m_overlayViewKeepPlaying) || isShown(m_overlayViewReward);
}

bool PlumoGameWallOfferVideo::isOverlaySmallNoMoreOffers() const {
    return isShown(m_overlaySmallNoMoreOffers);
}

void PlumoGameWallOfferVideo::prepareForOverlayDisplay() {
    PlumoLogger::debug("prepareForOverlayDisplay");
    hideShownOverlays();
}

// Takes effect at once, without a fade, so no late completion can hide a creative that is attached
// again right after. The view itself is kept, and showEndVideoCreativeViewAndNoMoreOffers can put
// the same one back.
void PlumoGameWallOfferVideo::hideEndCreative() {
    if (!m_overlayNextRewardedVideo)
        return;
    m_overlayNextRewardedVideo->setHidden(true);
    m_overlayNextRewardedVideo->removeFromSuperview();
}

// Clears the player area before another overlay goes up. The keep watching prompt is not among the
// overlays hidden here; code that wants it gone must hide it itself.
void PlumoGameWallOfferVideo::hideShownOverlays() {
    PlumoLogger::debug("hideShownOverlays");
    if (m_overlayViewReward)
        animateHidingOverlay(m_overlayViewReward);
    if (m_overlaySmallNoMoreOffers)
        animateHidingOverlay(m_overlaySmallNoMoreOffers);
    hidePlayButton();
    hideEndCreative();
    if (m_overlayVideoError)
        animateHidingOverlay(m_overlayVideoError);
}

void PlumoGameWallOfferVideo::animateShowingOverlay(const std::shared_ptr<pf::View>& view) {
    // A view that is already fully up is left alone, so a repeated call does not make it blink.
    // For the same reason a freshly built overlay has to be hidden before it is passed in: visible
    // at alpha 1, it would return here and appear without a fade.
    if (!view || (!view->isHidden() && view->alpha() >= 1))
        return;
    view->setAlpha(0);
    view->setHidden(false);
    pf::View::animate(0.5, [view] { view->setAlpha(1); });
}

void PlumoGameWallOfferVideo::animateHidingOverlay(const std::shared_ptr<pf::View>& view) {
    if (!view)
        return;
    // Which overlay the line is about: its place over the player area tells them apart.
    PlumoLogger::debug("animateHidingOverlay " + PlumoUtilsUI::describeView("View", *view));
    if (view->isHidden() && view->alpha() <= 0)
        return;
    // The completion holds the overlay weakly, since it may be replaced by a new one during the
    // half second, and it goes through the cell's lifetime guard because it reads
    // m_closingGameWall. An interrupted fade, or one that ends while the wall closes, leaves the
    // hidden flag as it was.
    std::weak_ptr<pf::View> weakView = view;
    pf::View::animate(
        0.5, [view] { view->setAlpha(0); }, m_lifetime.guard([this, weakView](bool finished) {
            const auto v = weakView.lock();
            if (finished && v && !m_closingGameWall)
                v->setHidden(true);
        }));
}

// Builds the end creative for the primary offer, hidden and not yet in the player area.
// showEndVideoCreativeViewAndNoMoreOffers attaches it later, so this has to run first. An earlier
// creative is detached and replaced, since image and layout depend on the offer and on whether
// another video follows.
void PlumoGameWallOfferVideo::prepareOverlayNextRewardedVideoLastOffer(bool last) {
    PlumoLogger::debug("prepareOverlayNextRewardedVideoLastOffer lastOffer: " + std::to_string(last));
    if (!m_primaryOffer || !m_moviePlayerView)
        return;
    // When the primary offer is the sole video offer and has not been watched yet, nothing can
    // follow it, so the layout without NEXT is used whatever the caller passed.
    if (m_videoOffers.size() == 1 && m_videoOffers.front() == m_primaryOffer && !hasOfferBeenWatched(*m_primaryOffer))
        last = true;
    const pf::Rect area = m_moviePlayerView->bounds();
    const double W = area.size.width, H = area.size.height;
    if (m_overlayNextRewardedVideo)
        m_overlayNextRewardedVideo->removeFromSuperview();
    m_overlayNextRewardedVideo = overlayView({0, 0, W, H}, 0.8);

    // The creative is equally high in both layouts, H - m - margin, and only its top moves. On a
    // phone with H 180 that is 130: as the last offer it spans 10 to 140 and leaves the lower 40
    // for the strip, otherwise it spans 40 to 170 and leaves the upper 40 for NEXT.
    const double m = byDevice(40, 85), margin = byDevice(10, 20);
    const double top = last ? margin : m;
    const pf::Rect creativeFrame{margin, top, W - 2 * margin, H - m - margin};
    auto creative = pf::View::make<PlumoImageView>(creativeFrame);
    PlumoLogger::debug("creative url... " + m_primaryOffer->ident + ", " + m_primaryOffer->creativeUrl.value_or(""));
    creative->setImageUrlWithContentMode(m_primaryOffer->creativeUrl, PlumoImageView::kModeCenter);
    // A transparent catcher with the creative's own frame, added after the image so that it lies
    // above it and gets the taps. The strip and the NEXT controls lie outside this frame.
    auto touch = pf::View::make<PlumoTouchHandlerView>(creativeFrame, this,
                                                       [this](PlumoTouchHandlerView&) { creativeClicked(); });
    m_lastWatchedOffer = m_primaryOffer;
    m_overlayNextRewardedVideo->addSubview(creative);
    m_overlayNextRewardedVideo->addSubview(touch);

    if (last) {
        auto strip = pf::View::make<pf::View>(pf::Rect{0, H - m, W, m});
        auto label = pf::View::make<pf::Label>(pf::Rect{margin, 0, W - m - 2 * margin, m});
        label->setText(PlumoGameWallResources::text("Download games below"));
        label->setFont(PlumoGameWallResources::font(byDevice(22, 40)));
        label->setTextColor(pf::Color::white());
        label->setBackgroundColor(pf::Color::clear());
        label->setTextAlignment(pf::TextAlignment::Right);
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        auto arrow = pf::View::make<pf::ImageView>(PlumoGameWallResources::image("/gamewall/plumo_arrow.png"));
        arrow->setFrame({W - m, margin, m - 2 * margin, m - 2 * margin});
        arrow->setContentMode(pf::ContentMode::ScaleAspectFill);
        strip->addSubview(label);
        strip->addSubview(arrow);
        m_overlayNextRewardedVideo->addSubview(strip);
    } else {
        const double gap = byDevice(5, 10), w0 = byDevice(70, 140);
        auto button = pf::Button::custom({W - w0 - gap, gap, w0, m - 2 * gap});
        const auto bg = PlumoGameWallResources::image("/gamewall/plumo_btn_next.png");
        button->setBackgroundImage(bg, pf::ControlState::Normal, PlumoGameWallResources::halfCaps(bg));
        m_controlActions += button->addAction(pf::ControlEvent::TouchUpInside, [this] { playNewVideoClicked(); });
        auto icon = pf::View::make<pf::ImageView>(PlumoGameWallResources::image("/gamewall/plumo_ico_video.png"));
        icon->setUserInteractionEnabled(false);
        auto label = whiteLabel(PlumoGameWallResources::text("NEXT"), byDevice(18, 36));
        // Upper-cased byte by byte: in the default C locale this changes ASCII letters and leaves
        // the bytes of other UTF-8 characters as they are. The cast to unsigned char is needed
        // because toupper is undefined for negative values. The label was sized for the old text,
        // hence the second sizeToFit.
        std::string upper = label->text();
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        label->setText(upper);
        label->setTextAlignment(pf::TextAlignment::Left);
        label->sizeToFit();
        // Narrowed to its content, keeping the right edge.
        const double iw = icon->bounds().size.width, lw = label->bounds().size.width;
        pf::Rect bf = button->frame();
        const double right = bf.origin.x + bf.size.width;
        // On a phone, a label of 40 and an icon of 20 give 40 + 20 + 10 + 2 = 72. The right edge
        // stays at W - 5, so the button starts at W - 77. Within it the label then covers 3.5 to
        // 43.5 and the icon 47 to 67.
        bf.size.width = lw + iw + 2 * gap + byDevice(2, 4);
        bf.origin.x = right - bf.size.width;
        button->setFrame(bf);
        const double cy = bf.origin.y + bf.size.height / 2;
        icon->setCenter({right - gap - iw / 2, cy});
        label->setCenter({bf.origin.x + (bf.size.width - iw - gap) / 2, cy});
        // Label and icon are siblings of the button, not its children, so all three need the tag
        // to be revealed together. The button goes in first to lie beneath them.
        for (const auto& v : std::initializer_list<std::shared_ptr<pf::View>>{button, label, icon}) {
            v->setTag(kNextControlsTag);
            v->setHidden(true);
            m_overlayNextRewardedVideo->addSubview(v);
        }
    }
    m_overlayNextRewardedVideo->setHidden(true);
    if (m_progressBar)
        m_progressBar->resetState();
}

// Attaches the prepared creative and shows it without a fade; when none was prepared, nothing
// happens. With noMore the header goes away too. With next the tagged controls are revealed, which
// has no effect on a creative built as the last one, because it contains none.
void PlumoGameWallOfferVideo::showEndVideoCreativeViewAndNoMoreOffers(bool noMore, bool next) {
    PlumoLogger::debug("showEndVideoCreativeView");
    if (!m_overlayNextRewardedVideo || !m_moviePlayerView)
        return;
    toggleTimeleftHidden(true);
    if (noMore)
        toggleHeaderIsShown(false);
    m_moviePlayerView->addSubview(m_overlayNextRewardedVideo);
    if (next)
        for (const auto& v : m_overlayNextRewardedVideo->subviews())
            if (v->tag() == kNextControlsTag)
                v->setHidden(false);
    m_overlayNextRewardedVideo->setAlpha(1);
    m_overlayNextRewardedVideo->setHidden(false);
}

// The next video can play now: the creative comes up with NEXT revealed, and the header stays as
// it is.
void PlumoGameWallOfferVideo::handleNewRewardedVideoReady() {
    PlumoLogger::debug("handleNewRewardedVideoReady");
    showEndVideoCreativeViewAndNoMoreOffers(false);
}

void PlumoGameWallOfferVideo::createAndShowNoOffersOverlay() {
    PlumoLogger::debug("createAndShowNoOffersOverlay");
    // Must come before the creative is shown, because it also hides and detaches the end creative;
    // in the other order the creative would vanish at once.
    prepareForOverlayDisplay();
    hideSpinner();
    showEndVideoCreativeViewAndNoMoreOffers(true);
}

// Collapses the video area to the bar and pulls the watched rows up by the same distance. The
// cell's own frame is not touched here, so the change of its height is up to the caller. The shift
// is relative to the current frames, so the call is meant for an expanded cell.
void PlumoGameWallOfferVideo::createAndShowSmallNoOffersOverlay() {
    PlumoLogger::debug("createAndShowSmallNoOffersOverlay");
    prepareForOverlayDisplay();
    hideSpinner();
    const double distance = byDevice(172, 404);
    pf::Rect mf = m_movieOfferView->frame();
    mf.origin.y -= distance;
    mf.size.height = byDevice(68, 136);
    m_movieOfferView->setFrame(mf);
    pf::Rect wf = m_watchedView->frame();
    wf.origin.y -= distance;
    m_watchedView->setFrame(wf);

    if (!m_overlaySmallNoMoreOffers) {
        const double H = m_moviePlayerView ? m_moviePlayerView->bounds().size.height : byDevice(180, 420);
        const double W = m_movieOfferView->bounds().size.width, margin = byDevice(10, 20);
        // The bar's top matches the distance above: 180 - 8 = 172 on a phone, 420 - 16 = 404 on a
        // pad. After the shift it therefore lands where the top of m_movieOfferView was before.
        // These numbers have to change together. The bar also lies below the shortened frame of
        // its parent, which must not clip it.
        m_overlaySmallNoMoreOffers = pf::View::make<pf::View>(pf::Rect{0, H - byDevice(8, 16), W, byDevice(66, 132)});
        m_overlaySmallNoMoreOffers->setBackgroundColor(pf::Color::white());
        const pf::Rect bar = m_overlaySmallNoMoreOffers->bounds();
        auto label = pf::View::make<pf::Label>(pf::Rect{margin, 0, bar.size.width - 2 * margin, bar.size.height});
        label->setText(PlumoGameWallResources::text("Download games below"));
        label->setFont(PlumoGameWallResources::font(byDevice(24, 48)));
        label->setTextColor(pf::Color::rgb(55, 63, 84));
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        auto arrow = pf::View::make<pf::ImageView>(PlumoGameWallResources::image("/gamewall/plumo_arrow2.png"));
        arrow->setContentMode(pf::ContentMode::ScaleAspectFill);
        const double aw = arrow->bounds().size.width;
        arrow->setCenter({bar.size.width - margin - aw / 2, bar.size.height / 2});
        pf::Rect lf = label->frame();
        // Makes room for the arrow. With a bar 320 wide, margin 10 and an arrow of 20, the label
        // shrinks from 300 to 270 and ends at 280, while the arrow covers 290 to 310.
        lf.size.width -= aw + margin;
        label->setFrame(lf);
        m_overlaySmallNoMoreOffers->addSubview(label);
        m_overlaySmallNoMoreOffers->addSubview(arrow);
        m_movieOfferView->addSubview(m_overlaySmallNoMoreOffers);
    }
    m_overlaySmallNoMoreOffers->setAlpha(1);
    m_overlaySmallNoMoreOffers->setHidden(false);
}

// Built anew for each reward, since the amount is part of the text. The player area must exist;
// unlike its neighbours this method does not check for it.
void PlumoGameWallOfferVideo::showRewardOverlay(std::uint32_t amount) {
    if (m_overlayViewReward)
        m_overlayViewReward->removeFromSuperview();
    const pf::Rect area = m_moviePlayerView->bounds();
    const double W = area.size.width, H = area.size.height;
    m_overlayViewReward = overlayView({0, 0, W, H}, 0.8);
    const double size = byDevice(24, 48);
    auto congratz = whiteLabel(PlumoGameWallResources::text("Congratulations!"), size);
    const double ch = congratz->bounds().size.height;
    congratz->setCenter({W / 2, H / 2 - ch / 2});
    auto earned = whiteLabel(
        PlumoGameWallLocked::lockedText(PlumoGameWallResources::text("You earned %d"), static_cast<int>(amount)), size);
    const double eh = earned->bounds().size.height, ew = earned->bounds().size.width;
    auto currency =
        pf::View::make<pf::ImageView>(PlumoGameWallResources::image("/gamewall/plumo_currency_congratz.png"));
    currency->setContentMode(pf::ContentMode::ScaleAspectFit);
    currency->setFrame({0, 0, eh, eh});
    // The two lines meet at the middle of the area, and text plus symbol are centred as one row,
    // the symbol being a square as high as the text. With W 320, text 130 and height 30, left is
    // 80: the text centres at 145 and the symbol at 225, or with the symbol first at 95 and the
    // text at 175. Either way the row ends at 240.
    const double rowY = H / 2 + ch / 2, left = (W - ew - eh) / 2;
    const bool symbolFirst = PlumoGameWallResources::languageBeginsWith("ar") ||
                             PlumoGameWallResources::languageBeginsWith("ko") || languageIsJapanese();
    if (symbolFirst) {
        currency->setCenter({left + eh / 2, rowY});
        earned->setCenter({left + eh + ew / 2, rowY});
    } else {
        earned->setCenter({left + ew / 2, rowY});
        currency->setCenter({left + ew + eh / 2, rowY});
    }
    m_overlayViewReward->addSubview(congratz);
    m_overlayViewReward->addSubview(earned);
    m_overlayViewReward->addSubview(currency);
    // Hidden first, otherwise animateShowingOverlay would take the new view for one already up and
    // skip the fade.
    m_overlayViewReward->setHidden(true);
    m_moviePlayerView->addSubview(m_overlayViewReward);
    animateShowingOverlay(m_overlayViewReward);
}

bool PlumoGameWallOfferVideo::wasKeepWatchingShown() {
    return pf::UserDefaults::standard().boolForKey(kKeepWatchingShownKey);
}

void PlumoGameWallOfferVideo::setKeepWatchingShown() {
    PlumoLogger::debug("setKeepWatchingShown");
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool(kKeepWatchingShownKey, true);
    defaults.synchronize();
}

// Prepares the keep watching prompt and decides whether it is shown. The overlay is built on the
// first call and reused, with the size the player area had then. The close button's target is
// switched even when the prompt stays hidden.
void PlumoGameWallOfferVideo::movieWasInterrupted() {
    PlumoLogger::debug("movieWasInterrupted");
    if (!m_moviePlayerView)
        return;
    if (!m_overlayViewKeepPlaying) {
        const pf::Rect area = m_moviePlayerView->bounds();
        const double W = area.size.width, H = area.size.height, e = byDevice(6, 12);
        m_overlayViewKeepPlaying = overlayView({0, 0, W, H}, 0.8);
        const double textSize = languageIsJapanese() ? byDevice(22, 44) : byDevice(24, 48);
        auto text = messageLabel({e, e, W - 2 * e, H / 2},
                                 PlumoGameWallResources::text("Watch full video\nto get your reward!"), textSize);
        text->setCenter({W / 2, e + H / 4});

        const auto bg = PlumoGameWallResources::image("/gamewall/plumo_btn_blank.png");
        const pf::Size is = bg ? bg->size() : pf::Size{0, 0};
        const std::string title = PlumoGameWallResources::text("KEEP WATCHING");
        auto label = whiteLabel(title, byDevice(20, 40));
        const pf::Size ts = label->bounds().size;
        // The button takes the larger of image and padded text, for width and height separately,
        // plus an outer margin. On a phone, text of 150 by 24 and an image of 100 by 40 give 162
        // by 40 inside and a button of 172 by 50.
        const double innerW = ts.width + byDevice(12, 24) > is.width ? ts.width + byDevice(12, 24) : is.width;
        const double innerH = ts.height + byDevice(6, 12) > is.height ? ts.height + byDevice(6, 12) : is.height;
        const double bw = innerW + byDevice(10, 20), bh = innerH + byDevice(10, 20);
        // Read after the text was centred, because the button hangs below its final position.
        const double textBottom = text->frame().origin.y + text->frame().size.height;
        auto button = pf::Button::custom({(W - bw) / 2, textBottom + byDevice(20, 40) + e, bw, bh});
        button->setBackgroundImage(bg, pf::ControlState::Normal, PlumoGameWallResources::halfCaps(bg));
        m_controlActions += button->addAction(pf::ControlEvent::TouchDown, [this] { keepWatchingButtonClicked(); });
        label->setFrame(button->frame());
        label->setTextAlignment(pf::TextAlignment::Center);
        label->setShadowColor(pf::Color::clear());
        label->setShadowOffset(pf::Device::isPad() ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
        // A tap beside the button also means keep watching. The catcher is added before button and
        // label, so the button still gets its own taps.
        auto touch = pf::View::make<PlumoTouchHandlerView>(
            pf::Rect{0, 0, W, H}, this, [this](PlumoTouchHandlerView&) { keepWatchingButtonClicked(); });
        m_overlayViewKeepPlaying->addSubview(text);
        m_overlayViewKeepPlaying->addSubview(touch);
        m_overlayViewKeepPlaying->addSubview(button);
        m_overlayViewKeepPlaying->addSubview(label);
        m_moviePlayerView->addSubview(m_overlayViewKeepPlaying);
    }
    closeButtonSetTargetCloseOfferView(true);
    if (m_playButton)
        hidePlayButton();
    const auto offersModel = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    // The prompt is about earning a reward and appears once per user. Without an offers model,
    // with video rewards off or with the flag already stored, it stays hidden.
    if (!offersModel || !offersModel->videoRewardsEnabled() || wasKeepWatchingShown()) {
        m_overlayViewKeepPlaying->setHidden(true);
        return;
    }
    m_overlayViewKeepPlaying->setHidden(false);
    // The flag is stored just when the video is visible; a prompt raised out of sight does not use
    // up the one showing.
    if (m_videoVisible)
        setKeepWatchingShown();
}

void PlumoGameWallOfferVideo::createAndShowNoConnectionOverlay() {
    PlumoLogger::debug("createAndShowNoConnectionOverlay");
    prepareForOverlayDisplay();
    hideSpinner();
    toggleTimeleftHidden(true);
    // Drops a pending recovery step so that it cannot run while the error is up. It comes before
    // the check for the player area, so it happens without one too.
    cancel("recoverFromTimeout");
    if (!m_moviePlayerView)
        return;
    if (!m_overlayVideoError) {
        const pf::Rect area = m_moviePlayerView->bounds();
        const double W = area.size.width, H = area.size.height;
        m_overlayVideoError = overlayView({0, 0, W, H}, 0.8);
        const double textSize = languageIsJapanese() ? byDevice(16, 34) : byDevice(24, 48);
        auto text = messageLabel({0, 0, 0.9 * W, H},
                                 PlumoGameWallResources::text("Video error.\nCheck your connection."), textSize);
        text->setCenter({W / 2, H / 4});
        const auto image = PlumoGameWallResources::buttonImage("/gamewall/plumo_btn_reload.png");
        const pf::Size is = image ? image->size() : pf::Size{0, 0};
        auto reload = pf::Button::custom({0, 0, is.width, is.height});
        reload->setImage(image);
        reload->setCenter({W / 2, 0.65 * H});
        m_controlActions += reload->addAction(pf::ControlEvent::TouchDown, [this] { retryConnectionClicked(); });
        m_overlayVideoError->addSubview(text);
        m_overlayVideoError->addSubview(reload);
        m_overlayVideoError->setHidden(true);
        m_moviePlayerView->addSubview(m_overlayVideoError);
    }
    // The overlay is reused, and views added to the player area since it was built may lie above
    // it.
    m_moviePlayerView->bringSubviewToFront(m_overlayVideoError);
    animateShowingOverlay(m_overlayVideoError);
}

void PlumoGameWallOfferVideo::retryConnectionClicked() {
    PlumoLogger::debug("retryConnectionClicked");
    // The offer is captured at the tap, so the replay concerns the video that failed even if the
    // primary offer changes during the wait. Another tap replaces the pending step and restarts
    // the 2.5 seconds, so one replay results.
    const auto offer = m_primaryOffer;
    perform("replayButtonClicked", 2.5, [this, offer] { replayButtonClicked(offer); });
    animateHidingOverlay(m_overlayVideoError);
    createAndShowSpinner();
}

// Does nothing while the end creative is up, which has its own way on. Backdrop and button are
// built once as siblings in the player area, so both must be shown, hidden and brought forward.
void PlumoGameWallOfferVideo::createAndShowPlayButton() {
    if (isEndCreativeVisible() || !m_moviePlayerView)
        return;
    toggleTimeleftHidden(true);
    const pf::Rect area = m_moviePlayerView->bounds();
    const double W = area.size.width, H = area.size.height;
    if (!m_overlayPlayButton) {
        m_overlayPlayButton = overlayView({0, 0, W, H}, 0.65);
        m_overlayPlayButton->addSubview(pf::View::make<PlumoTouchHandlerView>(
            pf::Rect{0, 0, W, H}, this, [this](PlumoTouchHandlerView&) { playVideoClicked(false); }));
        m_overlayPlayButton->setHidden(true);
        const auto image = PlumoGameWallResources::image("/gamewall/plumo_btn_playvideo.png");
        const pf::Size is = image ? image->size() : pf::Size{0, 0};
        const double grow = byDevice(10, 20);
        m_playButton = pf::Button::custom({0, 0, is.width + grow, is.height + grow});
        m_playButton->setImage(image);
        m_playButton->setBackgroundColor(pf::Color::clear());
        m_controlActions += m_playButton->addAction(pf::ControlEvent::TouchDown, [this] { playVideoClicked(false); });
        m_playButton->setHidden(true);
        m_moviePlayerView->addSubview(m_overlayPlayButton);
        m_moviePlayerView->addSubview(m_playButton);
    }
    m_playButton->setCenter({W / 2, H / 2});
    // The order matters: the backdrop comes first and the button after it, otherwise the dark
    // layer and its touch catcher would cover the button.
    m_moviePlayerView->bringSubviewToFront(m_overlayPlayButton);
    m_moviePlayerView->bringSubviewToFront(m_playButton);
    animateShowingOverlay(m_overlayPlayButton);
    animateShowingOverlay(m_playButton);
}

// The backdrop goes at once, so it neither darkens the video nor counts as an overlay, while the
// button fades out over half a second.
void PlumoGameWallOfferVideo::hidePlayButton() {
    PlumoLogger::debug("hidePlayButton");
    if (m_overlayPlayButton)
        m_overlayPlayButton->setHidden(true);
    if (m_playButton)
        animateHidingOverlay(m_playButton);
}

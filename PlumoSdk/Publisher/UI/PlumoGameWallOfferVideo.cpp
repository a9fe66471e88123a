/*
 * Builds and runs the video cell of the game wall: a reward header, the movie area and a stack of
 * watched-offer banners below it. The create call makes the cell and then builds it, choosing
 * between new videos, watched videos and an empty message. Banners, clicks and header changes
 * later reach the wall through the delegate, some directly and some queued on the main run loop. A
 * process-wide ready flag decides whether layout changes are animated, and a closing flag stops
 * late work once the cell is about to be removed.
 */
#include "PlumoSdk/Publisher/UI/PlumoGameWallOfferVideo.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Publisher/GameWall/PlumoGameWallLocked.h"
#include "PlumoSdk/Publisher/GameWall/PlumoGameWallResources.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffersModel.h"
#include "PlumoSdk/Publisher/Model/PlumoReward.h"
#include "PlumoSdk/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Publisher/UI/PlumoGameWallOfferConnectedList.h"

namespace {
// Shared by all cells in the process, not kept per cell. While it is false, layout moves get a
// duration of 0 and new banners appear without sliding in.
bool g_contentReady = false;

// Written to an offer's clickOrigin by clickWithOrigin and read back in downloadButtonClicked,
// where the video origin gives videoState 0 and the creative origin gives 1.
constexpr std::uint32_t kOriginVideo = 9;
constexpr std::uint32_t kOriginCreative = 3;

std::shared_ptr<PlumoAppOffersModel> model() {
    return PlumoDefaultPublisher::sharedInstance().appOffersModel();
}

// Compares addresses, not idents, so a second object for the same offer does not count as being in
// the list.
bool contains(const PlumoGameWallOfferVideo::Offers& list, const PlumoAppOffer& offer) {
    return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.get() == &offer; });
}

pf::Color textColor() {
    return pf::Color::rgb(55, 63, 84);
}

std::shared_ptr<pf::ResizableImageView> gradient(const pf::Rect& frame) {
    const auto image = PlumoGameWallResources::image("/gamewall/plumo_cell_bg_gradient.png");
    // The caps leave a two-point band in the middle to stretch: an image 40 high gets caps of 40 /
    // 2 - 1 = 19 at top and bottom. A missing image gets caps of 0.
    const double cap = image ? image->size().height / 2 - 1 : 0;
    auto view = std::make_shared<pf::ResizableImageView>(image, pf::EdgeInsets{cap, 0, cap, 0});
    view->setFrame(frame);
    view->setUserInteractionEnabled(false);
    return view;
}

// Layout moves run at once until the wall's content is in place.
void animateLayout(const std::function<void()>& moves, std::function<void(bool)> done) {
    pf::View::animate(g_contentReady ? 0.3 : 0, moves, std::move(done));
}
} // namespace

bool PlumoGameWallOfferVideo::gameWallContentReady() {
    return g_contentReady;
}

void PlumoGameWallOfferVideo::setGameWallContentReady(bool ready) {
    g_contentReady = ready;
}

// Building is kept out of the constructor because it can call deferred, which needs
// weak_from_this. That pointer is empty until a shared_ptr owns the cell, and the queued delegate
// calls would then be dropped.
std::shared_ptr<PlumoGameWallOfferVideo> PlumoGameWallOfferVideo::create(const pf::Rect& frame,
                                                                         PlumoGameWallOfferVideoDelegate* delegate,
                                                                         const Options& options) {
    auto cell = std::make_shared<PlumoGameWallOfferVideo>(frame, delegate, options);
    cell->build(options);
    return cell;
}

PlumoGameWallOfferVideo::PlumoGameWallOfferVideo(const pf::Rect& frame, PlumoGameWallOfferVideoDelegate* delegate,
                                                 const Options& options)
    : pf::View(frame), m_delegate(delegate), m_lo(options.lo), m_lu(options.lu), m_lx(options.lx),
      m_numberOfFinalOffers(options.numberOfWatchedOffers), m_startMuted(options.startMuted),
      m_disableOffers(options.disableVideo) {
    PlumoLogger::debug("PlumoGameWallOfferVideo init");
    m_impressions.reserve(3);
}

PlumoGameWallOfferVideo::~PlumoGameWallOfferVideo() {
    // Queued calls hold a plain pointer to this cell, so they are withdrawn before it goes away.
    pf::RunLoop::main().cancelPreviousPerformRequests(this);
    m_delegate = nullptr;
}

double PlumoGameWallOfferVideo::bannerHeight() const {
    return pf::Device::isPad() ? 136 : 68;
}

// How far the video area moves when the header hides or shows. It is less than the header's own
// height: 42 of 50 points, or 84 of 100 on a pad.
double PlumoGameWallOfferVideo::headerShift() const {
    return pf::Device::isPad() ? 84 : 42;
}

// Queues a delegate call that is dropped if the cell has died by then. The delegate is looked up
// when the call runs, not when it is queued, so a delegate cleared in between is not used. Calls
// are queued under this cell, which lets stopVideoBeforeRemoving cancel them together.
void PlumoGameWallOfferVideo::deferred(double delay, std::function<void(PlumoGameWallOfferVideoDelegate&)> call) {
    std::weak_ptr<pf::View> weak = weak_from_this();
    pf::RunLoop::main().performAfterDelay(this, "delegate", delay, [this, weak, call = std::move(call)] {
        if (weak.lock() && m_delegate)
            call(*m_delegate);
    });
}

void PlumoGameWallOfferVideo::build(const Options& options) {
    const double W = bounds().size.width, H = bounds().size.height;
    m_movieOfferView = std::make_shared<pf::View>(pf::Rect{0, 0, W, H});
    // Starts with no height at the cell's bottom edge; each added banner makes it one banner
    // taller.
    m_watchedView = std::make_shared<pf::View>(pf::Rect{0, H, W, 0});
    const auto offersModel = model();
    m_xPromoIconsEnabled = offersModel && offersModel->gameWallXPromoIconsEnabled(m_lo);

    // With videos disabled or no model, both offer lists stay empty, and the cell ends up in
    // handleNoOffersToWatch.
    const auto lists = (offersModel && !m_disableOffers) ? offersModel->getVideoOffers() : std::nullopt;
    if (lists) {
        m_videoOffers = lists->newOffers;
        m_moviesWatched = lists->watched;
    }
    PlumoLogger::debug("Already seen offers count: " + std::to_string(m_moviesWatched.size()) +
                       " Not seen count: " + std::to_string(m_videoOffers.size()));

    m_watchedView->setBackgroundColor(pf::Color::clear());
    m_movieOfferView->setBackgroundColor(pf::Color::clear());
    m_movieOfferView->addSubview(gradient({0, 0, W, H}));

    m_primaryOffer = m_videoOffers.empty() ? nullptr : m_videoOffers.front();
    setUserInteractionEnabled(true);
    // The header is a child of the movie view, so hiding it means sliding that view up past the
    // cell's top edge. Without clipping, the part that was moved out would still be drawn.
    setClipsToBounds(true);

    buildHeader();
    const bool rewards = offersModel && offersModel->videoRewardsEnabled();
    if (rewards)
        m_movieOfferView->addSubview(m_offerHeaderView);
    // Must be set before any call to hideHeader, which does nothing while this is false. It also
    // makes a second hideHeader further down harmless, so the area is shifted once only.
    m_headerShown = true;
    if (!rewards && !m_videoOffers.empty())
        hideHeader();

    addSubview(m_movieOfferView);
    addSubview(m_watchedView);
    setBackgroundColor(pf::Color::clear());
    m_shouldAutoplay = options.shouldPlay;

    bool autoplay = options.shouldPlay;
    // New videos come first, then watched ones, then the empty message. Watched videos count only
    // when m_numberOfFinalOffers is above 0: with 4 watched videos and a limit of 0, the cell
    // still shows the empty message.
    if (!m_videoOffers.empty()) {
        if (!m_primaryOffer || !m_primaryOffer->rewardVideo)
            hideHeader();
        handleShowPreviouslyWatchedOffers(options.recreateState, true);
    } else if (!m_moviesWatched.empty() && m_numberOfFinalOffers > 0) {
        m_shouldAutoplay = false;
        autoplay = false;
        // With both cross-promo settings on, the player stays with a single banner and no header.
        // Otherwise the header stays and handleNoUnwatchedOffersOnStart picks the banners.
        if (m_xPromoIconsEnabled && offersModel && offersModel->gameWallXPromoVideoButtonEnabled()) {
            hideHeader();
            handleShowPreviouslyWatchedOffers(options.recreateState, false);
        } else {
            toggleHeaderIsShown(true);
            m_headerShown = true;
            handleNoUnwatchedOffersOnStart();
        }
    } else {
        toggleHeaderIsShown(true);
        m_headerShown = true;
        handleNoOffersToWatch();
    }
    // Written again after the handlers, so the value that lasts is the one chosen here: the
    // caller's wish when there are new videos or none at all, false when there are only watched
    // ones.
    m_shouldAutoplay = autoplay;
    m_playingFirst = true;
    m_videoVisible = true;
    m_didPauseApp = false;
    m_retryCount = 0;
    prepareOverlayNextRewardedVideo();
}

// Falls back to 1 when there is no primary offer or the publisher returns no reward, so the title
// still has a number to show.
std::uint32_t PlumoGameWallOfferVideo::rewardAmount() const {
    const auto reward =
        m_primaryOffer ? PlumoDefaultPublisher::sharedInstance().generateVideoRewardFor(*m_primaryOffer) : nullptr;
    return reward ? reward->virtualCurrencyAmount() : 1;
}

void PlumoGameWallOfferVideo::buildHeader() {
    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, hh = pad ? 100 : 50;
    m_offerHeaderView = std::make_shared<pf::View>(pf::Rect{0, 0, W, hh});
    m_titleLabel = std::make_shared<pf::Label>(pf::Rect{pad ? 20.0 : 10.0, pad ? 32.0 : 16.0, W, hh - (pad ? 64 : 32)});
    m_titleLabel->setBackgroundColor(pf::Color::clear());
    m_titleLabel->setTextColor(textColor());
    m_titleLabel->setFont(PlumoGameWallResources::font(pad ? 35 : 18));
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setShadowColor(pf::Color::clear());
    m_titleLabel->setShadowOffset(pad ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
    m_titleImageView = std::make_shared<pf::ImageView>(PlumoGameWallResources::image("/gamewall/plumo_currency.png"));
    m_titleImageView->setUserInteractionEnabled(false);
    m_offerHeaderView->addSubview(m_titleLabel);
    m_offerHeaderView->addSubview(m_titleImageView);
    // Needs the label and the symbol to exist already, since it sizes the first and places the
    // second beside it.
    updateTitle();
}

void PlumoGameWallOfferVideo::updateTitle() {
    const bool pad = pf::Device::isPad();
    const double hh = m_offerHeaderView->bounds().size.height;
    const double gap = pad ? 10 : 5;
    pf::Rect f = m_titleLabel->frame();
    // An earlier call shrank the label to its text. The full width is restored first so that a
    // longer text is not measured within the old, narrower frame.
    f.size.width = m_offerHeaderView->bounds().size.width;
    m_titleLabel->setFrame(f);
    m_titleLabel->setText(PlumoGameWallLocked::lockedText(PlumoGameWallResources::text("Watch and earn %d"),
                                                          static_cast<int>(rewardAmount())));
    m_titleLabel->sizeToFit();
    m_titleLabel->setCenter({m_titleLabel->center().x, hh / 2});
    const pf::Rect label = m_titleLabel->frame();
    const double iw = m_titleImageView->bounds().size.width;
    const bool rightToLeftSymbol =
        PlumoGameWallResources::languageBeginsWith("ar") || PlumoGameWallResources::languageBeginsWith("ko");
    if (rightToLeftSymbol) {
        // The symbol goes before the text: at the label's old left edge, the text right after it.
        m_titleImageView->setCenter({label.origin.x + iw / 2, label.origin.y + label.size.height / 2});
        m_titleLabel->setFrame({label.origin.x + iw + gap, label.origin.y, label.size.width, label.size.height});
    } else {
        // For a label at x 10 with width 120, a gap of 5 and a symbol 20 wide, the symbol's centre
        // lands at 10 + 120 + 5 + 10 = 145.
        m_titleImageView->setCenter(
            {label.origin.x + label.size.width + gap + iw / 2, label.origin.y + label.size.height / 2});
    }
}

// Both views move by the same amount, so the banners stay attached to the bottom of the movie
// area. The cell's own frame is not changed.
void PlumoGameWallOfferVideo::moveVideoAreaBy(double dy) {
    for (const auto& v : {m_movieOfferView, m_watchedView}) {
        pf::Rect f = v->frame();
        f.origin.y += dy;
        v->setFrame(f);
    }
}

// Moves the video area only when the state really changes, and showing also requires video rewards
// to be enabled. After a replay the player is refreshed and scrolled into view: at the end of the
// move, or at once when nothing moves.
void PlumoGameWallOfferVideo::toggleHeaderIsShown(bool shown, bool fromReplay) {
    PlumoLogger::debug("toggleHeaderIsShown shown: " + std::to_string(shown) +
                       ", fromReplay: " + std::to_string(fromReplay));
    std::weak_ptr<pf::View> weak = weak_from_this();
    const auto completion = [this, weak, fromReplay](bool finished) {
        if (!weak.lock() || !fromReplay)
            return;
        // An interrupted move or a closing wall skips the player refresh, but the scroll below
        // still takes place.
        if (finished && !m_closingGameWall)
            updateMoviePlayerStuff();
        scrollToVideoFrame();
    };
    const auto offersModel = model();
    const double shift = headerShift();
    if (!shown && m_headerShown) {
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.hideHeader(*this); });
        animateLayout([this, shift] { moveVideoAreaBy(-shift); }, completion);
        // Changed right away and not in the completion, so a second call during the animation does
        // not shift the area twice.
        m_headerShown = false;
    } else if (shown && !m_headerShown && offersModel && offersModel->videoRewardsEnabled()) {
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.showHeader(*this); });
        animateLayout([this, shift] { moveVideoAreaBy(shift); }, completion);
        m_headerShown = true;
    } else if (fromReplay) {
        updateMoviePlayerStuff();
        scrollToVideoFrame();
    }
}

// The immediate form of hiding. The delegate is called directly, not queued, so during build it
// hears from the cell before create has returned it.
void PlumoGameWallOfferVideo::hideHeader() {
    if (!m_headerShown)
        return;
    moveVideoAreaBy(-headerShift());
    if (m_delegate)
        m_delegate->hideHeaderWithoutAnimation(*this);
    m_headerShown = false;
}

void PlumoGameWallOfferVideo::scrollToVideoFrame() {
    PlumoLogger::debug("scrollToVideoFrame");
    if (m_delegate)
        m_delegate->scrollViewShouldScrollToSeeVideo();
}

// Adds room at the bottom of the cell only. The watched view gets its own height when a banner is
// added, so callers do both.
void PlumoGameWallOfferVideo::growBy(double height) {
    pf::Rect f = frame();
    f.size.height += height;
    setFrame(f);
}

void PlumoGameWallOfferVideo::handleShowPreviouslyWatchedOffers(bool recreate, bool hasVideoOffers) {
    // Reported before the primary offer can be replaced below, so the event names the first new
    // video and not a restored one.
    if (hasVideoOffers && m_shouldAutoplay && m_primaryOffer)
        PlumoDefaultPublisher::sharedInstance().onVideoStartEvent(m_primaryOffer->ident, true);
    if (m_xPromoIconsEnabled) {
        if (recreate) {
            // When the cell is recreated, the offer of the latest banner becomes the primary one
            // again; if it cannot be found, the current primary offer is kept.
            if (auto last = getLastWatchedOffer())
                m_primaryOffer = std::move(last);
        } else if (!hasVideoOffers && !m_moviesWatched.empty()) {
            m_primaryOffer = m_moviesWatched.back();
        }
        growBy(bannerHeight());
        addOfferWatchedBannerForOffer(m_primaryOffer, false);
        if (m_delegate)
            m_delegate->updateBannerButtonsCount(1);
        if (!hasVideoOffers) {
            prepareMovieAndPlay(false);
            updateMoviePlayerStuff(true);
            cancelTimeoutForMoviePlayerStuff();
            timeoutForMoviePlayerStuff();
            return;
        }
    }
    prepareMovieAndPlay(false);
    updateMoviePlayerStuff(true);
}

// Goes through the recorded banner idents from the last to the first and returns the first one
// that is still in a list. With idents a, b, c and c in neither list, the result is b. For the
// same ident, the watched list wins over the new one.
std::shared_ptr<PlumoAppOffer> PlumoGameWallOfferVideo::getLastWatchedOffer() const {
    const auto offersModel = model();
    if (!offersModel)
        return nullptr;
    const auto idents = offersModel->getAddedOfferBanners();
    for (auto it = idents.rbegin(); it != idents.rend(); ++it)
        for (const auto* list : {&m_moviesWatched, &m_videoOffers})
            for (const auto& o : *list)
                if (o->ident == *it)
                    return o;
    return nullptr;
}

// Expects at least one watched video, as build ensures, because the single-banner case may take
// the last element of the list.
void PlumoGameWallOfferVideo::handleNoUnwatchedOffersOnStart() {
    prepareMovieAndPlay(false);
    updateMoviePlayerStuff();

    const auto offersModel = model();
    Offers chosen;
    if (m_xPromoIconsEnabled && offersModel && !offersModel->gameWallXPromoVideoButtonEnabled()) {
        // Prefers the first offer that is not cross-promo; if all of them are cross-promo, the
        // last one is used.
        const auto regular = std::find_if(m_moviesWatched.begin(), m_moviesWatched.end(),
                                          [](const auto& o) { return !o->campaignIsCrossPromo; });
        chosen.push_back(regular != m_moviesWatched.end() ? *regular : m_moviesWatched.back());
    } else {
        bool regularTaken = false;
        // Keeps list order, up to the limit, but takes at most one regular offer. With a limit of
        // 3 and the list regular A, promo B, regular C, promo D, the choice is A, B, D.
        for (const auto& o : m_moviesWatched) {
            if (static_cast<int>(chosen.size()) >= m_numberOfFinalOffers)
                break;
            if (!o->campaignIsCrossPromo) {
                if (regularTaken)
                    continue;
                regularTaken = true;
            }
            chosen.push_back(o);
        }
    }
    m_randomOffersOnScreen = static_cast<int>(chosen.size());
    // Room for all chosen banners is made in one step: 3 banners on a phone add 3 * 68 = 204
    // points.
    growBy(bannerHeight() * m_randomOffersOnScreen);
    // Each banner is placed on top of those before it, so adding them in reverse leaves the first
    // chosen offer at the top.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        addOfferWatchedBannerForOffer(*it, false, true);
}

void PlumoGameWallOfferVideo::handleNoOffersToWatch() {
    PlumoLogger::debug("handleNoOffersToWatch");
    // With videos disabled, the delegate is told and no message is built.
    if (m_disableOffers) {
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.noOffersToWatchInVideoOfferWithoutBanner(*this); });
        return;
    }
    const auto offersModel = model();
    const auto installed = offersModel ? offersModel->currentOrderedAppOffersWithState(3) : std::nullopt;
    const bool hasGames = installed && !installed->empty();

    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, H = bannerHeight();
    m_moviePlayerView = std::make_shared<pf::View>(pf::Rect{0, 0, W, H});
    m_moviePlayerView->setBackgroundColor(pf::Color::clear());
    deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.noOffersToWatchInVideoOffer(*this); });
    prepareForOverlayDisplay();

    m_moviePlayerView->addSubview(gradient({0, 0, W, H}));
    auto inner = std::make_shared<pf::View>(pf::Rect{0, 0, W, H});
    inner->setBackgroundColor(pf::Color::clear());
    const double margin = pad ? 20 : 10;
    // Equal margins on both sides: in a phone cell 320 wide, the label starts at 10 and is 300
    // wide.
    auto label = std::make_shared<pf::Label>(pf::Rect{margin, 0, W - 2 * margin, H});
    label->setText(PlumoGameWallResources::text(hasGames ? "No new videos. Play games." : "No new videos."));
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setTextColor(textColor());
    label->setUserInteractionEnabled(false);
    const bool ja = PlumoGameWallResources::languageBeginsWith("ja");
    label->setFont(PlumoGameWallResources::font(ja ? (pad ? 40 : 20) : (pad ? 48 : 24)));
    label->setCenter({W / 2, H / 2});
    inner->addSubview(label);
    m_moviePlayerView->addSubview(inner);
    addSubview(m_moviePlayerView);
}

// Puts a banner at the top of the watched stack. With enlarge the older banners stay below it;
// without it they are removed once the new one is in place. A null offer or a closing wall is
// ignored.
void PlumoGameWallOfferVideo::addOfferWatchedBannerForOffer(const std::shared_ptr<PlumoAppOffer>& offer, bool animate,
                                                            bool enlarge) {
    if (!offer || m_closingGameWall)
        return;
    PlumoLogger::debug("addOfferWatchedBannerForOffer offer: " + offer->ident +
                       ", shouldAnimate: " + std::to_string(animate));
    if (const auto offersModel = model())
        offersModel->addedOfferBaner(*offer);
    offer->lx = m_lx;
    offer->ly = 0;
    offer->lo = static_cast<std::uint32_t>(m_lo);
    offer->lu = static_cast<std::uint32_t>(m_lu);
    offer->videoOffer = true;

    // An offer that is new to the watched list goes to its front, and its impression is queued
    // once per ident. Offers already in the list get no impression from here.
    if (!contains(m_moviesWatched, *offer)) {
        m_moviesWatched.insert(m_moviesWatched.begin(), offer);
        if (std::find(m_impressions.begin(), m_impressions.end(), offer->ident) == m_impressions.end()) {
            m_impressions.push_back(offer->ident);
            deferred(0.1, [offer](PlumoGameWallOfferVideoDelegate& d) { d.sendVideoImpression(offer); });
        }
    }

    bool animated = animate && g_contentReady;
    for (const auto& sub : m_watchedView->subviews()) {
        // Marks the banners that were there before. The new one is added after this loop and stays
        // unmarked, which is how removeOld tells them apart. A banner for the same ident already
        // on screen also turns the animation off.
        sub->setTag(1);
        const auto row = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(sub);
        if (row && row->offer() && row->offer()->ident == offer->ident)
            animated = false;
    }

    const double H = bannerHeight();
    // Starts just above the view's visible top. The move then shifts every banner down by one
    // height: on a phone the new one goes from -68 to 0 and the previous one from 0 to 68.
    auto row = PlumoGameWallOfferVideoWatched::create({0, -H, m_watchedView->bounds().size.width, H}, this, offer);
    if (enlarge || m_watchedView->bounds().size.height == 0) {
        if (m_delegate) {
            if (animated)
                m_delegate->watchedViewShouldEnlarge(*this);
            else
                m_delegate->watchedOfferAdded();
        }
    }
    m_watchedView->addSubview(row);

    const auto moves = [this, H] {
        for (const auto& sub : m_watchedView->subviews()) {
            pf::Rect f = sub->frame();
            f.origin.y += H;
            sub->setFrame(f);
        }
        pf::Rect f = m_watchedView->frame();
        f.size.height += H;
        m_watchedView->setFrame(f);
    };
    const auto removeOld = [this] {
        // A copy of the list, because removing a banner changes the view's own list during the
        // loop.
        const auto subs = m_watchedView->subviews();
        for (const auto& sub : subs)
            if (sub->tag() == 1)
                sub->removeFromSuperview();
    };
    if (animated) {
        std::weak_ptr<pf::View> weak = weak_from_this();
        animateLayout(moves, [this, weak, enlarge, removeOld](bool finished) {
            // The wall may have been closed, or the cell released, while the animation ran; the
            // banners are then left alone.
            if (!weak.lock() || m_closingGameWall)
                return;
            renumberWatched();
            // If the animation was interrupted, the older banners are kept.
            if (finished && !enlarge)
                removeOld();
        });
    } else {
        moves();
        renumberWatched();
        if (!enlarge)
            removeOld();
    }
}

// Gives each offer its position counted from the top. Banners are stored in the order they were
// added, so the last one is on top: with 3 banners, indexes 0, 1, 2 become positions 2, 1, 0.
void PlumoGameWallOfferVideo::renumberWatched() {
    const auto& subs = m_watchedView->subviews();
    const int k = static_cast<int>(subs.size());
    for (int i = 0; i < k; ++i)
        if (const auto row = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(subs[i]); row && row->offer())
            row->offer()->ly = k - 1 - i;
}

void PlumoGameWallOfferVideo::downloadButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("offerClicked " + (offer ? offer->ident : std::string("(none)")));
    if (!offer)
        return;
    // Stays 2 for a plain banner click. The recorded origin decides first; only without a matching
    // one are the idents compared, so a banner click on the primary offer gives 0. It is set
    // before the delegate is called, so the delegate can read it.
    offer->videoState = 2;
    if (offer->clickOrigin == kOriginVideo)
        offer->videoState = 0;
    else if (offer->clickOrigin == kOriginCreative)
        offer->videoState = 1;
    else if (m_primaryOffer && offer->ident == m_primaryOffer->ident)
        offer->videoState = 0;
    else if (m_lastWatchedOffer && offer->ident == m_lastWatchedOffer->ident && m_endCreativeVisible)
        offer->videoState = 1;
    if (m_delegate)
        m_delegate->appOfferClicked(offer);
    m_didPauseApp = false;
}

void PlumoGameWallOfferVideo::videoFrameClicked() {
    if (!m_primaryOffer)
        return;
    clickWithOrigin(m_primaryOffer, kOriginVideo);
}

void PlumoGameWallOfferVideo::creativeClicked() {
    if (m_lastWatchedOffer)
        clickWithOrigin(m_lastWatchedOffer, kOriginCreative);
}

// Expects a non-null offer, which both callers check. Position and origin are stamped first
// because downloadButtonClicked picks the video state from the origin and then hands the offer to
// the delegate.
void PlumoGameWallOfferVideo::clickWithOrigin(const std::shared_ptr<PlumoAppOffer>& offer, std::uint32_t origin) {
    offer->clickOrigin = origin;
    offer->videoOffer = true;
    offer->lo = static_cast<std::uint32_t>(m_lo);
    offer->lu = static_cast<std::uint32_t>(m_lu);
    offer->lx = m_lx;
    offer->ly = 0;
    downloadButtonClicked(offer);
}

std::optional<PlumoGameWallOfferVideo::Offers>
PlumoGameWallOfferVideo::getImpressions(const pf::ScrollView& scrollView, const pf::View& parentView, bool force) {
    PlumoLogger::debug("getImpressions");
    // Forgets what was already reported, so banners still on screen can be reported again. This
    // happens even when there are no banners and the result is empty.
    if (force)
        m_impressions.clear();
    if (m_watchedView->subviews().empty())
        return std::nullopt;
    std::vector<PlumoGameWallOfferConnectedList::Candidate> candidates;
    for (const auto& sub : m_watchedView->subviews())
        if (const auto row = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(sub); row && row->offer())
            candidates.emplace_back(row, row->offer());
    return PlumoGameWallOfferConnectedList::visibleUnreported(scrollView, parentView, candidates, m_impressions);
}

// Means only that the offer object is not among the new videos; one that is in neither list also
// counts as watched.
bool PlumoGameWallOfferVideo::hasOfferBeenWatched(const PlumoAppOffer& offer) const {
    return !contains(m_videoOffers, offer);
}

bool PlumoGameWallOfferVideo::wasOfferAlreadyWatched(const PlumoAppOffer& offer) const {
    return m_videoOffers.empty() || !contains(m_videoOffers, offer);
}

// The flag is needed besides the cancel: animation completions are not queued through deferred, so
// they check it themselves. It also makes later banner requests do nothing.
void PlumoGameWallOfferVideo::stopVideoBeforeRemoving() {
    m_closingGameWall = true;
    pf::RunLoop::main().cancelPreviousPerformRequests(this);
}

// More than a query: a refusal also calls closeMovieClicked. The wall is held only while a new
// reward video is the primary offer and its player is not paused, with rewards enabled and no
// error recovery under way. Once wasKeepWatchingShown is true, closing is allowed.
bool PlumoGameWallOfferVideo::canCloseGameWall() {
    const auto offersModel = model();
    const bool holdsWall = m_primaryOffer && contains(m_videoOffers, *m_primaryOffer) && !isPlayerPaused() &&
                           m_primaryOffer->rewardVideo && !m_recoverFromErrorState && offersModel &&
                           offersModel->videoRewardsEnabled() && !wasKeepWatchingShown();
    if (holdsWall) {
        PlumoLogger::debug("canCloseGameWall NO");
        closeMovieClicked();
        return false;
    }
    PlumoLogger::debug("canCloseGameWall YES");
    return true;
}

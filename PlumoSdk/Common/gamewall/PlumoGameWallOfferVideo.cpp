/*
 * Plays the offers' videos one after another inside a game wall cell, grants their rewards and
 * lists watched offers as rows under the player. Building the cell reads the new and watched
 * offers from the model, makes the front new offer the primary one, creates the player view and
 * loads the first video. From then on the player's reports drive the flow: readiness leads to
 * playing or a play button, the end of a video to the reward and the next offer, errors and stalls
 * to timed retries. The handlers meet in shared state, chiefly the primary offer, the two offer
 * lists and flags such as m_shouldAutoplay and m_didReplay. The player view has to exist before a
 * load, and loading clears the autoplay flag, so code that wants playback sets it again
 * afterwards.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"

#include <algorithm>

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferConnectedList.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoTouchHandlerView.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"

namespace {
// Shared by all cells in the process. While it is false, layout moves and the player's fade-in
// take zero seconds and new watched rows appear without sliding in.
bool g_contentReady = false;
PlumoGameWallOfferVideoEvents g_publisherEvents;
// Holds the receiver of the video events, not owned. It is not null, because setEventsForTests
// falls back to g_publisherEvents, so the handlers call through it without a test.
PlumoGameWallOfferVideoEvents* g_events = &g_publisherEvents;

// Written to an offer's clickOrigin by clickWithOrigin and read back by downloadButtonClicked,
// which turns 9 into videoState 0 and 3 into videoState 1.
constexpr std::uint32_t kOriginVideo = 9;
constexpr std::uint32_t kOriginCreative = 3;

// Asked of the publisher afresh on each call and possibly null, so callers test the result before
// using it.
std::shared_ptr<PlumoAppOffersModel> model() {
    return PlumoDefaultPublisher::sharedInstance().appOffersModel();
}

// Compares addresses, not idents: a second object with the same ident does not count as contained.
// Offers tested here must therefore be the very objects held in the cell's lists.
bool gameWallOfferVideoContains(const PlumoGameWallOfferVideo::Offers& list, const PlumoAppOffer& offer) {
    return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.get() == &offer; });
}

pf::Color gameWallOfferVideoTextColor() {
    return pf::Color::rgb(55, 63, 84);
}

// The cap leaves a thin middle band to stretch: an image 20 high gives 20 / 2 - 1 = 9 at top and
// bottom and a band of 2 between. Without an image the cap is 0. Interaction is off so that the
// backdrop takes no touches.
std::shared_ptr<pf::ResizableImageView> gradient(const pf::Rect& frame) {
    const auto image = PlumoGameWallResources::image("/gamewall/plumo_cell_bg_gradient.png");
    const double cap = image ? image->size().height / 2 - 1 : 0;
    auto view = pf::View::make<pf::ResizableImageView>(image, pf::EdgeInsets{cap, 0, cap, 0});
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

// Null switches back to the publisher's events. The pointer is kept as it is, so the object must
// live until it is replaced here.
void PlumoGameWallOfferVideo::setEventsForTests(PlumoGameWallOfferVideoEvents* events) {
    g_events = events ? events : &g_publisherEvents;
}

// This and the four methods below pass the event straight to the shared publisher. The cell
// reports through g_events, which lets another receiver take their place.
void PlumoGameWallOfferVideoEvents::onVideoStartEvent(const std::string& ident, bool autoPlay) {
    PlumoDefaultPublisher::sharedInstance().onVideoStartEvent(ident, autoPlay);
}
void PlumoGameWallOfferVideoEvents::onVideoReplayEvent(const std::string& ident) {
    PlumoDefaultPublisher::sharedInstance().onVideoReplayEvent(ident);
}
void PlumoGameWallOfferVideoEvents::onVideoWatchedEvent(const std::string& ident, int progress, long rewardGiven) {
    PlumoDefaultPublisher::sharedInstance().onVideoWatchedEvent(ident, progress, rewardGiven);
}
void PlumoGameWallOfferVideoEvents::onVideoMuteEvent(const std::string& ident, bool muted) {
    PlumoDefaultPublisher::sharedInstance().onVideoMuteEvent(ident, muted);
}
void PlumoGameWallOfferVideoEvents::onVideoFailedEvent(const std::string& ident, const std::string& errorStr) {
    PlumoDefaultPublisher::sharedInstance().onVideoFailedEvent(ident, errorStr);
}

std::shared_ptr<PlumoGameWallOfferVideo> PlumoGameWallOfferVideo::create(const pf::Rect& frame,
                                                                         PlumoGameWallOfferVideoDelegate* delegate,
                                                                         const Options& options) {
    return pf::View::make<PlumoGameWallOfferVideo>(frame, delegate, options);
}

// The subviews are built here rather than in the constructor, which just stores the options. The
// base class goes first, since build already reads the bounds and adds subviews.
void PlumoGameWallOfferVideo::didConstruct() {
    pf::View::didConstruct();
    build(m_options);
}

// The delegate is a plain pointer that is not owned: calls to it are guarded by a null test alone,
// so it has to stay alive as long as the cell may call it. The options are also kept whole for
// build.
PlumoGameWallOfferVideo::PlumoGameWallOfferVideo(const pf::Rect& frame, PlumoGameWallOfferVideoDelegate* delegate,
                                                 const Options& options)
    : pf::View(frame), m_delegate(delegate), m_lo(options.lo), m_lu(options.lu), m_lx(options.lx),
      m_numberOfFinalOffers(options.numberOfWatchedOffers), m_startMuted(options.startMuted),
      m_disableOffers(options.disableVideo), m_options(options) {
    PlumoLogger::debug("PlumoGameWallOfferVideo init");
    m_impressions.reserve(3);
}

// The player view was given this cell as its manager. Detaching it keeps a player view that is
// still held elsewhere from reporting to a destroyed cell.
PlumoGameWallOfferVideo::~PlumoGameWallOfferVideo() {
    if (m_streamPlayerView) {
        m_streamPlayerView->cleanUp();
        m_streamPlayerView->setManager(nullptr);
    }
}

// Height of one watched row and the unit by which the cell grows: two rows on a phone take 2 * 68
// = 136.
double PlumoGameWallOfferVideo::bannerHeight() const {
    return pf::Device::isPad() ? 136 : 68;
}

// The distance the video area moves up when the header hides and down when it shows. Both
// directions must use the same value or the area would drift. On a phone the player sits at y 50
// of its parent, so hiding the header puts it 50 - 42 = 8 below the cell's top.
double PlumoGameWallOfferVideo::headerShift() const {
    return pf::Device::isPad() ? 84 : 42;
}

// Runs the call from the run loop, after the current method has finished its changes, so the
// delegate does not act on a half-updated cell. The delegate is read when the call fires, not when
// it is queued. The subscription is kept in m_delegateCalls.
void PlumoGameWallOfferVideo::deferred(double delay, std::function<void(PlumoGameWallOfferVideoDelegate&)> call) {
    m_delegateCalls += pf::RunLoop::main().after(delay, [this, call = std::move(call)] {
        if (m_delegate)
            call(*m_delegate);
    });
}

// Sets up the views as if the header were shown, then takes one of three starts: there are new
// videos, there are just watched ones, or there is nothing to play. The order matters, as the
// start handlers need the lists, the primary offer and the header in place.
void PlumoGameWallOfferVideo::build(const Options& options) {
    const double W = bounds().size.width, H = bounds().size.height;
    m_movieOfferView = pf::View::make<pf::View>(pf::Rect{0, 0, W, H});
    // Starts with zero height just below the video area. addOfferWatchedBannerForOffer recognises
    // the first row by that zero height and then tells the delegate that room is needed.
    m_watchedView = pf::View::make<pf::View>(pf::Rect{0, H, W, 0});
    const auto offersModel = model();
    m_xPromoIconsEnabled = offersModel && offersModel->gameWallXPromoIconsEnabled(m_lo);

    // With videos disabled or no model both lists stay empty, which leads to handleNoOffersToWatch
    // further down.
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
    setClipsToBounds(true);

    // Built even when rewards are off and the view is not added, because updateTitle works on its
    // label and bounds whenever a video becomes ready.
    buildHeader();
    const bool rewards = offersModel && offersModel->videoRewardsEnabled();
    if (rewards)
        m_movieOfferView->addSubview(m_offerHeaderView);
    // Has to be true before hideHeader runs: that method does nothing for a header it believes
    // hidden, and the frames so far assume a visible one.
    m_headerShown = true;
    if (!rewards && !m_videoOffers.empty())
        hideHeader();

    addSubview(m_movieOfferView);
    addSubview(m_watchedView);
    setBackgroundColor(pf::Color::clear());
    m_shouldAutoplay = options.shouldPlay;

    // Kept in a local because the start handlers load the video through updateMoviePlayerStuff,
    // which clears m_shouldAutoplay. The member is set as well, since
    // handleShowPreviouslyWatchedOffers reads it for the start event.
    bool autoplay = options.shouldPlay;
    if (!m_videoOffers.empty()) {
        // Without a reward for the first video there is nothing for the header to announce. If the
        // header was hidden above already, this second call changes nothing.
        if (!m_primaryOffer || !m_primaryOffer->rewardVideo)
            hideHeader();
        handleShowPreviouslyWatchedOffers(options.recreateState, true);
    } else if (!m_moviesWatched.empty() && m_numberOfFinalOffers > 0) {
        // Nothing new is left to see, so no video starts by itself.
        m_shouldAutoplay = false;
        autoplay = false;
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
    // Restores the wish that the load cleared. The player's later reports, such as
    // onStatusReadyToPlay, decide by this flag whether to start or to offer a play button.
    m_shouldAutoplay = autoplay;
    // While set, a ready video that is not to autoplay is left waiting in newPlayerItemReadyToPlay
    // instead of being started or announced. playVideoClicked and an autoplay start clear it.
    m_playingFirst = true;
    m_videoVisible = true;
    m_didPauseApp = false;
    m_retryCount = 0;
    prepareOverlayNextRewardedVideo();
}

// Falls back to 1 when there is no primary offer or the publisher generates no reward for it, so
// the title still has a number to show.
std::uint32_t PlumoGameWallOfferVideo::rewardAmount() const {
    const auto reward =
        m_primaryOffer ? PlumoDefaultPublisher::sharedInstance().generateVideoRewardFor(*m_primaryOffer) : nullptr;
    return reward ? reward->virtualCurrencyAmount() : 1;
}

// On a phone the header is 50 high and the label starts at y 16 with height 50 - 32 = 18, which
// centres it. updateTitle then fits the label to its text.
void PlumoGameWallOfferVideo::buildHeader() {
    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, hh = pad ? 100 : 50;
    m_offerHeaderView = pf::View::make<pf::View>(pf::Rect{0, 0, W, hh});
    m_titleLabel = pf::View::make<pf::Label>(pf::Rect{pad ? 20.0 : 10.0, pad ? 32.0 : 16.0, W, hh - (pad ? 64 : 32)});
    m_titleLabel->setBackgroundColor(pf::Color::clear());
    m_titleLabel->setTextColor(gameWallOfferVideoTextColor());
    m_titleLabel->setFont(PlumoGameWallResources::font(pad ? 35 : 18));
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setShadowColor(pf::Color::clear());
    m_titleLabel->setShadowOffset(pad ? pf::Size{1, 1} : pf::Size{0.5, 0.5});
    m_titleImageView = pf::View::make<pf::ImageView>(PlumoGameWallResources::image("/gamewall/plumo_currency.png"));
    m_titleImageView->setUserInteractionEnabled(false);
    m_offerHeaderView->addSubview(m_titleLabel);
    m_offerHeaderView->addSubview(m_titleImageView);
    // Has to come before the symbol is placed, because it fits the label whose frame is used
    // below.
    updateTitle();
    if (symbolBeforeTitle()) {
        // Once: the symbol takes the label's left edge and the text starts right after it; later
        // titles keep that place.
        const pf::Rect label = m_titleLabel->frame();
        // With the label at x 10 and a symbol 20 wide, the symbol's centre goes to x 20 and the
        // label moves to x 30.
        const double iw = m_titleImageView->bounds().size.width;
        m_titleImageView->setCenter({label.origin.x + iw / 2, label.origin.y + label.size.height / 2});
        m_titleLabel->setFrame({label.origin.x + iw, label.origin.y, label.size.width, label.size.height});
    }
}

// For these two languages the currency symbol stands before the text. buildHeader then places it
// once, and updateTitle leaves it where it is.
bool PlumoGameWallOfferVideo::symbolBeforeTitle() {
    return PlumoGameWallResources::languageBeginsWith("ar") || PlumoGameWallResources::languageBeginsWith("ko");
}

// Called again whenever the primary offer may have changed, as the amount in the text depends on
// it.
void PlumoGameWallOfferVideo::updateTitle() {
    const bool pad = pf::Device::isPad();
    const double hh = m_offerHeaderView->bounds().size.height;
    const double gap = pad ? 10 : 5;
    pf::Rect f = m_titleLabel->frame();
    // The last sizeToFit narrowed the label to its old text. Widening it first gives a longer text
    // room, where the label, which has no line limit, might otherwise wrap.
    f.size.width = m_offerHeaderView->bounds().size.width;
    m_titleLabel->setFrame(f);
    m_titleLabel->setText(PlumoGameWallLocked::lockedText(PlumoGameWallResources::text("Watch and earn %d"),
                                                          static_cast<int>(rewardAmount())));
    m_titleLabel->sizeToFit();
    m_titleLabel->setCenter({m_titleLabel->center().x, hh / 2});
    if (symbolBeforeTitle())
        return;
    const pf::Rect label = m_titleLabel->frame();
    const double iw = m_titleImageView->bounds().size.width;
    // The symbol follows the text: on a phone, a label at x 10 that is 120 wide and a symbol 20
    // wide give a centre at 10 + 120 + 5 + 10 = 145.
    m_titleImageView->setCenter(
        {label.origin.x + label.size.width + gap + iw / 2, label.origin.y + label.size.height / 2});
}

// Moves the video area and the watched rows together so that the rows stay directly under it. A
// negative dy moves them up.
void PlumoGameWallOfferVideo::moveVideoAreaBy(double dy) {
    for (const auto& v : {m_movieOfferView, m_watchedView}) {
        pf::Rect f = v->frame();
        f.origin.y += dy;
        v->setFrame(f);
    }
}

// Hides or shows the header by sliding the area below it. With fromReplay the call also loads the
// primary offer's video and scrolls to it, whether or not the header has to move. Showing is
// refused while video rewards are off, but the load still happens then.
void PlumoGameWallOfferVideo::toggleHeaderIsShown(bool shown, bool fromReplay) {
    PlumoLogger::debug("toggleHeaderIsShown shown: " + std::to_string(shown) +
                       ", fromReplay: " + std::to_string(fromReplay));
    // Loads after the slide has finished. A slide that was cut short, or a wall that is closing,
    // skips the load and just scrolls. The guard ties the completion to the cell's lifetime.
    const auto completion = m_lifetime.guard([this, fromReplay](bool finished) {
        if (!fromReplay)
            return;
        if (finished && !m_closingGameWall)
            updateMoviePlayerStuff();
        scrollToVideoFrame();
    });
    const auto offersModel = model();
    const double shift = headerShift();
    if (!shown && m_headerShown) {
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.hideHeader(*this); });
        animateLayout([this, shift] { moveVideoAreaBy(-shift); }, completion);
        // Set at once rather than in the completion, so that a second call during the slide does
        // not move the area twice.
        m_headerShown = false;
    } else if (shown && !m_headerShown && offersModel && offersModel->videoRewardsEnabled()) {
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.showHeader(*this); });
        animateLayout([this, shift] { moveVideoAreaBy(shift); }, completion);
        m_headerShown = true;
    } else if (fromReplay) {
        // Nothing moves here, so there is no completion to wait for and its work is done directly.
        updateMoviePlayerStuff();
        scrollToVideoFrame();
    }
}

// The version for setting up: it moves at once and tells the delegate directly instead of through
// the run loop. A header that is hidden already is left alone, so the shift is not applied twice.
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

// The cell clips its content, so it must grow before a further row below the video can be seen.
void PlumoGameWallOfferVideo::growBy(double height) {
    pf::Rect f = frame();
    f.size.height += height;
    setFrame(f);
}

// Start for a cell with a video to present. With the promo icons on it also picks the primary
// offer and shows it as a row. hasVideoOffers is false when just watched videos remain, and then
// the cell goes straight to its end state.
void PlumoGameWallOfferVideo::handleShowPreviouslyWatchedOffers(bool recreate, bool hasVideoOffers) {
    if (hasVideoOffers && m_shouldAutoplay && m_primaryOffer)
        g_events->onVideoStartEvent(m_primaryOffer->ident, true);
    if (m_xPromoIconsEnabled) {
        if (recreate) {
            // A recreated cell returns to the offer whose row was added last. If none of the
            // recorded offers is in the lists any more, the primary offer stays as build chose it.
            if (auto last = getLastWatchedOffer())
                m_primaryOffer = std::move(last);
        } else if (!hasVideoOffers && !m_moviesWatched.empty()) {
            // With nothing new, the last watched offer stands in, so that there is something for
            // the row and the player.
            m_primaryOffer = m_moviesWatched.back();
        }
        growBy(bannerHeight());
        addOfferWatchedBannerForOffer(m_primaryOffer, false);
        if (m_delegate)
            m_delegate->updateBannerButtonsCount(1);
        if (!hasVideoOffers) {
            // Creates the player view and loads into it, then replaces the 10 second load timeout
            // by calling its handler at once. As m_videoOffers is empty, that handler ends in
            // updatePrimaryOfferAndVideoOffers showing the no-offers overlay. When offline or
            // while the tutorial is due it returns early.
            prepareMovieAndPlay(false);
            updateMoviePlayerStuff(true);
            cancelTimeoutForMoviePlayerStuff();
            timeoutForMoviePlayerStuff();
            return;
        }
    }
    // The player view must be created first, as updateMoviePlayerStuff returns without one.
    // Forcing it skips the overlay for a missing primary offer.
    prepareMovieAndPlay(false);
    updateMoviePlayerStuff(true);
}

// Goes through the recorded idents from the last to the first and returns the first one still
// found, looking in the watched list before the new one. With idents A, B and B gone from both
// lists, the result is A. Null means no match or no model.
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

// Start for a cell whose videos have all been watched. There is no primary offer, so the unforced
// update shows a no-offers overlay instead of loading. After that a few watched offers are added
// as rows. build calls this with a non-empty m_moviesWatched, which back() below relies on.
void PlumoGameWallOfferVideo::handleNoUnwatchedOffersOnStart() {
    prepareMovieAndPlay(false);
    updateMoviePlayerStuff();

    const auto offersModel = model();
    Offers chosen;
    if (m_xPromoIconsEnabled && offersModel && !offersModel->gameWallXPromoVideoButtonEnabled()) {
        // A single row: the first offer that is not cross promotion or, failing that, the last one
        // in the list.
        const auto regular = std::find_if(m_moviesWatched.begin(), m_moviesWatched.end(),
                                          [](const auto& o) { return !o->campaignIsCrossPromo; });
        chosen.push_back(regular != m_moviesWatched.end() ? *regular : m_moviesWatched.back());
    } else {
        // Takes offers in list order up to m_numberOfFinalOffers, with at most one that is not
        // cross promotion. For R1, C1, R2, C2 with a limit of 3, where R is regular and C is cross
        // promotion, the result is R1, C1, C2.
        bool regularTaken = false;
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
    growBy(bannerHeight() * m_randomOffersOnScreen);
    // A new row enters at the top and pushes the others down, so adding from the back leaves the
    // first chosen offer on top. Passing true for enlarge keeps the rows already there.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        addOfferWatchedBannerForOffer(*it, false, true);
}

// Start for a cell with nothing to play. With videos disabled the delegate is just told. Otherwise
// a one-row message takes the place of the player. No stream player is created, so isPlayerPaused
// reports true from then on.
void PlumoGameWallOfferVideo::handleNoOffersToWatch() {
    PlumoLogger::debug("handleNoOffersToWatch");
    if (m_disableOffers) {
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.noOffersToWatchInVideoOfferWithoutBanner(*this); });
        return;
    }
    const auto offersModel = model();
    const auto installed = offersModel ? offersModel->currentOrderedAppOffersWithState(3) : std::nullopt;
    // A missing list counts as an empty one, and both give the shorter text without the hint to
    // play games.
    const bool hasGames = installed && !installed->empty();

    const bool pad = pf::Device::isPad();
    const double W = bounds().size.width, H = bannerHeight();
    m_moviePlayerView = pf::View::make<pf::View>(pf::Rect{0, 0, W, H});
    m_moviePlayerView->setBackgroundColor(pf::Color::clear());
    deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.noOffersToWatchInVideoOffer(*this); });
    prepareForOverlayDisplay();

    m_moviePlayerView->addSubview(gradient({0, 0, W, H}));
    auto inner = pf::View::make<pf::View>(pf::Rect{0, 0, W, H});
    inner->setBackgroundColor(pf::Color::clear());
    const double margin = pad ? 20 : 10;
    auto label = pf::View::make<pf::Label>(pf::Rect{margin, 0, W - 2 * margin, H});
    label->setText(PlumoGameWallResources::text(hasGames ? "No new videos. Play games." : "No new videos."));
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setTextColor(gameWallOfferVideoTextColor());
    label->setUserInteractionEnabled(false);
    const bool ja = PlumoGameWallResources::languageBeginsWith("ja");
    label->setFont(PlumoGameWallResources::font(ja ? (pad ? 40 : 20) : (pad ? 48 : 24)));
    label->setCenter({W / 2, H / 2});
    inner->addSubview(label);
    m_moviePlayerView->addSubview(inner);
    addSubview(m_moviePlayerView);
}

// Puts the offer as a new row on top of the watched rows and records it as watched. With enlarge
// the earlier rows stay below it, without it they are replaced. A null offer or a closing wall is
// ignored.
void PlumoGameWallOfferVideo::addOfferWatchedBannerForOffer(const std::shared_ptr<PlumoAppOffer>& offer, bool animate,
                                                            bool enlarge) {
    if (!offer || m_closingGameWall)
        return;
    PlumoLogger::debug("addOfferWatchedBannerForOffer offer: " + offer->description() +
                       ", shouldAnimate: " + std::to_string(animate));
    if (const auto offersModel = model())
        offersModel->addedOfferBaner(*offer);
    offer->lx = m_lx;
    // The place of the top row, which this one takes. renumberWatched later renumbers the rows
    // below it.
    offer->ly = 0;
    offer->lo = static_cast<std::uint32_t>(m_lo);
    offer->lu = static_cast<std::uint32_t>(m_lu);
    offer->videoOffer = true;

    // The first time, the offer goes to the front of the watched list, even if it is still in
    // m_videoOffers. Its impression is sent once per ident. Since getImpressions works on the same
    // m_impressions, scrolling does not report it again until that list is cleared.
    if (!gameWallOfferVideoContains(m_moviesWatched, *offer)) {
        m_moviesWatched.insert(m_moviesWatched.begin(), offer);
        if (std::find(m_impressions.begin(), m_impressions.end(), offer->ident) == m_impressions.end()) {
            m_impressions.push_back(offer->ident);
            deferred(0.1, [offer](PlumoGameWallOfferVideoDelegate& d) { d.sendVideoImpression(offer); });
        }
    }

    // Sliding a row in makes sense when it brings a different offer. If a row with the same ident
    // is already there, the new one replaces it without movement.
    bool animated = animate && g_contentReady;
    for (const auto& sub : m_watchedView->subviews()) {
        // Marks the rows that were there before this call. removeOld goes by this tag, and the row
        // created below does not carry it.
        sub->setTag(1);
        const auto row = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(sub);
        if (row && row->offer() && row->offer()->ident == offer->ident)
            animated = false;
    }

    const double H = bannerHeight();
    // Placed one row height above the visible area, so that the common shift below brings it to y
    // 0.
    auto row = PlumoGameWallOfferVideoWatched::create({0, -H, m_watchedView->bounds().size.width, H}, this, offer);
    // The delegate is told when the rows need more room, that is for an added row or the first
    // one, and not when one row replaces another.
    if (enlarge || m_watchedView->bounds().size.height == 0) {
        if (m_delegate) {
            if (animated)
                m_delegate->watchedViewShouldEnlarge(*this);
            else
                m_delegate->watchedOfferAdded();
        }
    }
    m_watchedView->addSubview(row);

    // On a phone the new row goes from -68 to 0 and one at 0 goes to 68, while the container grows
    // by 68.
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
        // A copy, because removing a row changes the list of subviews during the loop.
        const auto subs = m_watchedView->subviews();
        for (const auto& sub : subs)
            if (sub->tag() == 1)
                sub->removeFromSuperview();
    };
    if (animated) {
        // The old rows stay until the slide is over, so that they do not vanish beneath the new
        // one. If it was interrupted they remain, and the next call tags them again for removal.
        animateLayout(moves, m_lifetime.guard([this, enlarge, removeOld](bool finished) {
            if (m_closingGameWall)
                return;
            renumberWatched();
            if (finished && !enlarge)
                removeOld();
        }));
    } else {
        moves();
        renumberWatched();
        if (!enlarge)
            removeOld();
    }
}

// The last subview is the top row and gets ly 0: three rows get 2, 1, 0 in subview order. Because
// the loop ends with the newest row, an offer held by both an old and a new row keeps the newest
// place.
void PlumoGameWallOfferVideo::renumberWatched() {
    const auto& subs = m_watchedView->subviews();
    const int k = static_cast<int>(subs.size());
    for (int i = 0; i < k; ++i)
        if (const auto row = std::dynamic_pointer_cast<PlumoGameWallOfferVideoWatched>(subs[i]); row && row->offer())
            row->offer()->ly = k - 1 - i;
}

// Sets videoState before handing the offer to the delegate. An explicit clickOrigin decides first,
// then whether the offer is the primary one (0), or the last watched one while its end creative
// shows (1). Other clicks, such as on a row further down, get 2.
void PlumoGameWallOfferVideo::downloadButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("offerClicked " + (offer ? offer->description() : std::string("(null)")));
    if (!offer)
        return;
    offer->videoState = 2;
    if (offer->clickOrigin == kOriginVideo)
        offer->videoState = 0;
    else if (offer->clickOrigin == kOriginCreative)
        offer->videoState = 1;
    else if (m_primaryOffer && offer->ident == m_primaryOffer->ident)
        offer->videoState = 0;
    else if (m_lastWatchedOffer && offer->ident == m_lastWatchedOffer->ident && isEndCreativeVisible())
        offer->videoState = 1;
    if (m_delegate)
        m_delegate->appOfferClicked(offer);
    m_didPauseApp = false;
}

void PlumoGameWallOfferVideo::videoFrameClicked() {
    if (!m_primaryOffer)
        return;
    // The user leaves for the offer: the video waits for their return.
    pauseVideo(true);
    clickWithOrigin(m_primaryOffer, kOriginVideo);
}

// Uses the last watched offer because, by the time the creative is on screen, m_primaryOffer may
// already have moved to the next video.
void PlumoGameWallOfferVideo::creativeClicked() {
    if (m_lastWatchedOffer)
        clickWithOrigin(m_lastWatchedOffer, kOriginCreative);
}

// The fields must be filled in before downloadButtonClicked, which reads clickOrigin and passes
// the offer on to the delegate.
void PlumoGameWallOfferVideo::clickWithOrigin(const std::shared_ptr<PlumoAppOffer>& offer, std::uint32_t origin) {
    offer->clickOrigin = origin;
    offer->videoOffer = true;
    offer->lo = static_cast<std::uint32_t>(m_lo);
    offer->lu = static_cast<std::uint32_t>(m_lu);
    offer->lx = m_lx;
    offer->ly = 0;
    downloadButtonClicked(offer);
}

// Returns no value when there are no rows, but an empty list when there are rows and none is newly
// visible. force clears the reported idents first, even if no rows exist. The shared test adds
// what it returns to m_impressions.
std::optional<PlumoGameWallOfferVideo::Offers>
PlumoGameWallOfferVideo::getImpressions(const pf::ScrollView& scrollView, const pf::View& parentView, bool force) {
    PlumoLogger::debug("getImpressions");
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

// Tests m_videoOffers alone, so an offer found in neither list also counts as watched.
bool PlumoGameWallOfferVideo::hasOfferBeenWatched(const PlumoAppOffer& offer) const {
    return !gameWallOfferVideoContains(m_videoOffers, offer);
}

bool PlumoGameWallOfferVideo::wasOfferAlreadyWatched(const PlumoAppOffer& offer) const {
    return m_videoOffers.empty() || !gameWallOfferVideoContains(m_videoOffers, offer);
}

// The flag goes up first: the completions in newPlayerItemReadyToPlay, movieDidEnd and the row
// animation test it and then leave the cell as it is. After that the waiting steps are cancelled
// and the player is shut down.
void PlumoGameWallOfferVideo::stopVideoBeforeRemoving() {
    m_closingGameWall = true;
    cancelAllPerformSelectorAfterDelay();
    if (m_streamPlayerView) {
        m_streamPlayerView->cleanUp();
        m_streamPlayerView->removeFromSuperview();
    }
}

// Not a plain query: when the answer is no, it also runs the close attempt, which normally pauses
// the video. The wall is held while a new, rewarded video is playing, unless the keep-watching
// prompt was shown before or the player is in its error state.
bool PlumoGameWallOfferVideo::canCloseGameWall() {
    const auto offersModel = model();
    const bool holdsWall = m_primaryOffer && gameWallOfferVideoContains(m_videoOffers, *m_primaryOffer) &&
                           !isPlayerPaused() && m_primaryOffer->rewardVideo && !m_recoverFromErrorState &&
                           offersModel && offersModel->videoRewardsEnabled() && !wasKeepWatchingShown();
    if (holdsWall) {
        PlumoLogger::debug("canCloseGameWall NO");
        closeMovieClicked();
        return false;
    }
    PlumoLogger::debug("canCloseGameWall YES");
    return true;
}

// --- Playback

namespace {
// Keys for perform and cancel. cancelAllPerformSelectorAfterDelay goes through a fixed list of
// them, so a new key has to be added there too or its step outlives the general cancel.
constexpr const char* kRecoverFromTimeout = "recoverFromTimeout";
constexpr const char* kReload = "updateMoviePlayerStuff";
constexpr const char* kNoConnection = "createAndShowNoConnectionOverlay";
constexpr const char* kNoConnectionIfNoUri = "handleShowingNoConnectionIfNoUri";
constexpr const char* kReplay = "replayButtonClicked";
constexpr const char* kLoadTimeout = "timeoutForMoviePlayerStuff";

// A flag as the log lines write it: "0" or "1".
std::string flagText(bool b) {
    return std::to_string(static_cast<int>(b));
}
} // namespace

void PlumoGameWallOfferVideo::perform(const std::string& name, double delay, std::function<void()> step) {
    // A step of the same name waiting still is replaced; all end with the cell.
    m_steps[name] = pf::RunLoop::main().after(delay, std::move(step));
}

// A name that was not scheduled is ignored. The cancelled entry stays in the map until perform
// assigns a new step to it.
void PlumoGameWallOfferVideo::cancel(const std::string& name) {
    if (const auto it = m_steps.find(name); it != m_steps.end())
        it->second.cancel();
}

// Depends on whether the key exists, not on its value. While this is true pauseVideo(bool) neither
// pauses nor resumes, and the load timeout does nothing.
bool PlumoGameWallOfferVideo::tutorialDue() {
    const auto offersModel = model();
    return !pf::UserDefaults::standard().objectForKey("tutorialAlreadyShown") && offersModel &&
           offersModel->videoRewardsEnabled();
}

// An offer stays new until updatePrimaryOfferAndVideoOffers erases it, even if its row was added
// to the watched list meanwhile. The reward depends on this.
bool PlumoGameWallOfferVideo::isNewVideoOffer(const std::shared_ptr<PlumoAppOffer>& offer) const {
    return offer && gameWallOfferVideoContains(m_videoOffers, *offer);
}

// A cell without a player counts as paused, so callers need no separate test for that case.
bool PlumoGameWallOfferVideo::isPlayerPaused() const {
    return !m_streamPlayerView || m_streamPlayerView->isPaused();
}

float PlumoGameWallOfferVideo::currentItemTimeLeft() const {
    return m_streamPlayerView ? m_streamPlayerView->getTimeLeft() : 0;
}

// A fraction in spite of its name: 0.42 stands for 42 percent, and 1 is treated as the end. It is
// 0 without a player.
float PlumoGameWallOfferVideo::currentProgressPercent() const {
    return m_streamPlayerView ? m_streamPlayerView->getProgressProcent() : 0;
}

bool PlumoGameWallOfferVideo::doesCurrentItemHaveUri() const {
    return m_streamPlayerView && m_streamPlayerView->isItemUriSet();
}

void PlumoGameWallOfferVideo::addOfferToUserDefaultsIfNeeded(PlumoAppOffer& offer, bool rewarded) {
    if (const auto offersModel = model())
        offersModel->addWatchedOffer(offer, rewarded);
}

// The percentage is cut, not rounded: 0.129 is sent as 12 and 0.009 becomes 0. Zero is skipped
// unless evenAtZero is set, so a pause right at the start reports nothing.
void PlumoGameWallOfferVideo::sendWatchedProgress(bool evenAtZero) {
    const int percent = static_cast<int>(currentProgressPercent() * 100);
    if (m_primaryOffer && (percent != 0 || evenAtZero))
        g_events->onVideoWatchedEvent(m_primaryOffer->ident, percent, 0);
}

// Stops the timed steps of playback and loading. Calls queued by deferred are kept apart and still
// reach the delegate.
void PlumoGameWallOfferVideo::cancelAllPerformSelectorAfterDelay() {
    PlumoLogger::debug("cancelAllPerformSelectorAfterDelay");
    for (const char* name : {kRecoverFromTimeout, kReload, kNoConnection, kNoConnectionIfNoUri, kReplay, kLoadTimeout})
        cancel(name);
}

// Builds the views without loading a video. On a phone the player starts at y 50, leaving the
// header's height free above it, and is dimmed until playback starts.
void PlumoGameWallOfferVideo::prepareMovieAndPlay(bool play) {
    PlumoLogger::debug("prepareMovieAndPlay " + flagText(play));
    const bool pad = pf::Device::isPad();
    const double W = m_movieOfferView->bounds().size.width;
    m_moviePlayerView = pf::View::make<pf::View>(pf::Rect{0, pad ? 100.0 : 50.0, W, pad ? 420.0 : 180.0});
    m_moviePlayerView->setBackgroundColor(pf::Color::black());
    m_streamPlayerView =
        pf::View::make<PlumoGameWallAVPlayerView>(pf::Rect{0, 0, W, m_moviePlayerView->bounds().size.height}, this);
    m_streamPlayerView->setAlpha(0.3);
    prepareAndAddStreamPlayerView();
}

// An existing player gets its video replaced, a first one is prepared. With neither a player nor
// an address nothing happens. The mute button's tag takes precedence over the start option, so a
// choice made by the user before the load is respected.
void PlumoGameWallOfferVideo::loadVideo(const std::optional<std::string>& url) {
    const std::string video = url.value_or("");
    if (m_streamPlayerView->player())
        m_streamPlayerView->replaceVideo(video); // none: the earlier video stops and goes
    else if (!video.empty())
        m_streamPlayerView->prepareForVideoStartMuted(video, m_muteButton ? m_muteButton->tag() != 0 : m_startMuted);
}

void PlumoGameWallOfferVideo::prepareAndAddStreamPlayerView() {
    PlumoLogger::debug("prepareAndAddStreamPlayerView");
    const bool pad = pf::Device::isPad();
    const pf::Rect area = m_moviePlayerView->frame();
    const double W = area.size.width, H = area.size.height;
    // The player is prepared by the first load (updateMoviePlayerStuff), which always follows: preparing
    // it here too would open the same video twice.
    if (m_primaryOffer)
        createAndShowSpinner();

    // Lies over the player and turns a tap on the picture into a click on the primary offer.
    auto touch = pf::View::make<PlumoTouchHandlerView>(pf::Rect{0, 0, W, H}, this,
                                                       [this](PlumoTouchHandlerView&) { videoFrameClicked(); });
    const auto image = PlumoGameWallResources::image(m_startMuted ? "/gamewall/plumo_btn_sound_off.png"
                                                                  : "/gamewall/plumo_btn_sound_on.png");
    const pf::Size is = image ? image->size() : pf::Size{0, 0};
    // Widens the touch area without moving the icon. On a phone an icon 20 wide gives a button 50
    // wide centred at x 15, so the icon itself spans 5 to 25.
    const double grow = pad ? 60 : 30;
    m_muteButton = pf::Button::custom({0, 0, is.width + grow, is.height + grow});
    m_muteButton->setImage(image);
    m_muteButton->setCenter({(pad ? 10 : 5) + is.width / 2, area.origin.y + (pad ? 30 : 15)});
    m_controlActions += m_muteButton->addAction(pf::ControlEvent::TouchDown, [this] { muteButtonClicked(); });
    // The tag holds the mute state, with 1 for muted. loadVideo and muteButtonClicked read it from
    // there.
    m_muteButton->setTag(m_startMuted ? 1 : 0);
    m_progressBar = pf::View::make<PlumoRewardedVideoProgress>(pf::Rect{0, H - 3, W, 3});
    toggleTimeleftHidden(true);

    // The order of adding is the stacking order. The touch view lies above the player, and the
    // spinner is added again because createAndShowSpinner attached it before the player. The mute
    // button goes into the outer view after the player area, so that the touch view does not take
    // its taps.
    m_moviePlayerView->addSubview(m_streamPlayerView);
    m_moviePlayerView->addSubview(touch);
    m_moviePlayerView->addSubview(m_progressBar);
    if (m_spinner)
        m_moviePlayerView->addSubview(m_spinner);
    m_movieOfferView->addSubview(m_moviePlayerView);
    m_movieOfferView->addSubview(m_muteButton);
    if (m_movieOfferView->superview().get() != this)
        addSubview(m_movieOfferView);
}

// Created once and reused by later videos. In an area of 320 by 180 it is 80 by 45, centred at
// 160, 90. Does nothing before there is a player area.
void PlumoGameWallOfferVideo::createAndShowSpinner() {
    if (!m_moviePlayerView)
        return;
    if (!m_spinner) {
        const pf::Rect b = m_moviePlayerView->bounds();
        m_spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
        m_spinner->setFrame({0, 0, b.size.width / 4, b.size.height / 4});
        m_spinner->setCenter({b.size.width / 2, b.size.height / 2});
        m_moviePlayerView->addSubview(m_spinner);
    }
    m_spinner->startAnimating();
    m_spinner->setHidden(false);
}

void PlumoGameWallOfferVideo::hideSpinner() {
    if (!m_spinner)
        return;
    m_spinner->stopAnimating();
    m_spinner->setHidden(true);
}

// Loads the primary offer's video or, without one, shows that nothing is left. Besides the load it
// shows the spinner and starts the timeout that skips a video which does not arrive.
void PlumoGameWallOfferVideo::updateMoviePlayerStuff(bool force) {
    PlumoLogger::debug("updateMoviePlayerStuff");
    // Cleared on each load, so a caller that wants playback must set it again after this call, as
    // build and startOffer do.
    m_shouldAutoplay = false;
    if (!force && !m_primaryOffer) {
        // The full overlay is used when a video has been watched, the small one when there is none
        // to refer to.
        if (m_lastWatchedOffer)
            createAndShowNoOffersOverlay();
        else
            createAndShowSmallNoOffersOverlay();
        return;
    }
    if (!m_streamPlayerView)
        return;
    if (m_primaryOffer)
        loadVideo(m_primaryOffer->videoUrl);
    // While movieDidEnd is still in its closing phase the reward overlay stays up, although the
    // next video is being loaded already.
    if (!m_congratzAnimInProgress && isShown(m_overlayViewReward))
        animateHidingOverlay(m_overlayViewReward);
    if (m_primaryOffer)
        createAndShowSpinner();
    toggleTimeleftHidden(true);
    // startOffer manages the timeout for a picked or replayed video itself and sets it when an
    // address is missing.
    if (!m_didReplay) {
        cancelTimeoutForMoviePlayerStuff();
        fireTimeoutForMovieStuff();
    }
}

// Gives the load 10 seconds. Starting it again replaces the waiting timeout, because both use the
// same key.
void PlumoGameWallOfferVideo::fireTimeoutForMovieStuff() {
    PlumoLogger::debug("fireTimeoutForMovieStuff");
    perform(kLoadTimeout, 10, [this] { timeoutForMoviePlayerStuff(); });
}

void PlumoGameWallOfferVideo::cancelTimeoutForMoviePlayerStuff() {
    PlumoLogger::debug("cancelTimeoutForMoviePlayerStuff");
    cancel(kLoadTimeout);
}

// Treats a video that did not load in time as done: its row is added and the next offer takes its
// place. When offline or while the tutorial is due it gives up without setting a new timeout.
void PlumoGameWallOfferVideo::timeoutForMoviePlayerStuff() {
    if (!PlumoUtils::isOnline()) {
        PlumoLogger::debug("timeoutForMoviePlayerStuff: ignoring because ofline");
        return;
    }
    if (tutorialDue()) {
        PlumoLogger::debug("timeoutForMoviePlayerStuff: ignoring because of tutorial");
        return;
    }
    PlumoLogger::debug("timeoutForMoviePlayerStuff performed");
    addOfferWatchedBannerForOffer(m_primaryOffer, true);
    prepareOverlayNextRewardedVideo();
    // Has to come before the load, which takes whatever m_primaryOffer is by then.
    updatePrimaryOfferAndVideoOffers();
    updateMoviePlayerStuff();
    pauseVideo(true);
    // The load just above showed the spinner again.
    hideSpinner();
    if (isNewVideoOffer(m_primaryOffer)) {
        updateTitle();
        toggleHeaderIsShown(m_primaryOffer->rewardVideo, true);
    } else {
        toggleHeaderIsShown(false, m_didReplay);
    }
}

// Decides what a loaded video does: start, wait behind a play button or be announced. The decision
// falls in the fade's completion, so it uses the flags as they are then and not as they were when
// the video became ready.
void PlumoGameWallOfferVideo::newPlayerItemReadyToPlay() {
    PlumoLogger::debug("newPlayerItemReadyToPlay");
    // The video has arrived, so neither a waiting reload nor the load timeout may replace it.
    cancel(kReload);
    cancelTimeoutForMoviePlayerStuff();
    updateTitle();
    pf::View::animate(
        g_contentReady ? 1.2 : 0, [this] { m_streamPlayerView->setAlpha(0.33); }, m_lifetime.guard([this](bool) {
            if (m_closingGameWall)
                return;
            if (m_shouldAutoplay) {
                m_playingFirst = false;
                m_recoverFromErrorState = false;
                pauseVideo(false);
                return;
            }
            for (const auto& v : {m_overlayViewReward, m_overlayVideoError, m_overlaySmallNoMoreOffers})
                if (v)
                    v->setHidden(true);
            // Videos the user has asked for or already knows continue by themselves, provided the
            // cell is visible, no app store overlay is up and this is not the first video.
            // Otherwise they wait behind the play button, or are announced if the app store
            // overlay is up.
            if (m_didReplay || m_recoverFromErrorState || (m_primaryOffer && wasOfferAlreadyWatched(*m_primaryOffer)) ||
                m_didPauseApp) {
                if (m_videoVisible && !m_appStoreOverlayIsShown && !m_playingFirst) {
                    pauseVideo(false);
                    hidePlayButton();
                    m_didReplay = m_recoverFromErrorState = m_didPauseApp = false;
                    m_retryCount = 0;
                    m_shouldAutoplay = true;
                    PlumoLogger::debug("retryCount " + std::to_string(m_retryCount));
                    return;
                }
                pauseVideo(true);
                if (!m_appStoreOverlayIsShown) {
                    createAndShowPlayButton();
                    return;
                }
                handleNewRewardedVideoReady();
            } else {
                PlumoLogger::debug("newPlayerItemReadyToPlay, rewarded offer ready to play");
                // The first video of a cell waits for the user, and the header stays as build left
                // it.
                if (m_playingFirst)
                    return;
                handleNewRewardedVideoReady();
            }
            toggleHeaderIsShown(m_primaryOffer && m_primaryOffer->rewardVideo);
        }));
}

// Hiding works at once, showing is conditional: no overlay may be up and the time left must lie
// between 0 and 99, both excluded. With 30 left the controls appear, with 0, as reported without a
// player, they stay hidden. A missing button or bar makes the call do nothing.
void PlumoGameWallOfferVideo::toggleTimeleftHidden(bool hide) {
    if (!m_muteButton || !m_progressBar)
        return;
    const auto setHidden = [](const std::shared_ptr<pf::View>& v, bool h, const char* log) {
        if (v->isHidden() != h)
            PlumoLogger::debug(std::string(log) + flagText(h));
        v->setHidden(h);
    };
    if (hide) {
        setHidden(m_muteButton, true, "toggleTimeleftHidden: ");
        setHidden(m_progressBar, true, "toggleProgressBarHidden: ");
        return;
    }
    const float left = currentItemTimeLeft();
    if (!overlayCurrentlyShown() && left > 0 && left < 99) {
        setHidden(m_progressBar, false, "toggleProgressBarHidden: ");
        setHidden(m_muteButton, false, "toggleTimeleftHidden: ");
    }
}

// Runs on every tenth progress report and whenever playback gets going. It keeps the controls in
// step and adds the row of a video that has really begun.
void PlumoGameWallOfferVideo::updateTimeLeft() {
    PlumoLogger::debug("updateTimeleft");
    if (isShown(m_overlayViewReward) || !m_progressBar)
        return;
    const float left = currentItemTimeLeft();
    // Written as a negated range so that a time that is not a number also hides the controls,
    // since both comparisons are false for it.
    if (!(left > 0 && left < 99)) {
        toggleTimeleftHidden(true);
        return;
    }
    // The player can be used without a test here, because a time left above 0 is possible only
    // with a player.
    if ((!m_spinner || m_spinner->isHidden()) && m_streamPlayerView->isPlaying())
        toggleTimeleftHidden(false);
    if (!m_primaryOffer || gameWallOfferVideoContains(m_moviesWatched, *m_primaryOffer))
        return;
    // With the promo icons the row is added when the last watched offer is a different one,
    // otherwise after more than one second of playing. Adding it puts the offer in
    // m_moviesWatched, so the test above stops further calls.
    const bool seen = m_xPromoIconsEnabled ? (m_lastWatchedOffer && m_lastWatchedOffer->ident != m_primaryOffer->ident)
                                           : m_streamPlayerView->getTime() > 1;
    if (seen)
        addOfferWatchedBannerForOffer(m_primaryOffer);
}

// The gate for pausing and resuming. It ignores the call when the tutorial is due, when the player
// is already in the wanted state, when no item is set and when offline. A resume can also be
// refused further down, so callers cannot assume that the video plays afterwards.
void PlumoGameWallOfferVideo::pauseVideo(bool pause) {
    if (tutorialDue()) {
        PlumoLogger::debug("pauseVideo: ignoring because of tutorial");
        return;
    }
    PlumoLogger::debug("pauseVideo shouldPause = " + flagText(pause));
    if (!m_streamPlayerView)
        return;
    const bool paused = isPlayerPaused();
    if (pause && paused) {
        PlumoLogger::debug("pauseVideo: ignoring already paused");
        return;
    }
    if (!pause && !paused) {
        PlumoLogger::debug("pauseVideo: ignoring already playing");
        m_streamPlayerView->onPauseChange(false);
        m_streamPlayerView->setAlpha(1);
        return;
    }
    if (!m_streamPlayerView->isItemSet()) {
        PlumoLogger::debug("pauseVideo: ignoring no item set");
        return;
    }
    if (!PlumoUtils::isOnline()) {
        PlumoLogger::debug("pauseVideo: ignoring not online");
        return;
    }
    if (pause) {
        // The keep-watching prompt has its own handling, and a play button must not appear behind
        // it.
        if (isShown(m_overlayViewKeepPlaying))
            return;
        PlumoLogger::debug("pauseVideo: actually pausing");
        m_streamPlayerView->onPauseChange(true);
        const bool failed = m_streamPlayerView->isStatusFailed();
        // A failed or replayed video just loses its spinner, others get a play button. If the cell
        // is out of view the button is shown in either case.
        if (failed || m_didReplay)
            hideSpinner();
        else
            createAndShowPlayButton();
        if (!m_videoVisible)
            createAndShowPlayButton();
        if (!failed)
            sendWatchedProgress();
        return;
    }
    // Resuming needs a visible cell, enough buffered data and neither the keep-watching prompt nor
    // the app store overlay.
    if (!m_videoVisible || isShown(m_overlayViewKeepPlaying) || !m_streamPlayerView->isLikelyToKeepUp() ||
        m_appStoreOverlayIsShown)
        return;
    m_streamPlayerView->onPauseChange(false);
    m_streamPlayerView->setAlpha(1);
    PlumoLogger::debug("pauseVideo: actually playing");
    hideShownOverlays();
    hideSpinner();
    hidePlayButton();
}

// Handles the cell leaving and returning to view. It notes whether the video should go on later
// and then leaves the work to pauseVideo(bool). A video scrolled away while playing sets
// m_shouldUnpause and resumes on return; leaving for another reason also sets m_didPauseApp.
void PlumoGameWallOfferVideo::pauseVideo(bool pause, bool visible, bool becauseOfScrolling) {
    PlumoLogger::debug("pauseVideo pause: " + flagText(pause) + " videoVisible: " + flagText(m_videoVisible) +
                       " becauseOfScrolling: " + flagText(becauseOfScrolling));
    // Has to be stored before the resume below, which is refused for an invisible cell.
    m_videoVisible = visible;
    if (!visible && !becauseOfScrolling)
        m_didPauseApp = true;
    const bool endCreative = isEndCreativeVisible();
    if (isPlayerPaused()) {
        if (pause) {
            m_shouldUnpause = false;
        } else if (m_didPauseApp) {
            // A new video with less than 5 percent played, while the end creative of the previous
            // one is showing, is not resumed on return. The same holds while the reward overlay is
            // up.
            const bool earlyUnwatched = currentProgressPercent() < 0.05 && m_primaryOffer &&
                                        !hasOfferBeenWatched(*m_primaryOffer) && endCreative;
            if (earlyUnwatched || isShown(m_overlayViewReward)) {
                m_shouldUnpause = false;
                m_didPauseApp = false;
            } else {
                m_shouldUnpause = true;
            }
        } else if (!endCreative) {
            m_shouldUnpause = true;
        }
    } else if (pause) {
        m_shouldUnpause = true;
    }
    // A video that was not meant to play, for instance one just loaded, does not start merely
    // because the cell came back into view.
    m_shouldUnpause = m_shouldUnpause && m_shouldAutoplay;
    if (pause)
        pauseVideo(true);
    else if (m_shouldUnpause && !endCreative)
        pauseVideo(false);
}

// Starts the primary offer at the user's wish. When offline it shows the no-connection overlay,
// and without a primary offer it brings back the last watched one and shows the no-offers overlay.
void PlumoGameWallOfferVideo::playVideoClicked(bool isNew) {
    PlumoLogger::debug("playVideoClicked");
    PlumoLogger::debug("playVideoClicked tryingToPlayPrimaryOffer: " +
                       (m_primaryOffer ? m_primaryOffer->description() : std::string("(null)")));
    if (!PlumoUtils::isOnline()) {
        createAndShowNoConnectionOverlay();
        return;
    }
    if (!m_primaryOffer) {
        m_primaryOffer = m_lastWatchedOffer;
        prepareOverlayNextRewardedVideoLastOffer(true);
        createAndShowNoOffersOverlay();
        return;
    }
    // From here on a tap on the close button goes through closeMovieClicked, which can interrupt
    // the video instead of closing right away.
    closeButtonSetTargetCloseOfferView(false);
    if (isShown(m_overlayViewReward))
        m_overlayViewReward->setHidden(true);
    if (isEndCreativeVisible())
        m_overlayNextRewardedVideo->setHidden(true);
    // If nothing has been watched yet and the icons are off, no row is added here. updateTimeLeft
    // adds it after the first second of play.
    if ((!m_moviesWatched.empty() && !gameWallOfferVideoContains(m_moviesWatched, *m_primaryOffer)) ||
        m_xPromoIconsEnabled)
        addOfferWatchedBannerForOffer(m_primaryOffer);
    // Must be tested before m_shouldAutoplay is set below. For an autoplaying first video the
    // start event has been sent already, so it is not repeated unless isNew asks for it.
    if (isNew || !m_shouldAutoplay)
        g_events->onVideoStartEvent(m_primaryOffer->ident, false);
    m_didPauseApp = false;
    m_shouldAutoplay = true;
    // The flags come before the resume, as pauseVideo(false) refuses to play for a cell marked
    // invisible.
    m_videoVisible = true;
    m_playingFirst = false;
    hidePlayButton();
    pauseVideo(false);
}

// Looks the offer up by ident, new ones before watched ones, and goes on with the list's own
// object, because later membership tests compare addresses. Ignored while the end of a video is
// still being processed.
void PlumoGameWallOfferVideo::playBadgeClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    if (m_congratzAnimInProgress || !offer)
        return;
    PlumoLogger::debug("playBadgeClicked " + offer->ident);
    std::shared_ptr<PlumoAppOffer> found;
    bool isNew = false;
    for (const auto& o : m_videoOffers)
        if (o->ident == offer->ident) {
            found = o;
            isNew = true;
            break;
        }
    if (!found)
        for (const auto& o : m_moviesWatched)
            if (o->ident == offer->ident) {
                found = o;
                break;
            }
    if (!found) {
        PlumoLogger::debug("Failed to find video offer");
        return;
    }
    const float played = currentProgressPercent();
    const int percent = static_cast<int>(played * 100);
    // Reports how far the interrupted video got: 0.45 is sent as 45 and 0.995 as 99. A fraction of
    // 0.0095 passes the first test but is cut to 0 and not sent.
    if (played > 0.009f && played < 1 && m_streamPlayerView && m_streamPlayerView->isStatusReadyToPlay() &&
        m_primaryOffer && percent >= 1 && percent <= 99)
        g_events->onVideoWatchedEvent(m_primaryOffer->ident, percent, 0);
    startOffer(found, true, isNew);
}

void PlumoGameWallOfferVideo::replayButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    if (m_congratzAnimInProgress || !offer)
        return;
    PlumoLogger::debug("replayButtonClicked " + offer->description());
    startOffer(offer, false, false);
}

// Common path for a picked row (pick) and a replay. It makes the offer primary, clears the
// overlays, loads the video and adds its row. The load runs through toggleHeaderIsShown or, if the
// area was collapsed, after it has been enlarged.
void PlumoGameWallOfferVideo::startOffer(const std::shared_ptr<PlumoAppOffer>& offer, bool pick, bool isNew) {
    // Hides the picture of the previous video until the new one has loaded.
    if (offer != m_primaryOffer && m_streamPlayerView)
        m_streamPlayerView->setAlpha(0);
    cancelTimeoutForMoviePlayerStuff();
    // Keeps the load from starting its timeout and lets newPlayerItemReadyToPlay start the video
    // without waiting for a play button.
    m_didReplay = true;
    m_shouldAutoplay = true;
    m_primaryOffer = offer;
    // Such an offer may not become playable, so the 10 second timeout is set to move on to the
    // next one.
    if (!offer->videoUrl || !offer->creativeUrl) {
        PlumoLogger::debug(pick ? "playOffer has not video/creative url" : "replayOffer has not video/creative url");
        fireTimeoutForMovieStuff();
    }
    // While the area is collapsed to the small overlay, the load must wait until there is room for
    // the player, so the header toggle that would load at once is skipped.
    const bool collapsed = isOverlaySmallNoMoreOffers();
    if (!collapsed) {
        if (isNewVideoOffer(offer)) {
            updateTitle();
            toggleHeaderIsShown(offer->rewardVideo, true);
        } else {
            toggleHeaderIsShown(false, true);
        }
    }
    toggleTimeleftHidden(false);
    if (pick && m_progressBar)
        m_progressBar->resetState();
    for (const auto& v : {m_overlayViewReward, m_overlayViewKeepPlaying})
        if (v)
            v->setHidden(true);
    hideEndCreative();
    hidePlayButton();
    if (collapsed) {
        m_overlaySmallNoMoreOffers->setHidden(true);
        toggleHeaderIsShown(false);
        deferred(0, [this](PlumoGameWallOfferVideoDelegate& d) { d.enlargeVideoOfferView(*this); });
        PlumoLogger::debug("enlargeVideoOfferView animation");
        const bool pad = pf::Device::isPad();
        // The distance is the full height less one banner: 240 - 68 = 172 on a phone and 540 - 136
        // = 404 on a tablet.
        const double distance = pad ? 404 : 172, height = pad ? 540 : 240;
        animateLayout(
            [this, distance, height] {
                pf::Rect f = m_movieOfferView->frame();
                f.origin.y += distance;
                f.size.height = height;
                m_movieOfferView->setFrame(f);
                pf::Rect w = m_watchedView->frame();
                w.origin.y += distance;
                m_watchedView->setFrame(w);
            },
            m_lifetime.guard([this](bool) {
                updateMoviePlayerStuff();
                scrollToVideoFrame();
                // The load just above cleared the flag, so it is set again.
                m_shouldAutoplay = true;
            }));
    }
    // If the header did not have to move, the load has already run and cleared this flag. If the
    // header is still sliding, the load will clear it later, and m_didReplay then carries the wish
    // to play.
    m_shouldAutoplay = true;
    addOfferWatchedBannerForOffer(offer, pick ? m_xPromoIconsEnabled : true);
    // A replay, or a picked offer that was watched before, counts as a replay event. Just a picked
    // new offer counts as a start.
    if (!pick || !isNew)
        g_events->onVideoReplayEvent(offer->ident);
    else
        g_events->onVideoStartEvent(offer->ident, false);
}

// Ends a video in two phases: at once the reward or end creative, the reports and the record of
// the watched offer, then after a short fade the switch to the next offer and its load.
void PlumoGameWallOfferVideo::movieDidEnd() {
    cancel(kRecoverFromTimeout);
    PlumoLogger::debug("movieDidEnd");
    m_streamPlayerView->onPauseChange(true);
    m_didPauseApp = m_didReplay = m_shouldAutoplay = false;
    toggleTimeleftHidden(true);
    m_streamPlayerView->setAlpha(0.25);
    const auto offer = m_primaryOffer;
    // Read now, because the completion below takes the offer out of m_videoOffers, after which it
    // no longer counts as new.
    const bool rewarded = isNewVideoOffer(offer);
    if (rewarded)
        createAndShowSpinner();
    // When this succeeds, the completed view is reported inside the call with the reward's points.
    // Otherwise it is reported further down with 0 points.
    const bool rewardShown = offer && offer->rewardVideo && createAndShowRewardOverlayView();
    prepareOverlayNextRewardedVideoLastOffer(false);
    if (rewardShown) {
        if (m_delegate)
            m_delegate->setRewardVideoIdent(offer->ident);
    } else {
        showEndVideoCreativeViewAndNoMoreOffers(false, false);
        if (offer)
            g_events->onVideoWatchedEvent(offer->ident, 100, 0);
    }
    closeButtonSetTargetCloseOfferView(true);
    if (offer)
        addOfferToUserDefaultsIfNeeded(*offer, rewarded);
    // Until the completion runs, taps on rows and replays are ignored and the load leaves the
    // reward overlay up.
    m_congratzAnimInProgress = true;
    pf::View::animate(
        rewardShown ? (g_contentReady ? 0.9 : 0) : 0.01, [this] { m_streamPlayerView->setAlpha(0.15); },
        m_lifetime.guard([this](bool finished) {
            if (finished && !m_closingGameWall) {
                // The order matters: the finished offer is dropped and the next one chosen, then
                // that one is loaded.
                updatePrimaryOfferAndVideoOffers();
                updateMoviePlayerStuff();
            }
            m_congratzAnimInProgress = false;
        }));
}

// Grants the reward and shows it. Returns false without changing anything for an offer that is no
// longer new or when rewards are off, so replaying an offer already taken out of the list earns
// nothing.
bool PlumoGameWallOfferVideo::createAndShowRewardOverlayView() {
    PlumoLogger::debug("createAndShowRewardOverlayView");
    const auto offersModel = model();
    if (!isNewVideoOffer(m_primaryOffer) || !offersModel || !offersModel->videoRewardsEnabled())
        return false;
    prepareForOverlayDisplay();
    hideSpinner();
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    // Shown when the publisher generates no reward. In that case nothing is reported or granted
    // here.
    std::uint32_t amount = 1;
    if (const auto reward = publisher.generateVideoRewardFor(*m_primaryOffer)) {
        amount = reward->virtualCurrencyAmount();
        g_events->onVideoWatchedEvent(m_primaryOffer->ident, 100, static_cast<long>(reward->plumoPoints()));
        publisher.fireGiveReward(reward);
    }
    showRewardOverlay(amount);
    return true;
}

// Moves on to the next video. With A, B and primary A, A is erased and B becomes primary. If the
// primary offer was a replay from the watched list, nothing is erased and A is next. With no new
// offers left the overlay is shown and the primary offer becomes null.
void PlumoGameWallOfferVideo::updatePrimaryOfferAndVideoOffers() {
    PlumoLogger::debug("self.primaryOffer = " +
                       (m_primaryOffer ? m_primaryOffer->description() : std::string("(null)")));
    PlumoLogger::debug("updatePrimaryOfferAndVideoOffers");
    if (m_videoOffers.empty()) {
        prepareOverlayNextRewardedVideoLastOffer(true);
        createAndShowNoOffersOverlay();
        m_primaryOffer = nullptr;
    } else if (isNewVideoOffer(m_primaryOffer)) {
        // The search cannot fail, because isNewVideoOffer has just found the same object by
        // address.
        m_videoOffers.erase(std::find(m_videoOffers.begin(), m_videoOffers.end(), m_primaryOffer));
        m_primaryOffer = m_videoOffers.empty() ? nullptr : m_videoOffers.front();
    } else {
        m_primaryOffer = m_videoOffers.front();
    }
    PlumoLogger::debug("self.primaryOffer = " +
                       (m_primaryOffer ? m_primaryOffer->description() : std::string("(null)")));
}

// Handles a stall. It stops the player directly instead of through pauseVideo, so no play button
// appears and no progress is reported, and checks after 3 seconds whether playback can go on.
// While the app is paused it does nothing.
void PlumoGameWallOfferVideo::timeoutPlayingVideo() {
    PlumoLogger::debug("timeoutPlayingVideo");
    cancel(kRecoverFromTimeout);
    if (m_didPauseApp || !m_streamPlayerView)
        return;
    m_streamPlayerView->onPauseChange(true);
    createAndShowSpinner();
    toggleTimeleftHidden(true);
    perform(kRecoverFromTimeout, 3, [this] { recoverFromTimeout(); });
}

// Resumes if enough data has arrived. If not, the no-connection overlay is shown, unless another
// overlay is up or the app was paused.
void PlumoGameWallOfferVideo::recoverFromTimeout() {
    if (m_shouldAutoplay && m_streamPlayerView && m_streamPlayerView->isLikelyToKeepUp() &&
        !m_streamPlayerView->isBufferEmpty()) {
        PlumoLogger::debug("recoverFromTimeout");
        prepareForOverlayDisplay();
        pauseVideo(false);
        m_didPauseApp = false;
        if (m_spinner && !m_spinner->isHidden()) {
            hideSpinner();
            toggleTimeleftHidden(false);
        }
        return;
    }
    PlumoLogger::debug("cannot recoverFromTimeout");
    if (!overlayCurrentlyShown() && !m_didPauseApp)
        createAndShowNoConnectionOverlay();
}

// Runs half a second after data was reported as sufficient. A paused player whose item has no
// address gets 3 more seconds before the no-connection overlay, which onItemStatusReadyToPlay or
// the start of playback can cancel. Otherwise playback resumes, unless the end creative is
// showing.
void PlumoGameWallOfferVideo::handleShowingNoConnectionIfNoUri() {
    PlumoLogger::debug("handleShowingNoConnectionIfNoUri");
    if (isPlayerPaused() && !doesCurrentItemHaveUri()) {
        perform(kNoConnection, 3, [this] { createAndShowNoConnectionOverlay(); });
    } else if (isEndCreativeVisible()) {
        PlumoLogger::debug("handleShowingNoConnectionIfNoUri 2");
    } else {
        pauseVideo(false);
        toggleTimeleftHidden(false);
    }
}

void PlumoGameWallOfferVideo::errorPlayingVideo() {
    PlumoLogger::debug("errorPlayingVideo");
    if (currentItemTimeLeft() > 1)
        pauseVideo(true);
    // Counting from 0, the attempts with m_retryCount 0 to 4 are retried, which makes five. The
    // next error, or one while offline, shows the no-connection overlay.
    if (PlumoUtils::isOnline() && m_retryCount <= 4) {
        retryPlayingAfterDelay(3);
        return;
    }
    m_shouldAutoplay = false;
    createAndShowNoConnectionOverlay();
    // Lets the video go on by itself once it is ready again, and lets canCloseGameWall allow
    // closing meanwhile.
    m_recoverFromErrorState = true;
    pauseVideo(true);
}

// When offline nothing is scheduled and the attempt is not counted. A new retry replaces a waiting
// one, as both use the same key.
void PlumoGameWallOfferVideo::retryPlayingAfterDelay(double seconds) {
    PlumoLogger::debug("retryPlayingAfterDelay");
    if (!PlumoUtils::isOnline())
        return;
    ++m_retryCount;
    PlumoLogger::debug("retryCount " + std::to_string(m_retryCount));
    perform(kReload, seconds, [this] { updateMoviePlayerStuff(); });
}

void PlumoGameWallOfferVideo::muteButtonClicked() {
    if (!m_muteButton)
        return;
    // The state before the tap. What follows uses its opposite: with tag 1 the image becomes sound
    // on, the tag 0, and the player, the event and the stored setting get false.
    const bool muted = m_muteButton->tag() != 0;
    m_muteButton->setImage(PlumoGameWallResources::image(muted ? "/gamewall/plumo_btn_sound_on.png"
                                                               : "/gamewall/plumo_btn_sound_off.png"));
    m_muteButton->setTag(muted ? 0 : 1);
    if (m_streamPlayerView)
        m_streamPlayerView->onMuteChange(!muted);
    if (m_primaryOffer)
        g_events->onVideoMuteEvent(m_primaryOffer->ident, !muted);
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool("plumoVideoMuted", !muted);
    defaults.synchronize();
}

// A finished video, or one that is not ready, closes right away. A running one is interrupted
// first and its progress reported.
void PlumoGameWallOfferVideo::closeMovieClicked() {
    const float played = currentProgressPercent();
    PlumoLogger::debug("closeMovieClicked " + std::to_string(played));
    if (played >= 1 || !m_streamPlayerView || !m_streamPlayerView->isStatusReadyToPlay()) {
        PlumoLogger::debug("closeMovieClicked closeOfferView");
        closeOfferView();
        return;
    }
    // Goes to the player directly, because pauseVideo would ignore the call when offline or while
    // the tutorial is due.
    m_streamPlayerView->onPauseChange(true);
    movieWasInterrupted();
    PlumoLogger::debug("closeMovieClicked movieWasInterrupted");
    // Unlike a pause, a close attempt is reported even before the first percent has played.
    sendWatchedProgress(true);
}

// The prompt must be hidden first, since pauseVideo(false) refuses to play while it is shown.
void PlumoGameWallOfferVideo::keepWatchingButtonClicked() {
    PlumoLogger::debug("keepWatchingButtonClicked");
    if (m_overlayViewKeepPlaying)
        m_overlayViewKeepPlaying->setHidden(true);
    closeButtonSetTargetCloseOfferView(false);
    pauseVideo(false);
}

// Chooses whether the close button closes at once or first goes through closeMovieClicked. The
// earlier action is cancelled, so one tap does not trigger both.
void PlumoGameWallOfferVideo::closeButtonSetTargetCloseOfferView(bool toCloseOfferView) {
    PlumoLogger::debug("closeButtonSetTargetCloseOfferView toCloseOfferView: " + flagText(toCloseOfferView));
    if (!m_closeButton)
        return;
    m_closeButtonAction.cancel();
    if (toCloseOfferView)
        m_closeButtonAction = m_closeButton->addAction(pf::ControlEvent::TouchDown, [this] { closeOfferView(); });
    else
        m_closeButtonAction = m_closeButton->addAction(pf::ControlEvent::TouchDown, [this] { closeMovieClicked(); });
}

// The button gets no action here; it stays without one until closeButtonSetTargetCloseOfferView is
// called next.
void PlumoGameWallOfferVideo::setCloseButton(std::shared_ptr<pf::Button> button) {
    m_closeButtonAction.cancel();
    m_closeButton = std::move(button);
}

// The waiting steps were set for the player's earlier state, so they are dropped before it
// changes.
void PlumoGameWallOfferVideo::recreateStreamPlayer(bool active) {
    PlumoLogger::debug("recreateStreamPlayer");
    cancelAllPerformSelectorAfterDelay();
    if (m_streamPlayerView)
        m_streamPlayerView->onActiveChange(active);
}

// --- The player's reports

void PlumoGameWallOfferVideo::onDidPlayToEndTime() {
    movieDidEnd();
}

void PlumoGameWallOfferVideo::onTimeJumped() {
    toggleTimeleftHidden(false);
}

// Waits longer than the 3 seconds after an ordinary error. The attempt adds to the same
// m_retryCount that errorPlayingVideo compares with its limit.
void PlumoGameWallOfferVideo::onFailedToPlayToEndTime() {
    retryPlayingAfterDelay(5);
}

void PlumoGameWallOfferVideo::onMisingItemURI() {
    pauseVideo(true);
}

// A report can carry a stall, an error text or both. The stall is dealt with first, and an empty
// text sends no event.
void PlumoGameWallOfferVideo::onVideoErrorErrorStr(bool timeout, const std::string& errorStr) {
    if (timeout)
        timeoutPlayingVideo();
    if (!errorStr.empty() && m_primaryOffer)
        g_events->onVideoFailedEvent(m_primaryOffer->ident, errorStr);
}

// The system may stop playback when the audio output changes. If the video is still playing,
// pauseVideo(false) just confirms that state.
void PlumoGameWallOfferVideo::onAudioDeviceChange() {
    if (!overlayCurrentlyShown() && m_shouldAutoplay)
        pauseVideo(false);
}

void PlumoGameWallOfferVideo::onProgressUpdated() {
    if (m_progressBar)
        m_progressBar->updateProgress(currentProgressPercent());
    // The bar follows each report, but the costlier check of controls and rows runs on every tenth
    // one.
    if (++m_progressCnt >= 10) {
        m_progressCnt = 0;
        updateTimeLeft();
    }
}

// A video meant to play starts, and closing then goes through closeMovieClicked. Otherwise a play
// button is offered, except for a replay, which newPlayerItemReadyToPlay takes care of.
void PlumoGameWallOfferVideo::onStatusReadyToPlay() {
    if (m_shouldAutoplay) {
        pauseVideo(false);
        closeButtonSetTargetCloseOfferView(false);
        if (m_playButton)
            hidePlayButton();
    } else if (!m_didReplay) {
        createAndShowPlayButton();
    }
}

void PlumoGameWallOfferVideo::onStatusError() {
    // A failed item also fails the player; the item's own report follows and counts the failure once.
    if (m_streamPlayerView && m_streamPlayerView->isStatusFailed())
        return;
    errorPlayingVideo();
}

// A rate of 0 means playback has stopped, so the controls are hidden. Any other rate proves that
// the video runs, which makes waiting retries and overlays pointless, so they are cancelled. If
// the keep-watching prompt is up, the player is stopped again.
void PlumoGameWallOfferVideo::onStatusRate(float rate) {
    if (rate == 0) {
        toggleTimeleftHidden(true);
        return;
    }
    cancelAllPerformSelectorAfterDelay();
    updateTimeLeft();
    if (isShown(m_overlayViewKeepPlaying))
        m_streamPlayerView->onPauseChange(true);
}

// Enough data with a paused player means that the video can be presented. With a running player
// the check half a second later makes sure that it has an address.
void PlumoGameWallOfferVideo::onPlaybackLikelyToKeepUp(bool likely) {
    if (likely) {
        PlumoLogger::debug("playbackLikelyToKeepUp YES");
        if (isPlayerPaused() && m_primaryOffer)
            newPlayerItemReadyToPlay();
        else
            perform(kNoConnectionIfNoUri, 0.5, [this] { handleShowingNoConnectionIfNoUri(); });
        hideSpinner();
        return;
    }
    PlumoLogger::debug("playbackLikelyToKeepUp NO");
    // Running out of data in the last tenth of a second is the normal end of a video and not
    // treated as a stall.
    if (currentItemTimeLeft() > 0.1f)
        timeoutPlayingVideo();
}

void PlumoGameWallOfferVideo::onPlaybackBufferEmpty(bool empty) {
    if (empty) {
        PlumoLogger::debug("playbackBufferEmpty YES");
        if (currentItemTimeLeft() > 0.1f)
            createAndShowSpinner();
        toggleTimeleftHidden(true);
        return;
    }
    PlumoLogger::debug("playbackBufferEmpty NO");
    // Uses the same key as the 3 second check set by timeoutPlayingVideo, so the earlier recovery
    // replaces that one.
    if (!m_tutorialIsShown && !m_didPauseApp)
        perform(kRecoverFromTimeout, 0.5, [this] { recoverFromTimeout(); });
    hideSpinner();
    // Data is arriving again, and a reload would throw it away.
    cancel(kReload);
}

// The item is usable after all, so the overlay scheduled by handleShowingNoConnectionIfNoUri must
// not appear.
void PlumoGameWallOfferVideo::onItemStatusReadyToPlay() {
    cancel(kNoConnection);
}

// The one place where a failed item is counted, since onStatusError returns early in that case.
void PlumoGameWallOfferVideo::onItemStatusError() {
    errorPlayingVideo();
}

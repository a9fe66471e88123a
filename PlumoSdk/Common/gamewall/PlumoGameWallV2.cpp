/*
 * Runs the game wall's screen: a fixed header over a scroll view that holds the offers container
 * and the footer. The constructor takes over the audio session, viewDidLoad lays out the fixed
 * parts and queues addContentOffers for the next turn, and refreshContent swaps the container when
 * the offers model connects. The container reports its height back, and fitContentToHeight turns
 * it into the scroll content's size. Scrolling and application notices pause or resume the video
 * cell through shared flags. Closing stores a scroll offset, which a wall opened with
 * scrollToLastState applies.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallV2.h"

#include <cmath>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallReward.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"

namespace {

using GameWallV2Res = PlumoGameWallResources;

pf::Color darkTextColor() {
    return pf::Color::rgb(55, 63, 84);
}

// These share one handler, interruption, which tells them apart by name; a name added here needs a
// branch there.
const char* const kObservedNotifications[] = {
    pf::AudioSession::kInterruptionNotification, pf::Application::kDidEnterBackgroundNotification,
    pf::Application::kWillResignActiveNotification, pf::Application::kDidBecomeActiveNotification,
    pf::Application::kWillEnterForegroundNotification};

std::string categoryName(pf::AudioSession::Category c) {
    switch (c) {
    case pf::AudioSession::Category::AmbientSound:
        return "ambient";
    case pf::AudioSession::Category::SoloAmbientSound:
        return "solo ambient";
    case pf::AudioSession::Category::MediaPlayback:
        return "playback";
    case pf::AudioSession::Category::RecordAudio:
        return "record";
    case pf::AudioSession::Category::PlayAndRecord:
        return "play and record";
    }
    // Reached for a value outside the listed categories; leaving out a default case lets the
    // compiler warn when the enum grows.
    return "unknown";
}

} // namespace

// The other two factories end here, one with scrollToLastState false, the other with an
// autoresizing mask of 0.
std::shared_ptr<PlumoGameWallV2> PlumoGameWallV2::initWithDelegateAndAutoresizingMaskAndScrollToLastState(
    std::weak_ptr<PlumoGameWallDelegate> delegate, std::uint32_t autoresizingMask, bool scrollToLastState) {
    return pf::ViewController::make<PlumoGameWallV2>(std::move(delegate), autoresizingMask, scrollToLastState);
}

std::shared_ptr<PlumoGameWallV2>
PlumoGameWallV2::initWithDelegateAndAutoresizingMask(std::weak_ptr<PlumoGameWallDelegate> delegate,
                                                     std::uint32_t autoresizingMask) {
    return initWithDelegateAndAutoresizingMaskAndScrollToLastState(std::move(delegate), autoresizingMask, false);
}

std::shared_ptr<PlumoGameWallV2>
PlumoGameWallV2::initWithDelegateAndScrollToLastState(std::weak_ptr<PlumoGameWallDelegate> delegate,
                                                      bool scrollToLastState) {
    return initWithDelegateAndAutoresizingMaskAndScrollToLastState(std::move(delegate), 0, scrollToLastState);
}

PlumoGameWallV2::PlumoGameWallV2(std::weak_ptr<PlumoGameWallDelegate> delegate, std::uint32_t autoresizingMask,
                                 bool scrollToLastState)
    : m_delegate(std::move(delegate)), m_scrollToLastState(scrollToLastState), m_autoresizingMask(autoresizingMask) {
    PlumoImageView::setMaskImage(std::string(GameWallV2Res::kBundle) + "/gamewall/plumo_icon_mask.jpg");
    // A fresh wall starts its watched videos anew. One that returns to its last state keeps them,
    // because addContentOffers hands their number to the container.
    if (!scrollToLastState)
        if (const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel())
            model->resetWatchedVideos();
    GameWallV2Res::createBundleIfNeeded(GameWallV2Res::kBundle);

    // Sorted as for a portrait screen; viewDidLoad replaces both values with the bounds it finds
    // then.
    const pf::Rect s = pf::Screen::main().bounds();
    m_screenWidth = std::min(s.size.width, s.size.height);
    m_screenHeight = std::max(s.size.width, s.size.height);

    // The wall's videos play solo; the host's own category (the app's microphone listening needs
    // play-and-record) is kept to be put back when the wall goes.
    auto& session = pf::AudioSession::shared();
    pf::AudioSession::Category current;
    // Read before the category is changed, and kept only when the reading succeeded: an empty
    // value later means that there is nothing to put back.
    if (session.getCategory(current) == pf::kAudioNoError)
        m_savedAudioCategory = current;
    // The session is activated only after the category was accepted. A failure of either is logged
    // and the wall opens all the same.
    if (const auto status = session.setCategory(pf::AudioSession::Category::SoloAmbientSound);
        status != pf::kAudioNoError) {
        PlumoLogger::debug("Error setting audio session: " + std::to_string(status));
    } else if (const auto active = session.setActive(true); active != pf::kAudioNoError) {
        PlumoLogger::debug("AVAudioSession setActive error: " + std::to_string(active));
    } else {
        PlumoLogger::debug("AVAudioSession setActive OK: " +
                           categoryName(pf::AudioSession::Category::SoloAmbientSound));
    }
}

PlumoGameWallV2::~PlumoGameWallV2() {
    // A popup someone else still holds must not call back into a wall that is gone.
    if (isViewLoaded())
        for (const auto& sub : view()->subviews()) {
            if (const auto reward = std::dynamic_pointer_cast<PlumoGameWallReward>(sub))
                reward->setParentDel(nullptr);
            else if (const auto locked = std::dynamic_pointer_cast<PlumoGameWallLocked>(sub))
                locked->setParentDel(nullptr);
        }
    // Covers a wall that goes without having been dismissed; after viewWillDisappear has already
    // restored the category this does nothing.
    restoreAudioCategory();
    PlumoLogger::logDealloc("PlumoGameWallV2", this);
}

// Works only while a shared pointer owns the wall, so neither the constructor nor the destructor
// may call it.
std::shared_ptr<PlumoGameWallV2> PlumoGameWallV2::self() {
    return std::static_pointer_cast<PlumoGameWallV2>(shared_from_this());
}

double PlumoGameWallV2::headerHeight() {
    return pf::Device::isPad() ? 104 : 52;
}

double PlumoGameWallV2::footerHeight() {
    return pf::Device::isPad() ? 80 : 40;
}

double PlumoGameWallV2::watchedOfferHeight() {
    return pf::Device::isPad() ? 136 : 68;
}

bool PlumoGameWallV2::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == 1 || pf::Device::isPad();
}

// A borrowed pointer: the container owns the cell. It is null before the content is built and when
// the container has no video cell, and it must not be kept across refreshContent, which replaces
// the container.
PlumoGameWallOfferVideo* PlumoGameWallV2::videoCell() const {
    return m_offers ? m_offers->offerVideoButton().get() : nullptr;
}

// The second argument tells the cell whether the video was in view at the last scroll check.
void PlumoGameWallV2::pauseVideo(bool pause) {
    if (auto* cell = videoCell())
        cell->pauseVideo(pause, !m_halfOfVideoIsInvisible);
}

void PlumoGameWallV2::restoreAudioCategory() {
    if (!m_savedAudioCategory)
        return;
    pf::AudioSession::shared().setCategory(*m_savedAudioCategory);
    // Emptying the saved value makes the restore happen once, though both viewWillDisappear and
    // the destructor ask for it. Otherwise the later call could overwrite a category the host has
    // chosen since.
    m_savedAudioCategory.reset();
}

// ---- Screen ----------------------------------------------------------------------------------------

void PlumoGameWallV2::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    publisher.updateCustomNotificationsEnabled(false);
    publisher.updateCustomNotificationsAndGWOpenDate(m_customizedNotificationsJ, pf::Date::now());

    const pf::Rect s = pf::Screen::main().bounds();
    // From here on the layout uses the screen as it is turned now, no longer the constructor's
    // sorted sides.
    m_screenWidth = s.size.width;
    m_screenHeight = s.size.height;
    pf::Application::shared().setStatusBarHidden(prefersStatusBarHidden());

    // The observers hold the wall weakly, so they do not keep it alive, and a notice that comes
    // after its end is dropped.
    std::weak_ptr<PlumoGameWallV2> weak = self();
    for (const char* name : kObservedNotifications)
        m_observers +=
            pf::NotificationCenter::defaultCenter().observe(name, nullptr, [weak](const pf::Notification& n) {
                if (const auto wall = weak.lock())
                    wall->interruption(n);
            });

    const double H = headerHeight(), F = footerHeight();
    m_backgroundView = pf::View::make<pf::ImageView>(pf::Rect{0, 0, m_screenWidth, m_screenHeight});
    m_backgroundView->setImage(
        UIImage_PlumoUniversalResources::plumoUniversalImageNamed("PlumoResources.bundle/gamewall/bg_full.png"));

    m_header = pf::View::make<pf::View>(pf::Rect{0, 0, m_screenWidth, H});
    m_header->setBackgroundColor(pf::Color::clear());
    const auto headerImage = GameWallV2Res::image("/gamewall/plumo_header.png");
    const auto shadowImage = GameWallV2Res::image("/gamewall/plumo_header_shadow.png");
    // Keeps the side caps but sets those above and below to zero, so the image's ends stay
    // undistorted across the width while its whole height may stretch.
    const auto sideCaps = [](const std::shared_ptr<pf::Image>& image) {
        const auto caps = GameWallV2Res::halfCaps(image);
        return pf::EdgeInsets{0, caps.left, 0, caps.right};
    };
    auto headerBg = pf::View::make<pf::ResizableImageView>(headerImage, sideCaps(headerImage));
    headerBg->setFrame({0, 0, m_screenWidth, H});
    if (!headerImage)
        headerBg->setBackgroundColor(pf::Color::rgb(250, 250, 250)); // a host without the image still sees a bar
    m_header->addSubview(headerBg);
    auto shadow = pf::View::make<pf::ResizableImageView>(shadowImage, sideCaps(shadowImage));
    // Starts at the header's lower edge, outside the header's own frame, and so falls on the
    // scroll content. Without an image its height is 0 and nothing shows.
    shadow->setFrame({0, H, m_screenWidth, shadowImage ? shadowImage->size().height : 0});
    shadow->setBackgroundColor(pf::Color::clear());
    m_header->addSubview(shadow);

    m_titleLabel = pf::View::make<pf::Label>(pf::Rect{pf::Device::isPad() ? 20.0 : 10.0, 0, m_screenWidth / 2, H});
    m_titleLabel->setFont(GameWallV2Res::font(pf::Device::isPad() ? 56 : 26));
    m_titleLabel->setText(GameWallV2Res::text("GAMES"));
    m_titleLabel->setBackgroundColor(pf::Color::clear());
    m_titleLabel->setTextColor(darkTextColor());
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setTextAlignment(pf::TextAlignment::Left);
    m_titleLabel->sizeToFit();
    // Fitting the label to its text gives up the full header height it was made with, so it is
    // centred again: at y 26 in a phone's header of 52 points.
    m_titleLabel->setCenter({m_titleLabel->center().x, H / 2});
    PlumoClassicWall::snap(*m_titleLabel);
    m_titleLabel->setShadowColor(pf::Color::black(0));
    m_titleLabel->setShadowOffset(pf::Device::isPad() ? pf::Size{1, 1} : pf::Size{0.5, 0.5});

    const auto closeImage = GameWallV2Res::image("/gamewall/plumo_btn_close.png");
    const pf::Size c = closeImage ? closeImage->size()
                                  : pf::Size{pf::Device::isPad() ? 60.0 : 30.0, pf::Device::isPad() ? 60.0 : 30.0};
    // On a phone the button is 20 points larger than its image in both directions, which gives the
    // finger more room, and it touches the right edge: a 30-point image on a 320-point screen
    // makes a 50-point button at x 270. The iPad keeps the image's size and a margin of 20 points.
    const pf::Size b = pf::Device::isPad() ? c : pf::Size{c.width + 20, c.height + 20};
    const double closeX = pf::Device::isPad() ? m_screenWidth - 20 - b.width : m_screenWidth - b.width;
    m_closeButton = pf::Button::custom({closeX, H / 2 - b.height / 2, b.width, b.height});
    m_closeButton->setImage(closeImage);
    if (!closeImage) { // a host without the image still sees where to close
        m_closeButton->setTitle("X");
        m_closeButton->setTitleColor(darkTextColor());
        m_closeButton->titleLabel()->setFont(GameWallV2Res::font(pf::Device::isPad() ? 40 : 20));
    }
    PlumoClassicWall::snap(*m_closeButton);
    // The action holds a plain this, so m_controlActions must not outlive the wall.
    m_controlActions += m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [this] { closeOfferwall(); });
    m_header->addSubview(m_titleLabel);
    m_header->addSubview(m_closeButton);

    m_contentScroll = pf::View::make<pf::ScrollView>(pf::Rect{0, H, m_screenWidth, m_screenHeight - H});
    m_contentScroll->setDelegate(weak);
    m_contentScroll->setBackgroundColor(pf::Color::white());

    m_displayFooter = true;
    const pf::Size scroll = m_contentScroll->frame().size;
    // The footer belongs to the scroll content and moves with it. This is a first place at the
    // bottom of the visible area, y 476 in a phone's 516 points; fitContentToHeight moves it once
    // the column's height is known.
    m_footer = pf::View::make<pf::View>(pf::Rect{0, scroll.height - F, scroll.width, F});
    m_footer->setBackgroundColor(pf::Color::clear());
    const auto footerImage = GameWallV2Res::image("/gamewall/plumo_footer.png");
    auto footerView = pf::View::make<pf::ImageView>(footerImage);
    footerView->setCenter({scroll.width / 2, F / 2});
    m_footer->addSubview(footerView);

    // Waits for the next turn because addContentOffers uses the header, the scroll view and the
    // view tree completed below.
    m_addContentOffersTimer = pf::RunLoop::main().after(0, [this] { addContentOffers(); });

    view()->addSubview(m_backgroundView);
    view()->addSubview(m_contentScroll);
    // Added after the scroll view so that the header and its shadow lie above the offers that
    // scroll beneath them.
    view()->addSubview(m_header);
    if (m_displayFooter) {
        m_contentScroll->addSubview(m_footer);
        // Hiding the footer does not free its space: fitContentToHeight still counts its height.
        m_footer->setHidden(PlumoUtils::isZhSimple());
    }

    // Brings the onAppOffersConnected calls that rebuild the content; closeOfferwall signs off
    // again.
    if (const auto model = publisher.appOffersModel())
        model->addAppOffersModelDelegate(weak);
    publisher.onGameWallImpression();
}

void PlumoGameWallV2::viewDidAppear(bool animated) {
    pf::ViewController::viewDidAppear(animated);
    // Read by appBecameActive, which leaves the video alone while the wall is not on the screen.
    m_visible = true;
    if (const auto banners = PlumoDefaultPublisher::sharedInstance().notifications())
        banners->toggleNotificationShowing(true);
}

void PlumoGameWallV2::viewWillDisappear(bool animated) {
    pf::ViewController::viewWillDisappear(animated);
    m_visible = false;
    if (const auto banners = PlumoDefaultPublisher::sharedInstance().notifications())
        banners->toggleNotificationShowing(false);
    // Dismissed for good (not merely covered by a screen it presents): the host's audio comes back.
    if (isBeingDismissed())
        restoreAudioCategory();
}

// ---- Content -----------------------------------------------------------------------------------------

void PlumoGameWallV2::addContentOffers() {
    // Called by the timer of viewDidLoad and by refreshContent; each call makes a new container
    // and puts it in m_offers.
    if (!m_contentScroll)
        return;
    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    // Ads are off when the model says so, or when the last state is restored and the model's
    // gameWallXPromoIconsEnabled(0) is false. Being offline turns them off in any case, with or
    // without a model.
    m_disableAds = model && (model->adsDisabled() || (m_scrollToLastState && !model->gameWallXPromoIconsEnabled(0)));
    if (!PlumoUtils::isOnline())
        m_disableAds = true;
    // Follows the model alone: being offline does not set this flag.
    m_disableTutorial = model && model->adsDisabled();
    PlumoLogger::debug("GameWall disable ads: " + std::to_string(m_disableAds));

    const double scrollHeight = m_contentScroll->frame().size.height;
    // The container calls buttonViewDidChange while it is being built, before m_offers is
    // assigned. At that moment the member is still empty or points to the previous container, so
    // that handler must work from the view it is given.
    m_offers = PlumoGameWallOffersV2::
        initWithLayoutAndDelegateAndFrameAndContainerHeightAndNumberOfOffersRecreateStateDisableAds(
            model ? model->gameWallLayout() : PlumoAppOffersModel::Layout{}, self(),
            pf::Rect{m_header->frame().origin.x, 0, m_screenWidth, scrollHeight}, static_cast<int>(scrollHeight),
            model ? model->numberOfWatchedOffers() : 0, m_scrollToLastState, m_disableAds);
    m_offers->setDelegate(self());
    m_contentScroll->addSubview(m_offers);

    showTutorialPopup();

    // Comes after the container is built and added, when the content has its height and there is
    // something to scroll to.
    if (m_scrollToLastState) {
        const double saved = pf::UserDefaults::standard().doubleForKey(kScrollViewContentOffsetKey);
        const pf::Point o = m_contentScroll->contentOffset();
        m_contentScroll->setContentOffset({o.x, o.y + saved});
    }
    // Follows the restored offset, so that the offers reported are those at the final position.
    // The true makes the container forget earlier reports.
    m_offers->sendImpressionsAndParentViewAndForceNew(*m_contentScroll, *view(), true);
    // Set at the end: with this flag the container's height changes take the standard 0.3 s
    // instead of happening at once.
    PlumoGameWallOfferVideo::setGameWallContentReady(true);
}

// The order matters: the video is stopped while its cell still exists, and the old container loses
// its delegate before it is removed, so it can no longer resize the content if someone else still
// holds it. Only then is the new one built.
void PlumoGameWallV2::refreshContent() {
    if (auto* cell = videoCell())
        cell->stopVideoBeforeRemoving();
    if (m_offers) {
        m_offers->setDelegate({});
        m_offers->removeFromSuperview();
    }
    addContentOffers();
}

void PlumoGameWallV2::onAppOffersConnected(bool connected) {
    PlumoLogger::debug("onAppOffersConnected " + std::to_string(connected));
    if (connected)
        refreshContent();
}

// The content is as high as column and footer together, but at least the area below the header, so
// a short wall keeps its footer at the bottom. On a 568-point phone screen a column of 300 gives
// 516 with the footer at 476; one of 700 gives 740 with the footer at 700. The result is cut to
// whole points.
void PlumoGameWallV2::fitContentToHeight(double h) {
    if (!m_contentScroll)
        return;
    const double H = headerHeight(), F = footerHeight();
    const double height = std::trunc(h + F > m_screenHeight - H ? h + F : m_screenHeight - H);
    m_contentScroll->setContentSize({m_screenWidth, height});
    if (m_footer)
        m_footer->setFrame({0, height - F, m_footer->frame().size.width, m_footer->frame().size.height});
}

void PlumoGameWallV2::buttonViewDidChange(pf::View& buttonView) {
    fitContentToHeight(buttonView.frame().size.height);
}

void PlumoGameWallV2::contentScrollShouldAnimateToButtonViewSize(const pf::Rect& rect) {
    // The column still has its old frame at this point, so the new height has to come from the
    // rectangle.
    fitContentToHeight(rect.size.height);
}

void PlumoGameWallV2::contentScrollAddedWatchedOffer() {
    // The column grew by one watched-offer row; the content follows the column (a fixed height of one
    // row would cut the wall off and pull the footer up over the offers).
    if (m_offers)
        fitContentToHeight(m_offers->frame().size.height);
}

pf::Rect PlumoGameWallV2::visibleBand() const {
    // Gives the visible part in the coordinates of the scroll content, where the units' positions
    // can be compared with it: with the content scrolled by 100 the band starts at y 100, as long
    // as the wall's view fills the window.
    return m_contentScroll->convertRectFromView(m_contentScroll->frame(), nullptr);
}

void PlumoGameWallV2::scrollViewShouldScrollToSeeVideo() {
    PlumoLogger::debug("GameWallV2: scrollViewShouldScrollToSeeVideo");
    if (!m_offers || !m_contentScroll)
        return;
    const double top = visibleBand().minY();
    const double v = m_offers->framesAboveVideoHeight();
    // Scrolls only back up. With the video starting at 200, a band that begins at 350 moves to
    // 200, while one that begins at 150 stays where it is.
    if (top > v)
        m_contentScroll->setContentOffsetAnimated({m_contentScroll->contentOffset().x, v}, true);
}

void PlumoGameWallV2::scrollViewDidScroll(pf::ScrollView& scrollView) {
    if (!m_offers)
        return;
    const pf::Rect band = visibleBand();
    auto* cell = videoCell();
    // A y position inside the video cell that stands for the video being in view. On a phone with
    // nothing above the cell it is 50 + 90 = 140 with the cell's header shown and 10 + 90 = 100
    // without it.
    const int line =
        m_offers->framesAboveVideoHeight() +
        (cell && cell->isHeaderShown() ? (pf::Device::isPad() ? 100 : 50) : (pf::Device::isPad() ? 20 : 10)) +
        (pf::Device::isPad() ? 210 : 90);
    const double top = band.minY(), height = band.size.height, offset = scrollView.contentOffset().y;
    // The line is tested against the converted band and against the plain scroll offset; lying
    // outside either one counts as out of view.
    m_halfOfVideoIsInvisible = top > line || top + height < line || offset > line || offset + height < line;
    // Acts only when the line crosses the edge. Scrolling calls this method many times, and
    // without m_isAlreadyPaused each call would pause or resume the video again.
    if (m_halfOfVideoIsInvisible && !m_isAlreadyPaused) {
        if (cell)
            cell->pauseVideo(true, false, true);
        m_isAlreadyPaused = true;
    } else if (!m_halfOfVideoIsInvisible && m_isAlreadyPaused) {
        if (cell)
            cell->pauseVideo(false, true, true);
        m_isAlreadyPaused = false;
    }
}

void PlumoGameWallV2::scrollViewDidEndDecelerating(pf::ScrollView& scrollView) {
    // Reports once the scrolling has come to rest, not at each step; the false keeps offers
    // already reported from being reported again.
    if (m_offers)
        m_offers->sendImpressionsAndParentViewAndForceNew(scrollView, *view(), false);
}

void PlumoGameWallV2::xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    if (auto* cell = videoCell())
        cell->injectXPromoOffer(offer);
}

void PlumoGameWallV2::closeOfferwall() {
    PlumoLogger::debug("closeOfferwall");
    auto* cell = videoCell();
    // The cell may refuse the closing. This stands before the first change, so the wall goes on as
    // it was and the button can be tapped again.
    if (cell && !cell->canCloseGameWall())
        return;
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    // Signed off first, so that a connection reported during the closing does not rebuild the
    // content.
    if (const auto model = publisher.appOffersModel())
        model->removeAppOffersModelDelegate(self());

    const double y = m_contentScroll ? m_contentScroll->contentOffset().y : 0;
    double saved = y;
    // A wall that restores this offset may be built without a video cell, so the cell's height is
    // taken off: 500 with a cell of 300 is stored as 200, and 250 would give -50 and is stored as
    // 0. A wall that was itself restored stores its offset unchanged.
    if (!m_scrollToLastState && cell) {
        saved = y - cell->frame().size.height;
        if (saved < 1)
            saved = 0;
    }
    auto& defaults = pf::UserDefaults::standard();
    defaults.setDouble(kScrollViewContentOffsetKey, saved);
    defaults.synchronize();

    // Has to precede the call to the delegate, which may release the wall and with it the cell
    // this pointer borrows.
    if (cell)
        cell->stopVideoBeforeRemoving();
    if (const auto delegate = m_delegate.lock())
        delegate->closePlumoGameWall();
    // From here on only the publisher is used and no member of the wall, which the delegate may
    // already have let go.
    publisher.onGameWallCloseImpression();
    publisher.updateCustomNotificationsEnabled(false);
}

// ---- Application and audio notifications ---------------------------------------------------------------

void PlumoGameWallV2::interruption(const pf::Notification& n) {
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    if (n.name == pf::AudioSession::kInterruptionNotification) {
        PlumoLogger::debug("notif name " + n.name);
        const auto& info = n.userInfo();
        // A value that is missing or not a number becomes -1 and matches nothing, so the video
        // resumes only on an explicit type 0 with option 1.
        const int type = info.contains("type") && info["type"].is_number() ? info["type"].get<int>() : -1;
        const int option = info.contains("option") && info["option"].is_number() ? info["option"].get<int>() : -1;
        if (type == 0 && option == 1)
            pauseVideo(false);
    } else if (n.name == pf::Application::kWillResignActiveNotification ||
               n.name == pf::Application::kDidEnterBackgroundNotification) {
        // Leaving the app can post both notices, so these steps may run twice in a row. The pause
        // comes before the player is touched; recreateStreamPlayer(false) has its counterpart with
        // true in appBecameActive.
        if (auto* cell = videoCell()) {
            cell->pauseVideo(true, !m_halfOfVideoIsInvisible);
            cell->pausedAppEvent();
            cell->recreateStreamPlayer(false);
        }
        PlumoLogger::debug("notif name " + n.name);
    } else if (n.name == pf::Application::kDidBecomeActiveNotification) {
        appBecameActive();
        PlumoLogger::debug("notif name " + n.name);
        publisher.updateCustomNotificationsEnabled(false);
    } else if (n.name == pf::Application::kWillEnterForegroundNotification) {
        // Only logged: the return to the app is handled when it becomes active.
        PlumoLogger::debug("notif name " + n.name);
    }
}

void PlumoGameWallV2::appBecameActive() {
    // While the wall is off the screen, becoming active neither starts the video nor counts as an
    // impression; it is just noted.
    if (!m_visible) {
        m_pendingActivate = true;
        return;
    }
    m_pendingActivate = false;
    // Precedes the resume below, so that pauseVideo(false) finds the player set up again.
    if (auto* cell = videoCell())
        cell->recreateStreamPlayer(true);
    // A store overlay or one of the popups still covers the wall, so the video stays paused
    // beneath it.
    if (!m_appStoreOverlayIsShown && !m_rewardBubbleShown && !m_lockedBubbleShown)
        pauseVideo(false);
    // Coming back counts as a new showing of the wall, which is why the offers in view are
    // reported afresh with forceNew set.
    PlumoDefaultPublisher::sharedInstance().onGameWallImpression();
    if (m_offers && m_contentScroll)
        m_offers->sendImpressionsAndParentViewAndForceNew(*m_contentScroll, *view(), true);
}

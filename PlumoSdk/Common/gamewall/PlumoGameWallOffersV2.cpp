/*
 * Builds the column of a game wall from a layout, stacking a video cell, icon rows of up to three
 * offers and banners, and keeps its height in step with the video cell. After construction build()
 * picks the offers and walks the layout; each row or banner takes its offers out of
 * m_listAndBannerOffers, so the next one draws from what is left. place() adds a unit and raises
 * the counters from which unitTop() works out where the next one goes. Later the cell calls back
 * to change its height, which changeHeight() spreads to the units below, the column and this view.
 * Clicks go on to the weakly held delegate, and m_impressions keeps an offer from being reported
 * twice.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallOffersV2.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace {

constexpr const char* kVideoMutedKey = "plumoVideoMuted";
constexpr const char* kTrackedFirstMutedKey = "plumoVideoTrackedFirstMuted";

// Unit heights of the column: video cell, banner row, icon row, and the video header's shift.
double videoHeight() {
    return pf::Device::isPad() ? 540 : 240;
}
double bannerHeight() {
    return pf::Device::isPad() ? 136 : 68;
}
double listHeight() {
    return pf::Device::isPad() ? 224 : 112;
}
double headerChange() {
    return pf::Device::isPad() ? 84 : 42;
}

// The video cell as the debug log names it: its class and its frame.
std::string gameWallOffersV2Describe(const pf::View& cell) {
    return PlumoUtilsUI::describeView("PlumoGameWallOfferVideo", cell);
}

bool gameWallOffersV2Contains(const std::vector<std::string>& idents, const std::string& ident) {
    return std::find(idents.begin(), idents.end(), ident) != idents.end();
}

// The position of an icon row or banner; none for other views.
std::optional<int> unitPosition(const pf::View& view) {
    if (const auto* list = dynamic_cast<const PlumoGameWallOfferConnectedList*>(&view))
        return list->position();
    if (const auto* banner = dynamic_cast<const PlumoGameWallOfferConnectedBanner*>(&view))
        return banner->position();
    // This includes the video cell, so changeHeight() can resize it but does not shift it.
    return std::nullopt;
}

// The origin stays, so the view grows downward; a negative delta shrinks it.
void growHeight(pf::View& view, double delta) {
    pf::Rect f = view.frame();
    f.size.height += delta;
    view.setFrame(f);
}

} // namespace

std::shared_ptr<PlumoGameWallOffersV2>
PlumoGameWallOffersV2::initWithLayoutAndDelegateAndFrameAndContainerHeightAndNumberOfOffersRecreateStateDisableAds(
    const Layout& layout, std::weak_ptr<PlumoGameWallOffersV2Delegate> delegate, const pf::Rect& frame,
    int containerHeight, int numberOfWatchedOffers, bool recreateState, bool disableAds) {
    return pf::View::make<PlumoGameWallOffersV2>(layout, std::move(delegate), frame, containerHeight,
                                                 numberOfWatchedOffers, recreateState, disableAds);
}

void PlumoGameWallOffersV2::didConstruct() {
    pf::View::didConstruct();
    // Building waits until here because the rows and banners need shared_from_this(), which does
    // not work inside the constructor.
    build();
}

PlumoGameWallOffersV2::PlumoGameWallOffersV2(const Layout& layout,
                                             std::weak_ptr<PlumoGameWallOffersV2Delegate> delegate,
                                             const pf::Rect& frame, int containerHeight, int numberOfWatchedOffers,
                                             bool recreateState, bool disableAds)
    : pf::View(frame), m_delegate(std::move(delegate)), m_gameWallLayout(layout),
      m_buttonWidth(static_cast<int>(frame.size.width)), m_containerHeight(containerHeight),
      m_numberOfWatchedOffers(numberOfWatchedOffers), m_recreate(recreateState), m_disableVideo(disableAds) {
    PlumoGameWallOfferAppIconDelegate::setRewardVideoIdent(std::string());
    setBackgroundColor(pf::Color::clear());
    m_impressions.reserve(3);
}

PlumoGameWallOffersV2::~PlumoGameWallOffersV2() {
    // The cell may outlive the container in a caller's hands; it must not call back into it.
    if (m_offerVideoButton)
        m_offerVideoButton->setDelegate(nullptr);
}

void PlumoGameWallOffersV2::build() {
    // Starts with height 0; place() adds the height of each unit, so the frame ends up as tall as
    // the units placed.
    m_buttonView = pf::View::make<pf::View>(pf::Rect{0, 0, static_cast<double>(m_buttonWidth), 0});
    m_buttonView->setBackgroundColor(pf::Color::clear());
    m_buttonView->setClipsToBounds(false);
    m_buttonsRow = 0;

    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    if (model && model->gameWallXPromoIconsEnabled(0)) {
        bool unconnectedKept = false;
        for (auto& offer : model->currentOrderedAppOffersCopyWithState(0)) {
            // Keeps connected offers (state 2) and cross promo offers, and drops the others.
            if (offer->state != 2 && !offer->campaignIsCrossPromo)
                continue;
            // Because of the filter above, this becomes true only when an unconnected cross promo
            // offer was kept.
            unconnectedKept = unconnectedKept || offer->state != 2;
            m_listAndBannerOffers.push_back(std::move(offer));
        }
        // Set even when there are no videos. In the other branch it stays unset, and
        // moveIntoGroup() then skips the reward video lookup.
        m_videoOffers = Offers{};
        if (const auto video = model->getVideoOffers()) {
            m_videoOffers->insert(m_videoOffers->end(), video->newOffers.begin(), video->newOffers.end());
            m_videoOffers->insert(m_videoOffers->end(), video->watched.begin(), video->watched.end());
        }
        // Turns a disabled video cell back on when the model wants it next to unconnected offers,
        // or when there are no offers for rows and banners. In the second case the column would
        // otherwise have no units at all.
        if (m_disableVideo &&
            ((unconnectedKept && model->gameWallXPromoVideoButtonEnabled()) || m_listAndBannerOffers.empty()))
            m_disableVideo = false;
    } else {
        if (model)
            m_listAndBannerOffers = model->currentOrderedAppOffersCopyWithState(3);
        // Here an empty offer list is not enough to bring the video cell back; the device must
        // also be offline.
        if (m_disableVideo && !PlumoUtils::isOnline() && m_listAndBannerOffers.empty())
            m_disableVideo = false;
    }

    // Index handed to the units. It advances only when a unit was really added, so a layout entry
    // that finds no offers leaves no gap.
    int n = 0;
    const auto portrait = m_gameWallLayout.find(0);
    // Only the layout stored under 0 is read. Without it no unit comes from the layout, but the
    // offers can still form rows below.
    if (portrait != m_gameWallLayout.end()) {
        for (const int unit : portrait->second) {
            switch (unit) {
            case kUnitOfferVideo:
                if (!m_disableVideo)
                    addVideoOfferButtonLayoutTypeLayoutUnit(n++, 0, unit);
                break;
            case kUnitConnectedBanner:
                if (addConnectedBannerButton())
                    ++n;
                break;
            case kUnitConnectedList:
                if (addConnectedListButtonLayoutTypeLayoutUnit(n, 0, unit))
                    ++n;
                break;
            case kUnitOfferList:
                if (addOffersListButtonLayoutTypeLayoutUnit(n, 0, unit))
                    ++n;
                break;
            default:
                break;
            }
        }
    }
    if (!m_listAndBannerOffers.empty()) {
        // The count is taken first because each added row shortens the list. Seven connected
        // offers give k = 0, 3 and 6, so rows of 3, 3 and 1. A row needs at least one connected
        // offer; once none is left the call returns false and adds nothing.
        const auto count = m_listAndBannerOffers.size();
        for (std::size_t k = 0; k < count; k += 3)
            if (addConnectedListButtonLayoutTypeLayoutUnit(n, 0, kUnitConnectedList))
                ++n;
    }

    addSubview(m_buttonView);
    setFrame(m_buttonView->frame());
    if (const auto d = delegate())
        d->buttonViewDidChange(*m_buttonView);

    // The cell was placed at full video height, so its present state is applied now that it is in
    // the column. On a phone a hidden header takes it from 240 to 198, and the small no more
    // offers overlay takes it to 68.
    if (m_offerVideoButton) {
        if (!m_offerVideoButton->isHeaderShown())
            hideHeaderWithoutAnimation(*m_offerVideoButton);
        else if (m_offerVideoButton->isOverlaySmallNoMoreOffers())
            noNewVideosShownInVideoOffer(*m_offerVideoButton);
    }
}

double PlumoGameWallOffersV2::unitTop(bool videoCell) const {
    // Must be read before place() counts the new unit. Random offers take banner heights under the
    // video cell, so they push down later units but not the cell itself. On a phone, a video cell
    // with 2 random offers and one icon row put the next unit at 240 + 112 + 2 * 68 = 488.
    const double y = videoHeight() * m_videoButtonsOnScreen + bannerHeight() * m_bannerButtonsOnScreen +
                     listHeight() * m_listButtonsOnScreen;
    return videoCell ? y : y + bannerHeight() * m_randomOffersOnScreen;
}

// Expects a unit whose frame is already set. The row number is stored before it is raised, so the
// first unit gets 0; changeHeight() later compares these numbers to find the units below the video
// cell.
void PlumoGameWallOffersV2::place(const std::shared_ptr<pf::View>& unit, double height) {
    if (auto* list = dynamic_cast<PlumoGameWallOfferConnectedList*>(unit.get())) {
        list->setPosition(m_buttonsRow);
        ++m_listButtonsOnScreen;
    } else if (auto* banner = dynamic_cast<PlumoGameWallOfferConnectedBanner*>(unit.get())) {
        banner->setPosition(m_buttonsRow);
        ++m_bannerButtonsOnScreen;
    } else if (auto* cell = dynamic_cast<PlumoGameWallOfferVideo*>(unit.get())) {
        cell->setPosition(m_buttonsRow);
        ++m_videoButtonsOnScreen;
    }
    unit->setExclusiveTouch(true);
    m_buttonView->addSubview(unit);
    ++m_buttonsRow;
    growHeight(*m_buttonView, height);
}

// A stored user choice wins over the configuration. With first mute tracking on, the first call
// returns the configured value and stores a flag, and later calls return the opposite: configured
// as muted, the wall starts muted once and then with sound. Since the call can write that flag, an
// extra call would use up the first time.
bool PlumoGameWallOffersV2::startMuted() const {
    auto& store = pf::UserDefaults::standard();
    if (store.objectForKey(kVideoMutedKey))
        return store.boolForKey(kVideoMutedKey);
    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    const bool configured = model && model->gameWallStartMuted();
    if (!model || !model->gameWallTrackFirstMuted())
        return configured;
    if (store.objectForKey(kTrackedFirstMutedKey))
        return !configured;
    store.setBool(kTrackedFirstMutedKey, true);
    store.synchronize();
    return configured;
}

void PlumoGameWallOffersV2::addVideoOfferButtonLayoutTypeLayoutUnit(int index, int layoutType, int unitType) {
    const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
    PlumoGameWallOfferVideo::Options options;
    options.startMuted = startMuted();
    // Auto play needs the middle of the cell to lie above the container's bottom edge. The top is
    // estimated by counting each row above as an icon row: on a phone in row 2 that is 2 * 112 +
    // 120 = 344, so a container of 400 plays and one of 344 does not.
    options.shouldPlay =
        model && model->autoPlayEnabled() &&
        m_buttonsRow * static_cast<int>(listHeight()) + static_cast<int>(videoHeight()) / 2 < m_containerHeight;
    options.lo = layoutType;
    options.lu = unitType;
    options.lx = index;
    options.numberOfWatchedOffers = m_numberOfWatchedOffers;
    options.recreateState = m_recreate;
    options.disableVideo = m_disableVideo;

    const double y = unitTop(true);
    auto cell =
        PlumoGameWallOfferVideo::create({0, y, static_cast<double>(m_buttonWidth), videoHeight()}, this, options);
    m_offerVideoButton = cell;
    m_framesAboveVideoHeight = static_cast<int>(y);
    place(cell, videoHeight());
    // Known only once the cell exists. The random offers use up row numbers too: a cell in row 0
    // with 2 of them makes the next unit row 3.
    m_randomOffersOnScreen = cell->numberOfRandomOffers();
    m_buttonsRow += m_randomOffersOnScreen;
}

// Moves offers of one kind, connected or not, from rest to group until the group holds three. It
// loops over m_listAndBannerOffers and changes only the two arguments, so callers must store rest
// afterwards. The group may already be part filled by an earlier pass.
void PlumoGameWallOffersV2::moveIntoGroup(Offers& group, Offers& rest, bool connected, int index, int layoutType,
                                          int unitType) {
    for (const auto& offer : m_listAndBannerOffers) {
        if (group.size() >= 3)
            break;
        if ((offer->state == 2) != connected)
            continue;
        // An offer no longer in rest was taken already and is skipped.
        const auto it = std::find(rest.begin(), rest.end(), offer);
        if (it == rest.end())
            continue;
        // Only unconnected offers get click data. ly takes the group size before the push, so it
        // runs from 0 to 2; after one connected offer the first unconnected one gets 1.
        if (!connected) {
            offer->clickOrigin = 7;
            offer->lu = static_cast<std::uint32_t>(unitType);
            offer->lo = static_cast<std::uint32_t>(layoutType);
            offer->lx = index;
            offer->ly = static_cast<std::int32_t>(group.size());
            if (m_videoOffers) {
                // Matched by ident, not by pointer, since the two lists come from separate model
                // calls.
                const auto video = std::find_if(m_videoOffers->begin(), m_videoOffers->end(),
                                                [&](const auto& v) { return v->ident == offer->ident; });
                if (video != m_videoOffers->end())
                    offer->rewardVideo = (*video)->rewardVideo;
            }
        }
        group.push_back(offer);
        rest.erase(it);
    }
}

// Connected offers go first and unconnected ones fill the free places: 2 connected and 5 others
// give a row of 2 + 1. With no connected offer it returns false before the second pass, so neither
// the list nor an offer is changed.
bool PlumoGameWallOffersV2::addConnectedListButtonLayoutTypeLayoutUnit(int index, int layoutType, int unitType) {
    if (m_listAndBannerOffers.empty())
        return false;
    Offers group;
    Offers rest = m_listAndBannerOffers;
    moveIntoGroup(group, rest, true, index, layoutType, unitType);
    if (!group.empty() && group.size() < 3 && !rest.empty())
        moveIntoGroup(group, rest, false, index, layoutType, unitType);
    if (group.empty())
        return false;
    fillOneConnectedListButtonWithOffers(std::move(group));
    m_listAndBannerOffers = std::move(rest);
    return true;
}

// The reverse of the connected list: unconnected offers first, connected ones as filling. An offer
// is one or the other, so a list that is not empty yields at least one and the row is added.
bool PlumoGameWallOffersV2::addOffersListButtonLayoutTypeLayoutUnit(int index, int layoutType, int unitType) {
    if (m_listAndBannerOffers.empty())
        return false;
    Offers group;
    Offers rest = m_listAndBannerOffers;
    moveIntoGroup(group, rest, false, index, layoutType, unitType);
    if (group.size() < 3 && !rest.empty())
        moveIntoGroup(group, rest, true, index, layoutType, unitType);
    fillOneConnectedListButtonWithOffers(std::move(group));
    m_listAndBannerOffers = std::move(rest);
    return true;
}

void PlumoGameWallOffersV2::fillOneConnectedListButtonWithOffers(Offers group) {
    const auto self = std::static_pointer_cast<PlumoGameWallOffersV2>(shared_from_this());
    auto list = PlumoGameWallOfferConnectedList::create(
        {0, unitTop(false), static_cast<double>(m_buttonWidth), listHeight()},
        std::weak_ptr<PlumoGameWallOfferAppIconDelegate>(self), std::move(group));
    place(list, listHeight());
}

bool PlumoGameWallOffersV2::addConnectedBannerButton() {
    const auto it = std::find_if(m_listAndBannerOffers.begin(), m_listAndBannerOffers.end(),
                                 [](const auto& o) { return o->state == 2; });
    if (it == m_listAndBannerOffers.end())
        return false;
    const auto self = std::static_pointer_cast<PlumoGameWallOffersV2>(shared_from_this());
    auto banner = PlumoGameWallOfferConnectedBanner::create(
        {0, unitTop(false), static_cast<double>(m_buttonWidth), bannerHeight()},
        std::weak_ptr<PlumoGameWallOfferConnectedBannerDelegate>(self), *it);
    // Erasing makes the iterator invalid, so this has to follow the creation of the banner, which
    // still reads from it.
    m_listAndBannerOffers.erase(it);
    place(banner, bannerHeight());
    return true;
}

// Changes happen at once until the video cell reports its content ready.
double PlumoGameWallOffersV2::standardDuration() const {
    return PlumoGameWallOfferVideo::gameWallContentReady() ? 0.3 : 0;
}

// Spreads a height change of the video cell through the column. Hiding the header on a phone
// (delta -42) makes the cell 42 shorter, moves the units below up by 42 and shortens the column
// and this view by the same amount.
void PlumoGameWallOffersV2::changeHeight(pf::View& offer, double delta, double duration, bool animated) {
    // A cell still being built is not a unit yet; building applies its header state once it is placed.
    const auto& units = m_buttonView->subviews();
    const bool placed = std::any_of(units.begin(), units.end(), [&](const auto& unit) { return unit.get() == &offer; });
    if (!placed)
        return;

    // The delegate gets the coming size before any frame changes, so it can start its own scroll
    // change alongside.
    pf::Rect target = m_buttonView->frame();
    target.size.height += delta;
    if (const auto d = delegate())
        d->contentScrollShouldAnimateToButtonViewSize(target);

    // Units with a higher row number than the video cell lie below it and move; those above stay.
    const int reference = m_offerVideoButton ? m_offerVideoButton->position() : 0;
    const auto changes = [this, &offer, delta, reference, animated] {
        growHeight(offer, delta);
        bool moved = false;
        for (const auto& unit : m_buttonView->subviews()) {
            const auto position = unitPosition(*unit);
            if (!position || *position <= reference)
                continue;
            pf::Rect f = unit->frame();
            f.origin.y += delta;
            unit->setFrame(f);
            moved = true;
        }
        // Without animation the column is resized only if a unit below moved and the column
        // already has a height. This view is resized in both cases.
        if (animated || (moved && m_buttonView->frame().size.height > 0))
            growHeight(*m_buttonView, delta);
        growHeight(*this, delta);
    };
    if (animated)
        pf::View::animate(duration, changes);
    else
        pf::View::performWithoutAnimation(changes);
}

void PlumoGameWallOffersV2::animateChangeOfScrollViewBecauseOfferChangedHeightForWithDuration(pf::View& offer,
                                                                                              double delta,
                                                                                              double duration) {
    changeHeight(offer, delta, duration, true);
}

void PlumoGameWallOffersV2::animateChangeOfScrollViewBecauseOfferChangedHeightFor(pf::View& offer, double delta) {
    changeHeight(offer, delta, standardDuration(), true);
}

void PlumoGameWallOffersV2::changeOfScrollViewBecauseOfferChangedHeightFor(pf::View& offer, double delta) {
    changeHeight(offer, delta, 0, false);
}

void PlumoGameWallOffersV2::hideHeader(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: hideHeader videoOffer: " + gameWallOffersV2Describe(cell));
    animateChangeOfScrollViewBecauseOfferChangedHeightFor(cell, -headerChange());
}

// Used by build() to apply a header that is hidden from the start, where there is nothing on
// screen yet to animate.
void PlumoGameWallOffersV2::hideHeaderWithoutAnimation(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: hideHeaderWithoutAnimation videoOffer: " +
                       gameWallOffersV2Describe(cell));
    changeOfScrollViewBecauseOfferChangedHeightFor(cell, -headerChange());
}

void PlumoGameWallOffersV2::showHeader(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: showHeader videoOffer: " + gameWallOffersV2Describe(cell));
    animateChangeOfScrollViewBecauseOfferChangedHeightFor(cell, headerChange());
}

void PlumoGameWallOffersV2::noNewVideosShownInVideoOffer(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: noNewVideosShownInVideoOffer videoOffer: " +
                       gameWallOffersV2Describe(cell));
    // Reduces the video cell to the height of a banner: 68 - 240 = -172 on a phone.
    changeOfScrollViewBecauseOfferChangedHeightFor(cell, bannerHeight() - videoHeight());
}

void PlumoGameWallOffersV2::noOffersToWatchInVideoOffer(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: noOffersToWatchInVideoOffer videoOffer: " +
                       gameWallOffersV2Describe(cell));
    // A duration of 0 still takes the animated path, so the column is resized even when no unit
    // lies below the cell.
    animateChangeOfScrollViewBecauseOfferChangedHeightForWithDuration(cell, bannerHeight() - videoHeight(), 0);
}

void PlumoGameWallOffersV2::noOffersToWatchInVideoOfferWithoutBanner(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: noOffersToWatchInVideoOffer videoOffer: " +
                       gameWallOffersV2Describe(cell));
    // Takes away the whole video height, leaving no banner in its place.
    animateChangeOfScrollViewBecauseOfferChangedHeightForWithDuration(cell, -videoHeight(), 0);
}

void PlumoGameWallOffersV2::enlargeVideoOfferView(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("PlumoGameWallOffersV2: enlargeVideoOfferView videoOffer: " + gameWallOffersV2Describe(cell));
    // Exact opposite of the shrink to banner height, +172 on a phone, so the two cancel out.
    animateChangeOfScrollViewBecauseOfferChangedHeightFor(cell, videoHeight() - bannerHeight());
}

void PlumoGameWallOffersV2::watchedViewShouldEnlarge(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("watchedViewShouldEnlarge");
    animateChangeOfScrollViewBecauseOfferChangedHeightFor(cell, bannerHeight());
}

void PlumoGameWallOffersV2::movieContainerShouldHide(PlumoGameWallOfferVideo& cell) {
    PlumoLogger::debug("movieContainerShouldHide");
    animateChangeOfScrollViewBecauseOfferChangedHeightFor(cell, -videoHeight());
}

// Adds one banner height to the column and this view only; the cell's frame and the units below it
// are left as they are. The delegate hears of it after both frames are set.
void PlumoGameWallOffersV2::watchedOfferAdded() {
    growHeight(*m_buttonView, bannerHeight());
    growHeight(*this, bannerHeight());
    if (const auto d = delegate())
        d->contentScrollAddedWatchedOffer();
}

void PlumoGameWallOffersV2::updateBannerButtonsCount(int count) {
    // Replaces the count that unitTop() uses, so it affects units placed later and does not move
    // existing ones.
    m_bannerButtonsOnScreen = count;
}

void PlumoGameWallOffersV2::setRewardVideoIdent(const std::string& ident) {
    // The class name is needed: without it the method would call itself without end.
    PlumoGameWallOfferAppIconDelegate::setRewardVideoIdent(ident);
}

// Reports a single offer at once. It shares m_impressions with the batch below, so an offer sent
// here is left out there until a forced new round.
void PlumoGameWallOffersV2::sendVideoImpression(const std::shared_ptr<PlumoAppOffer>& offer) {
    if (!offer || gameWallOffersV2Contains(m_impressions, offer->ident))
        return;
    m_impressions.push_back(offer->ident);
    PlumoDefaultPublisher::sharedInstance().onAppOffersImpressionArray({offer});
}

void PlumoGameWallOffersV2::sendImpressionsAndParentViewAndForceNew(const pf::ScrollView& scrollView,
                                                                    const pf::View& parentView, bool forceNew) {
    PlumoLogger::debug("sendImpressions");
    // Forgetting the reported idents lets offers that are still visible be reported again.
    if (forceNew)
        m_impressions.clear();
    Offers batch;
    const auto collect = [&](const std::optional<Offers>& seen) {
        for (const auto& offer : seen.value_or(Offers{})) {
            if (!offer || gameWallOffersV2Contains(m_impressions, offer->ident))
                continue;
            batch.push_back(offer);
            // Recorded while collecting, so an offer seen both in the video cell and in a row
            // enters the batch once, from the cell, which is asked first.
            m_impressions.push_back(offer->ident);
        }
    };
    if (m_offerVideoButton)
        collect(m_offerVideoButton->getImpressions(scrollView, parentView, forceNew));
    for (const auto& unit : m_buttonView->subviews())
        if (const auto list = std::dynamic_pointer_cast<PlumoGameWallOfferConnectedList>(unit))
            collect(list->getImpressions(scrollView, parentView, forceNew));
    // Called even when the batch is empty.
    PlumoDefaultPublisher::sharedInstance().onAppOffersImpressionArray(batch);
}

// Ends in the same delegate call as playButtonClicked() and appOfferClicked(), so the delegate
// cannot tell these taps apart by the method. If the delegate is gone, the tap is dropped.
void PlumoGameWallOffersV2::videoOfferSelected(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("videoOfferSelected");
    if (const auto d = delegate())
        d->appOfferClicked(offer);
}

void PlumoGameWallOffersV2::scrollViewShouldScrollToSeeVideo() {
    PlumoLogger::debug("PlumoGameWallOffersV2: ");
    if (const auto d = delegate())
        d->scrollViewShouldScrollToSeeVideo();
}

void PlumoGameWallOffersV2::appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("PlumoGameWallOffersV2: appOfferClicked offer: " +
                       (offer ? offer->description() : std::string("(null)")));
    // A null offer is passed on as it is; only the log line above replaces it with text.
    if (const auto d = delegate())
        d->appOfferClicked(offer);
}

// Cross promo offers have their own delegate method, which keeps them apart from ordinary clicks.
void PlumoGameWallOffersV2::xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("PlumoGameWallOffersV2: xPromoOfferClicked offer: " +
                       (offer ? offer->description() : std::string("(null)")));
    if (const auto d = delegate())
        d->xPromoOfferClicked(offer);
}

void PlumoGameWallOffersV2::playButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("playButtonClicked");
    if (const auto d = delegate())
        d->appOfferClicked(offer);
}

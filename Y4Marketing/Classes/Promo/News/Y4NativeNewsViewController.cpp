/*
 * Builds and runs a paged promotion viewer. The constructor copies the list of creative handlers,
 * and viewDidLoad settles orientation and layout before the paged view asks for its pages. A page
 * is built on first request and kept by news id; if its creative is not ready it gets a spinner
 * and its index waits in m_pagesLoading until the preparer's notice, moved to the main thread,
 * completes it. m_desiredPage links arrows, dots, swipes and the panorama, which binds only to the
 * page of that index. Choices and closing go to the interaction, and closing ends with a
 * notification.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsViewController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "Platform/Core/Device.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/MotionManager.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsPreparer.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"

namespace {

constexpr const char* kClosedNotification = "MANUAL_NEWS_CLOSED";
constexpr const char* kLinkPreventedNotification = "MANUAL_NEWS_EXTERNAL_LINK_PREVENTED";
constexpr const char* kPromo = "Y4Resources.bundle/images/PROMO/";
constexpr double kRadToDeg = 57.29577951308232;
// An odd number, so a selected dot in the middle of the window has five dots on either side.
constexpr int kMaxDots = 11;

// Paths are built by appending to one string: GCC 12 takes `std::string(kPromo) + "..."` for an
// out-of-bounds copy (a false -Warray-bounds), and appending says the same thing plainly.
std::string nativeNewsPromoPath(std::initializer_list<std::string_view> parts) {
    std::string path(kPromo);
    for (const std::string_view part : parts)
        path.append(part);
    return path;
}

// The tablet variant differs only by its suffix: "close" gives ".../PROMO/close_ipad" on a tablet
// and ".../PROMO/close" on a phone.
std::string promoImage(const std::string& name, bool pad) {
    return nativeNewsPromoPath({name, pad ? "_ipad" : ""});
}

// Positions come from the creative's data: 1 is centre, 2 is bottom, and any other value, 0
// included, falls back to top.
pf::ContentMode contentModeForPosition(int position) {
    switch (position) {
    case 1:
        return pf::ContentMode::Center;
    case 2:
        return pf::ContentMode::Bottom;
    default:
        return pf::ContentMode::Top;
    }
}

// The action button's endless pulse between full size and 0.85, 0.75 s each way. The button keeps
// its full size underneath, so it takes touches over all of it whatever the pulse shows.
void pulse(const std::shared_ptr<pf::View>& button) {
    // The small size is set without animation so that it is the fixed starting point; the block
    // below then animates from it to full size and back.
    pf::View::performWithoutAnimation([&] { button->setTransform(pf::Transform::scale(0.85, 0.85)); });
    pf::View::animate(0.75, 0,
                      pf::AnimationOption::Repeat | pf::AnimationOption::Autoreverse |
                          pf::AnimationOption::CurveLinear | pf::AnimationOption::AllowUserInteraction,
                      [&] { button->setTransform(pf::Transform::identity()); });
}

} // namespace

// In the non-classic mode the content is scaled down, so touches can land beside it, and such a
// touch closes the viewer. In the classic mode viewMissTouched returns at once and the touch is
// merely not taken. Nothing of this view is used after the call, since closing may release it.
std::shared_ptr<pf::View> Y4NewsContentView::hitTest(pf::Point p) {
    if (pointInside(p))
        return pf::View::hitTest(p);
    if (m_ctrl)
        m_ctrl->viewMissTouched();
    return nullptr;
}

std::shared_ptr<Y4NativeNewsViewController>
Y4NativeNewsViewController::initWithNewsInteraction(const std::shared_ptr<Y4NewsInteraction>& interaction) {
    auto viewer = pf::ViewController::make<Y4NativeNewsViewController>(interaction);
    auto* raw = viewer.get();
    // The callback holds a raw pointer tied to m_lifetime. A shared pointer here would keep the
    // viewer alive through its own subscription, and its destructor would not run.
    viewer->m_subscriptions += pf::NotificationCenter::defaultCenter().observe(
        Y4NewsPreparer::kDoneLoadingNotification, nullptr,
        [done = viewer->m_lifetime.guard([raw] { raw->newsPreparerDone(); })](const pf::Notification&) {
            // Posted on the preparer's threads; the pages live on the main thread.
            pf::DispatchQueue::main().async(done);
        });
    // Reported after the subscription is in place, so a notice posted from here on is not missed.
    interaction->opened(viewer->m_newsContext);
    return viewer;
}

Y4NativeNewsViewController::Y4NativeNewsViewController(std::shared_ptr<Y4NewsInteraction> interaction)
    : m_newsInteraction(std::move(interaction)) {
    setModalPresentationStyle(pf::ModalPresentationStyle::OverCurrentContext);
    // The context may be null. The viewer then has no pages, and the later uses of
    // m_newsContext->data() and m_pageItems allow for that.
    m_newsContext = m_newsInteraction->newsManager()->currentNewsContext();
    if (m_newsContext)
        m_pageItems = m_newsContext->preparer()->creativeHandlers();
    m_pagesLoading.reserve(5);
    // A provisional frame; viewDidLoad replaces it with the bounds of the controller's own view.
    const pf::Rect screen = pf::Screen::main().bounds();
    m_contentView = pf::View::make<Y4NewsContentView>(screen);
    m_contentView->setBackgroundColor(pf::Color::clear());
    m_contentView->setCtrl(this);
    m_pagedView = pf::View::make<Y4NewsPagedView>(screen);
    m_pagedView->setBackgroundColor(pf::Color::clear());
    createButtonImageNameMapper();
}

void Y4NativeNewsViewController::createButtonImageNameMapper() {
    // The bound has to match the table in getImageNameForButtonType, which has 28 entries, 0 to
    // 27.
    for (int type = 0; type <= 27; ++type)
        m_buttonImageNameDictionary[type] = getImageNameForButtonType(type);
}

// Motion updates end first, so none can arrive while the rest is torn down. The paged view and the
// content view hold plain pointers to this controller and are shared with the view tree, so they
// may outlive it; the pointers are cleared for that reason.
Y4NativeNewsViewController::~Y4NativeNewsViewController() {
    m_motionManager.reset();
    m_pagedView->setDataSource(nullptr);
    m_pagedView->setPagedDelegate(nullptr);
    m_contentView->setCtrl(nullptr);
}

bool Y4NativeNewsViewController::isPad() const {
    return pf::Device::isPad();
}

double Y4NativeNewsViewController::viewWidth() const {
    return const_cast<Y4NativeNewsViewController*>(this)->view()->bounds().size.width;
}

double Y4NativeNewsViewController::viewHeight() const {
    return const_cast<Y4NativeNewsViewController*>(this)->view()->bounds().size.height;
}

unsigned Y4NativeNewsViewController::supportedInterfaceOrientations() const {
    // The orientation is read once in viewDidLoad and autorotation is off, so frames computed from
    // it need no second layout. Until viewDidLoad has run the flag is false and the answer is
    // portrait.
    return m_isLandscapeOrientation ? (kMaskLandscapeLeft | kMaskLandscapeRight) : kMaskPortrait;
}

void Y4NativeNewsViewController::viewDidLoad() {
    const int orientation = pf::Application::shared().statusBarOrientation();
    // Values 3 and 4 are the two landscape orientations of the status bar.
    m_isLandscapeOrientation = orientation == 3 || orientation == 4;
    const auto data = m_newsContext ? m_newsContext->data() : nullptr;
    // The special mode is for a landscape screen showing news not made for landscape, or news
    // without data. Upright pages are then shown in a narrower paged view, centred over a darkened
    // background.
    m_landscapeSpecialMode = m_isLandscapeOrientation && !(data && data->landscapeMode());
    if (m_landscapeSpecialMode)
        m_contentView->setBackgroundColor(pf::Color(0, 0, 0, 0.7));
    view()->setBackgroundColor(pf::Color::clear());
    m_contentView->setFrame(view()->bounds());
    m_pagedView->setFrame(view()->bounds());
    view()->addSubview(m_contentView);
    m_contentView->addSubview(m_pagedView);
    // Without data swiping is off; the arrows and dots still change pages, because they scroll the
    // paged view from code.
    m_pagedView->setScrollEnabled(data && data->isSwipingEnabled());
    m_pagedView->setPagingEnabled(true);
    m_pagedView->setWrapEnabled(true);

    const auto upcoming = m_newsInteraction->getUpcomingCreativeHandler(m_newsContext);
    const auto it = std::find(m_pageItems.begin(), m_pageItems.end(), upcoming);
    // Handlers are matched by pointer. If the upcoming one is not in the list the viewer opens on
    // page 0.
    m_desiredPage = it == m_pageItems.end() ? 0 : static_cast<int>(it - m_pageItems.begin());

    // By the time this fires the special mode has already shrunk the paged view, which is why
    // createCloseButton does its own adjustment.
    m_subscriptions += pf::RunLoop::main().after(1.0, [this] { createCloseButton(); });
    // With one page or none these controls are not made, so code that touches the arrows checks
    // for null and m_dotsArray may be empty.
    if (m_pageItems.size() > 1) {
        createBackButton();
        createForwardButton();
        createPagingButtons();
    }
    // The scaling leaves a border around the content; a touch there misses the content view and
    // reaches viewMissTouched through hitTest.
    if (m_newsInteraction->nonClassicEnabled()) {
        m_contentView->setTransform(pf::Transform::scale(0.7, 0.7));
        m_contentView->setClipsToBounds(true);
    }
    // With a null page this adds no picture. It only uses the default image's size to narrow the
    // paged view and move the arrows. It has to follow the creation of the arrows, because the
    // adjustment runs once, and precede reloadData, because pages take their size from the paged
    // view's bounds.
    if (m_landscapeSpecialMode)
        addDefaultImageToViewWithContentMode(nullptr, 0);
    // The data source is connected only now, when the layout and m_desiredPage are settled, since
    // building a page depends on both.
    m_pagedView->setDataSource(this);
    m_pagedView->setPagedDelegate(this);
    m_pagedView->reloadData();
    m_pagedView->scrollToItemAtIndexDuration(m_desiredPage, 0);
    // The panorama belongs to the page the viewer opens on, which is known only now.
    if (auto page = pageViewForIndex(m_desiredPage))
        validatePanoramicForPageView(m_desiredPage, page);
    // If the scroll above has already reported this page through the index callback, m_shownIndex
    // stops a second report.
    creativeShownForPage(m_desiredPage);
}

// --- controls

void Y4NativeNewsViewController::createCloseButton() {
    auto image = pf::Image::named(isPad() ? promoImage("close", true) : promoImage("close", false));
    // If the image is missing the button still gets a size, 60 on a tablet and 30 on a phone, so
    // the viewer can be closed.
    const pf::Size size = image ? image->size() : pf::Size{isPad() ? 60.0 : 30.0, isPad() ? 60.0 : 30.0};
    m_btnClose = pf::Button::custom({{viewWidth() - size.width, 0}, size});
    m_btnClose->setImage(image);
    m_subscriptions += m_btnClose->addAction(pf::ControlEvent::TouchDown, [this] {
        if (m_newsInteraction->nonClassicEnabled())
            viewMissTouched();
        else
            touchClose();
    });
    m_contentView->addSubview(m_btnClose);
    // The adjustment made in viewDidLoad found no close button yet, so it is made up for here.
    if (m_adjustedForLandscape)
        adjustCloseButtonPosition();
}

void Y4NativeNewsViewController::createBackButton() {
    const double h = viewHeight();
    const double side = isPad() ? 120 : 60;
    m_btnBack = pf::Button::custom({{0, h / 2 - side / 2}, {side, side}});
    m_btnBack->setImage(pf::Image::named(promoImage("arrow-left", isPad())));
    m_subscriptions += m_btnBack->addAction(pf::ControlEvent::TouchDown, [this] { buttonBack(); });
    // Arrows stay hidden while a panorama is active; the same rule is applied later by
    // setControlsVisibility.
    m_btnBack->setHidden(m_panoramicValidated);
    m_contentView->addSubview(m_btnBack);
}

void Y4NativeNewsViewController::createForwardButton() {
    const double w = viewWidth(), h = viewHeight();
    const double side = isPad() ? 120 : 60;
    m_btnForward = pf::Button::custom({{w - side, h / 2 - side / 2}, {side, side}});
    m_btnForward->setImage(pf::Image::named(promoImage("arrow-right", isPad())));
    m_subscriptions += m_btnForward->addAction(pf::ControlEvent::TouchDown, [this] { buttonForward(); });
    m_btnForward->setHidden(m_panoramicValidated);
    m_contentView->addSubview(m_btnForward);
}

void Y4NativeNewsViewController::createPagingButtons() {
    const int n = std::min(static_cast<int>(m_pageItems.size()), kMaxDots);
    const double s = isPad() ? 30 : 18, d = isPad() ? 25 : 13;
    const double w = viewWidth(), h = viewHeight();
    // Centres the row. With 5 dots on a phone 320 wide the step is 18, so x0 is (320 - 90) / 2 =
    // 115 and the dots start at 115, 133, 151, 169 and 187.
    const int x0 = static_cast<int>((w - n * s) / 2);
    const double bottom = m_isLandscapeOrientation ? 10 : 20;
    auto dot = pf::Image::named(nativeNewsPromoPath({"dot"}));
    for (int i = 0; i < n; ++i) {
        auto button = pf::Button::custom({{x0 + i * s, h - d - bottom}, {d, d}});
        button->setTag(i);
        button->setImage(dot);
        // The action gets a raw pointer, as a shared one would make the button own itself through
        // its action. m_dotsArray keeps the button alive.
        auto* raw = button.get();
        m_subscriptions += button->addAction(pf::ControlEvent::TouchDown, [this, raw] { changePage(*raw); });
        m_contentView->addSubview(button);
        m_dotsArray.push_back(button);
    }
    setPageDot(m_desiredPage);
}

// Keeps the selected dot in the middle, except near the ends. With 20 pages, page 4 gives 0, page
// 7 gives 2 (dot 5 is lit), and pages 15 to 19 give 9, so page 19 lights the last dot, 10. With
// fewer than 11 pages there is a dot for every page and the offset is 0. The result stays between
// 0 and count - 11 otherwise.
int Y4NativeNewsViewController::dotWindowOffset(int page, int count) {
    if (page < 5 || count < kMaxDots)
        return 0;
    if (page < count - 5)
        return page - 5;
    return count - kMaxDots;
}

void Y4NativeNewsViewController::setPageDot(int page) {
    if (m_desiredPage < 0)
        m_desiredPage = 0;
    const int count = static_cast<int>(m_pageItems.size());
    const int offset = dotWindowOffset(page, count);
    auto dot = pf::Image::named(nativeNewsPromoPath({"dot"}));
    auto selected = pf::Image::named(nativeNewsPromoPath({"dotSelected"}));
    // The dots do not move when the window slides; dot i stands for page offset + i, and only the
    // image and the selected state change.
    for (int i = 0; i < static_cast<int>(m_dotsArray.size()) && i < count; ++i) {
        m_dotsArray[static_cast<std::size_t>(i)]->setImage(page == offset + i ? selected : dot);
        m_dotsArray[static_cast<std::size_t>(i)]->setSelected(page == offset + i);
    }
}

// Shrinks the button to three quarters of its present size and puts it in the paged view's top
// right corner. Each call shrinks it again (30, then 22.5, then 16.875), so it must run once per
// button. It does: either the button does not exist yet when the layout is adjusted, or
// createCloseButton makes the call.
void Y4NativeNewsViewController::adjustCloseButtonPosition() {
    if (!m_btnClose)
        return;
    const pf::Size size = m_btnClose->frame().size;
    const pf::Size small{size.width * 0.75, size.height * 0.75};
    const pf::Rect paged = m_pagedView->frame();
    m_btnClose->setFrame({{paged.origin.x + paged.size.width - small.width, 0}, small});
}

void Y4NativeNewsViewController::adjustBackButtonPosition() {
    if (!m_btnBack)
        return;
    // Three quarters of the size the arrow was created with: 90 instead of 120 on a tablet, 45
    // instead of 60 on a phone.
    const double side = isPad() ? 90 : 45;
    const pf::Rect paged = m_pagedView->frame();
    m_btnBack->setFrame({{paged.origin.x, paged.size.height / 2 - (isPad() ? 45 : 22)}, {side, side}});
}

void Y4NativeNewsViewController::adjustForwardButtonPosition() {
    if (!m_btnForward)
        return;
    const double side = isPad() ? 90 : 45;
    const pf::Rect paged = m_pagedView->frame();
    m_btnForward->setFrame(
        {{paged.origin.x + paged.size.width - side, paged.size.height / 2 - (isPad() ? 45 : 22)}, {side, side}});
}

// Passing true hides, despite the name. Only the arrows are affected; the dots and the close
// button stay.
void Y4NativeNewsViewController::setControlsVisibility(bool hidden) {
    if (m_btnBack)
        m_btnBack->setHidden(hidden);
    if (m_btnForward)
        m_btnForward->setHidden(hidden);
}

// --- paging

void Y4NativeNewsViewController::buttonBack() {
    const int n = static_cast<int>(m_pageItems.size());
    if (n == 0)
        return;
    // Wraps round: with 4 pages, going back from page 0 leads to page 3. The index is set before
    // the scroll, so that a page view requested during it is compared with the new target in
    // validatePanoramicForPageView.
    m_desiredPage = m_desiredPage <= 0 ? n - 1 : m_desiredPage - 1;
    m_pagedView->scrollToItemAtIndexDuration(m_desiredPage, 0.5);
    setPageDot(m_desiredPage);
}

void Y4NativeNewsViewController::buttonForward() {
    const int n = static_cast<int>(m_pageItems.size());
    if (n == 0)
        return;
    // Wraps the other way: with 4 pages, going forward from page 3 leads to page 0.
    m_desiredPage = m_desiredPage >= n - 1 ? 0 : m_desiredPage + 1;
    m_pagedView->scrollToItemAtIndexDuration(m_desiredPage, 0.5);
    setPageDot(m_desiredPage);
}

void Y4NativeNewsViewController::changePage(const pf::Button& dot) {
    m_desiredPage = dot.tag();
    m_pagedView->scrollToItemAtIndexDuration(m_desiredPage, 0.5);
    setPageDot(m_desiredPage);
}

int Y4NativeNewsViewController::numberOfItemsInPagedView(Y4NewsPagedView&) {
    return static_cast<int>(m_pageItems.size());
}

// Returns the cached view of a page or builds it on first request. Pages are keyed by news id, so
// two creatives with the same id would share one view. A null return means a bad index or a
// handler without data.
std::shared_ptr<pf::View> Y4NativeNewsViewController::pagedViewViewForItemAtIndex(Y4NewsPagedView& paged, int index) {
    if (index < 0 || index >= static_cast<int>(m_pageItems.size()))
        return nullptr;
    const auto& handler = m_pageItems[static_cast<std::size_t>(index)];
    const auto data = handler->newsCreativeData();
    if (!data)
        return nullptr;
    // A reference into the map: a missing entry is created as null and filled in place below.
    auto& page = m_viewsDictionary[data->newsId()];
    if (!page) {
        page = pf::View::make<pf::View>(paged.bounds());
        page->setBackgroundColor(pf::Color::clear());
        page->setClipsToBounds(true);
        // A creative that is being prepared, or has been neither made ready nor finished, gets a
        // spinner. One that is finished but not ready goes on to the loading step, where a missing
        // background leads to the default image.
        if (handler->isPreparing() || (!handler->isReady() && !handler->isDone())) {
            auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
            spinner->setColor(pf::Color(0.5, 0.5, 0.5, 1));
            spinner->setFrame(page->bounds());
            spinner->startAnimating();
            page->addSubview(spinner);
            // Hands the page over to checkPagesLoading, which finishes it when the handler is
            // done.
            m_pagesLoading.push_back(index);
        } else {
            addLoadedCreativeOnViewForIndex(page, index);
        }
    }
    // Also done for a cached page, as it may have become the desired one since it was built.
    validatePanoramicForPageView(index, page);
    page->setNeedsLayout();
    return page;
}

std::shared_ptr<pf::View> Y4NativeNewsViewController::pageViewForIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_pageItems.size()))
        return nullptr;
    const auto data = m_pageItems[static_cast<std::size_t>(index)]->newsCreativeData();
    if (!data)
        return nullptr;
    // Uses find so that asking for an unbuilt page leaves no null entry behind; newsPreparerDone
    // takes an empty map to mean that no page has been built.
    const auto it = m_viewsDictionary.find(data->newsId());
    return it == m_viewsDictionary.end() ? nullptr : it->second;
}

void Y4NativeNewsViewController::pagedViewDidEndDecelerating(Y4NewsPagedView& paged) {
    // After a swipe the paged view knows the page and the controller does not. The index has to be
    // taken over first, because the panorama check refuses any page but m_desiredPage.
    m_desiredPage = paged.currentItemIndex();
    setPageDot(m_desiredPage);
    if (auto page = pageViewForIndex(m_desiredPage))
        validatePanoramicForPageView(m_desiredPage, page);
}

void Y4NativeNewsViewController::pagedViewCurrentItemIndexDidChange(Y4NewsPagedView& paged) {
    creativeShownForPage(paged.currentPage());
}

void Y4NativeNewsViewController::pagedViewDidSelectItemAtIndex(Y4NewsPagedView&, int index) {
    didSelectNewsAtIndex(index);
}

// Reports a page as shown when it is the one on display and is not being prepared. A page still in
// preparation is reported later from checkPagesLoading. Only the last reported index is
// remembered, so repeated calls for one page count once, while visiting pages 0, 1 and 0 again
// gives three reports.
void Y4NativeNewsViewController::creativeShownForPage(int page) {
    if (page < 0 || page != m_pagedView->currentPage() || page >= static_cast<int>(m_pageItems.size()))
        return;
    const auto& handler = m_pageItems[static_cast<std::size_t>(page)];
    if (handler->isPreparing() || page == m_shownIndex)
        return;
    m_shownIndex = page;
    m_newsInteraction->shownWithHandler(m_newsContext, handler);
}

void Y4NativeNewsViewController::newsPreparerDone() {
    // With no page built there is nothing waiting, and pages built later look at the handler's
    // state themselves.
    if (!m_viewsDictionary.empty())
        checkPagesLoading();
}

void Y4NativeNewsViewController::checkPagesLoading() {
    // Runs from the end, so erasing entry k does not shift the entries still to be visited.
    for (std::size_t k = m_pagesLoading.size(); k-- > 0;) {
        const int index = m_pagesLoading[k];
        if (index < 0 || index >= static_cast<int>(m_pageItems.size()))
            continue;
        const auto& handler = m_pageItems[static_cast<std::size_t>(index)];
        // A page whose preparation has not even started yet keeps waiting too: dropping it would
        // leave its spinner for good.
        if (handler->isPreparing() || !handler->isDone())
            continue;
        m_pagesLoading.erase(m_pagesLoading.begin() + static_cast<std::ptrdiff_t>(k));
        auto page = pageViewForIndex(index);
        if (!page)
            continue;
        // The images go in before the spinner comes out, so the page is not left blank in between.
        addLoadedCreativeOnViewForIndex(page, index);
        creativeShownForPage(index);
        for (const auto& sub : page->subviews())
            if (std::dynamic_pointer_cast<pf::ActivityIndicatorView>(sub)) {
                sub->removeFromSuperview();
                // A page gets a single spinner, so the search can stop here.
                break;
            }
        // While the page held only a spinner this check found no image view and returned; now the
        // background is there to be examined.
        validatePanoramicForPageView(index, page);
    }
}

// --- choosing and closing

void Y4NativeNewsViewController::downloadButtonClicked(const pf::Button& button) {
    didSelectNewsAtIndex(button.tag());
}

// Opens the page's link, or, if external links are not allowed, remembers the page and announces
// the refusal. A listener can then go on with openUrlWithY4InAppRedirect, which opens the
// remembered page.
void Y4NativeNewsViewController::didSelectNewsAtIndex(int index) {
    if (m_canOpenExternalLinks) {
        openSelectNewsAtIndex(index);
        return;
    }
    // Set before posting, so a listener that answers from within the notification already finds
    // the choice.
    m_selectedIndex = index;
    pf::Notification n;
    n.name = kLinkPreventedNotification;
    n.object = m_newsInteraction.get();
    n.payload = this;
    n.info = std::make_shared<const nlohmann::json>(nlohmann::json{{"newsIndex", index}});
    pf::NotificationCenter::defaultCenter().post(n);
}

void Y4NativeNewsViewController::openSelectNewsAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(m_pageItems.size()))
        return;
    // The click is reported before any closing, and the viewer stays open unless the interaction
    // asks for it to close.
    m_newsInteraction->clickedWithHandler(m_newsContext, m_pageItems[static_cast<std::size_t>(index)]);
    if (m_newsInteraction->shouldCloseOnPause(m_newsContext))
        closeAfterChoice();
}

// The two modes close differently: a non-classic viewer is taken out of its superview, a classic
// one is dismissed as a presented controller.
void Y4NativeNewsViewController::closeAfterChoice() {
    if (m_newsInteraction->nonClassicEnabled())
        viewMissTouched();
    else
        touchClose();
}

bool Y4NativeNewsViewController::openUrlWithY4InAppRedirect(const std::string&) {
    if (m_selectedIndex < 0)
        return false;
    const int index = m_selectedIndex;
    // The choice is used up before opening, so a second call returns false instead of opening the
    // page again. The refusal in didSelectNewsAtIndex is bypassed, as openSelectNewsAtIndex does
    // not look at m_canOpenExternalLinks.
    m_selectedIndex = -1;
    openSelectNewsAtIndex(index);
    return true;
}

void Y4NativeNewsViewController::closeView() {
    closeAfterChoice();
}

void Y4NativeNewsViewController::postClosed() {
    pf::Notification n;
    n.name = kClosedNotification;
    n.payload = this;
    n.object = m_newsInteraction.get();
    pf::NotificationCenter::defaultCenter().post(n);
}

void Y4NativeNewsViewController::touchClose() {
    m_newsInteraction->closed(m_newsContext);
    // The completion block owns the viewer, keeping it alive until the dismissal has ended and the
    // closed notification is posted.
    auto self = std::static_pointer_cast<Y4NativeNewsViewController>(shared_from_this());
    dismissViewControllerAnimated(true, [self] { self->postClosed(); });
}

void Y4NativeNewsViewController::viewMissTouched() {
    // Every touch outside the content view arrives here through hitTest, so this check is what
    // keeps such touches from closing a classic viewer.
    if (!m_newsInteraction->nonClassicEnabled())
        return;
    // Leaving the superview or a listener's reaction to the notification may drop the last other
    // reference, while this method still uses its members.
    auto keep = shared_from_this();
    view()->removeFromSuperview();
    m_newsInteraction->closed(m_newsContext);
    postClosed();
}

// --- page composition

std::string Y4NativeNewsViewController::getImageNameForButtonType(int type) {
    // The position in the table is the button type, so the order must not change: 0 is "sky", 10
    // is "lila", 26 is "black". Entry 27 repeats the fallback name, and
    // addLoadedCreativeOnViewForIndex makes no button for that type.
    static const char* const names[] = {
        "sky",         "blue",     "blue_white", "blue_gradient", "blue_red",  "deep_blue",    "dark_blue",
        "navy_blue",   "pink",     "pink_white", "lila",          "violet",    "violet_white", "red",
        "light_red",   "bordeaux", "wine",       "yellow",        "gold",      "white",        "white_red",
        "white_black", "grey",     "orange",     "green",         "qoz_green", "black",        "lila"};
    if (type < 0 || type > 27)
        return "lila";
    return names[type];
}

std::string Y4NativeNewsViewController::defaultImageName() const {
    std::string suffix;
    // The special mode keeps the upright picture, because its pages are upright. A landscape page
    // in simplified Chinese gives "default_news_l_cn.jpg".
    if (m_isLandscapeOrientation && !m_landscapeSpecialMode)
        suffix += "_l";
    if (Y4LocalizationLib::isChineseSimplifiedLanguageSet())
        suffix += "_cn";
    return nativeNewsPromoPath({"default_news", suffix, ".jpg"});
}

std::shared_ptr<pf::Image>
Y4NativeNewsViewController::imageWithImageScaledToWidth(const std::shared_ptr<pf::Image>& image, double width) {
    // A null image or one without width is returned as it is, which also avoids dividing by zero.
    if (!image || image->size().width <= 0)
        return image;
    // Proportions are kept: 640 x 960 scaled to width 320 has the factor 0.5 and becomes 320 x
    // 480.
    const double factor = width / image->size().width;
    return image->resized({image->size().width * factor, image->size().height * factor}, pf::InterpolationQuality::High,
                          1.0);
}

std::shared_ptr<pf::Image>
Y4NativeNewsViewController::imageWithImageScaledToHeight(const std::shared_ptr<pf::Image>& image, double height) {
    if (!image || image->size().height <= 0)
        return image;
    // The width follows the height and may exceed the screen: 2000 x 1000 scaled to height 480
    // becomes 960 x 480. The panorama moves within that surplus.
    const double factor = height / image->size().height;
    return image->resized({image->size().width * factor, image->size().height * factor}, pf::InterpolationQuality::High,
                          1.0);
}

// Fills a page from back to front: background, overlay, button. The order also matters to
// firstImageView, which takes the first image view added to be the background.
void Y4NativeNewsViewController::addLoadedCreativeOnViewForIndex(const std::shared_ptr<pf::View>& page, int index) {
    if (index < 0 || index >= static_cast<int>(m_pageItems.size()))
        return;
    const auto& handler = m_pageItems[static_cast<std::size_t>(index)];
    const auto data = handler->newsCreativeData();
    if (!data)
        return;
    const auto background = handler->backgroundImageData();
    const int backgroundMode = data->backgroundImagePosition();
    // A background that cannot be shown is reported and replaced by the default image, and the
    // page gets neither overlay nor button. The default image has no panorama tag, so such a page
    // does not follow motion.
    if (!addImageToViewWithDataWithContentModeAndIsBackgroundImageAndIsPanoramicView(
            page, background.get(), backgroundMode, true, data->panoramicView())) {
        m_newsInteraction->textureLoadFailedWithHandlerAndOverlayImage(m_newsContext, handler, false);
        addDefaultImageToViewWithContentMode(page, backgroundMode);
        return;
    }
    if (handler->shouldUseOverlayImage()) {
        const auto overlay = handler->overlayImageData();
        // A failed overlay is only reported, marked by the final true; the page keeps its
        // background and still gets its button.
        if (!addImageToViewWithDataWithContentModeAndIsBackgroundImageAndIsPanoramicView(
                page, overlay.get(), data->overlayImagePosition(), false, false))
            m_newsInteraction->textureLoadFailedWithHandlerAndOverlayImage(m_newsContext, handler, true);
    }
    if (data->buttonType() != 27)
        createActionButtonOnViewWithCreativeDataForIndex(page, *data, index);
}

// Returns true only if an image view was added. Null, empty or undecodable data gives false and
// leaves the page untouched, so the caller can report it and choose a replacement.
bool Y4NativeNewsViewController::addImageToViewWithDataWithContentModeAndIsBackgroundImageAndIsPanoramicView(
    const std::shared_ptr<pf::View>& page, const std::vector<std::uint8_t>* data, int contentMode, bool background,
    bool panoramic) {
    if (!data || data->empty())
        return false;
    auto image = pf::Image::fromData(*data);
    if (!image)
        return false;
    image =
        background ? scaledBackground(image, panoramic) : imageWithImageScaledToWidth(image, page->bounds().size.width);
    auto iv = pf::View::make<pf::ImageView>(image);
    iv->setContentMode(contentModeForPosition(contentMode));
    if (!background) {
        iv->setFrame(page->frame());
        // The frame is in the page's own coordinates, so it starts at 0, 0 wherever the page
        // itself lies.
        iv->setFrame({{0, 0}, page->bounds().size});
    } else if (panoramic) {
        // The tag is how validatePanoramicForPageView recognises a panorama. The view is centred
        // but not fitted to the page, since its surplus width is what motion reveals.
        iv->setTag(kPanoramicTag);
        iv->setCenter({page->bounds().size.width / 2, page->bounds().size.height / 2});
    } else {
        adjustLayoutWithImageView(page, iv);
    }
    page->addSubview(iv);
    return true;
}

std::shared_ptr<pf::Image> Y4NativeNewsViewController::scaledBackground(const std::shared_ptr<pf::Image>& image,
                                                                        bool panoramic) const {
    const double w = viewWidth(), h = viewHeight();
    // Both cases need the full height: the special mode gets its narrow page from it, a panorama
    // its surplus width.
    if (m_landscapeSpecialMode || panoramic)
        return imageWithImageScaledToHeight(image, h);
    // A tablet fills the screen's width upright and its height on its side; a phone the other way.
    const bool byHeight = isPad() == m_isLandscapeOrientation;
    return byHeight ? imageWithImageScaledToHeight(image, h) : imageWithImageScaledToWidth(image, w);
}

// In normal layout the image view covers the whole view. In the special mode the image decides:
// the page takes its frame, and the first call also fits the paged view and the controls to it.
void Y4NativeNewsViewController::adjustLayoutWithImageView(const std::shared_ptr<pf::View>& page,
                                                           const std::shared_ptr<pf::ImageView>& iv) {
    if (!m_landscapeSpecialMode) {
        iv->setFrame(view()->bounds());
        return;
    }
    if (page)
        page->setFrame(iv->frame());
    // Later images leave the paged view alone; running the rest again would also shrink the close
    // button once more.
    if (m_adjustedForLandscape)
        return;
    m_adjustedForLandscape = true;
    // For example, a 768 x 1024 image on a 480 x 320 screen is scaled to 240 x 320, so the centred
    // paged view begins at x = 120.
    m_pagedView->setFrame({{0, 0}, iv->bounds().size});
    m_pagedView->setCenter(m_contentView->center());
    adjustBackButtonPosition();
    adjustForwardButtonPosition();
    adjustCloseButtonPosition();
}

void Y4NativeNewsViewController::addDefaultImageToViewWithContentMode(const std::shared_ptr<pf::View>& page,
                                                                      int contentMode) {
    auto image = pf::Image::named(defaultImageName());
    // A plain fill stands in for a missing file, so the layout step below still has an image size
    // to work with.
    if (!image)
        image = pf::Image::filled(768, 1024, pf::Color(0.2, 0.2, 0.25, 1));
    image = scaledBackground(image, false);
    auto iv = pf::View::make<pf::ImageView>(image);
    iv->setContentMode(contentModeForPosition(contentMode));
    adjustLayoutWithImageView(page, iv);
    if (page)
        page->addSubview(iv);
}

void Y4NativeNewsViewController::createActionButtonOnViewWithCreativeDataForIndex(const std::shared_ptr<pf::View>& page,
                                                                                  const Y4NewsCreativeData& data,
                                                                                  int index) {
    if (!data.buttonText() || data.buttonText()->empty())
        return;
    const bool pad = isPad();
    const auto it = m_buttonImageNameDictionary.find(data.buttonType());
    // A type outside the map gets the same fallback name that getImageNameForButtonType uses.
    const std::string name = it == m_buttonImageNameDictionary.end() ? "lila" : it->second;
    auto image = pf::Image::named(nativeNewsPromoPath({"buttons/button_", name, pad ? "_ipad" : ""}));
    const double W = page->bounds().size.width, H = page->bounds().size.height;
    const double I = image ? image->size().height : (pad ? 100 : 50);
    const double side = pad ? 50 : 25;
    pf::EdgeInsets caps, titleInsets;
    double width, height, y, fontSize = pad ? 45 : 28;
    // On an upright phone page of 320 x 480 with a button image 50 high, the button is 240 x 50 at
    // y = 480 - 50 - 13 - 40 = 377.
    if (!m_isLandscapeOrientation) {
        caps = {pad ? -5.0 : -2.5, side, 0, side};
        titleInsets = caps;
        width = static_cast<int>(0.75 * W);
        height = static_cast<int>(I);
        y = H - I - (pad ? 25 : 13) - 40;
    } else {
        const double t = static_cast<int>(I) / 2;
        caps = {t, side, t, side};
        titleInsets = {pad ? -3.75 : -1.875, side, 0, side};
        // In landscape the width follows the page's height, not its width. With H = 320 and an
        // image 50 high the button is 180 x 37 (37.5 cut to a whole number) at y = 320 - 50 - 13 -
        // 5 = 252, and a phone's font goes from 28 to 21.
        width = static_cast<int>(0.5625 * H);
        height = static_cast<int>(0.75 * I);
        y = H - I - (pad ? 25 : 13) - 5;
        fontSize *= 0.75;
    }
    auto button = pf::Button::custom({{0.125 * W, y}, {width, height}});
    // The x given above centres only a button exactly 0.75 * W wide. Cutting to whole numbers and
    // the landscape width break that, so the button is centred again with its y kept.
    button->setCenter({W / 2, button->center().y});
    button->setTitle(*data.buttonText());
    button->setTitleColor(pf::Color::white());
    button->setTitleEdgeInsets(titleInsets);
    button->titleLabel()->setFont(pf::Font::named("ExpresswayCd-Bold", fontSize));
    button->titleLabel()->setTextAlignment(pf::TextAlignment::Left);
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // Long titles shrink to fit, down to half the font size.
    button->titleLabel()->setMinimumScaleFactor(0.5);
    button->setBackgroundImage(image, pf::ControlState::Normal, caps);
    button->setBackgroundColor(pf::Color::clear());
    // The tag carries the page index to downloadButtonClicked.
    button->setTag(index);
    auto* raw = button.get();
    m_subscriptions += button->addAction(pf::ControlEvent::TouchUpInside, [this, raw] { downloadButtonClicked(*raw); });
    page->addSubview(button);
    pulse(button);
}

// --- the panorama

std::shared_ptr<pf::ImageView> Y4NativeNewsViewController::firstImageView(const std::shared_ptr<pf::View>& page) const {
    for (const auto& sub : page->subviews())
        if (auto iv = std::dynamic_pointer_cast<pf::ImageView>(sub))
            return iv;
    return nullptr;
}

// Makes the given page the active panorama if it is the desired page and its background carries
// the panorama tag. A desired page with an ordinary background ends the previous panorama instead.
// Pages built ahead of time are ignored.
void Y4NativeNewsViewController::validatePanoramicForPageView(int page, const std::shared_ptr<pf::View>& view) {
    if (page != m_desiredPage || !view)
        return;
    auto iv = firstImageView(view);
    if (!iv)
        return;
    // The previous panorama is ended before the new image is recorded, since resetting its
    // position needs the old m_currentNewsImage and m_currentNewsImageX.
    invalidatePanoramic();
    if (iv->tag() != kPanoramicTag)
        return;
    // Created for the first panorama and kept until the destructor, so later panoramas reuse the
    // running updates.
    if (!m_motionManager) {
        m_motionManager = std::make_unique<pf::MotionManager>();
        if (!m_motionManager->isGyroAvailable() && !m_motionManager->isAccelerometerAvailable())
            return;
        // The gyroscope is preferred; the accelerometer is started only where there is none.
        if (m_motionManager->isGyroAvailable()) {
            m_motionManager->setGyroUpdateInterval(kMotionInterval);
            m_motionManager->startGyroUpdates(
                m_lifetime.guard([this](const pf::RotationRate& r) { processGyro(r.y); }));
        } else {
            m_motionManager->setAccelerometerUpdateInterval(kMotionInterval);
            m_motionManager->startAccelerometerUpdates(
                m_lifetime.guard([this](const pf::Acceleration& a) { processAccelerometer(a.x); }));
        }
    }
    m_currentNewsView = view;
    m_currentNewsImage = iv;
    // Half the surplus width is the travel to either side: an image 960 wide on a page 320 wide
    // can move 320 each way from its starting x of -320.
    m_currentNewsImageMaxOffset = static_cast<int>((iv->frame().size.width - view->bounds().size.width) / 2);
    m_currentNewsImageOffset = 0;
    m_currentNewsImageX = static_cast<int>(iv->frame().origin.x);
    m_panoramicValidated = true;
    setControlsVisibility(true);
}

// Puts the image back at its starting x and shows the arrows again. Motion updates keep arriving,
// but processGyro and processAccelerometer ignore them while the flag is false.
void Y4NativeNewsViewController::invalidatePanoramic() {
    if (!m_panoramicValidated)
        return;
    m_panoramicValidated = false;
    if (m_currentNewsView && m_currentNewsImage) {
        pf::Rect f = m_currentNewsImage->frame();
        f.origin.x = m_currentNewsImageX;
        m_currentNewsImage->setFrame(f);
    }
    setControlsVisibility(false);
}

void Y4NativeNewsViewController::processGyro(double rotationRateY) {
    if (m_panoramicValidated && std::fabs(rotationRateY) > 0.05)
        rotateImg(rotationRateY * kRadToDeg * 0.15);
}

// Uses the same threshold but no damping factor: a reading of 0.1 gives about 5.7, moving a
// centred image by 5.
void Y4NativeNewsViewController::processAccelerometer(double accelerationX) {
    if (m_panoramicValidated && std::fabs(accelerationX) > 0.05)
        rotateImg(accelerationX * kRadToDeg);
}

void Y4NativeNewsViewController::rotateImg(double degrees) {
    if (!m_currentNewsImage)
        return;
    // An image narrower than the page has a negative travel. Raising it to 0 keeps the image still
    // and the limits of std::clamp in order, which that function requires.
    const int max = std::max(0, m_currentNewsImageMaxOffset);
    // The offset adds up over the updates and stops at the image's edges. With a travel of 320, an
    // offset of 315 plus 8.6 is held at 320, so x becomes -320 + 320 = 0 and no gap opens at the
    // left.
    m_currentNewsImageOffset = std::clamp(static_cast<int>(m_currentNewsImageOffset + degrees), -max, max);
    pf::Rect f = m_currentNewsImage->frame();
    f.origin.x = m_currentNewsImageX + m_currentNewsImageOffset;
    m_currentNewsImage->setFrame(f);
}

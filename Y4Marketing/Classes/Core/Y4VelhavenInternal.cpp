/*
 * Drives the library from its first start onward: the first start configures the grid, begins the
 * news check and the grid load, and subscribes to application and grid notices. A refresh runs in
 * two halves, a short timer and then a pass that asks news and grid for updates and tries to show
 * pending news. Grid and news screens need a parent screen from the app's delegate, which is held
 * weakly, so those paths end quietly when it is gone or answers none. The flags below live outside
 * the shared object and guard repeated starts, the first foreground notice and nested news
 * display.
 */
#include "Y4Marketing/Classes/Core/Y4VelhavenInternal.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Core/Y4VelhavenDelegate.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// Process-wide flags of the core (main thread only).
bool s_firstStartDone = false;
// Set by the first move to the background and cleared only by resetForTests, so it means "at least
// once", not "now".
bool s_hasBeenInBackground = false;
bool s_showingPendingNews = false;

// Returned by reference so that sharedNetwork can fill the slot and resetForTests can empty it.
std::shared_ptr<Y4VelhavenInternal>& velhavenInternalSharedSlot() {
    static std::shared_ptr<Y4VelhavenInternal> core;
    return core;
}

std::shared_ptr<Y4AppsGrid> velhavenInternalGrid() {
    return Y4AppsGrid::sharedAppsGrid();
}

bool velhavenInternalOnline() {
    return Y4ReachabilityObserver::sharedObserver()->hasInternetReachability();
}

} // namespace

// The constructor is private, so std::make_shared cannot reach it. Ownership by a shared_ptr is
// required all the same, because the start sequence calls shared_from_this.
std::shared_ptr<Y4VelhavenInternal> Y4VelhavenInternal::sharedNetwork() {
    if (!velhavenInternalSharedSlot())
        velhavenInternalSharedSlot().reset(new Y4VelhavenInternal());
    return velhavenInternalSharedSlot();
}

void Y4VelhavenInternal::resetForTests() {
    velhavenInternalSharedSlot().reset();
    s_firstStartDone = false;
    s_hasBeenInBackground = false;
    s_showingPendingNews = false;
}

// Start ---------------------------------------------------------------------------------------------

void Y4VelhavenInternal::startWithDelegateWithDebugMode(std::weak_ptr<Y4VelhavenDelegate> delegate, bool debugMode) {
    m_delegate = std::move(delegate);
    // A repeated start ignores its debugMode and adds no observers. With a player id known it
    // forces a refresh; without one, only the delegate has changed.
    if (s_firstStartDone) {
        if (velhavenInternalGrid()->currentPlayerId())
            forceGridRefresh();
        return;
    }
    // Set before the remaining steps, so a start call made from inside them, for example by the
    // delegate in showGridOnStartupHandler, takes the short path above.
    s_firstStartDone = true;
    Y4Utils::appUUID();
    pf::Log::info("Y4VelhavenLib Version: " + Y4Velhaven::getLibVersion());
    if (Y4NativePromoManager::isEnabled())
        initNativePromoGrid();
    // Must precede startUpGridLoadSequence below, which would otherwise run without this base URL,
    // these intervals and this delegate.
    initMarketingParameters(debugMode);
    Y4News::sharedNews()->setDebugMode(debugMode);

    auto& loop = pf::RunLoop::main();
    m_delayedCalls += loop.after(0.1, [this] { TarvoltNewsNewSplashScreenReady(); });
    auto& center = pf::NotificationCenter::defaultCenter();
    // Observed before the load sequence starts, so a notice posted while that call is still
    // running is not missed.
    m_observers += center.observe(Y4AppsGrid::kGridHasBeenLoadedNotification, nullptr,
                                  [this](const pf::Notification& n) { gridHasBeenLoaded(n); });
    Y4News::sharedNews()->checkForNewsIfNeeded(std::weak_ptr<Y4NewsDelegate>(shared_from_this()));
    velhavenInternalGrid()->startUpGridLoadSequence();
    // An image that is already there is announced from the run loop, after this method has
    // returned. Otherwise the grid, whose delegate this object is, can report it through the same
    // method.
    if (velhavenInternalGrid()->getGridItemButtonImage())
        m_delayedCalls += loop.after(0.01, [this] { gridIconIsAvailable(); });
    m_observers += center.observe(pf::Application::kWillEnterForegroundNotification, nullptr,
                                  [this](const pf::Notification&) { appWillEnterForeground(); });
    m_observers += center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr,
                                  [this](const pf::Notification&) { appDidEnterBackground(); });
    m_observers += center.observe(pf::Application::kWillTerminateNotification, nullptr,
                                  [this](const pf::Notification&) { appWillTerminate(); });
    showGridOnStartupHandler();
}

// Debug mode on a pad gives a path ending in "/v3/iPad-devel/" with intervals 60 and 600; without
// debug mode the path ends in "/v3/iPad/" and the intervals are 86400 and 604800.
void Y4VelhavenInternal::initMarketingParameters(bool debugMode) {
    const bool pad = pf::Device::isPad() || Y4AppsGrid::isIPad();
    std::string device = pad ? "iPad" : "iPhone";
    if (debugMode)
        device += "-devel";
    auto g = velhavenInternalGrid();
    g->setAppsGridBaseURL("http://" + Y4ClientConfig::primaryBackendHost() + "/rest/brindleKin/v3/" + device + "/");
    g->setAppsGridRefreshInterval(debugMode ? 60 : 86400);
    g->setPushTokenRefreshInterval(debugMode ? 600 : 604800);
    g->setDelegate(std::weak_ptr<Y4AppsGridDelegate>(shared_from_this()));
}

// Touches the news object only; the grid's path and intervals stay as initMarketingParameters set
// them.
void Y4VelhavenInternal::setDebugMode(bool debugMode) {
    Y4News::sharedNews()->setDebugMode(debugMode);
}

// Refresh -------------------------------------------------------------------------------------------

void Y4VelhavenInternal::refreshNewsGridIfNeeded() {
    // The display state is reset at once, while the update waits for the timer, which
    // appDidEnterBackground can still cancel.
    Y4News::sharedNews()->resetNewsDisplayState();
    m_refreshTimer = pf::RunLoop::main().after(kRefreshDelay, [this] { refreshNewsGridIfNeededDelayed(); });
}

void Y4VelhavenInternal::refreshNewsGridIfNeededDelayed() {
    auto g = velhavenInternalGrid();
    // A running grid update drops the whole pass, news check included. The reload flag keeps its
    // value, so a forced refresh is still pending for the next pass.
    if (g->gridUpdateInProgress())
        return;
    auto news = Y4News::sharedNews();
    news->checkForNewsIfNeeded(std::weak_ptr<Y4NewsDelegate>(shared_from_this()));
    if (news->debugMode())
        pf::Log::info("Y4VH: refreshNewsGridIfNeededDelayed");
    g->updateGridItemsIfNeeded();
    // Asked again because the call above may have started a request. If none started and the
    // refresh was forced, the grid is reread from its file and announced, so a forced refresh
    // still ends in a loaded notice.
    if (!g->gridUpdateInProgress() && m_shouldReloadGridFromFileIfNoRefresh) {
        g->updateAppsGridFromFile();
        g->postGridHasBeenLoadedNotification(true);
        g->preloadGridItemImages();
    }
    TarvoltNewsNewSplashScreenReady();
    m_shouldReloadGridFromFileIfNoRefresh = false;
}

void Y4VelhavenInternal::forceGridRefresh() {
    // Set before the timer is started, because the delayed half decides by this flag whether to
    // fall back to the file.
    m_shouldReloadGridFromFileIfNoRefresh = true;
    velhavenInternalGrid()->setLastDateCheck(0);
    refreshNewsGridIfNeeded();
}

// App life ------------------------------------------------------------------------------------------

void Y4VelhavenInternal::appWillEnterForeground() {
    auto g = velhavenInternalGrid();
    // A foreground notice with no earlier background stay skips the refresh and only restarts the
    // usage clock below.
    if (s_hasBeenInBackground) {
        Y4News::setNewsCheckEnded();
        g->clearRequestsCounterPerSession();
        g->updateAppsGridFromFile();
        Y4SessionCounter::increaseCountDidEnterForeground();
        refreshNewsGridIfNeeded();
        Y4AppsGridPush::sharedPush()->monitorPushNotificationStatusForSomeTime();
    }
    g->resetUsageTimeStartTime();
}

void Y4VelhavenInternal::appDidEnterBackground() {
    s_hasBeenInBackground = true;
    auto g = velhavenInternalGrid();
    // Usage time is booked before the cancelling starts; the matching restart is in
    // appWillEnterForeground.
    g->updateUsageTime(true);
    // This also drops delegate calls still waiting their 0.01, so m_gridHasBeenLoaded can be true
    // although the delegate was not told of that load.
    m_delayedCalls.cancelAll();
    m_refreshTimer.cancel();
    g->cancelGridRequest();
}

void Y4VelhavenInternal::appWillTerminate() {
    velhavenInternalGrid()->updateUsageTime(true);
}

void Y4VelhavenInternal::showGridOnStartupHandler() {
    auto d = delegate();
    // The tests run left to right: the delegate is asked only if it says it answers, and the
    // minimum interval is checked only after it agreed.
    if (d && d->respondsToTarvoltShouldShowGridAfterInitialized() && d->TarvoltShouldShowGridAfterInitialized() &&
        Y4AppsGrid::canShowGridAfterMinTimeInterval(kGridShowMinInterval))
        showAppsGridViewIfAvailable();
}

void Y4VelhavenInternal::gridHasBeenLoaded(const pf::Notification&) {
    // The flag changes at once, but the delegate is told from a later run loop call, outside the
    // posting of the notice.
    m_gridHasBeenLoaded = true;
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this] { callGridDidLoadAndUpToDate(); });
}

void Y4VelhavenInternal::callGridDidLoadAndUpToDate() {
    auto d = delegate();
    if (d && d->respondsToTarvoltAppsGridDidLoadAndUpToDate())
        d->TarvoltAppsGridDidLoadAndUpToDate();
}

void Y4VelhavenInternal::gridIconIsAvailable() {
    if (auto d = delegate())
        d->TarvoltAppsGridButtonDidLoad();
}

// Grid button ---------------------------------------------------------------------------------------

std::shared_ptr<pf::Image> Y4VelhavenInternal::getGridButtonImage() {
    return velhavenInternalGrid()->getGridItemButtonImage();
}

std::shared_ptr<pf::Image> Y4VelhavenInternal::getGridButtonImageRetina() {
    return gridButtonImageForRetina(getGridButtonImage());
}

std::shared_ptr<pf::Image> Y4VelhavenInternal::gridButtonImageForRetina(const std::shared_ptr<pf::Image>& image) {
    // With no image the answer is none, and displays that are not retina get the image unchanged.
    if (!image || !Y4AppsGrid::isRetinaDisplay())
        return image;
    const double limit = pf::Device::isPad() ? 200 : 100;
    const pf::Size size = image->size();
    // One side over the limit is enough. With limit 100, a 100 x 100 image is returned as it is,
    // while 300 x 150 pixels at scale 1 are rebuilt at scale 2 and measure 150 x 75.
    if (size.width <= limit && size.height <= limit)
        return image;
    std::vector<std::uint8_t> pixels(image->pixels(), image->pixels() + image->byteCost());
    return pf::Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(pixels), 2.0);
}

std::shared_ptr<pf::Button> Y4VelhavenInternal::getNewGridButtonWithImage(const std::shared_ptr<pf::Image>& image) {
    const double side = pf::Device::isPad() ? 120 : 60;
    auto button = pf::Button::custom(pf::Rect{0, 0, side, side});
    button->imageView()->setContentMode(pf::ContentMode::ScaleAspectFit);
    button->setClipsToBounds(true);
    button->setTitle(std::string());
    button->setBackgroundImage(image);
    button->setImage(nullptr);
    // The handler captures nothing and looks the core up at touch time, so the button does not
    // depend on the core that made it.
    button->addTarget(button.get(), pf::ControlEvent::TouchDown, [] { sharedNetwork()->touchGridButton(); });
    return button;
}

void Y4VelhavenInternal::initNativePromoGrid() {
    // Repeated calls keep the same button. The controller is tried again on later calls for as
    // long as there is none, for instance when no manager was available.
    if (!m_promoGridButton)
        m_promoGridButton = getNewGridButtonWithImage(nullptr);
    if (!m_promoGridButtonController)
        if (auto manager = Y4NativePromoManager::sharedManager())
            m_promoGridButtonController = manager->promoGridButtonControllerForButton(m_promoGridButton);
}

std::shared_ptr<pf::Button> Y4VelhavenInternal::getGridButton() {
    auto core = sharedNetwork();
    core->initNativePromoGrid();
    // Without an active native promo the image is fetched anew on each call, so the one shared
    // button follows the grid's current image.
    if (!Y4NativePromoManager::isEnabledAndActive())
        core->m_promoGridButton->setBackgroundImage(velhavenInternalGrid()->getGridItemButtonImage());
    return core->m_promoGridButton;
}

// Apps grid -----------------------------------------------------------------------------------------

bool Y4VelhavenInternal::showGridView() {
    auto d = delegate();
    // The delegate is asked before the online and readiness checks, so it may hand over a screen
    // on which nothing is then shown.
    auto parent = d ? d->TarvoltGridReadyToDisplay() : nullptr;
    if (!parent)
        return false;
    if (Y4NativePromoManager::isEnabledAndActive()) {
        auto manager = Y4NativePromoManager::sharedManager();
        // Offline is tested before readiness, so the alert appears even when the native grid is
        // not ready. The HTML path below tests availability first and then gives no alert.
        if (!velhavenInternalOnline()) {
            showNoInternetAlert();
            return false;
        }
        if (!manager->isNativeGridReady())
            return false;
        return manager->showNativeGridCanShowExternalLinks(parent, true);
    }
    if (!Y4HTMLAppsGridViewController::canShowHTMLGrid())
        return false;
    if (!velhavenInternalOnline()) {
        showNoInternetAlert();
        return false;
    }
    auto screen = Y4HTMLAppsGridViewController::initWithDelegate(
        std::weak_ptr<Y4HTMLAppsGridViewControllerDelegate>(shared_from_this()));
    screen->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    parent->presentViewController(screen, false);
    // While this is set, showPendingNewsIfAvailable holds news back; appGridDidClose clears it.
    m_shownGridController = screen;
    return true;
}

void Y4VelhavenInternal::showNoInternetAlert() {
    auto alert = pf::AlertView::make("", pf::localizedString("No internet connection"),
                                     std::weak_ptr<pf::AlertViewDelegate>(shared_from_this()), {"OK"});
    alert->setTag(kNoInternetAlertTag);
    alert->show();
}

bool Y4VelhavenInternal::showAppsGridViewIfAvailable() {
    // Logged before the checks, so the event counts requests, including those that end up showing
    // nothing.
    reportGridClickEvent();
    if (Y4NativePromoManager::isEnabledAndActive() || Y4HTMLAppsGridViewController::canShowHTMLGrid())
        return showGridView();
    return false;
}

void Y4VelhavenInternal::touchGridButton() {
    reportGridClickEvent();
    // The result is dropped; showGridView makes its own availability checks.
    showGridView();
}

void Y4VelhavenInternal::reportGridClickEvent() {
    const nlohmann::json params{{"promo_type", "grid"}};
    Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow("grid_click", nullptr, &params, true);
}

void Y4VelhavenInternal::alertViewDidDismissWithButtonIndex(pf::AlertView&, int) {
    // Dismissing the no-internet alert ends the attempt like a closed grid: the delegate gets
    // TarvoltGridDidDisappear although showGridView returned false.
    appGridDidClose();
}

void Y4VelhavenInternal::appGridDidClose() {
    // Released before the delegate is told, so a delegate that asks for pending news in its
    // handler is not blocked by the old screen.
    m_shownGridController.reset();
    if (auto d = delegate())
        d->TarvoltGridDidDisappear();
}

// News ----------------------------------------------------------------------------------------------

void Y4VelhavenInternal::TarvoltNewsUpdateWithNewsItem(const std::shared_ptr<Y4NewsItem>&) {}

void Y4VelhavenInternal::TarvoltNewsDidClose() {
    if (auto d = delegate())
        d->TarvoltNewsDidDisappear();
}

void Y4VelhavenInternal::TarvoltNewsNewSplashScreenReady() {
    showPendingNewsIfAvailable();
}

bool Y4VelhavenInternal::showPendingNewsIfAvailable() {
    // The delegate and the news object are called below; if either calls back into this method,
    // the nested call answers false instead of presenting twice.
    if (s_showingPendingNews)
        return false;
    s_showingPendingNews = true;
    bool shown = false;
    auto news = Y4News::sharedNews();
    // The delegate is asked for a screen only when news are waiting and no HTML grid is held as
    // shown.
    if (news->hasPendingNewsToShow() && !m_shownGridController) {
        auto d = delegate();
        if (auto parent = d ? d->TarvoltNewsReadyToDisplay() : nullptr) {
            news->showPendingNews(parent);
            shown = true;
        }
    }
    // No return lies between setting and clearing the flag, so a delegate that gives no screen
    // does not block later attempts.
    s_showingPendingNews = false;
    return shown;
}

/*
 * Turns platform and news notifications into calls on the promotion delegate and, for some events,
 * on the delegate of Y4News. The constructor builds reporters, proxy, image pool, managers and
 * interactions in dependency order and then subscribes; after that a notification is matched by
 * address against the owned manager or interaction to tell server news from the manual grid. A
 * show method stores its viewer in a member, which makes the matching ready question answer false
 * until newsClosed drops it. The grid button's creative is chosen again on a button notification
 * and after the grid closes, and the delegate hears of it when the choice changes.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4GridDataEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoGridButtonController.h"

namespace {

// An empty slot is what "not enabled" means; isEnabled tests nothing else. Being a function-local
// static, the slot is built on first use and so does not depend on the initialisation order of
// other files.
std::shared_ptr<Y4NativePromoManager>& nativePromoManagerSharedSlot() {
    static std::shared_ptr<Y4NativePromoManager> manager;
    return manager;
}

// Set at the first resign-active of the process, so the launch's own become-active reports nothing.
bool& resignedFlag() {
    static bool resigned = false;
    return resigned;
}

// Asked anew for each event, so a delegate registered or released in between is noticed.
// Y4News::sharedNews() creates its object on demand, which means this lookup can bring Y4News into
// being.
std::shared_ptr<Y4NewsDelegate> newsDelegate() {
    auto news = Y4News::sharedNews();
    return news ? news->delegate() : nullptr;
}

} // namespace

bool Y4NativePromoManager::isEnabled() {
    return nativePromoManagerSharedSlot() != nullptr;
}

bool Y4NativePromoManager::isEnabledAndActive() {
    // The grid is asked second, so while native promotion is not enabled this call does not touch
    // the apps grid.
    return isEnabled() && Y4AppsGrid::sharedAppsGrid()->hasNativePromoEnabled();
}

std::shared_ptr<Y4NativePromoManager> Y4NativePromoManager::sharedManager() {
    return nativePromoManagerSharedSlot();
}

void Y4NativePromoManager::enableNativePromo() {
    enableNativePromoWithDelegate({});
}

// The first delegate stays for as long as the manager lives: a later call returns before its
// argument is used, even when it brings a different delegate.
void Y4NativePromoManager::enableNativePromoWithDelegate(std::weak_ptr<Y4NativePromoManagerDelegate> delegate) {
    if (nativePromoManagerSharedSlot())
        return;
    // The constructor is private, which rules out std::make_shared. The slot is filled after the
    // constructor has returned, so sharedManager() still answers null to code that runs while the
    // managers are being built.
    nativePromoManagerSharedSlot().reset(new Y4NativePromoManager(std::move(delegate)));
}

Y4NativePromoManager::Y4NativePromoManager(std::weak_ptr<Y4NativePromoManagerDelegate> delegate)
    : m_managerDelegate(std::move(delegate)) {
    // The handlers capture a raw this and must not outlive the manager. m_subscriptions is
    // therefore declared last in the class, which makes it the first member to be destroyed.
    auto& center = pf::NotificationCenter::defaultCenter();
    m_subscriptions += center.observe(pf::Application::kDidBecomeActiveNotification, nullptr,
                                      [this](const pf::Notification&) { processNotificationBecameActive(); });
    m_subscriptions += center.observe(pf::Application::kWillResignActiveNotification, nullptr,
                                      [this](const pf::Notification&) { processNotificationResignActive(); });
    m_subscriptions += center.observe(pf::Application::kWillTerminateNotification, nullptr,
                                      [this](const pf::Notification&) { processNotificationWillTerminate(); });

    Y4AppsGrid::setBQPromoNewsGroupEventsEnabled(true);
    Y4AppsGrid::sharedAppsGrid()->addOptionalUrlParameterForKey("1.2.1", "plv");

    m_gridDataEventReporter = std::make_shared<Y4GridDataEventReporter>();
    // One reporter per kind of news is shared by its manager and its interaction. Both are locals
    // because those two owners are enough; the grid data reporter is a member since the life-cycle
    // methods call it directly.
    auto autoReporter = std::make_shared<Y4AutoNewsEventReporter>();
    auto manualReporter = std::make_shared<Y4ManualNewsEventReporter>();
    m_newsGridDataProxy = std::make_shared<Y4NewsGridDataProxy>(m_gridDataEventReporter);

    // The managers load the proxy's data as they are made, so the shared pool must exist first.
    m_imageHandlerPool = std::make_shared<Y4PromoCreativeImageHandlerPool>();
    m_imageHandlerPool->setCachePool(std::make_shared<Y4PromoCreativeImageCachePool>());
    m_autoNewsManager = Y4AutoNewsManager::create(m_newsGridDataProxy, autoReporter, m_imageHandlerPool);
    m_manualNewsManager = Y4ManualNewsManager::create(m_newsGridDataProxy, manualReporter, m_imageHandlerPool);

    m_manualNewsInteraction = std::make_shared<Y4ManualNewsInteraction>(m_manualNewsManager, manualReporter);
    m_autoNewsInteraction = std::make_shared<Y4AutoNewsInteraction>(m_autoNewsManager, autoReporter);

    // Subscribed last because the handlers compare senders with the managers and interactions made
    // above and call into them.
    m_subscriptions += center.observe(Y4NewsManager::kNewsReadyNotification, nullptr,
                                      [this](const pf::Notification& n) { newsReady(n); });
    m_subscriptions += center.observe(Y4AutoNewsManager::kNewsPendingNotification, nullptr,
                                      [this](const pf::Notification& n) { autoNewsPending(n); });
    m_subscriptions +=
        center.observe(kClosedNotification, nullptr, [this](const pf::Notification& n) { newsClosed(n); });
    m_subscriptions += center.observe(kLinkPreventedNotification, nullptr,
                                      [this](const pf::Notification& n) { newsDidPreventExternalLink(n); });
    m_subscriptions += center.observe(Y4ManualNewsManager::kButtonReadyNotification, nullptr,
                                      [this](const pf::Notification& n) { manualNewsButtonReady(n); });
}

// False while a viewer is held, whatever the manager says, so the same news cannot be offered a
// second time over itself. newsClosed resets the viewer and lets the manager's answer count again.
bool Y4NativePromoManager::isNativeNewsReady() const {
    return !m_newsViewController && m_autoNewsManager->isNewsReady();
}

bool Y4NativePromoManager::isNativeGridReady() const {
    return !m_gridViewController && m_manualNewsManager->isNewsReady();
}

// Readiness is not checked here; the caller asks isNativeNewsReady first, as
// Y4News::showPendingNews does. With a null parent the viewer is still built and held, the result
// is still true, and isNativeNewsReady turns false.
bool Y4NativePromoManager::showNativeNews(const std::shared_ptr<pf::ViewController>& parent) {
    m_newsViewController = Y4NativeNewsViewController::initWithNewsInteraction(m_autoNewsInteraction);
    auto news = Y4News::sharedNews();
    m_newsViewController->setCanOpenExternalLinks(news ? news->canOpenExternalLinksInNews() : true);
    if (parent)
        parent->presentViewController(m_newsViewController, false, [] {});
    return true;
}

bool Y4NativePromoManager::showNativeGridCanShowExternalLinks(const std::shared_ptr<pf::ViewController>& parent,
                                                              bool canShowExternalLinks) {
    return showNativeGridCanShowExternalLinksPlacementId(parent, canShowExternalLinks, std::nullopt);
}

bool Y4NativePromoManager::showNativeGridCanShowExternalLinksPlacementId(
    const std::shared_ptr<pf::ViewController>& parent, bool canShowExternalLinks,
    const std::optional<std::string>& placementId) {
    // Presence alone decides the mode: any placement id, even an empty one, selects the
    // non-classic display, and none selects the classic one opened from the grid button.
    if (placementId) {
        m_manualNewsInteraction->setPlacementId(placementId);
        m_manualNewsInteraction->setNonClassicEnabled(true);
    } else {
        // The interaction is reused for every show, so the id and mode left by an earlier
        // placement have to be cleared explicitly.
        m_manualNewsInteraction->setPlacementId(std::nullopt);
        m_manualNewsInteraction->setNonClassicEnabled(false);
        // A classic show counts as a click on the creative the button currently carries; without a
        // current handler there is nothing to count.
        if (m_currentButtonHandler)
            m_manualNewsInteraction->buttonClicked(m_currentButtonHandler);
    }
    // Built after the interaction has its placement and mode, since the viewer is made from that
    // interaction.
    m_gridViewController = Y4NativeNewsViewController::initWithNewsInteraction(m_manualNewsInteraction);
    m_gridViewController->setCanOpenExternalLinks(canShowExternalLinks);
    if (!parent)
        return true;
    // In the non-classic case the parent receives just the view, so m_gridViewController is the
    // reference that keeps the controller itself alive. In the classic case the controller is
    // presented modally.
    if (m_manualNewsInteraction->nonClassicEnabled())
        parent->view()->addSubview(m_gridViewController->view());
    else
        parent->presentViewController(m_gridViewController, false);
    return true;
}

// The result is not stored in m_promoGridButtonController; a caller who wants the manager to hold
// it passes it to setPromoGridButtonController.
std::shared_ptr<Y4PromoGridButtonController>
Y4NativePromoManager::promoGridButtonControllerForButton(const std::shared_ptr<pf::Button>& button) {
    return Y4PromoGridButtonController::initWithImageViewAndInteraction(button, m_manualNewsInteraction);
}

// The event needs the data of the current news, so without a current context the reason is dropped
// silently.
void Y4NativePromoManager::reportNativeNewsNoImpEvent(const std::string& reason) {
    if (auto context = m_autoNewsManager->currentNewsContext())
        m_autoNewsManager->newsEventReporter()->onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(
            context->data(), reason, false);
}

void Y4NativePromoManager::onFirstSceneInit() {
    m_gridDataEventReporter->onFirstSceneInit();
}

void Y4NativePromoManager::onAppResume() {
    m_gridDataEventReporter->onAppResume();
}

void Y4NativePromoManager::onAppPause(bool terminating) {
    m_gridDataEventReporter->onAppPause(terminating);
}

void Y4NativePromoManager::manualNewsButtonShown() {
    if (m_manualNewsInteraction && m_currentButtonHandler)
        m_manualNewsInteraction->buttonShown(m_currentButtonHandler);
}

// Only the presence of the handler matters. The one that becomes current is picked by the
// interaction, not taken from this argument.
void Y4NativePromoManager::updateManualNewsButtonForce(const std::shared_ptr<Y4ManualNewsButtonHandler>& handler,
                                                       bool force) {
    updateManualNewsButtonForce(handler != nullptr, force);
}

// Chooses the creative for the grid button and tells the delegate. Without a handler and without
// force it just clears the button at the delegate and leaves m_currentButtonHandler as it is.
// Otherwise it asks the interaction for a recommendation, and force is how newsClosed gets that
// far with no handler in hand.
void Y4NativePromoManager::updateManualNewsButtonForce(bool hasHandler, bool force) {
    if (!m_manualNewsInteraction)
        return;
    auto delegate = managerDelegate();
    if (!hasHandler && !force) {
        if (delegate)
            delegate->Y4ManualNewsBtnUpdateBtnEffect(std::nullopt, std::nullopt);
        return;
    }
    const auto context = m_manualNewsManager->currentNewsContext();
    const auto recommended = context ? m_manualNewsInteraction->getRecommendedUpcomingButtonHandler(context) : nullptr;
    // Handlers are compared by identity, so an unchanged recommendation causes no delegate call.
    // Two nulls also count as unchanged.
    if (recommended == m_currentButtonHandler)
        return;
    // Stored before the delegate is looked at, because manualNewsButtonShown and a classic grid
    // show use the current handler even when no delegate is left.
    m_currentButtonHandler = recommended;
    if (!delegate)
        return;
    if (!recommended) {
        delegate->Y4ManualNewsBtnUpdateBtnEffect(std::nullopt, std::nullopt);
        return;
    }
    // "default" is a marker, not a path: it stands when the creative has no image handler or an
    // empty file path, and getManualNewsButtonImageRetinaWithPath turns it into the bundled
    // picture.
    std::string path = "default";
    if (const auto& image = recommended->buttonImageHandler(); image && !image->filePath().empty())
        path = image->filePath();
    delegate->Y4ManualNewsBtnUpdateBtnEffect(path, recommended->creativeData()->buttonEffect());
}

std::shared_ptr<pf::Image> Y4NativePromoManager::getManualNewsButtonImageRetinaWithPath(const std::string& path) {
    std::shared_ptr<pf::Image> image;
    if (path == "default")
        image = pf::Image::named(pf::Device::isPad() ? "Y4Resources.bundle/images/PROMO/default_grid_button_ipad"
                                                     : "Y4Resources.bundle/images/PROMO/default_grid_button");
    else
        image = pf::Image::fromFile(path, 1.0);
    return getManualNewsButtonImageRetina(image);
}

// Remakes large button images on retina displays. On a phone an image of 100 by 100 is returned as
// it is, while 90 by 120 is remade because one side over the limit is enough; on an iPad the limit
// is 200. A null image comes back as null.
std::shared_ptr<pf::Image>
Y4NativePromoManager::getManualNewsButtonImageRetina(const std::shared_ptr<pf::Image>& image) {
    if (!image || !Y4AppsGrid::isRetinaDisplay())
        return image;
    const double limit = pf::Device::isPad() ? 200 : 100;
    if (image->size().width <= limit && image->size().height <= limit)
        return image;
    // The pixels are copied because the new image takes over its buffer, while the source image
    // may still be in use elsewhere. The cast makes the byte count a std::size_t multiplication.
    std::vector<std::uint8_t> pixels(image->pixels(), image->pixels() + static_cast<std::size_t>(image->stride()) *
                                                                            image->pixelHeight());
    return pf::Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(pixels), 2.0);
}

// With no current context, or with data that is not Y4ManualNewsData, the list stays empty and
// true gives {"ready":"true","placements":[]}. A policy value without a display name still adds an
// empty string, so the list keeps one entry per policy.
std::string Y4NativePromoManager::getPlacementsReadyStateString(bool ready) const {
    nlohmann::json placements = nlohmann::json::array();
    if (auto context = m_manualNewsManager->currentNewsContext())
        if (auto data = std::dynamic_pointer_cast<Y4ManualNewsData>(context->data()))
            for (const auto p : data->placementPolicy())
                placements.push_back(Y4NewsPlacementPolicy::displayNameForType(p).value_or(""));
    // An ordered object keeps insertion order, so "ready" comes first in the text; plain
    // nlohmann::json would sort "placements" ahead of it.
    nlohmann::ordered_json state;
    state["ready"] = ready ? "true" : "false";
    state["placements"] = placements;
    return state.dump();
}

void Y4NativePromoManager::newsReady(const pf::Notification& n) {
    // any_cast needs the exact stored type. The payload must hold a Y4NewsManager*; a pointer
    // typed as one of the derived managers gives null here and the notification is ignored.
    const auto* const* sender = std::any_cast<Y4NewsManager*>(&n.payload);
    if (!sender)
        return;
    const bool ready = n.userInfo().value("readyKey", false);
    auto delegate = managerDelegate();
    // The delegate of Y4News hears of server news just when it becomes ready, while the manager
    // delegate is told both ways. A missing "readyKey" counts as not ready.
    if (*sender == m_autoNewsManager.get()) {
        if (ready)
            if (auto d = newsDelegate())
                d->TarvoltNewsNewSplashScreenReady();
        if (delegate)
            delegate->Y4AutoNewsReady(ready);
    } else if (*sender == m_manualNewsManager.get()) {
        // Posted for both values of ready and before the delegate call, so listeners can refresh
        // the button icon even when no delegate is set.
        pf::NotificationCenter::defaultCenter().post(kGridButtonIconChanged);
        if (delegate)
            delegate->Y4ManualNewsReady(getPlacementsReadyStateString(ready));
    }
}

void Y4NativePromoManager::autoNewsPending(const pf::Notification& n) {
    if (auto delegate = managerDelegate())
        delegate->Y4AutoNewsPending(n.userInfo().value("pendingKey", false));
}

void Y4NativePromoManager::newsClosed(const pf::Notification& n) {
    if (n.object == m_autoNewsInteraction.get()) {
        // Dropped before the delegates are called, so one that asks isNativeNewsReady from its
        // callback no longer meets the closed viewer.
        m_newsViewController.reset();
        if (auto d = newsDelegate())
            d->TarvoltNewsDidClose();
        if (auto delegate = managerDelegate())
            delegate->Y4PromoNewsDidClose(false);
    } else if (n.object == m_manualNewsInteraction.get()) {
        m_gridViewController.reset();
        if (auto d = newsDelegate())
            d->appGridDidClose();
        // Closing may change which creative is recommended. The force flag is needed because no
        // handler is passed, and without it the call would merely clear the button.
        updateManualNewsButtonForce(false, true);
        if (!managerDelegate())
            return;
        // A non-classic grid reports its close 0.1 seconds later. The closure holds a weak
        // pointer, so a manager released in the meantime is not kept alive or called.
        if (m_manualNewsInteraction->nonClassicEnabled())
            pf::RunLoop::main().schedule(0.1,
                                         [weak = std::weak_ptr<Y4NativePromoManager>(nativePromoManagerSharedSlot())] {
                                             if (auto self = weak.lock())
                                                 self->manualNewsCloseCallback();
                                         });
        else
            manualNewsCloseCallback();
    }
}

// Looks the delegate up again, since after the delayed path it may have gone. True marks the
// manual grid, false the server news.
void Y4NativePromoManager::manualNewsCloseCallback() {
    if (auto delegate = managerDelegate())
        delegate->Y4PromoNewsDidClose(true);
}

void Y4NativePromoManager::newsDidPreventExternalLink(const pf::Notification& n) {
    auto d = newsDelegate();
    if (!d)
        return;
    if (n.object == m_autoNewsInteraction.get()) {
        d->TarvoltNewsDidClose();
    } else if (n.object == m_manualNewsInteraction.get()) {
        // The viewer is handed on by reference, so a payload of another type or a null pointer
        // ends the matter here. Without "newsIndex" the index is -1.
        auto* const* viewer = std::any_cast<Y4NativeNewsViewController*>(&n.payload);
        if (viewer && *viewer)
            d->appGridDidPreventLinkOpenWithIndexForGrid(n.userInfo().value("newsIndex", -1), **viewer);
    }
}

void Y4NativePromoManager::manualNewsButtonReady(const pf::Notification& n) {
    updateManualNewsButtonForce(n.object != nullptr, false);
}

void Y4NativePromoManager::processNotificationBecameActive() {
    if (resignedFlag())
        onAppResume();
}

void Y4NativePromoManager::processNotificationResignActive() {
    resignedFlag() = true;
    onAppPause(false);
}

// A resign-active followed by termination yields two pause reports, the first with false and the
// second with true.
void Y4NativePromoManager::processNotificationWillTerminate() {
    onAppPause(true);
}

// Anyone still holding the result of sharedManager() keeps the old manager, with its
// subscriptions, alive after the slot is emptied.
void Y4NativePromoManager::resetForTests() {
    nativePromoManagerSharedSlot().reset();
    resignedFlag() = false;
}

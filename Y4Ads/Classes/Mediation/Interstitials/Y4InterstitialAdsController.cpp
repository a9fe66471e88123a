/*
 * Runs a waterfall over a list of ad providers and shows the first interstitial that loads.
 * startLoadingNewAd turns the names into a queue of adapters, and loadNextAdProviderInQueue asks
 * them one at a time; a failure or timeout report moves on to the next, and an emptied queue is
 * reported to the delegate as failed. A ready report sets m_isAdReady, which displayLoadedAd needs
 * before it covers the presenter with a spinner and asks the adapter to show. m_adWillBeShown and
 * then m_isAdShown block new loads until shortly after the dismissal. Adapter reports arriving off
 * the main thread are posted again there.
 */
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"

#include <utility>

#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

constexpr const char* kInterstitialAdsControllerLog = "== Interstitials == ";

std::shared_ptr<Y4InterstitialAdsController>& interstitialAdsControllerSlot() {
    static std::shared_ptr<Y4InterstitialAdsController> controller; // main thread only
    return controller;
}

// Log text for a provider list: {"a", "b"} gives "(a, b)" and an empty list gives "()".
std::string interstitialAdsControllerJoined(const std::vector<std::string>& names) {
    std::string text = "(";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text + ")";
}

const std::string kInterstitialAdsControllerS2S = "s2s:";

} // namespace

std::shared_ptr<Y4InterstitialAdsController> Y4InterstitialAdsController::sharedController() {
    if (!interstitialAdsControllerSlot())
        interstitialAdsControllerSlot() = std::make_shared<Y4InterstitialAdsController>();
    return interstitialAdsControllerSlot();
}

// The cover is removed by hand because cancelTimers stops the timer that would have done it. The
// shared adapters go too: they outlive the controller and hold it as a plain delegate pointer,
// which would dangle once the slot is emptied.
void Y4InterstitialAdsController::resetForTests() {
    if (interstitialAdsControllerSlot()) {
        interstitialAdsControllerSlot()->cancelTimers();
        if (interstitialAdsControllerSlot()->m_activityView)
            interstitialAdsControllerSlot()->m_activityView->removeFromSuperview();
    }
    interstitialAdsControllerSlot().reset();
    Y4InterstitialAdapters::resetSharedAdaptersForTests();
}

void Y4InterstitialAdsController::setAdProviders(const std::vector<std::string>& providers) {
    auto list = providers;
    // In debug mode the list passed in is handed to the debug view first, and the view's own
    // selection is what gets loaded.
    if (Y4AdDebugView::isDebugEnabled() && Y4AdManager::areDebugModeAdProvidersEnabled()) {
        Y4AdDebugView::sharedView();
        Y4AdDebugView::setGridInterstitialAdProviders(list);
        list = Y4AdDebugView::getDevelInterstitialAdProviders();
    }
    setAdProvidersInternal(list);
}

void Y4InterstitialAdsController::setAdProvidersInternal(const std::vector<std::string>& providers) {
    m_adProviders = providers;
    // The grid is not read here; the flag makes the next loadNextAdProviderInQueue refresh the
    // timeout once, before it requests anything.
    m_refreshAdParamsFlag = true;
    Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) +
                             "providers=" + interstitialAdsControllerJoined(m_adProviders));
}

void Y4InterstitialAdsController::refreshExtraAdParamsFromGrid() {
    // Starts from the default each time, so a value from an earlier grid does not linger when the
    // key has gone. Only values above 1 replace it: an "iLTS" of 8 gives 8 seconds, while 1, 0 or
    // a negative number keeps the default.
    m_interstitialLoadTimeout = static_cast<int>(kDefaultLoadTimeout);
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto ad = grid ? grid->adAttributes() : nullptr;
    if (ad) {
        const int fromGrid = Y4Utils::getIntFromDictForKey(*ad, "iLTS");
        if (fromGrid > 1)
            m_interstitialLoadTimeout = fromGrid;
    }
}

std::shared_ptr<Y4InterstitialAdsProviderBase> Y4InterstitialAdsController::adapterForName(const std::string& name) {
    // rfind with position 0 can match only at the start, so this is a prefix test. Such names go
    // to the server-to-server factory whole, prefix included, and skip the placement parsing and
    // the record setup below.
    if (name.rfind(kInterstitialAdsControllerS2S, 0) == 0)
        return Y4InterstitialAdapters::serverToServerAdapterForName(name);
    // The record must hold a string under kProviderKey: operator[] on a const JSON object does not
    // insert a missing key, and get throws on another type.
    const auto record = Y4AdManager::extractDynamicPlacements(name);
    auto adapter = Y4InterstitialAdapters::adapterForProvider(record[Y4AdManager::kProviderKey].get<std::string>());
    if (!adapter)
        return nullptr;
    // Parameters are cleared explicitly when the name carries none, because a shared adapter is
    // the same object each time and would otherwise keep the placement of its previous turn.
    if (record.contains(Y4AdManager::kParamsKey))
        adapter->setDynamicParams(record[Y4AdManager::kParamsKey]);
    else
        adapter->setDynamicParams(std::nullopt);
    adapter->setProviderName(Y4AdManager::normalizeProviderName(record[Y4AdManager::kProviderKey].get<std::string>()));
    return adapter;
}

void Y4InterstitialAdsController::startLoadingNewAd() {
    // While an ad is on screen or about to be, a new load would release the adapter that is
    // showing it, so the call does nothing.
    if (m_adProviders.empty() || m_isAdShown || m_adWillBeShown)
        return;
    // Debug builds of the list move on by one at each load after the first, so that every provider
    // gets a turn at the front: A, B, C on the first call, then B, C, A, then C, A, B. The rotated
    // order is kept in m_adProviders until a new list is set.
    if (Y4AdManager::isDebugMode() && m_didStartOnce && m_adProviders.size() >= 2) {
        std::rotate(m_adProviders.begin(), m_adProviders.begin() + 1, m_adProviders.end());
        Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) +
                                 "Rotated ad providers: " + interstitialAdsControllerJoined(m_adProviders));
    }
    m_didStartOnce = true;
    ++m_loadRequests;
    m_isAdReady = false;
    m_isAdShown = false;
    m_adProvidersQueue.clear();
    for (const auto& name : m_adProviders) {
        // Unknown names are skipped without leaving a gap in the priorities, since the index is
        // the queue's size before the push: with X unknown in X, Y, Z, adapter Y gets 0 and Z gets
        // 1. If no name is known the queue stays empty and the call below reports failure.
        auto adapter = adapterForName(name);
        if (!adapter)
            continue;
        adapter->setDelegate(this);
        adapter->setPriorityIndexInList(static_cast<int>(m_adProvidersQueue.size()));
        m_adProvidersQueue.push_back(adapter);
    }
    loadNextAdProviderInQueue();
}

void Y4InterstitialAdsController::loadNextAdProviderInQueue() {
    if (m_refreshAdParamsFlag) {
        refreshExtraAdParamsFromGrid();
        m_refreshAdParamsFlag = false;
    }
    // Providers whose requestNewAd returns false are passed over within this loop, as no report
    // will come from them. The first one that starts a request ends it, and the rest of the queue
    // waits for interstitalAdFailedWithReason to call back in here.
    while (!m_adProvidersQueue.empty()) {
        auto next = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        // Also a shared adapter that is current again: what it held for the last turn goes first.
        if (m_currentProvider)
            m_currentProvider->releaseAd();
        // Set before the request, because the report handlers drop reports from an adapter that is
        // not current, and an adapter may report from inside requestNewAd.
        m_currentProvider = next;
        if (Y4AdManager::isDebugMode())
            Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) + "loadNextAdProviderInQueue " +
                                     next->providerId());
        Y4AdDebugView::logEvent("interstitalRequest " + next->providerId());
        m_adRequestStartTimestamp = pf::Date::now().secondsSinceReference;
        if (next->requestNewAd()) {
            logEvent("interstitial-requested", "ads", *next, std::nullopt, std::nullopt);
            // An adapter that already holds an ad needs no timeout; arming one would later fail an
            // ad that is ready.
            if (!next->isAdReady())
                scheduleAdLoadTimeout();
            return;
        }
        Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) +
                                 "missingID or 13+ Check Failed: " + next->providerName());
        Y4AdDebugView::logEvent("interstitial MissingID or 13+ Check Failed: " + next->providerName());
    }
    // Reached only when the queue has run dry. With no current provider, late reports of ready or
    // failed from earlier adapters are ignored.
    m_currentProvider.reset();
    Y4AdDebugView::logEvent("interstitialQueue: no more ad providers");
    if (auto d = delegate())
        d->Y4InterstitialAdFailed();
}

void Y4InterstitialAdsController::scheduleAdLoadTimeout() {
    m_loadTimeoutTimer.cancel();
    // The grid's timeout is only the input here; the helper picks the delay for the current
    // provider.
    const int delay = Y4AdManagerHelper::loadTimeoutForProvider(m_currentProvider.get(), m_interstitialLoadTimeout);
    m_isAdLoading = true;
    Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) + "scheduleAdLoadTimeOut in " +
                             std::to_string(delay) + " sec");
    // Silence counts as failure: when the timer fires, the current provider is failed with the
    // reason "timeout", which starts the next one in the queue.
    m_loadTimeoutTimer = pf::RunLoop::main().after(delay, [this] {
        m_isAdLoading = false;
        if (m_currentProvider)
            interstitalAdFailedWithReason(*m_currentProvider, "timeout");
    });
}

void Y4InterstitialAdsController::cancelAdLoadTimeout() {
    m_isAdLoading = false;
    m_loadTimeoutTimer.cancel();
}

// Returns true when the caller may go on. On false the caller must return at once, since the same
// method is posted to run again from its top on the main thread. The closure goes through
// m_lifetime because it captures this and may run much later.
bool Y4InterstitialAdsController::onMainThread(const char* what, std::function<void()> again) {
    return Y4AdManagerHelper::onMainThreadElseRepost(std::string(kInterstitialAdsControllerLog) + what +
                                                         " but not on main thread :(",
                                                     m_lifetime.guard(std::move(again)));
}

void Y4InterstitialAdsController::interstitalAdReady(Y4InterstitialAdsProviderBase& adapter) {
    // Holds the adapter for the repost, whose closure outlives this call. shared_from_this
    // requires an adapter owned by a shared_ptr and throws otherwise.
    auto keep = adapter.shared_from_this();
    if (!onMainThread("interstitalAdReady", [this, keep] { interstitalAdReady(*keep); }))
        return;
    // Drops late answers. If A timed out and B is now being asked, a ready report from A must not
    // cancel B's timeout or mark B's ad as ready.
    if (m_currentProvider.get() != &adapter)
        return;
    cancelAdLoadTimeout();
    logEvent("interstitial-loaded", "ads", adapter,
             Y4Utils::getDurationStringInMs(pf::Date::now().secondsSinceReference - m_adRequestStartTimestamp),
             std::nullopt);
    Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) + "interstitalAdReady " + adapter.providerId());
    Y4AdDebugView::logEvent("interstitalAdReady " + adapter.providerId());
    m_isAdReady = true;
    if (auto d = delegate())
        d->Y4InterstitialAdReady();
}

void Y4InterstitialAdsController::interstitalAdFailed(Y4InterstitialAdsProviderBase& adapter) {
    interstitalAdFailedWithReason(adapter, "other");
}

void Y4InterstitialAdsController::interstitalAdFailedWithReason(Y4InterstitialAdsProviderBase& adapter,
                                                                const std::string& reason) {
    // Besides serving the repost, this keeps the adapter alive to the end of the method:
    // loadNextAdProviderInQueue replaces m_currentProvider, which may be its last owner, and the
    // timeout passes that very object by reference.
    auto keep = adapter.shared_from_this();
    if (!onMainThread("interstitalAdFailed", [this, keep, reason] { interstitalAdFailedWithReason(*keep, reason); }))
        return;
    if (m_currentProvider.get() != &adapter)
        return;
    cancelAdLoadTimeout();
    logEvent("interstitial-load-failed", "ads", adapter,
             Y4Utils::getDurationStringInMs(pf::Date::now().secondsSinceReference - m_adRequestStartTimestamp), reason);
    Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) + "interstitalAdFailed " +
                             adapter.providerId());
    Y4AdDebugView::logEvent("interstitalAdFailed " + adapter.providerId());
    loadNextAdProviderInQueue();
}

void Y4InterstitialAdsController::interstitalAdWillBeShown(Y4InterstitialAdsProviderBase& adapter) {
    auto keep = adapter.shared_from_this();
    if (!onMainThread("interstitalAdWillBeShown", [this, keep] { interstitalAdWillBeShown(*keep); }))
        return;
    // Hands over from "about to show" to "shown" without a gap, so startLoadingNewAd stays blocked
    // throughout. The timestamp taken below is the start of the duration sent with
    // "interstitial-closed".
    m_adWillBeShown = false;
    m_isAdShown = true;
    pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_hide", nullptr);
    Y4AdDebugView::logEvent("interstitalAdWillBeShown " + adapter.providerId());
    m_adShownTimestamp = pf::Date::now().secondsSinceReference;
    pauseForDisplay(adapter);
    removeActivityView();
}

void Y4InterstitialAdsController::pauseForDisplay(Y4InterstitialAdsProviderBase& adapter) {
    logEvent("interstitial-shown", "ads", adapter, std::nullopt, std::nullopt);
    logEvent("interstitial-shown", "ads-show", adapter, std::nullopt, std::nullopt);
    if (auto d = delegate())
        d->pauseForY4InterstitialAdDisplay();
}

void Y4InterstitialAdsController::interstitalAdWasDismissed(Y4InterstitialAdsProviderBase& adapter) {
    auto keep = adapter.shared_from_this();
    if (!onMainThread("interstitalAdWasDismissed", [this, keep] { interstitalAdWasDismissed(*keep); }))
        return;
    pf::NotificationCenter::defaultCenter().post("y4_banner_fingerprint_show", nullptr);
    Y4AdDebugView::logEvent("interstitalAdWasDismissed " + adapter.providerId());
    // The state is reset a moment later rather than inside the adapter's callback, so the app
    // resumes, and may load again, once the adapter has finished its own dismissal. Until then
    // m_isAdShown still blocks a new load. The captured keep holds the adapter for the event.
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this, keep] {
        m_isAdReady = false;
        m_isAdShown = false;
        removeActivityView();
        const double shownFor = m_adShownTimestamp > 0 ? pf::Date::now().secondsSinceReference - m_adShownTimestamp : 0;
        logEvent("interstitial-closed", "ads", *keep, Y4Utils::getDurationStringInMs(shownFor), std::nullopt);
        if (auto d = delegate())
            d->resumeAfterY4InterstitialAdDisplay();
    });
}

bool Y4InterstitialAdsController::interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) {
    auto d = delegate();
    return d ? d->Y4InterstitialIsChildDirected() : false;
}

bool Y4InterstitialAdsController::displayLoadedAd(const std::shared_ptr<pf::ViewController>& presenting) {
    auto reach = Y4ReachabilityObserver::sharedObserver();
    if (!m_isAdReady || !reach || !reach->hasInternetReachability())
        return false;
    m_parent = presenting;
    // The flag alone is not enough: the adapter is asked again, as its ad may have gone since the
    // ready report. A refusal here ends in an "interstitial-failed" event.
    if (m_currentProvider && m_currentProvider->isAdReady()) {
        // Both the flag and the cover must be in place before displayAd, because an adapter can
        // call interstitalAdWillBeShown from inside it, which clears the flag and removes the
        // cover. Set afterwards, they would stay behind over a running ad.
        m_adWillBeShown = true;
        if (Y4AdManager::isDebugMode())
            Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) + "displayLoadedAd " +
                                     m_currentProvider->providerId());
        Y4AdDebugView::logEvent("interstitalDisplay " + m_currentProvider->providerId());
        createActivityViewOnViewController(presenting);
        // A local owner, so the adapter survives displayAd even if a report from inside it changes
        // m_currentProvider.
        auto current = m_currentProvider;
        if (current->displayAd())
            return true;
        // The adapter could not show what it had: nothing will report a show, so undo the
        // preparations and let the app load again.
        m_adWillBeShown = false;
        removeActivityView();
    }
    if (m_currentProvider)
        logEvent("interstitial-failed", "ads", *m_currentProvider, std::nullopt, std::nullopt);
    return false;
}

pf::Size Y4InterstitialAdsController::activityCoverSize() {
    // The swap below turns a reading of 320 x 568 into 568 x 320 for a landscape app.
    auto size = Y4BaseViewController::currentOrientationScreenSize();
    // Without the window's own orientation handling a landscape app reads the screen sideways.
    if (!Y4KeyOverlayView::isEnablediOS8Orientation() && Y4KeyOverlayView::isiOS8() && Y4AdManager::isLandscapeApp())
        std::swap(size.width, size.height);
    return size;
}

void Y4InterstitialAdsController::createActivityViewOnViewController(
    const std::shared_ptr<pf::ViewController>& controller) {
    // Only one cover is tracked, so an earlier one goes first or it could no longer be removed. A
    // presenter without a view gets neither cover nor timer.
    removeActivityView();
    if (!controller || !controller->view())
        return;
    const auto size = activityCoverSize();
    auto cover = pf::View::make(pf::Rect{0, 0, size.width, size.height});
    cover->setBackgroundColor(pf::Color::black());
    cover->setOpaque(false);
    cover->setAlpha(0.7);
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter({size.width / 2, size.height / 2});
    spinner->startAnimating();
    cover->addSubview(spinner);
    controller->view()->addSubview(cover);
    m_activityView = cover;
    // The cover must not block the app for good if no show is reported, so a timer takes it away
    // after 10 seconds, or 20 for the Leadbolt adapter. The cast gives null for other adapters and
    // for no current provider.
    const bool leadbolt = std::dynamic_pointer_cast<Y4InterstitialAdsLeadboltDirectDeal>(m_currentProvider) != nullptr;
    m_activityViewTimer = pf::RunLoop::main().after(leadbolt ? 20 : 10, [this] { removeActivityView(); });
}

// Harmless to repeat: it runs on show, on failure, on dismissal, from its own timer and before a
// new cover is made.
void Y4InterstitialAdsController::removeActivityView() {
    m_activityViewTimer.cancel();
    if (m_activityView) {
        m_activityView->removeFromSuperview();
        m_activityView.reset();
    }
}

void Y4InterstitialAdsController::cancelTimers() {
    m_loadTimeoutTimer.cancel();
    m_activityViewTimer.cancel();
    m_delayedCalls.cancelAll();
}

// p3 carries a duration in milliseconds (load time, or time on screen for a closed ad) and p5 the
// failure reason; either is nullopt when the event has none. The helper sends the event and
// returns the text that is logged.
void Y4InterstitialAdsController::logEvent(const std::string& eventId, const std::string& group,
                                           Y4InterstitialAdsProviderBase& adapter, const std::optional<std::string>& p3,
                                           const std::optional<std::string>& p5) {
    Y4AdLogSystem::logToFile(std::string(kInterstitialAdsControllerLog) + "logInterstitialAdEvent: " +
                             Y4AdManagerHelper::sendProviderEvent(eventId, group, adapter, p3, p5));
}

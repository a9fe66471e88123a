/*
 * Turns the behaviour of five ad libraries into ready, failed, will-be-shown and dismissed reports
 * on the side each core was built with. A request resets the core's flags or marks it as loading;
 * a poll, a delayed check or a library report then settles the outcome. Delayed calls are
 * scheduled on the side under an operation name, and cancelling with an empty name drops
 * everything the adapter has pending, not just the core's own calls. Those calls capture the core
 * by plain pointer, so the core must live as long as they are pending.
 */
#include "Y4Ads/Classes/Mediation/Networks/Y4NetworkAdCores.h"

#include <cstdio>

#include "Platform/Core/Date.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"

namespace {

void networkAdCoresLog(const std::string& line) {
    Y4AdLogSystem::logToFile(line);
}

// A quick check's outcome goes to the ad log and the debug overlay.
void networkAdCoresOutcome(const std::string& line) {
    Y4AdLogSystem::logToFile(line);
    Y4AdDebugView::logEvent(line);
}

// The quick check: its outcome goes to the log and the overlay, then to the adapter.
void networkAdCoresQuickCheck(Y4NetworkAdSide& side, const std::string& prefix, bool ready) {
    // The first line goes to the file alone and marks that the check ran; the second carries the
    // outcome, such as "AppOnboard rewarded: quickLoadAdTimeout: Ready".
    networkAdCoresLog(prefix + "quickLoadAdTimeout");
    networkAdCoresOutcome(prefix + "quickLoadAdTimeout: " + (ready ? "Ready" : "Failed"));
    if (ready)
        side.sideReady();
    else
        side.sideFailed();
}

// The placement of one kind held by a fan-out that keeps both kinds' ids, and whether its library
// has an ad cached for it.
template <class Wrapper> std::optional<std::string> networkAdCoresPlacement(bool interstitial) {
    auto wrapper = Wrapper::sharedWrapper();
    return interstitial ? wrapper->getInterstitialPlacement() : wrapper->getRewardedVideoPlacement();
}

template <class Wrapper> bool networkAdCoresCached(bool interstitial) {
    // Without a placement of this kind the answer is false and the library is not asked. A true
    // result therefore also means that the placement has a value, which the display methods rely
    // on when they dereference it.
    const auto placement = networkAdCoresPlacement<Wrapper>(interstitial);
    return placement && Wrapper::library()->isReady(*placement);
}

double networkAdCoresNow() {
    return pf::Date::now().secondsSinceReference;
}

} // namespace

// ---- Chartboost -----------------------------------------------------------------------------

Y4ChartboostAdCore::Y4ChartboostAdCore(Y4NetworkAdSide& side, std::string location, std::string cachedLine)
    : m_side(side), m_location(std::move(location)), m_cachedLine(std::move(cachedLine)) {}

// Asks the library afresh each time, while m_didLoadAd records that a load was reported to the
// side. isAdReady() needs both, so an ad that has left the cache since its report is no longer
// ready.
bool Y4ChartboostAdCore::isCached() const {
    return Y4CBDelegateWrapper::library()->isReady(m_location);
}

void Y4ChartboostAdCore::startRequest(const std::string& appId, const std::string& signature,
                                      const std::function<void()>& cache) {
    // The library asks whether to request before it caches, so the flags of the last ad go first.
    m_canDisplayAd = false;
    m_didLoadAd = false;
    // Polling time is measured from here. startPollingLoop() does not reset it, so a loop
    // restarted 25 s after the request checks once and schedules nothing more.
    m_reqStartTime = networkAdCoresNow();
    auto lib = Y4CBDelegateWrapper::library();
    lib->start(appId, signature);
    // The delegate is in place before cache() runs, so a report made during that call already has
    // a receiver.
    lib->setDelegate(Y4CBDelegateWrapper::sharedWrapper());
    cache();
    // A poll left from an earlier request would otherwise run on beside the new one, and both
    // could report the same ad. The first new poll is delayed slightly instead of called here, so
    // its sideReady() cannot arrive before this method has returned.
    cancelPollingLoop();
    m_side.sideLater("cachePollingLoop", 0.001, [this] { cachePollingLoop(); });
}

void Y4ChartboostAdCore::startPollingLoop() {
    cancelPollingLoop();
    cachePollingLoop();
}

void Y4ChartboostAdCore::cancelPollingLoop() {
    m_side.sideCancel("cachePollingLoop");
}

void Y4ChartboostAdCore::cachePollingLoop() {
    // With checks at about 0, 1, 2 and so on up to 19 s, each schedules the next; the one at 20 s
    // is the last, because 20 is not below the limit. Running out of time reports nothing to the
    // side.
    const double elapsed = networkAdCoresNow() - m_reqStartTime;
    if (isCached()) {
        cancelPollingLoop();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", elapsed);
        networkAdCoresLog(m_cachedLine + seconds + "...");
        // Set before the report, so that an adapter calling display() from inside sideReady()
        // finds the ad ready.
        m_didLoadAd = true;
        m_side.sideReady();
        return;
    }
    networkAdCoresLog("Chartboost: still waiting for cached ad...");
    // From the limit on the controller's load timeout decides.
    if (elapsed < kPollLimit)
        m_side.sideLater("cachePollingLoop", kPollInterval, [this] { cachePollingLoop(); });
}

bool Y4ChartboostAdCore::display() {
    if (!isAdReady())
        return false;
    // Raised before show(), because the library answers by asking shouldDisplay(), and this flag
    // is how that method tells a requested showing from an unasked offer. While it is up
    // isAdReady() is false, so a second display() is refused.
    m_canDisplayAd = true;
    Y4CBDelegateWrapper::library()->show(m_location, m_side.sideParent());
    return true;
}

bool Y4ChartboostAdCore::shouldDisplay() {
    if (m_canDisplayAd) {
        // The permission is good for one showing: it is used up here, and the next question from
        // the library needs a new display().
        m_canDisplayAd = false;
        m_side.sideWillBeShown();
        return true;
    }
    // This ad was already reported as loaded, so it is neither reported again nor shown without a
    // request.
    if (m_didLoadAd)
        return false;
    // The library offers an ad no poll has seen yet: that is a load, shown only when asked.
    cancelPollingLoop();
    m_didLoadAd = true;
    m_side.sideReady();
    return false;
}

void Y4ChartboostAdCore::didFailToLoad(const std::string& logLine) {
    // Polling stops before the failure is reported; a poll still pending could otherwise report
    // ready after it.
    cancelPollingLoop();
    networkAdCoresLog(logLine);
    m_didLoadAd = false;
    m_side.sideFailed();
}

void Y4ChartboostAdCore::didDismiss() {
    // With both flags down shouldRequest() is true again, so the library may fetch the next ad.
    // The flags drop before the report, so a request started from sideDismissed() begins from a
    // clean state.
    m_canDisplayAd = false;
    m_didLoadAd = false;
    m_side.sideDismissed();
}

// ---- Domob ----------------------------------------------------------------------------------

Y4DomobAdCore::Y4DomobAdCore(Y4NetworkAdSide& side, std::string logPrefix, std::string instance,
                             std::string placementKind)
    : m_side(side), m_logPrefix(std::move(logPrefix)), m_instance(std::move(instance)),
      m_placementKind(std::move(placementKind)) {}

bool Y4DomobAdCore::startRequest(const std::string& publisherId,
                                 const std::weak_ptr<Y4SimulatedRewardedLibrary::Delegate>& delegate,
                                 const std::string& alreadyLoadedLine, std::function<void()> quickCheck) {
    // The publisher id and the delegate are taken from the first call; those passed later are not
    // used. The manager gets its placement kind and delegate before the first load() below, so
    // that load already runs with both.
    if (!m_wasInitialized) {
        m_publisherId = publisherId;
        m_manager = Y4SimulatedRewardedLibrary::forNetwork("domob", m_instance);
        m_manager->start(m_publisherId);
        m_manager->setPlacementKind(m_publisherId, m_placementKind);
        m_manager->setDelegate(delegate);
        m_wasInitialized = true;
    }
    // A ready ad is kept: nothing is loaded, no timer is armed and the loading flag stays as it
    // was.
    if (m_isReady) {
        networkAdCoresLog(m_logPrefix + alreadyLoadedLine);
        return true;
    }
    m_isReady = false;
    m_isLoading = true;
    m_manager->load(m_publisherId);
    // On the first request the flag is still false and no timer is armed. On the second, if no ad
    // is ready, all pending calls are dropped and quickCheck is due 3 s later.
    if (m_notFirstLoad) {
        m_side.sideCancel("");
        networkAdCoresLog(m_logPrefix + "quick load timeout set to 3 seconds");
        m_side.sideLater("quickLoadAdTimeout", kQuickLoadTimeout, std::move(quickCheck));
    }
    m_notFirstLoad = true;
    return false;
}

bool Y4DomobAdCore::display(double unrewardedTime) {
    // The ready flag is set from outside through setReady(), so it does not prove that a manager
    // exists; before the first request there is none.
    if (!m_isReady || !m_manager)
        return false;
    // Zero, the default, leaves the manager's current value untouched.
    if (unrewardedTime > 0)
        m_manager->setUnrewardedTime(unrewardedTime);
    m_manager->show(m_publisherId, m_side.sideParent());
    return true;
}

// ---- Vungle ---------------------------------------------------------------------------------

Y4VungleAdCore::Y4VungleAdCore(Y4NetworkAdSide& side, bool interstitial, std::string logPrefix)
    : m_side(side), m_interstitial(interstitial), m_logPrefix(std::move(logPrefix)) {}

std::optional<std::string> Y4VungleAdCore::placement() const {
    return networkAdCoresPlacement<Y4VungleDelegateWrapper>(m_interstitial);
}

bool Y4VungleAdCore::isReady() const {
    return networkAdCoresCached<Y4VungleDelegateWrapper>(m_interstitial);
}

bool Y4VungleAdCore::beginLoad() {
    if (isReady()) {
        networkAdCoresLog(m_logPrefix + "loadAd: already loaded");
        // Deferred so that the caller receives true before sideReady() arrives, keeping the report
        // asynchronous as for a real load.
        m_side.sideLater("reportReady", 0.01, [this] { m_side.sideReady(); });
        return true;
    }
    m_isLoading = true;
    m_wasReady = false;
    return false;
}

bool Y4VungleAdCore::display() {
    // A true isReady() implies a placement, which is why the result of placement() is dereferenced
    // below without another test.
    if (!isReady())
        return false;
    // The library plays in every orientation the app allows.
    const bool shown = Y4VungleDelegateWrapper::library()->show(*placement(), m_side.sideParent());
    networkAdCoresLog(m_logPrefix + "vungleDisplayAd: " + std::to_string(shown ? 1 : 0) +
                      ", error=" + (shown ? "(null)" : "could not present"));
    return shown;
}

bool Y4VungleAdCore::playableChangedWhileLoading(bool playable) {
    // False tells the caller that the report was not the outcome of a load, leaving it free to
    // treat it as news about an ad it already holds.
    if (!m_isLoading)
        return false;
    m_isLoading = false;
    // The report alone is not enough: if this core's own placement has no cached ad, the load
    // counts as failed even when playable is true.
    if (playable && isReady()) {
        m_wasReady = true;
        m_side.sideReady();
    } else {
        m_side.sideFailed();
    }
    return true;
}

void Y4VungleAdCore::quickCheck() {
    // Lowered first, so that playability reports arriving after the check are no longer taken for
    // this load's outcome.
    m_isLoading = false;
    const bool ready = isReady();
    if (ready)
        m_wasReady = true;
    networkAdCoresQuickCheck(m_side, m_logPrefix, ready);
}

// ---- AppOnboard -----------------------------------------------------------------------------

Y4AppOnboardAdCore::Y4AppOnboardAdCore(Y4NetworkAdSide& side, bool interstitial)
    : m_side(side), m_interstitial(interstitial) {}

std::optional<std::string> Y4AppOnboardAdCore::zone() const {
    return networkAdCoresPlacement<Y4AppOnboardDelegateWrapper>(m_interstitial);
}

bool Y4AppOnboardAdCore::isReady() const {
    return networkAdCoresCached<Y4AppOnboardDelegateWrapper>(m_interstitial);
}

// The call that performs the start returns false, and later calls return true once the fan-out
// says it was initialized. The zone's kind is registered before the start.
bool Y4AppOnboardAdCore::initAppOnboard() {
    auto wrapper = Y4AppOnboardDelegateWrapper::sharedWrapper();
    if (wrapper->wasInitialized())
        return true;
    // The interstitial zone is answered as an interstitial by the shared library.
    if (const auto& z = wrapper->getInterstitialPlacement())
        Y4AppOnboardDelegateWrapper::library()->setPlacementKind(*z, "interstitial");
    wrapper->initAppOnboardSDK();
    return false;
}

void Y4AppOnboardAdCore::beginLoad(bool armQuickCheck) {
    if (isReady()) {
        networkAdCoresLog("AppOnboard rewarded: loadAd: already loaded");
        m_side.sideLater("reportReady", 0.01, [this] { m_side.sideReady(); });
        // With the flag down, a fan-out report arriving before the delayed call is ignored, so the
        // ready ad is reported once.
        m_isLoading = false;
        return;
    }
    m_isLoading = true;
    // Without the quick check nothing here limits the wait, and loading lasts until the fan-out
    // reports.
    if (armQuickCheck) {
        m_side.sideCancel("");
        m_side.sideLater("quickLoadAdTimeout", kQuickLoadTimeout, [this] { quickLoadAdTimeout(); });
    }
}

void Y4AppOnboardAdCore::quickLoadAdTimeout() {
    // From here the fan-out's load reports are ignored, so a late one cannot add a second outcome
    // to the one given below.
    m_isLoading = false;
    networkAdCoresQuickCheck(m_side, "AppOnboard rewarded: ", isReady());
}

bool Y4AppOnboardAdCore::display() {
    if (!isReady() || !isAdPlayable())
        return false;
    Y4AppOnboardDelegateWrapper::library()->show(*zone(), m_side.sideParent());
    return true;
}

void Y4AppOnboardAdCore::adDidLoad() {
    if (!m_isLoading)
        return;
    m_isLoading = false;
    // The outcome is in: the quick check must not report it a second time.
    m_side.sideCancel("");
    m_side.sideReady();
}

void Y4AppOnboardAdCore::adFailedToLoad() {
    if (!m_isLoading)
        return;
    // The flag is lowered and the calls are cancelled before the side hears of it. If sideFailed()
    // starts another load, that load's flag and quick check must not be wiped afterwards.
    m_isLoading = false;
    m_side.sideCancel("");
    m_side.sideFailed();
}

// ---- Unity Ads ------------------------------------------------------------------------------

Y4UnityAdsAdCore::Y4UnityAdsAdCore(Y4NetworkAdSide& side, std::string placement)
    : m_side(side), m_placement(std::move(placement)) {}

bool Y4UnityAdsAdCore::isReady() const {
    return Y4UnityAdsDelegateWrapper::library()->isReady(m_placement);
}

void Y4UnityAdsAdCore::beginLoad(std::function<void()> quickCheck) {
    m_isLoading = true;
    // Clears the timer of an earlier request, which would otherwise cut this one's second short.
    m_side.sideCancel("");
    m_side.sideLater("quickLoadAdTimeout", kQuickLoadTimeout, std::move(quickCheck));
}

bool Y4UnityAdsAdCore::display() {
    if (!isReady())
        return false;
    // Raised before show(), so that an error reported during that call passes the guard in
    // error().
    m_isDisplaying = true;
    Y4UnityAdsDelegateWrapper::library()->show(m_placement, m_side.sideParent());
    return true;
}

void Y4UnityAdsAdCore::ready() {
    // Readiness reported outside a load, for instance after the quick check has ended it, is not
    // passed on.
    if (!m_isLoading)
        return;
    m_isLoading = false;
    m_side.sideCancel("");
    m_side.sideReady();
}

void Y4UnityAdsAdCore::error(int code) {
    // Errors matter during a load and during a showing; at other times they are dropped.
    if (!m_isLoading && !m_isDisplaying)
        return;
    m_side.sideCancel("");
    m_isLoading = false;
    // Code 3 counts as a showing, so the side hears sideWillBeShown(); a code such as 1 becomes
    // sideFailed(). The displaying flag is left for finish() to lower.
    if (code == kErrorShowing)
        m_side.sideWillBeShown();
    else
        m_side.sideFailed();
}

bool Y4UnityAdsAdCore::finish() {
    m_side.sideCancel("");
    // The old value is returned and the flag cleared, so a second finish report for the same
    // showing gets false.
    const bool was = m_isDisplaying;
    m_isDisplaying = false;
    return was;
}

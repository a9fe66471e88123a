/*
 * Passes the callbacks of four simulated ad libraries on to the app's rewarded and interstitial
 * adapters. Each network has one shared wrapper, made on the first sharedWrapper call; once it is
 * the library's delegate, it gets the simRewarded calls for both kinds of ad and uses the
 * placement to pick the side. Vungle and AppOnboard read their ids from configuration lists and
 * start the library here, while Unity Ads and Chartboost compare against constant placement names.
 * Chartboost differs in keeping a list of adapters, which hear events together and can be asked
 * for permission.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdDelegateWrappers.h"

#include <algorithm>

#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderKeys.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"

namespace {

// Each type T gets its own slot. It is returned by reference so that sharedWrapper can fill it and
// resetForTests can empty it, after which the next sharedWrapper call makes a new wrapper.
template <class T> std::shared_ptr<T>& wrapperSlot() {
    // For the process, never torn down: shared adapters that other statics hold leave their fan-out
    // when those go at exit. Main thread only.
    static auto* wrapper = new std::shared_ptr<T>();
    return *wrapper;
}

// Accepts an id written as a string or as a number: "123" and 123 both give the text 123. A
// missing key or another type, such as null or a boolean, counts as no id.
std::optional<std::string> stringOf(const nlohmann::json& ids, const char* key) {
    auto it = ids.find(key);
    if (it == ids.end())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number())
        return it->dump();
    return std::nullopt;
}

// Ids from the rewarded list, then the interstitial list, whose app id wins.
void idsFromLists(const std::optional<nlohmann::json>& rewardedIds,
                  const std::optional<nlohmann::json>& interstitialIds, std::optional<std::string>& appId,
                  std::optional<std::string>& rewarded, std::optional<std::string>& interstitial) {
    if (const auto& ids = rewardedIds) {
        appId = stringOf(*ids, "appId");
        rewarded = stringOf(*ids, "placement");
    }
    if (const auto& ids = interstitialIds) {
        // Replaces the app id only if this list has one: A from the rewarded list and B here give
        // B, while A and nothing here keep A.
        if (auto a = stringOf(*ids, "appId"))
            appId = a;
        interstitial = stringOf(*ids, "placement");
    }
}

// The rewarded placement comes first and a missing one is skipped; AppOnboard loads its zones in
// this order.
std::vector<std::string> placementList(const std::optional<std::string>& rewarded,
                                       const std::optional<std::string>& interstitial) {
    std::vector<std::string> list;
    if (rewarded)
        list.push_back(*rewarded);
    if (interstitial)
        list.push_back(*interstitial);
    return list;
}

} // namespace

// ---- Vungle ---------------------------------------------------------------------------------

std::shared_ptr<Y4VungleDelegateWrapper> Y4VungleDelegateWrapper::sharedWrapper() {
    auto& w = wrapperSlot<Y4VungleDelegateWrapper>();
    if (!w) {
        Y4AdLogSystem::logToFile("Y4VungleWrapper: sharedWrapper");
        w = std::make_shared<Y4VungleDelegateWrapper>();
        // The ids are read once for each new wrapper; later sharedWrapper calls don't look at the
        // configuration again.
        w->fillIdAndPlacements();
    }
    return w;
}

std::shared_ptr<Y4SimulatedRewardedLibrary> Y4VungleDelegateWrapper::library() {
    return Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
}

void Y4VungleDelegateWrapper::resetForTests() {
    wrapperSlot<Y4VungleDelegateWrapper>().reset();
}

// The lists come first, and the fallbacks then fill just the values still missing, each on its
// own. A list that gives only a rewarded placement keeps it, and the app id and interstitial
// placement are looked up in the fallbacks, unless hardcoded placements are disabled.
void Y4VungleDelegateWrapper::fillIdAndPlacements() {
    idsFromLists(Y4AdManagerHelper::getVungleRewardedVideoIDs(), Y4AdManagerHelper::getVungleInterstitialIDs(), m_appId,
                 m_rewardedPlacement, m_interstitialPlacement);
    if (Y4AdManager::areHarcodedPlacementsDisabled())
        return;
    if (!m_appId)
        m_appId = Y4AdRewardsProviderKeys::getVungleAppId();
    if (!m_interstitialPlacement)
        m_interstitialPlacement = Y4AdManager::getAdsSiteId("vungle_interstitial_placement");
    if (!m_rewardedPlacement)
        m_rewardedPlacement = Y4AdRewardsProviderKeys::getVungleRVPlacement();
}

// Needs an app id and at least one placement; otherwise it returns false before touching the
// library. True means only that the start was made: m_started is set by vungleSDKDidInitialize on
// a later turn.
bool Y4VungleDelegateWrapper::initVungleSDK() {
    Y4AdLogSystem::logToFile("Y4VungleWrapper: initVungleSDK");
    if (!m_appId || (!m_rewardedPlacement && !m_interstitialPlacement))
        return false;
    m_startedPlacements = placementList(m_rewardedPlacement, m_interstitialPlacement);
    auto lib = library();
    lib->start(*m_appId);
    // The library is given the shared pointer from the slot rather than this, so the method has to
    // be called on the instance from sharedWrapper.
    lib->setDelegate(wrapperSlot<Y4VungleDelegateWrapper>());
    // The library reports its start on a later turn.
    std::weak_ptr<Y4VungleDelegateWrapper> weak = wrapperSlot<Y4VungleDelegateWrapper>();
    // Holds the wrapper weakly: if it is gone before this turn comes, as after resetForTests, the
    // report is dropped.
    m_startReports += pf::RunLoop::main().after(0, [weak] {
        if (auto self = weak.lock())
            self->vungleSDKDidInitialize();
    });
    return true;
}

void Y4VungleDelegateWrapper::vungleSDKDidInitialize() {
    m_started = true;
    auto lib = library();
    // The library caches the rewarded placement on its own once it runs.
    if (m_rewardedPlacement)
        lib->load(*m_rewardedPlacement);
    if (m_startLoadingInterstitial && m_interstitialPlacement)
        lib->load(*m_interstitialPlacement);
}

void Y4VungleDelegateWrapper::vungleSDKFailedToInitializeWithError(const pf::Error& error) {
    m_started = false;
    m_error = error;
}

// Finds the adapter for a placement and tells through rewarded which of its two families of
// callbacks to use. The rewarded test comes first, so a placement used for both goes to the
// rewarded side. The result is null for an unknown placement and for a side with no adapter, and
// callers then drop the event.
std::shared_ptr<Y4VungleAdapterDelegate> Y4VungleDelegateWrapper::sideFor(const std::string& placement,
                                                                          bool& rewarded) const {
    rewarded = m_rewardedPlacement && placement == *m_rewardedPlacement;
    if (rewarded)
        return m_RVDelegate;
    if (m_interstitialPlacement && placement == *m_interstitialPlacement)
        return m_ISDelegate;
    return nullptr;
}

// A load is passed on as a change of playability to true; a failure or the loss of an ad gives
// false through the same callbacks, so the adapter follows one state and gets no error code.
void Y4VungleDelegateWrapper::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& placement) {
    Y4AdLogSystem::logToFile("Y4VungleWrapper: vungleAdPlayabilityUpdate: 1 placement: " + placement);
    bool rewarded = false;
    if (auto side = sideFor(placement, rewarded))
        rewarded ? side->vungleRewardedVideoPlayableChanged(true) : side->vungleInterstitialPlayableChanged(true);
}

void Y4VungleDelegateWrapper::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& placement, int, bool) {
    Y4AdLogSystem::logToFile("Y4VungleWrapper: vungleAdPlayabilityUpdate: 0 placement: " + placement);
    bool rewarded = false;
    if (auto side = sideFor(placement, rewarded))
        rewarded ? side->vungleRewardedVideoPlayableChanged(false) : side->vungleInterstitialPlayableChanged(false);
}

void Y4VungleDelegateWrapper::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& placement) {
    Y4AdLogSystem::logToFile("Y4VungleWrapper: vungleWillShowAdForPlacementID: " + placement);
    bool rewarded = false;
    if (auto side = sideFor(placement, rewarded))
        rewarded ? side->vungleWillShowRewardedVideo() : side->vungleWillShowInterstitial();
}

void Y4VungleDelegateWrapper::simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& placement,
                                                   bool completed) {
    Y4AdLogSystem::logToFile("Y4VungleWrapper: vungleWillCloseAdWithViewInfo: " + placement);
    const nlohmann::json info = {{"completedView", completed}};
    bool rewarded = false;
    if (auto side = sideFor(placement, rewarded))
        rewarded ? side->vungleWillCloseRewardedVideoWithInfo(info) : side->vungleWillCloseInterstitialWithInfo(info);
}

// Closing starts the cycle again: the result of this load comes back through simRewardedDidLoad or
// simRewardedDidFail.
void Y4VungleDelegateWrapper::simRewardedDidClose(Y4SimulatedRewardedLibrary& lib, const std::string& placement) {
    // The library caches the next ad for a placement it has just played.
    lib.load(placement);
}

void Y4VungleDelegateWrapper::simRewardedDidLoseAd(Y4SimulatedRewardedLibrary&, const std::string& placement) {
    Y4AdLogSystem::logToFile("Y4VungleWrapper: vungleAdPlayabilityUpdate: 0 placement: " + placement);
    bool rewarded = false;
    if (auto side = sideFor(placement, rewarded))
        rewarded ? side->vungleRewardedVideoPlayableChanged(false) : side->vungleInterstitialPlayableChanged(false);
}

// ---- AppOnboard -----------------------------------------------------------------------------

std::shared_ptr<Y4AppOnboardDelegateWrapper> Y4AppOnboardDelegateWrapper::sharedWrapper() {
    auto& w = wrapperSlot<Y4AppOnboardDelegateWrapper>();
    if (!w) {
        Y4AdLogSystem::logToFile("Y4AppOnboardWrapper: sharedWrapper");
        w = std::make_shared<Y4AppOnboardDelegateWrapper>();
        w->fillIdAndPlacements();
    }
    return w;
}

std::shared_ptr<Y4SimulatedRewardedLibrary> Y4AppOnboardDelegateWrapper::library() {
    return Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
}

void Y4AppOnboardDelegateWrapper::resetForTests() {
    wrapperSlot<Y4AppOnboardDelegateWrapper>().reset();
}

// Unlike Vungle there are no fallbacks: without ids in the lists, initAppOnboardSDK returns false.
void Y4AppOnboardDelegateWrapper::fillIdAndPlacements() {
    idsFromLists(Y4AdManagerHelper::getAppOnboardRewardedVideoIDs(), Y4AdManagerHelper::getAppOnboardInterstitialIDs(),
                 m_appId, m_rewardedZone, m_interstitialZone);
}

bool Y4AppOnboardDelegateWrapper::initAppOnboardSDK() {
    Y4AdLogSystem::logToFile("Y4AppOnboardWrapper: initAppOnboardSDK");
    if (!m_appId || (!m_rewardedZone && !m_interstitialZone))
        return false;
    auto lib = library();
    lib->start(*m_appId);
    lib->setDelegate(wrapperSlot<Y4AppOnboardDelegateWrapper>());
    m_started = true;
    // The library downloads its zones' presentations once it runs.
    for (const auto& zone : placementList(m_rewardedZone, m_interstitialZone))
        lib->load(zone);
    return true;
}

// As with Vungle, rewarded is tested first and an unknown zone gives null. No flag is needed,
// since both sides share one set of callbacks.
std::shared_ptr<Y4AppOnboardAdapterDelegate> Y4AppOnboardDelegateWrapper::sideFor(const std::string& zone) const {
    if (m_rewardedZone && zone == *m_rewardedZone)
        return m_RVDelegate;
    if (m_interstitialZone && zone == *m_interstitialZone)
        return m_ISDelegate;
    return nullptr;
}

void Y4AppOnboardDelegateWrapper::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& zone) {
    Y4AdLogSystem::logToFile("Y4AppOnboardWrapper: presentationReadyInZone: " + zone);
    if (auto side = sideFor(zone))
        side->adDidLoad();
}

// The zone is kept only in the error text; the report isn't sorted by side, so an adapter also
// hears failures of the other side's zone.
void Y4AppOnboardDelegateWrapper::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& zone, int code,
                                                     bool) {
    const pf::Error error{"AppOnboard", code, "presentation failed in zone " + zone};
    Y4AdLogSystem::logToFile("Y4AppOnboardWrapper: presentationFailed: " + error.description() + " permanent: 0");
    // Both sides hear it, the rewarded adapter first.
    auto rv = m_RVDelegate;
    // Both pointers are copied before the first call, so both adapters stay alive and are told
    // even if one unregisters while handling the error.
    auto is = m_ISDelegate;
    if (rv)
        rv->adFailedToLoadWithError(error);
    if (is)
        is->adFailedToLoadWithError(error);
}

void Y4AppOnboardDelegateWrapper::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& zone) {
    if (auto side = sideFor(zone))
        side->presentationWillBegin();
}

void Y4AppOnboardDelegateWrapper::simRewardedDidFinish(Y4SimulatedRewardedLibrary& lib, const std::string& zone,
                                                       bool completed) {
    if (auto side = sideFor(zone))
        side->presentationDidCompleteWithReachedEnd(completed, false);
    // The next presentation is loaded on finish, where Vungle waits for the close, and even if no
    // adapter is registered for the zone.
    lib.load(zone);
}

// ---- Unity Ads ------------------------------------------------------------------------------

std::shared_ptr<Y4UnityAdsDelegateWrapper> Y4UnityAdsDelegateWrapper::sharedWrapper() {
    auto& w = wrapperSlot<Y4UnityAdsDelegateWrapper>();
    if (!w)
        w = std::make_shared<Y4UnityAdsDelegateWrapper>();
    return w;
}

std::shared_ptr<Y4SimulatedRewardedLibrary> Y4UnityAdsDelegateWrapper::library() {
    return Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
}

void Y4UnityAdsDelegateWrapper::resetForTests() {
    wrapperSlot<Y4UnityAdsDelegateWrapper>().reset();
}

// The two placements are constants, so no ids have to be filled in first. Events for another
// placement are ignored.
void Y4UnityAdsDelegateWrapper::unityAdsReady(const std::string& placement) {
    if (placement == kInterstitialPlacement) {
        if (auto d = m_ISDelegate)
            d->unityAdsISReady();
    } else if (placement == kRewardedPlacement) {
        if (auto d = m_RVDelegate)
            d->unityAdsRVReady();
    }
}

void Y4UnityAdsDelegateWrapper::unityAdsDidStart(const std::string& placement) {
    if (placement == kInterstitialPlacement) {
        if (auto d = m_ISDelegate)
            d->unityAdsISDidStart();
    } else if (placement == kRewardedPlacement) {
        if (auto d = m_RVDelegate)
            d->unityAdsRVDidStart();
    }
}

void Y4UnityAdsDelegateWrapper::unityAdsDidFinish(const std::string& placement, int state) {
    if (placement == kInterstitialPlacement) {
        if (auto d = m_ISDelegate)
            d->unityAdsISDidFinish(state);
    } else if (placement == kRewardedPlacement) {
        if (auto d = m_RVDelegate)
            d->unityAdsRVDidFinish(state);
    }
}

// simRewardedDidFail passes on just the code, not the placement, so both sides hear every error,
// the interstitial one first.
void Y4UnityAdsDelegateWrapper::unityAdsDidError(int code) {
    auto is = m_ISDelegate;
    auto rv = m_RVDelegate;
    if (is)
        is->unityAdsISDidError(code);
    if (rv)
        rv->unityAdsRVDidError(code);
}

void Y4UnityAdsDelegateWrapper::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& placement) {
    unityAdsReady(placement);
}

void Y4UnityAdsDelegateWrapper::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int code, bool) {
    unityAdsDidError(code);
}

void Y4UnityAdsDelegateWrapper::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& placement) {
    unityAdsDidStart(placement);
}

void Y4UnityAdsDelegateWrapper::simRewardedDidFinish(Y4SimulatedRewardedLibrary& lib, const std::string& placement,
                                                     bool completed) {
    // The completed flag becomes one of two finish states, and the adapter hears it before the
    // next load begins.
    unityAdsDidFinish(placement, completed ? kFinishCompleted : kFinishSkipped);
    lib.load(placement);
}

// ---- Chartboost -----------------------------------------------------------------------------

std::shared_ptr<Y4CBDelegateWrapper> Y4CBDelegateWrapper::sharedWrapper() {
    auto& w = wrapperSlot<Y4CBDelegateWrapper>();
    if (!w)
        w = std::make_shared<Y4CBDelegateWrapper>();
    return w;
}

std::shared_ptr<Y4SimulatedRewardedLibrary> Y4CBDelegateWrapper::library() {
    return Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
}

void Y4CBDelegateWrapper::resetForTests() {
    wrapperSlot<Y4CBDelegateWrapper>().reset();
}

// The list holds weak pointers, so registering doesn't keep an adapter alive. One already listed
// isn't added again, or it would hear each event twice.
void Y4CBDelegateWrapper::addDelegate(const std::shared_ptr<Y4ChartboostAdapterDelegate>& d) {
    const bool listed = std::any_of(m_delegates.begin(), m_delegates.end(),
                                    [&](const std::weak_ptr<Y4ChartboostAdapterDelegate>& w) { return w.lock() == d; });
    if (!listed)
        m_delegates.push_back(d);
}

// The raw pointer is compared and never dereferenced, so an adapter can call this from its
// destructor: its weak entry has expired by then and goes with the other expired ones.
void Y4CBDelegateWrapper::removeDelegate(const Y4ChartboostAdapterDelegate* d) {
    std::erase_if(m_delegates, [&](const std::weak_ptr<Y4ChartboostAdapterDelegate>& w) {
        auto p = w.lock();
        return !p || p.get() == d;
    });
}

std::vector<std::shared_ptr<Y4ChartboostAdapterDelegate>> Y4CBDelegateWrapper::live() const {
    // A copy, held for the whole report: an adapter may register or leave while it hears it.
    std::vector<std::shared_ptr<Y4ChartboostAdapterDelegate>> list;
    for (const auto& w : m_delegates)
        if (auto p = w.lock())
            list.push_back(std::move(p));
    return list;
}

// Asks the adapters in the order they registered and takes the first real answer. An empty
// optional passes the question on: nothing, true, false gives true, and the third adapter isn't
// asked. If nobody answers, the result is false, so an adapter has to agree explicitly.
bool Y4CBDelegateWrapper::ask(std::optional<bool> (Y4ChartboostAdapterDelegate::*query)()) {
    for (const auto& d : live())
        if (auto answer = ((*d).*query)())
            return *answer;
    return false;
}

bool Y4CBDelegateWrapper::shouldRequestInterstitial() {
    return ask(&Y4ChartboostAdapterDelegate::shouldRequestInterstitial);
}

bool Y4CBDelegateWrapper::shouldDisplayInterstitial() {
    return ask(&Y4ChartboostAdapterDelegate::shouldDisplayInterstitial);
}

bool Y4CBDelegateWrapper::shouldDisplayRewardedVideo() {
    return ask(&Y4ChartboostAdapterDelegate::shouldDisplayRewardedVideo);
}

void Y4CBDelegateWrapper::cacheInterstitial() {
    if (!shouldRequestInterstitial())
        return;
    auto lib = library();
    // The kind is set before the load, so it is in place when the library handles the request.
    lib->setPlacementKind(kInterstitialLocation, "interstitial");
    lib->load(kInterstitialLocation);
}

namespace {
// Any location other than kInterstitialLocation is handled as rewarded.
bool isInterstitial(const std::string& location) {
    return location == Y4CBDelegateWrapper::kInterstitialLocation;
}
} // namespace

bool Y4CBDelegateWrapper::simRewardedShouldDisplay(Y4SimulatedRewardedLibrary&, const std::string& location) {
    return isInterstitial(location) ? shouldDisplayInterstitial() : shouldDisplayRewardedVideo();
}

void Y4CBDelegateWrapper::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& location) {
    // The interstitial side learns of its cache by polling.
    if (!isInterstitial(location))
        forEach([](Y4ChartboostAdapterDelegate& d) { d.didCacheRewardedVideo(); });
}

void Y4CBDelegateWrapper::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& location, int code, bool) {
    if (isInterstitial(location))
        forEach([code](Y4ChartboostAdapterDelegate& d) { d.didFailToLoadInterstitial(code); });
    else
        forEach([code](Y4ChartboostAdapterDelegate& d) { d.didFailToLoadRewardedVideo(code); });
}

// The display of an interstitial isn't passed on; its adapters hear only of a failed load and of
// the close.
void Y4CBDelegateWrapper::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& location) {
    if (!isInterstitial(location))
        forEach([](Y4ChartboostAdapterDelegate& d) { d.didDisplayRewardedVideo(); });
}

// A video that ended early gives no completion, and its adapters then hear only the dismissal and
// the close.
void Y4CBDelegateWrapper::simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string& location,
                                               bool completed) {
    if (completed && !isInterstitial(location))
        forEach([](Y4ChartboostAdapterDelegate& d) { d.didCompleteRewardedVideo(1); });
}

void Y4CBDelegateWrapper::simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string& location) {
    // Two passes, so the adapters have all heard the dismissal before the first one hears the
    // close; a single pass would mix the two. No new ad is loaded here, unlike for the other
    // networks.
    if (isInterstitial(location)) {
        forEach([](Y4ChartboostAdapterDelegate& d) { d.didDismissInterstitial(); });
        forEach([](Y4ChartboostAdapterDelegate& d) { d.didCloseInterstitial(); });
        return;
    }
    forEach([](Y4ChartboostAdapterDelegate& d) { d.didDismissRewardedVideo(); });
    forEach([](Y4ChartboostAdapterDelegate& d) { d.didCloseRewardedVideo(); });
}

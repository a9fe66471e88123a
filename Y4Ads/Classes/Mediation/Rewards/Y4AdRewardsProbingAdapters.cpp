/*
 * Fits six ad networks to one provider contract: loadAd returns false when the network cannot be
 * tried, and otherwise true, with the outcome following as a ready or failed report. A load
 * registers the adapter as a delegate, starts the library if that is still due, and then waits for
 * a library callback or a timed look at the library's state. Loading flags decide whether a late
 * answer still belongs to a load, so they are cleared before the outcome is reported. Where one
 * callback carries both a reward and a dismissal, the reward goes out first.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProbingAdapters.h"

#include "Platform/Core/Date.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsController.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderKeys.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

template <class I, class Self> std::shared_ptr<I> adRewardsProbingAdaptersAs(Self* self) {
    return std::shared_ptr<I>(self->shared_from_this(), static_cast<I*>(self));
}

void adRewardsProbingAdaptersLog(const std::string& line) {
    Y4AdLogSystem::logToFile(line);
}

// A quick check's outcome goes to the ad log and the debug overlay.
void logOutcome(const std::string& line) {
    Y4AdLogSystem::logToFile(line);
    Y4AdDebugView::logEvent(line);
}

// Compares addresses, so only the very instance the controller holds counts. If the controller has
// no current provider the answer is false.
bool isControllerCurrent(const Y4AdRewardsProviderBase* provider) {
    return Y4AdRewardsController::sharedController()->currentProvider().get() == provider;
}

} // namespace

void Y4AdRewardsLibraryAdapter::sideCancel(const std::string& operation) {
    if (operation.empty())
        cancelPendingCalls();
    else
        pf::RunLoop::main().cancelPreviousPerformRequests(this, operation);
}

// ---- Vungle ---------------------------------------------------------------------------------

Y4AdRewardsVungle::Y4AdRewardsVungle() : m_core(*this, false, "Vungle rewarded: ") {}

std::shared_ptr<Y4AdRewardsVungle> Y4AdRewardsVungle::sharedVungle() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsVungle>();
}

bool Y4AdRewardsVungle::initVungle() {
    auto wrapper = Y4VungleDelegateWrapper::sharedWrapper();
    // The wrapper keeps the started state, not this adapter, so a start made through the wrapper
    // by other code counts here too.
    if (wrapper->wasInitialized())
        return false;
    adRewardsProbingAdaptersLog("Vungle rewarded: initVungle");
    wrapper->initVungleSDK();
    return true;
}

bool Y4AdRewardsVungle::isiOSVersionSupported() {
    return !Y4AdManagerHelper::isiOS7();
}

bool Y4AdRewardsVungle::loadAd() {
    if (Y4AdManagerHelper::isiOS7())
        return false;
    auto wrapper = Y4VungleDelegateWrapper::sharedWrapper();
    // Registered before initVungle, so that a report raised during the start already has its
    // receiver.
    wrapper->addRVDelegate(adRewardsProbingAdaptersAs<Y4VungleAdapterDelegate>(this));
    if (!m_core.placement())
        return false;
    const bool started = initVungle();
    // When the core answers true the load is settled as far as this method goes, and no quick
    // check is armed.
    if (m_core.beginLoad())
        return true;
    // The load that starts the library waits for its playability report instead.
    if (!started) {
        // Drops a check left by an earlier load. Loads at 0 s and 0.4 s thus leave one check at
        // 1.4 s, instead of a first one at 1.0 s that would judge the second load too early.
        cancelPendingCalls();
        performLater("quickLoadAdTimeout", 1, [this] { quickLoadAdTimeout(); });
    }
    return true;
}

void Y4AdRewardsVungle::quickLoadAdTimeout() {
    m_core.quickCheck();
}

bool Y4AdRewardsVungle::displayAd() {
    return m_core.display();
}

void Y4AdRewardsVungle::vungleWillShowRewardedVideo() {
    adRewardsProbingAdaptersLog("Vungle rewarded: vungleWillShowRewardedVideo");
    reportWillBeShown();
}

void Y4AdRewardsVungle::vungleWillCloseRewardedVideoWithInfo(const nlohmann::json& info) {
    adRewardsProbingAdaptersLog("Vungle rewarded: vungleWillCloseRewardedVideoWithInfo " + info.dump());
    // The library may say a completed view as a boolean or as a number (non-zero for yes).
    if (pf::booleanMember(info, "completedView"))
        reportReward();
    // Sent for every close, after the reward if there was one; a view that was not completed gives
    // the dismissal alone.
    reportDismissed();
}

// Sorts a readiness change into three cases, in this order: a ready ad was lost, nobody is waiting
// for an answer, or a running load gets its answer. The pending quick check is dropped first in
// all three, because this report brings the news the check was meant to fetch.
void Y4AdRewardsVungle::vungleRewardedVideoPlayableChanged(bool playable) {
    cancelPendingCalls();
    if (m_core.lostReadyAd(playable, isControllerCurrent(this))) {
        // The ready ad went stale: the controller decides whether a new sequence is due.
        Y4AdRewardsController::sharedController()->loadNewRewardedAdIfAppropriate();
        // Ends here so that the lost ad is not also handled as the answer to a load.
        return;
    }
    if (!m_core.isLoading()) {
        adRewardsProbingAdaptersLog("Vungle rewarded: vungleRewardedVideoPlayableChanged while not loading");
        return;
    }
    adRewardsProbingAdaptersLog("Vungle rewarded: vungleRewardedVideoPlayableChanged: " +
                                std::to_string(playable ? 1 : 0) + " cached: " + std::to_string(isReady() ? 1 : 0));
    m_core.playableChangedWhileLoading(playable);
}

// ---- Supersonic -----------------------------------------------------------------------------

namespace {
// Returns a reference to the one static flag, so that initSupersonicWithAppKey can set it and
// resetForTests can clear it.
bool& supersonicInitCalled() {
    static bool called = false; // once per process; main thread only
    return called;
}
} // namespace

std::shared_ptr<Y4AdRewardsSupersonic> Y4AdRewardsSupersonic::sharedSupersonic() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsSupersonic>();
}

void Y4AdRewardsSupersonic::resetForTests() {
    supersonicInitCalled() = false;
}

bool Y4AdRewardsSupersonic::initSupersonicWithAppKey(const std::optional<std::string>& key) {
    if (supersonicInitCalled())
        return false;
    supersonicInitCalled() = true;
    // A first call without a key still counts as the one call, since the flag is already set.
    // loadAd therefore rules out a missing key before it comes here.
    if (!key)
        return false;
    auto lib = Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
    lib->startWithUserId(*key, pf::DeviceIdentifiers::advertisingIdentifier().value_or(""));
    // Once started the library fetches its rewarded video on its own.
    lib->load(sharedSupersonic()->placement());
    return true;
}

std::optional<std::string> Y4AdRewardsSupersonic::appKey() const {
    return idFromParamsOr("appId", Y4AdRewardsProviderKeys::getSupersonicAppKey());
}

std::string Y4AdRewardsSupersonic::placement() const {
    // The default is already the fallback inside idFromParamsOr; the trailing value_or only
    // unwraps the optional, so callers always get a plain string.
    return idFromParamsOr("placement", std::string("DefaultRewardedVideo")).value_or("DefaultRewardedVideo");
}

bool Y4AdRewardsSupersonic::loadAd() {
    const auto key = appKey();
    if (Y4AdManagerHelper::isiOS7() || !key)
        return false;
    auto lib = Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
    // The delegate has to be in place before the start below, because that start also issues a
    // load whose answer needs a receiver.
    lib->setDelegate(adRewardsProbingAdaptersAs<Y4SimulatedRewardedLibrary::Delegate>(this));
    // The adapter is the library's log delegate too.
    lib->setLogSink([](const std::string& line) { adRewardsProbingAdaptersLog("Supersonic: " + line); });
    const bool started = initSupersonicWithAppKey(key);
    // An ad already held settles the load at once: the loading flag is not raised and no check is
    // armed.
    if (lib->isReady(placement())) {
        reportReadySoon();
        return true;
    }
    m_isLoading = true;
    // Only a load on a library started earlier gets the one-second check. The load that starts the
    // library stays in the loading state until the library reports a change of availability.
    if (!started) {
        cancelPendingCalls();
        performLater("quickLoadAdTimeout", 1, [this] { quickLoadAdTimeout(); });
    }
    return true;
}

// Settles the load by what the library holds at this moment. The flag is cleared first, so an
// availability change that comes afterwards is logged and goes no further, instead of giving the
// same load a second outcome.
void Y4AdRewardsSupersonic::quickLoadAdTimeout() {
    adRewardsProbingAdaptersLog("Supersonic: quickLoadAdTimeout");
    m_isLoading = false;
    if (Y4SimulatedRewardedLibrary::forNetwork(kNetwork)->isReady(placement())) {
        logOutcome("Supersonic: quickLoadAdTimeout: Ready");
        reportReady();
    } else {
        logOutcome("Supersonic: quickLoadAdTimeout: Failed");
        reportFailed();
    }
}

// Settles a running load from the library's report. Success needs both the reported flag and the
// library's own answer for this placement: available 1 with isReady 0 is reported as a failure.
void Y4AdRewardsSupersonic::rewardedVideoHasChangedAvailability(bool available) {
    const bool has = Y4SimulatedRewardedLibrary::forNetwork(kNetwork)->isReady(placement());
    adRewardsProbingAdaptersLog("Supersonic: rewardedVideoHasChangedAvailability: " +
                                std::to_string(available ? 1 : 0) + " available: " + std::to_string(has ? 1 : 0));
    cancelPendingCalls();
    if (!m_isLoading) {
        adRewardsProbingAdaptersLog("Supersonic: rewardedVideoHasChangedAvailability while not loading");
        return;
    }
    // Cleared before the report, not after it: if the report leads straight to a new load,
    // clearing afterwards would wipe the flag that load has just set.
    m_isLoading = false;
    if (available && has)
        reportReady();
    else
        reportFailed();
}

bool Y4AdRewardsSupersonic::displayAd() {
    auto lib = Y4SimulatedRewardedLibrary::forNetwork(kNetwork);
    // Asked again at display time, since an ad reported ready earlier may be gone by now. False
    // here means nothing was shown and no callback will follow from this call.
    if (!lib->isReady(placement()))
        return false;
    lib->show(placement(), parentController());
    return true;
}

void Y4AdRewardsSupersonic::rewardedVideoDidReceiveReward() {
    adRewardsProbingAdaptersLog("Supersonic: didReceiveRewardForPlacement");
    reportReward();
}

void Y4AdRewardsSupersonic::rewardedVideoDidFailToShowWithError(const std::string& error) {
    adRewardsProbingAdaptersLog("Supersonic: rewardedVideoDidFailToShowWithError: " + error);
    reportFailed();
}

void Y4AdRewardsSupersonic::rewardedVideoDidOpen() {
    adRewardsProbingAdaptersLog("Supersonic: rewardedVideoDidOpen");
    reportWillBeShown();
}

void Y4AdRewardsSupersonic::rewardedVideoDidClose() {
    adRewardsProbingAdaptersLog("Supersonic: rewardedVideoDidClose");
    performLater("adRewardsAdDissmised", 0.4, [this] { reportDismissed(); });
}

// A finished load and a failed one both become a change of availability, so a single method
// decides the outcome. The error code and the no-fill mark are dropped on the way.
void Y4AdRewardsSupersonic::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) {
    rewardedVideoHasChangedAvailability(true);
}

void Y4AdRewardsSupersonic::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int, bool) {
    rewardedVideoHasChangedAvailability(false);
}

void Y4AdRewardsSupersonic::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) {
    rewardedVideoDidOpen();
}

// A video left early passes through here without any report; only its close is then heard.
void Y4AdRewardsSupersonic::simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string&, bool completed) {
    if (completed)
        rewardedVideoDidReceiveReward();
}

void Y4AdRewardsSupersonic::simRewardedDidClose(Y4SimulatedRewardedLibrary& lib, const std::string& placement) {
    rewardedVideoDidClose();
    lib.load(placement); // the library fetches its next video on its own
}

// ---- Domob ----------------------------------------------------------------------------------

Y4AdRewardsDomob::Y4AdRewardsDomob() : m_core(*this, "DomobRewarded: ", "", "rewarded") {}

std::shared_ptr<Y4AdRewardsDomob> Y4AdRewardsDomob::sharedDomob() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsDomob>();
}

// Both halves are needed. The library may answer after the controller has moved on to another
// provider, or after the quick check has already settled the load; in either case the answer must
// not be reported as this load's outcome.
bool Y4AdRewardsDomob::currentAndLoading() const {
    return isControllerCurrent(this) && m_core.isLoading();
}

bool Y4AdRewardsDomob::loadAd() {
    const auto publisher = idFromParamsOr("publisherId", Y4AdRewardsProviderKeys::getDoMobId());
    if (!publisher)
        return false;
    adRewardsProbingAdaptersLog("DomobRewarded: requesting a new ad");
    // A true answer is reported as ready right here. Otherwise the outcome comes from the
    // library's callbacks or from quickLoadAdTimeout, which the core receives as a function to
    // call.
    if (m_core.startRequest(*publisher, adRewardsProbingAdaptersAs<Y4SimulatedRewardedLibrary::Delegate>(this),
                            "already loaded", [this] { quickLoadAdTimeout(); }))
        reportReadySoon();
    return true;
}

void Y4AdRewardsDomob::quickLoadAdTimeout() {
    adRewardsProbingAdaptersLog("DomobRewarded: quickLoadAdTimeout");
    cancelPendingCalls();
    // Cleared before the report, so that currentAndLoading turns away a library answer arriving
    // after this check.
    m_core.setLoading(false);
    if (m_core.isReady()) {
        logOutcome("DomobRewarded: quickLoadAdTimeout: Ready");
        reportReady();
    } else {
        logOutcome("DomobRewarded: quickLoadAdTimeout: Failed");
        reportFailed();
    }
}

bool Y4AdRewardsDomob::displayAd() {
    return m_core.display();
}

void Y4AdRewardsDomob::loadFinished(bool loaded) {
    adRewardsProbingAdaptersLog("DomobRewarded: loadFinished: " + std::to_string(loaded ? 1 : 0));
    // Stored before the test below, so that the state of a late ad is kept even when nobody is
    // told. If the quick check has failed the load and the video finishes afterwards, the core is
    // marked ready but no report goes out.
    m_core.setReady(loaded);
    if (!currentAndLoading())
        return;
    cancelPendingCalls();
    m_core.setLoading(false);
    if (loaded)
        reportReadySoon();
    else
        reportFailed();
}

void Y4AdRewardsDomob::loadFailedWithError(const std::string& error) {
    adRewardsProbingAdaptersLog("DomobRewarded: loadFailedWithError: " + error);
    if (!currentAndLoading())
        return;
    cancelPendingCalls();
    m_core.setLoading(false);
    reportFailed();
}

void Y4AdRewardsDomob::availabilityAnswered(bool available) {
    adRewardsProbingAdaptersLog("DomobRewarded: availabilityAnswered: " + std::to_string(available ? 1 : 0));
    // A positive answer changes nothing: it is loadFinished that marks the ad ready and ends the
    // load.
    if (available)
        return;
    // Like loadFinished, this updates the ready mark even when the adapter is not current or not
    // loading; only the report depends on that.
    m_core.setReady(false);
    if (!currentAndLoading())
        return;
    cancelPendingCalls();
    m_core.setLoading(false);
    reportFailed();
}

void Y4AdRewardsDomob::willPresent() {
    adRewardsProbingAdaptersLog("DomobRewarded: willPresent");
    // Allows one reward for this showing. videoCompleted takes the permission back, so a second
    // completion report for the same showing pays nothing.
    m_shouldIssueReward = true;
    reportWillBeShown();
}

void Y4AdRewardsDomob::didClose() {
    adRewardsProbingAdaptersLog("DomobRewarded: didClose");
    // The showing has used the ad up. The mark is dropped before the dismissal goes out, so code
    // reacting to the dismissal does not find the old ad still marked ready.
    m_core.setReady(false);
    reportDismissed();
}

void Y4AdRewardsDomob::videoCompleted() {
    adRewardsProbingAdaptersLog("DomobRewarded: videoCompleted");
    if (m_shouldIssueReward) {
        reportReward();
        m_shouldIssueReward = false;
    }
}

void Y4AdRewardsDomob::playingFailedWithError(const std::string& error) {
    adRewardsProbingAdaptersLog("DomobRewarded: playingFailedWithError: " + error);
    cancelPendingCalls();
    m_core.setLoading(false);
    reportFailed();
}

void Y4AdRewardsDomob::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) {
    loadFinished(true);
}

void Y4AdRewardsDomob::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int code, bool noFill) {
    // No fill takes the availability route, which also clears the ready mark. Any other failure
    // becomes an error text for the log, so code 3 arrives as "code 3".
    if (noFill)
        availabilityAnswered(false);
    else
        loadFailedWithError("code " + std::to_string(code));
}

void Y4AdRewardsDomob::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) {
    willPresent();
}

void Y4AdRewardsDomob::simRewardedDidFinish(Y4SimulatedRewardedLibrary&, const std::string&, bool completed) {
    if (completed)
        videoCompleted();
}

void Y4AdRewardsDomob::simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) {
    didClose();
}

// ---- Unity Ads ------------------------------------------------------------------------------

Y4AdRewardsUnityAds::Y4AdRewardsUnityAds() : m_core(*this, Y4UnityAdsDelegateWrapper::kRewardedPlacement) {}

std::shared_ptr<Y4AdRewardsUnityAds> Y4AdRewardsUnityAds::sharedInstance() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsUnityAds>();
}

// Runs on each load that has an app id, not just the first. The old observers are cancelled and
// the invalidate observer is made anew, while the library itself is started only if it is not
// running yet. Without an app id the adapter is left with no observers and the answer is false.
bool Y4AdRewardsUnityAds::initUnityAdsWithAppId(const std::optional<std::string>& appId) {
    auto self = sharedInstance();
    auto& center = pf::NotificationCenter::defaultCenter();
    self->m_invalidateObserver.cancel();
    self->m_terminateObserver.cancel();
    if (!appId)
        return false;
    // The observer is a member of the adapter, so a strong pointer in its callback could make the
    // adapter keep itself alive. The weak one turns the callback into a no-op once the adapter is
    // gone.
    std::weak_ptr<Y4AdRewardsUnityAds> weak = self;
    self->m_invalidateObserver =
        center.observe("y4_ad_unityads_invalidate_ad", nullptr, [weak](const pf::Notification&) {
            if (auto s = weak.lock())
                s->invalidateAd();
        });
    auto lib = Y4UnityAdsDelegateWrapper::library();
    if (lib->isStarted())
        return true;
    lib->start(*appId);
    // Set before the load below, so that the load's answer finds the wrapper.
    lib->setDelegate(Y4UnityAdsDelegateWrapper::sharedWrapper());
    // Once initialised the library caches its placements on its own.
    lib->load(Y4UnityAdsDelegateWrapper::kRewardedPlacement);
    return true;
}

bool Y4AdRewardsUnityAds::loadAd() {
    if (!Y4UnityAdsDelegateWrapper::library()->isSupported())
        return false;
    const auto appId = idFromParamsOr("appId", Y4AdRewardsProviderKeys::getUnityAdsId());
    if (!appId)
        return false;
    auto wrapper = Y4UnityAdsDelegateWrapper::sharedWrapper();
    // Joins the wrapper's fan-out before the library can be started, so the adapter does not miss
    // what the first load reports.
    wrapper->addRVDelegate(adRewardsProbingAdaptersAs<Y4UnityAdsAdapterDelegate>(this));
    initUnityAdsWithAppId(appId);
    // Needed although initUnityAdsWithAppId sets the delegate too: that method returns early,
    // before reaching its own setDelegate, when the library is already running.
    Y4UnityAdsDelegateWrapper::library()->setDelegate(wrapper);
    adRewardsProbingAdaptersLog("UnityAds initUnityAds: SDK simulated");
    adRewardsProbingAdaptersLog("UnityAds loadAd: waiting to load...");
    m_core.beginLoad([this] { quickLoadAdTimeout(); });
    return true;
}

void Y4AdRewardsUnityAds::quickLoadAdTimeout() {
    adRewardsProbingAdaptersLog("UnityAds: quickLoadAdTimeout");
    // The core must stop counting as loading before the outcome goes out, whichever way the
    // readiness test falls.
    m_core.setLoading(false);
    if (isReady()) {
        logOutcome("UnityAds: quickLoadAdTimeout - ad ready");
        reportReady();
    } else {
        logOutcome("UnityAds: quickLoadAdTimeout - ad not ready");
        reportFailed();
    }
}

bool Y4AdRewardsUnityAds::displayAd() {
    return m_core.display();
}

// Called when the invalidate notification arrives. An ad that is ready survives it; only without
// one is a failure reported.
void Y4AdRewardsUnityAds::invalidateAd() {
    if (isReady())
        return;
    adRewardsProbingAdaptersLog(
        "UnityAds: invalidating ad! Probably no fill was returned when loading interstitial ad!");
    reportFailed();
}

void Y4AdRewardsUnityAds::unityAdsRVReady() {
    adRewardsProbingAdaptersLog("UnityAds: unityAdsReady");
    m_core.ready();
}

void Y4AdRewardsUnityAds::unityAdsRVDidError(int code) {
    adRewardsProbingAdaptersLog("UnityAds: unityAdsDidError: " + std::to_string(code));
    m_core.error(code);
}

void Y4AdRewardsUnityAds::unityAdsRVDidStart() {
    adRewardsProbingAdaptersLog("UnityAds: unityAdsDidStart");
    // Watched only in an app that cannot multitask, where leaving the video may end the process
    // before unityAdsRVDidFinish arrives. The observer lasts for one showing: the finish or the
    // termination itself cancels it.
    if (!Y4Utils::isMultitaskingApp()) {
        m_terminateObserver =
            pf::NotificationCenter::defaultCenter().observe(pf::Application::kWillTerminateNotification, nullptr,
                                                            [this](const pf::Notification&) { appWillTerminate(); });
    }
    reportWillBeShown();
}

void Y4AdRewardsUnityAds::unityAdsRVDidFinish(int state) {
    adRewardsProbingAdaptersLog("UnityAds: unityAdsDidFinish: " + std::to_string(state));
    if (!Y4Utils::isMultitaskingApp())
        m_terminateObserver.cancel();
    // The core is told first, so that its state is up to date when the reward and dismissal
    // reports reach the controller.
    m_core.finish();
    // Any state other than completed, such as a skipped video, brings the dismissal alone.
    if (state == Y4UnityAdsDelegateWrapper::kFinishCompleted)
        reportReward();
    reportDismissed();
}

void Y4AdRewardsUnityAds::appWillTerminate() {
    // Cancelled first, so a repeated notification cannot pay the reward again.
    m_terminateObserver.cancel();
    // A user whose app ends during the video still gets the reward.
    reportReward();
}

// ---- AppOnboard -----------------------------------------------------------------------------

Y4AdRewardsAppOnboard::Y4AdRewardsAppOnboard() : m_core(*this, false) {}

std::shared_ptr<Y4AdRewardsAppOnboard> Y4AdRewardsAppOnboard::sharedAppOnboard() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsAppOnboard>();
}

bool Y4AdRewardsAppOnboard::initAppOnboard() {
    return Y4AppOnboardAdCore::initAppOnboard();
}

bool Y4AdRewardsAppOnboard::loadAd() {
    if (Y4AdManagerHelper::isiOS7())
        return false;
    // Tested before the adapter joins the wrapper and before the library is started, so with
    // 13-plus ads switched off this method touches neither.
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        adRewardsProbingAdaptersLog("AppOnboard rewarded: Age gate FAILED");
        return false;
    }
    // Without a zone there is nothing to ask the library for, so the load is refused before any
    // delegate is registered.
    if (!m_core.zone())
        return false;
    Y4AppOnboardDelegateWrapper::sharedWrapper()->addRVDelegate(
        adRewardsProbingAdaptersAs<Y4AppOnboardAdapterDelegate>(this));
    // Only the load that asked the library to start gives it a second; a running library reports itself.
    m_core.beginLoad(!initAppOnboard());
    return true;
}

void Y4AdRewardsAppOnboard::quickLoadAdTimeout() {
    m_core.quickLoadAdTimeout();
}

bool Y4AdRewardsAppOnboard::displayAd() {
    return m_core.display();
}

void Y4AdRewardsAppOnboard::adDidLoad() {
    adRewardsProbingAdaptersLog("AppOnboard rewarded: adDidLoad");
    m_core.adDidLoad();
}

void Y4AdRewardsAppOnboard::adFailedToLoadWithError(const pf::Error& error) {
    adRewardsProbingAdaptersLog("AppOnboard rewarded: adFailedToLoadWithError: " + error.description());
    m_core.adFailedToLoad();
}

void Y4AdRewardsAppOnboard::presentationWillBegin() {
    adRewardsProbingAdaptersLog("AppOnboard rewarded: presentationWillBegin");
    reportWillBeShown();
}

void Y4AdRewardsAppOnboard::presentationDidCompleteWithReachedEnd(bool reachedEnd, bool visitedStore) {
    adRewardsProbingAdaptersLog(
        "AppOnboard rewarded: presentationDidComplete reachedEnd: " + std::to_string(reachedEnd ? 1 : 0) +
        " visitedStore: " + std::to_string(visitedStore ? 1 : 0));
    // reachedEnd alone decides the reward; visitedStore is only logged.
    if (reachedEnd)
        reportReward();
    reportDismissed();
}

// ---- Chartboost -----------------------------------------------------------------------------

Y4AdRewardsChartboost::Y4AdRewardsChartboost()
    : m_core(*this, kLocation, "Chartboost: has cached rewarded ad after ") {}

std::shared_ptr<Y4AdRewardsChartboost> Y4AdRewardsChartboost::sharedChartboost() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsChartboost>();
}

bool Y4AdRewardsChartboost::loadAd() {
    const auto appId = idFromParamsOr("appId", Y4AdRewardsProviderKeys::getChartboostAppId());
    const auto signature = idFromParamsOr("appSignature", Y4AdRewardsProviderKeys::getChartboostSignature());
    // Both values are required. If either is missing, the load is refused before the adapter joins
    // the wrapper.
    if (!appId || !signature)
        return false;
    Y4CBDelegateWrapper::sharedWrapper()->addDelegate(adRewardsProbingAdaptersAs<Y4ChartboostAdapterDelegate>(this));
    adRewardsProbingAdaptersLog("ChartBoost: calling cache rewarded video");
    // The cache request is passed as a function, which leaves it to the core when to issue it. It
    // captures nothing, so it does not depend on the adapter's lifetime.
    m_core.startRequest(*appId, *signature, [] { Y4CBDelegateWrapper::library()->load(kLocation); });
    return true;
}

void Y4AdRewardsChartboost::startPollingLoop() {
    m_core.startPollingLoop();
}

void Y4AdRewardsChartboost::cancelPollingLoop() {
    m_core.cancelPollingLoop();
}

void Y4AdRewardsChartboost::cachePollingLoop() {
    m_core.cachePollingLoop();
}

// Takes the core's verdict once, so the logged and the returned value agree, and logs the cached
// state beside it because the two are separate questions to the core.
bool Y4AdRewardsChartboost::isAdReady() const {
    const bool ready = m_core.isAdReady();
    adRewardsProbingAdaptersLog("Chartboost: is ad ready: " + std::to_string(ready ? 1 : 0) +
                                " cached: " + std::to_string(m_core.isCached() ? 1 : 0));
    return ready;
}

bool Y4AdRewardsChartboost::displayAd() {
    // The && keeps the core from being asked to display when the verdict is no, and every attempt
    // leaves the readiness line in the log.
    return isAdReady() && m_core.display();
}

std::optional<bool> Y4AdRewardsChartboost::shouldDisplayRewardedVideo() {
    adRewardsProbingAdaptersLog("ChartBoost: shouldDisplayRewardedVideo");
    return m_core.shouldDisplay();
}

void Y4AdRewardsChartboost::didDisplayRewardedVideo() {
    // Log only: this callback sends no report to the controller, and neither does the click below.
    adRewardsProbingAdaptersLog("ChartBoost: didDisplayRewardedVideo");
}

void Y4AdRewardsChartboost::didFailToLoadRewardedVideo(int code) {
    // Code 6 is written out as no fill and others as their number, so code 5 gives "ChartBoost:
    // didFailToLoadRewardedVideo: 5". The text is for reading only; the core receives no code.
    m_core.didFailToLoad(code == 6 ? "ChartBoost: didFailToLoadRewardedVideo: NO FILL"
                                   : "ChartBoost: didFailToLoadRewardedVideo: " + std::to_string(code));
}

void Y4AdRewardsChartboost::didDismissRewardedVideo() {
    adRewardsProbingAdaptersLog("ChartBoost: didDismissRewardedVideo");
    m_core.didDismiss();
}

void Y4AdRewardsChartboost::didCloseRewardedVideo() {
    adRewardsProbingAdaptersLog("ChartBoost: didCloseRewardedVideo");
    m_core.didClose();
}

void Y4AdRewardsChartboost::didClickRewardedVideo() {
    adRewardsProbingAdaptersLog("ChartBoost: didClickRewardedVideo");
}

void Y4AdRewardsChartboost::didCompleteRewardedVideo(int) {
    adRewardsProbingAdaptersLog("ChartBoost: didCompleteRewardedVideo");
    // Goes straight to the base class without passing through the core. The amount the library
    // names is ignored.
    reportReward();
}

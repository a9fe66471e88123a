/*
 * Interstitial adapters that sit between the app's ad delegate and network libraries whose state
 * is shared by the process. A request looks up the network's ids, registers the adapter with the
 * library or its shared wrapper, and then starts a load. The answer comes back as a library
 * callback, a module notification or a delayed call, and ends in one of the four report methods,
 * which pass it to m_delegate. Most adapters keep their loading and ready state in m_core, which
 * reaches them through the side methods. Registration comes before loading, so that an early
 * answer finds its adapter.
 */
#include "Y4Ads/Classes/Mediation/Interstitials/Y4LibraryInterstitialAdapters.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"

namespace {

// Gives the library a pointer that shares ownership with the adapter. The delegate interface T is
// a separate base of the adapter, so a dynamic cast is needed. shared_from_this needs an object
// already held by a shared_ptr, which rules out use in constructors and destructors.
template <class T, class Self> std::shared_ptr<T> as(Self* self) {
    return std::dynamic_pointer_cast<T>(self->shared_from_this());
}

// Returned by reference, so callers both test and set the one flag.
bool& supersonicStarted() {
    static bool started = false; // for the process; main thread only
    return started;
}

bool& unityAdsStarted() {
    static bool started = false; // for the process; main thread only
    return started;
}

// The Leadbolt library's side of the simulation: it turns the library's load and show reports into
// its module notifications.
class LeadboltModules : public Y4SimulatedRewardedLibrary::Delegate {
public:
    // The relay has no state of its own and outlives the adapters, so the library's single
    // delegate slot can be set to it again on a later request without effect on who is listening.
    static std::shared_ptr<LeadboltModules> shared() {
        static auto modules = std::make_shared<LeadboltModules>(); // for the process
        return modules;
    }
    static std::shared_ptr<Y4SimulatedRewardedLibrary> library() {
        return Y4SimulatedRewardedLibrary::forNetwork("leadbolt");
    }
    // The sender is null, so listeners can tell modules apart only by the placement in the user
    // info.
    static void post(const char* name, const std::string& placement) {
        pf::NotificationCenter::defaultCenter().post(name, nullptr, nlohmann::json{{"placement", placement}});
    }
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& p) override {
        post(Y4InterstitialAdsLeadboltDirectDeal::kModuleCached, p);
    }
    // The error code and the no-fill flag are dropped here: listeners see one kind of failure.
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& p, int, bool) override {
        post(Y4InterstitialAdsLeadboltDirectDeal::kModuleFailed, p);
    }
    // Here "loaded" means that the ad is about to appear on screen. The end of a successful load
    // is kModuleCached.
    void simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string& p) override {
        post(Y4InterstitialAdsLeadboltDirectDeal::kModuleLoaded, p);
    }
    void simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string& p) override {
        post(Y4InterstitialAdsLeadboltDirectDeal::kModuleClosed, p);
    }
};

} // namespace

// ---- shared ---------------------------------------------------------------------------------

Y4LibraryInterstitialAdapter::Y4LibraryInterstitialAdapter(std::string providerId) {
    m_providerId = std::move(providerId);
}

// An empty result means that the id is not configured. The request methods then refuse, except for
// Leadbolt, which has already answered YES and reports a failure instead.
std::optional<std::string> Y4LibraryInterstitialAdapter::idFor(const std::string& dynamicKey,
                                                               const std::string& appKey) const {
    return Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), dynamicKey, appKey);
}

void Y4LibraryInterstitialAdapter::log(const std::string& line) const {
    Y4AdLogSystem::logToFile(line);
}

// The operation name is the handle by which sideCancel can later drop this call and leave the
// others pending.
void Y4LibraryInterstitialAdapter::later(const std::string& operation, double delay, std::function<void()> call) {
    // Pending calls are cancelled when the adapter goes, so they may hold it by address.
    m_pendingCalls.later(operation, delay, std::move(call));
}

void Y4LibraryInterstitialAdapter::cancelPendingCalls() {
    m_pendingCalls.cancelAll();
}

// An empty name cancels all of the adapter's pending calls, not a call without a name.
void Y4LibraryInterstitialAdapter::sideCancel(const std::string& operation) {
    if (operation.empty())
        cancelPendingCalls();
    else
        m_pendingCalls.cancel(operation);
}

// Without a delegate the report is dropped, not kept for a delegate set later. The same holds for
// the three reports below.
void Y4LibraryInterstitialAdapter::reportReady() {
    if (m_delegate)
        m_delegate->interstitalAdReady(*this);
}

void Y4LibraryInterstitialAdapter::reportFailed() {
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

void Y4LibraryInterstitialAdapter::reportWillBeShown() {
    if (m_delegate)
        m_delegate->interstitalAdWillBeShown(*this);
}

void Y4LibraryInterstitialAdapter::reportDismissed() {
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}

// ---- Chartboost -----------------------------------------------------------------------------

Y4InterstitialAdsChartBoost::Y4InterstitialAdsChartBoost()
    : Y4LibraryInterstitialAdapter("ChartBoost"),
      m_core(*this, Y4CBDelegateWrapper::kInterstitialLocation, "Chartboost: has cached ad after ") {}

// Unregisters by plain address, because a shared pointer to this object can no longer be made
// while it is being destroyed.
Y4InterstitialAdsChartBoost::~Y4InterstitialAdsChartBoost() {
    Y4CBDelegateWrapper::sharedWrapper()->removeDelegate(this);
}

// Both the app id and the signature are required. If one is missing, NO is returned before the
// adapter is registered or the core is touched.
bool Y4InterstitialAdsChartBoost::requestNewAd() {
    const auto appId = idFor("appId", "chartboost_appid");
    const auto signature = idFor("appSignature", "chartboost_signature");
    if (!appId || !signature)
        return false;
    auto wrapper = Y4CBDelegateWrapper::sharedWrapper();
    wrapper->addDelegate(as<Y4ChartboostAdapterDelegate>(this));
    // The lambda captures the local wrapper by reference, so it has to run before startRequest
    // returns and must not be stored.
    m_core.startRequest(*appId, *signature, [&wrapper] { wrapper->cacheInterstitial(); });
    return true;
}

void Y4InterstitialAdsChartBoost::cachePollingLoop() {
    m_core.cachePollingLoop();
}

// Schedules a single check after kPollInterval; this method does not repeat it. The operation name
// must stay the one used for cancelling.
void Y4InterstitialAdsChartBoost::startPollingLoop() {
    later("cachePollingLoop", kPollInterval, [this] { m_core.cachePollingLoop(); });
}

void Y4InterstitialAdsChartBoost::cancelPollingLoop() {
    m_core.cancelPollingLoop();
}

bool Y4InterstitialAdsChartBoost::isAdReady() {
    return m_core.isAdReady();
}

bool Y4InterstitialAdsChartBoost::displayAd() {
    return m_core.display();
}

std::optional<bool> Y4InterstitialAdsChartBoost::shouldRequestInterstitial() {
    return m_core.shouldRequest();
}

std::optional<bool> Y4InterstitialAdsChartBoost::shouldDisplayInterstitial() {
    return m_core.shouldDisplay();
}

// The code is logged as unsigned: where unsigned long has 64 bits, -1 appears as
// 18446744073709551615.
void Y4InterstitialAdsChartBoost::didFailToLoadInterstitial(int code) {
    m_core.didFailToLoad("ChartBoost: didReturnWithNoInterstitial: " +
                         std::to_string(static_cast<unsigned long>(code)));
}

void Y4InterstitialAdsChartBoost::didDismissInterstitial() {
    m_core.didDismiss();
}

void Y4InterstitialAdsChartBoost::didCloseInterstitial() {
    m_core.didClose();
}

void Y4InterstitialAdsChartBoost::didClickInterstitial() {
    log("ChartBoost: didClickInterstitial");
}

// ---- DoMob ----------------------------------------------------------------------------------

// The interstitial's video manager is a library object of its own beside the rewarded adapter's.
Y4InterstitialAdsDoMob::Y4InterstitialAdsDoMob()
    : Y4LibraryInterstitialAdapter("DoMob"), m_core(*this, "DomobInterstitial: ", "interstitial", "interstitial") {}

Y4InterstitialAdsDoMob::~Y4InterstitialAdsDoMob() = default;

// YES means only that an answer will follow. When startRequest finds an ad already loaded, the
// ready report is put off to a later turn, so the caller has its YES before the report arrives.
// Otherwise the quick-load timer is the callback that bounds the wait.
bool Y4InterstitialAdsDoMob::requestNewAd() {
    const auto publisherId = idFor("publisherId", "domob_interstitial_id");
    if (!publisherId)
        return false;
    log("DomobInterstitial: requestNewAd");
    if (m_core.startRequest(*publisherId, as<Y4SimulatedRewardedLibrary::Delegate>(this), "ad already loaded",
                            [this] { quickLoadAdTimeout(); }))
        later("reportInterstitialAdReady", 0, [this] { reportInterstitialAdReady(); });
    return true;
}

void Y4InterstitialAdsDoMob::reportInterstitialAdReady() {
    reportReady();
}

// Ends the wait for a slow load. Clearing the loading flag matters for what comes later: if the
// load finishes after this point, loadFinished marks the ad ready but sends no report, since this
// request was already answered as failed.
void Y4InterstitialAdsDoMob::quickLoadAdTimeout() {
    cancelPendingCalls();
    m_core.setLoading(false);
    if (!m_core.isReady())
        reportFailed();
    else
        later("reportInterstitialAdReady", 0, [this] { reportInterstitialAdReady(); });
}

// Only the negative answer ends the request. A positive one is just logged, because the result
// comes with loadFinished.
void Y4InterstitialAdsDoMob::videoAvailabilityAnswered(bool available) {
    log(std::string("DomobInterstitial: video available: ") + (available ? "1" : "0"));
    if (available)
        return;
    m_core.setReady(false);
    reportFailed();
}

void Y4InterstitialAdsDoMob::loadFinished(bool finished) {
    // Stops the quick-load timer first, so it cannot answer a second time after this result.
    cancelPendingCalls();
    if (!finished) {
        m_core.setReady(false);
        m_core.setLoading(false);
        reportFailed();
        return;
    }
    m_core.setReady(true);
    // The report goes out only while a request is waiting. Example: the timer fires and reports a
    // failure, then the load succeeds; loading is already false, so the ad is kept as ready in
    // silence.
    if (m_core.isLoading()) {
        m_core.setLoading(false);
        later("reportInterstitialAdReady", 0, [this] { reportInterstitialAdReady(); });
    }
}

// One library report stands for two answers of the video manager, given in their order: a video is
// available, then its load has finished.
void Y4InterstitialAdsDoMob::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) {
    videoAvailabilityAnswered(true);
    loadFinished(true);
}

void Y4InterstitialAdsDoMob::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int, bool noFill) {
    // No fill is the manager saying no video is available; an error ends a load that had started.
    if (noFill)
        videoAvailabilityAnswered(false);
    else
        loadFinished(false);
}

void Y4InterstitialAdsDoMob::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) {
    reportWillBeShown();
}

void Y4InterstitialAdsDoMob::simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) {
    // Cleared before the report, so a delegate that asks for readiness inside the callback does
    // not find the ad that was just shown.
    m_core.setReady(false);
    reportDismissed();
}

bool Y4InterstitialAdsDoMob::displayAd() {
    return m_core.display(kUnrewardedTime);
}

// ---- Leadbolt -------------------------------------------------------------------------------

Y4InterstitialAdsLeadboltDirectDeal::Y4InterstitialAdsLeadboltDirectDeal() : Y4LibraryInterstitialAdapter("Leadbolt") {}

// Observers go first, so that a notification posted while the module is destroyed cannot reach an
// adapter that is being torn down.
Y4InterstitialAdsLeadboltDirectDeal::~Y4InterstitialAdsLeadboltDirectDeal() {
    unsubscribe();
    destroyModule();
}

// Uses the library and placement remembered at load time, because the configured placement may
// have changed since. Before the first load there is nothing to destroy.
void Y4InterstitialAdsLeadboltDirectDeal::destroyModule() {
    if (m_moduleLibrary)
        m_moduleLibrary->destroyModule(m_modulePlacement);
}

// Looked up anew on each call and falls back to "inapp" when no placement is configured, so it
// never comes back without a value.
std::string Y4InterstitialAdsLeadboltDirectDeal::getPlacementID() const {
    return idFor("placement", "").value_or("inapp");
}

bool Y4InterstitialAdsLeadboltDirectDeal::requestNewAd() {
    // The library needs the platform's advertising-identifier manager.
    if (!Y4AdManagerHelper::hasAdvertisingIdentifierManager()) {
        log("Leadbolt iOS5 no supported");
        return false;
    }
    // Dropping a start that is still pending means that two requests in quick succession lead to
    // one load.
    sideCancel("initAndLoadNewAd");
    later("initAndLoadNewAd", 0.01, [this] { initAndLoadNewAd(); });
    return true;
}

// The delayed half of requestNewAd. Both flags are reset first, so a failure during this load
// counts as a failed load and not as a failed display. Listeners and the library's delegate are in
// place before load is called, or an early answer would be lost.
void Y4InterstitialAdsLeadboltDirectDeal::initAndLoadNewAd() {
    m_isCached = false;
    m_tryingToDisplayAd = false;
    const auto appKey = idFor("appId", "leadbolt_directdeal_id");
    if (!appKey) {
        // The request already said YES, so the missing key is a failed load.
        reportFailed();
        return;
    }
    initLeadbolt(*appKey);
    auto lib = LeadboltModules::library();
    const auto placement = getPlacementID();
    // Remembered before the load, so destroyModule later gives up exactly this module.
    m_moduleLibrary = lib;
    m_modulePlacement = placement;
    lib->setPlacementKind(placement, "interstitial");
    lib->load(placement);
}

void Y4InterstitialAdsLeadboltDirectDeal::initLeadbolt(const std::string& appKey) {
    initializeEventListeners();
    Y4AdManager::initLeadbolt(appKey);
    auto lib = LeadboltModules::library();
    lib->setDelegate(LeadboltModules::shared());
    // The library would otherwise follow the device and could lay an ad out across a portrait app.
    lib->setAdOrientation(Y4AdManager::isLandscapeApp() ? "landscape" : "portrait");
}

// The flag keeps a second request from adding the four observers again, which would report one
// library event twice.
void Y4InterstitialAdsLeadboltDirectDeal::initializeEventListeners() {
    if (m_eventListenersInit)
        return;
    m_eventListenersInit = true;
    auto& center = pf::NotificationCenter::defaultCenter();
    for (const char* name : {kModuleCached, kModuleFailed, kModuleLoaded, kModuleClosed})
        m_moduleObservers +=
            center.observe(name, nullptr, [this](const pf::Notification& n) { moduleNotification(n); });
}

// The flag has to be reset together with the observers. If it stayed set, the next request would
// not subscribe again and would hear no answer.
void Y4InterstitialAdsLeadboltDirectDeal::unsubscribe() {
    m_moduleObservers.cancelAll();
    m_eventListenersInit = false;
}

// Turns module notifications into reports. The notification center is shared, so a notification
// without a placement string, or with the placement of another module, is ignored.
void Y4InterstitialAdsLeadboltDirectDeal::moduleNotification(const pf::Notification& n) {
    const auto& info = n.userInfo();
    const auto it = info.find("placement");
    if (it == info.end() || !it->is_string() || it->get<std::string>() != getPlacementID())
        return;
    if (n.name == kModuleCached) {
        m_isCached = true;
        reportReady();
    } else if (n.name == kModuleFailed) {
        m_isCached = false;
        if (m_tryingToDisplayAd) {
            // A display the app already paused for: show and close it, so its resume follows.
            m_tryingToDisplayAd = false;
            reportWillBeShown();
            later("adDidClose", 0.5, [this] { adDidClose(); });
        } else {
            reportFailed();
        }
    } else if (n.name == kModuleLoaded) {
        m_tryingToDisplayAd = false;
        reportWillBeShown();
    } else if (n.name == kModuleClosed) {
        m_tryingToDisplayAd = false;
        // The delay moves the closing work out of this callback: adDidClose cancels the observers,
        // one of which is running right now.
        later("adDidClose", 0.01, [this] { adDidClose(); });
    }
}

// After this the adapter hears no module notifications until the next request subscribes again.
// The cleanup comes before the report, so it is complete when the delegate reacts.
void Y4InterstitialAdsLeadboltDirectDeal::adDidClose() {
    unsubscribe();
    destroyModule();
    reportDismissed();
}

bool Y4InterstitialAdsLeadboltDirectDeal::displayAd() {
    if (!m_isCached)
        return false;
    // Set before show, because a failure during the display is told from a failed load by this
    // flag alone.
    m_tryingToDisplayAd = true;
    const auto placement = getPlacementID();
    // A refused show is sent through the same path as a library failure. With the flag set, the
    // delegate hears "will be shown" and, 0.5 seconds later, "dismissed". The method still returns
    // YES, and the app's pause gets its matching resume.
    if (!LeadboltModules::library()->show(placement, parentController()))
        LeadboltModules::post(kModuleFailed, placement);
    return true;
}

// ---- Supersonic -----------------------------------------------------------------------------

namespace {
// Sets the placement kind on each access, so no caller reaches the library before the placement is
// known to be an interstitial.
std::shared_ptr<Y4SimulatedRewardedLibrary> supersonicLibrary() {
    // The library's interstitial side has its own delegate slot and cache.
    auto lib = Y4SimulatedRewardedLibrary::forNetwork("supersonic", "interstitial");
    lib->setPlacementKind(Y4InterstitialAdsSupersonic::kPlacement, "interstitial");
    return lib;
}
} // namespace

Y4InterstitialAdsSupersonic::Y4InterstitialAdsSupersonic() : Y4LibraryInterstitialAdapter("Supersonic") {}

Y4InterstitialAdsSupersonic::~Y4InterstitialAdsSupersonic() = default;

// YES only for the call that starts the library. The flag stays set whatever the outcome of the
// start, so later requests go straight to load. The user id is the advertising identifier, or an
// empty string when there is none.
bool Y4InterstitialAdsSupersonic::initSupersonicWithAppKey(const std::string& appKey) {
    if (supersonicStarted())
        return false;
    supersonicStarted() = true;
    supersonicLibrary()->startWithUserId(appKey, pf::DeviceIdentifiers::advertisingIdentifier().value_or(""));
    return true;
}

// Clears the Unity Ads flag as well, which has no reset of its own. The library objects are left
// as they are.
void Y4InterstitialAdsSupersonic::resetForTests() {
    supersonicStarted() = false;
    unityAdsStarted() = false;
}

// After the start there are three ways on: an ad already cached is reported shortly after, a
// library started just now reports its start before it loads, and one started earlier is asked to
// load at once.
bool Y4InterstitialAdsSupersonic::requestNewAd() {
    const auto appKey = idFor("appId", "supersonic_key");
    if (!appKey)
        return false;
    auto lib = supersonicLibrary();
    lib->setDelegate(as<Y4SimulatedRewardedLibrary::Delegate>(this));
    // The adapter is the library's log delegate too.
    lib->setLogSink([](const std::string& line) { Y4AdLogSystem::logToFile("Supersonic: " + line); });
    const bool startedNow = initSupersonicWithAppKey(*appKey);
    if (lib->isReady(kPlacement)) {
        later("reportReady", 0.01, [this] { reportReady(); });
    } else if (startedNow) {
        // The library reports its start on a later turn; the load follows its success.
        const bool started = lib->isStarted();
        // The outcome is captured by value now and acted on in a later turn, so requestNewAd has
        // returned YES before a failure can be reported.
        later("supersonicInit", 0, [this, started] {
            if (started)
                supersonicInitSuccess();
            else
                supersonicInitFailed();
        });
    } else {
        lib->load(kPlacement);
    }
    return true;
}

void Y4InterstitialAdsSupersonic::supersonicInitSuccess() {
    supersonicLibrary()->load(kPlacement);
}

void Y4InterstitialAdsSupersonic::supersonicInitFailed() {
    log("Supersonic: interstitialDidFailToInit");
    reportFailed();
}

// The adapter keeps no ready flag of its own. It asks the library each time, so an ad cached
// during an earlier request counts too.
bool Y4InterstitialAdsSupersonic::isAdReady() {
    return supersonicLibrary()->isReady(kPlacement);
}

bool Y4InterstitialAdsSupersonic::displayAd() {
    if (!isAdReady())
        return false;
    // When the library refuses, the delegate hears of the failure before this method returns, and
    // the result is still YES. NO is kept for the case where no ad was ready.
    if (!supersonicLibrary()->show(kPlacement, parentController())) {
        log("Supersonic: interstitialDidFailToShow");
        reportFailed();
    }
    return true;
}

void Y4InterstitialAdsSupersonic::simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string&) {
    reportReady();
}
void Y4InterstitialAdsSupersonic::simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string&, int code, bool) {
    log("Supersonic: interstitialDidFailToLoad: " + std::to_string(code));
    reportFailed();
}
void Y4InterstitialAdsSupersonic::simRewardedWillPresent(Y4SimulatedRewardedLibrary&, const std::string&) {
    reportWillBeShown();
}
void Y4InterstitialAdsSupersonic::simRewardedDidClose(Y4SimulatedRewardedLibrary&, const std::string&) {
    reportDismissed();
}

// ---- Vungle ---------------------------------------------------------------------------------

Y4InterstitialAdsVungle::Y4InterstitialAdsVungle()
    : Y4LibraryInterstitialAdapter("vungle"), m_core(*this, true, "Vungle interstitial: ") {}

bool Y4InterstitialAdsVungle::isiOSVersionSupported() {
    return !Y4AdManagerHelper::isiOS7();
}

// YES only when this call starts the library. The placement kind and the wish to load an
// interstitial must be set before initVungleSDK, since the start itself loads the placement.
bool Y4InterstitialAdsVungle::initVungle() {
    auto wrapper = Y4VungleDelegateWrapper::sharedWrapper();
    if (wrapper->wasInitialized())
        return false;
    Y4AdLogSystem::logToFile("Vungle interstitial: initVungle");
    if (const auto& p = wrapper->getInterstitialPlacement())
        Y4VungleDelegateWrapper::library()->setPlacementKind(*p, "interstitial");
    wrapper->setToLoadInterstitial();
    wrapper->initVungleSDK();
    return true;
}

bool Y4InterstitialAdsVungle::requestNewAd() {
    if (Y4AdManagerHelper::isiOS7())
        return false;
    auto wrapper = Y4VungleDelegateWrapper::sharedWrapper();
    // Registered before the library is started, so that a change of playability reported early
    // reaches this adapter.
    wrapper->addISDelegate(as<Y4VungleAdapterDelegate>(this));
    const auto placement = m_core.placement();
    if (!placement)
        return false;
    const bool startedNow = initVungle();
    // When beginLoad answers YES, the request stands and the library is not asked for a load.
    if (m_core.beginLoad())
        return true;
    // The library's start loads the placement; a running library is asked to, and a load it refuses
    // is a request that was not made.
    if (!startedNow && !Y4VungleDelegateWrapper::library()->load(*placement)) {
        m_core.loadRefused();
        return false;
    }
    return true;
}

bool Y4InterstitialAdsVungle::isAdReady() {
    return m_core.isReady();
}

bool Y4InterstitialAdsVungle::displayAd() {
    return m_core.display();
}

void Y4InterstitialAdsVungle::vungleWillShowInterstitial() {
    reportWillBeShown();
}

void Y4InterstitialAdsVungle::vungleWillCloseInterstitialWithInfo(const nlohmann::json&) {
    reportDismissed();
}

// Pending calls are dropped first, because they were scheduled for the earlier playability. A
// ready ad that is lost is judged with the knowledge of whether this adapter is the controller's
// current provider. Other changes go to the core as the possible end of a load.
void Y4InterstitialAdsVungle::vungleInterstitialPlayableChanged(bool playable) {
    cancelPendingCalls();
    auto controller = Y4InterstitialAdsController::sharedController();
    if (m_core.lostReadyAd(playable, controller->currentProvider().get() == this)) {
        // The ad the app was told about is gone: the whole queue starts over.
        m_core.setWasReady(false);
        // The was-ready mark is already cleared here, so the restart does not begin with the lost
        // ad still on record.
        controller->startLoadingNewAd();
        return;
    }
    if (!m_core.playableChangedWhileLoading(playable))
        log("Vungle interstitial: vungleSDKhasCachedAdAvailable not loading");
}

// ---- AppOnboard -----------------------------------------------------------------------------

Y4InterstitialAdsAppOnboard::Y4InterstitialAdsAppOnboard()
    : Y4LibraryInterstitialAdapter("appOnboard-13plus"), m_core(*this, true) {}

// The sense is the reverse of initVungle and initSupersonicWithAppKey: YES here means that the
// library was already running, and beginLoad relies on that.
bool Y4InterstitialAdsAppOnboard::initAppOnboard() {
    return Y4AppOnboardAdCore::initAppOnboard();
}

// The platform, age and zone checks all come before registration, so a refused request neither
// adds the adapter to the wrapper nor initialises the library.
bool Y4InterstitialAdsAppOnboard::requestNewAd() {
    if (Y4AdManagerHelper::isiOS7())
        return false;
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        log("AppOnboard rewarded: Age gate FAILED");
        return false;
    }
    if (!m_core.zone())
        return false;
    Y4AppOnboardDelegateWrapper::sharedWrapper()->addISDelegate(as<Y4AppOnboardAdapterDelegate>(this));
    // A running library gets a second; the one started now reports on its own.
    m_core.beginLoad(initAppOnboard());
    return true;
}

void Y4InterstitialAdsAppOnboard::quickLoadAdTimeout() {
    m_core.quickLoadAdTimeout();
}

bool Y4InterstitialAdsAppOnboard::isAdReady() {
    return m_core.isReady();
}

bool Y4InterstitialAdsAppOnboard::isAdPlayable() const {
    return m_core.isAdPlayable();
}

bool Y4InterstitialAdsAppOnboard::displayAd() {
    return m_core.display();
}

void Y4InterstitialAdsAppOnboard::adDidLoad() {
    m_core.adDidLoad();
}

void Y4InterstitialAdsAppOnboard::adFailedToLoadWithError(const pf::Error&) {
    m_core.adFailedToLoad();
}

void Y4InterstitialAdsAppOnboard::presentationWillBegin() {
    reportWillBeShown();
}

// Both flags are ignored: an interstitial gives no reward, so a video left early is dismissed like
// one watched to its end.
void Y4InterstitialAdsAppOnboard::presentationDidCompleteWithReachedEnd(bool, bool) {
    reportDismissed();
}

// ---- Unity Ads ------------------------------------------------------------------------------

Y4InterstitialAdsUnityAds::Y4InterstitialAdsUnityAds()
    : Y4LibraryInterstitialAdapter("Applifier"), m_core(*this, Y4UnityAdsDelegateWrapper::kInterstitialPlacement) {}

// The placement kind is set before the guard, so it also takes effect when the rewarded side has
// already started the library. In that case the method returns NO without setting the delegate or
// loading, and requestNewAd does both itself.
bool Y4InterstitialAdsUnityAds::initUnityAdsWithAppId(const std::string& gameId) {
    auto lib = Y4UnityAdsDelegateWrapper::library();
    lib->setPlacementKind(Y4UnityAdsDelegateWrapper::kInterstitialPlacement, "interstitial");
    if (unityAdsStarted() || lib->isStarted())
        return false;
    unityAdsStarted() = true;
    lib->start(gameId);
    lib->setDelegate(Y4UnityAdsDelegateWrapper::sharedWrapper());
    // Once initialised the library caches its placements on its own.
    lib->load(Y4UnityAdsDelegateWrapper::kInterstitialPlacement);
    return true;
}

// Works whether or not the library was already running. The delegate is set again because
// initUnityAdsWithAppId skips that for a running library. The test for ready or loading keeps the
// load begun by a fresh start from being asked for twice.
bool Y4InterstitialAdsUnityAds::requestNewAd() {
    const auto gameId = idFor("appId", "applifier_app_id");
    if (!gameId)
        return false;
    auto wrapper = Y4UnityAdsDelegateWrapper::sharedWrapper();
    wrapper->addISDelegate(as<Y4UnityAdsAdapterDelegate>(this));
    initUnityAdsWithAppId(*gameId);
    auto lib = Y4UnityAdsDelegateWrapper::library();
    lib->setDelegate(wrapper);
    // A library started by the rewarded side caches only its own placement.
    if (!lib->isReady(Y4UnityAdsDelegateWrapper::kInterstitialPlacement) &&
        !lib->isLoading(Y4UnityAdsDelegateWrapper::kInterstitialPlacement))
        lib->load(Y4UnityAdsDelegateWrapper::kInterstitialPlacement);
    log("UnityAds (IS) initUnityAds: SDK simulated");
    m_core.beginLoad([this] { quickLoadAdTimeout(); });
    return true;
}

// Loading is cleared before the check, so the request counts as over on both paths. Without an ad,
// the invalidate notification is posted first and the failure is reported after it.
void Y4InterstitialAdsUnityAds::quickLoadAdTimeout() {
    m_core.setLoading(false);
    if (isAdReady()) {
        reportReady();
        return;
    }
    // The rewarded side drops its ad too: the library is in a state neither can trust.
    pf::NotificationCenter::defaultCenter().post("y4_ad_unityads_invalidate_ad");
    reportFailed();
}

bool Y4InterstitialAdsUnityAds::isAdReady() {
    return m_core.isReady();
}

bool Y4InterstitialAdsUnityAds::displayAd() {
    return m_core.display();
}

void Y4InterstitialAdsUnityAds::unityAdsISReady() {
    m_core.ready();
}

void Y4InterstitialAdsUnityAds::unityAdsISDidError(int code) {
    log("UnityAds (IS): unityAdsFetchFailed: " + std::to_string(code));
    m_core.error(code);
}

void Y4InterstitialAdsUnityAds::unityAdsISDidStart() {
    reportWillBeShown();
}

// The finish state is not used. The core decides through finish() whether this end is to be
// reported as a dismissal.
void Y4InterstitialAdsUnityAds::unityAdsISDidFinish(int) {
    if (m_core.finish())
        reportDismissed();
}

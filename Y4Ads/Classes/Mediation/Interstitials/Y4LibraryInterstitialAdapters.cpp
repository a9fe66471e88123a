#include "Y4Ads/Classes/Mediation/Interstitials/Y4LibraryInterstitialAdapters.h"

#include <cmath>
#include <cstdio>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"

namespace {

template <class T, class Self> std::shared_ptr<T> as(Self* self) {
    return std::dynamic_pointer_cast<T>(self->shared_from_this());
}

double now() {
    return pf::RunLoop::main().now();
}

// A quick check's outcome goes to the ad log and the debug overlay.
void logLibraryOutcome(const std::string& line) {
    Y4AdLogSystem::logToFile(line);
    Y4AdDebugView::logEvent(line);
}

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
    static std::shared_ptr<LeadboltModules> shared() {
        static auto modules = std::make_shared<LeadboltModules>(); // for the process
        return modules;
    }
    static std::shared_ptr<Y4SimulatedRewardedLibrary> library() {
        return Y4SimulatedRewardedLibrary::forNetwork("leadbolt");
    }
    static void post(const char* name, const std::string& placement) {
        pf::NotificationCenter::defaultCenter().post(name, nullptr, nlohmann::json{{"placement", placement}});
    }
    void simRewardedDidLoad(Y4SimulatedRewardedLibrary&, const std::string& p) override {
        post(Y4InterstitialAdsLeadboltDirectDeal::kModuleCached, p);
    }
    void simRewardedDidFail(Y4SimulatedRewardedLibrary&, const std::string& p, int, bool) override {
        post(Y4InterstitialAdsLeadboltDirectDeal::kModuleFailed, p);
    }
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

Y4LibraryInterstitialAdapter::~Y4LibraryInterstitialAdapter() {
    cancelPendingCalls();
}

std::optional<std::string> Y4LibraryInterstitialAdapter::idFor(const std::string& dynamicKey,
                                                               const std::string& appKey) const {
    return Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), dynamicKey, appKey);
}

void Y4LibraryInterstitialAdapter::log(const std::string& line) const {
    Y4AdLogSystem::logToFile(line);
}

void Y4LibraryInterstitialAdapter::later(const std::string& operation, double delay, std::function<void()> call) {
    // Pending calls are cancelled when the adapter goes, so they may hold it by address.
    pf::RunLoop::main().performAfterDelay(this, operation, delay, std::move(call));
}

void Y4LibraryInterstitialAdapter::cancelPendingCalls() {
    pf::RunLoop::main().cancelPreviousPerformRequests(this);
}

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

Y4InterstitialAdsChartBoost::Y4InterstitialAdsChartBoost() : Y4LibraryInterstitialAdapter("ChartBoost") {}

Y4InterstitialAdsChartBoost::~Y4InterstitialAdsChartBoost() {
    Y4CBDelegateWrapper::sharedWrapper()->removeDelegate(this);
}

bool Y4InterstitialAdsChartBoost::requestNewAd() {
    const auto appId = idFor("appId", "chartboost_appid");
    const auto signature = idFor("appSignature", "chartboost_signature");
    if (!appId || !signature)
        return false;
    auto wrapper = Y4CBDelegateWrapper::sharedWrapper();
    wrapper->addDelegate(as<Y4ChartboostAdapterDelegate>(this));
    // The library asks whether to request before it caches, so the flags of the last ad go first.
    m_reqStartTime = now();
    m_canDisplayAd = false;
    m_didLoadAd = false;
    auto lib = Y4CBDelegateWrapper::library();
    lib->start(*appId);
    lib->setDelegate(wrapper);
    wrapper->cacheInterstitial();
    cancelPollingLoop();
    later("cachePollingLoop", 0.001, [this] { cachePollingLoop(); });
    return true;
}

void Y4InterstitialAdsChartBoost::cachePollingLoop() {
    if (Y4CBDelegateWrapper::library()->isReady(Y4CBDelegateWrapper::kInterstitialLocation)) {
        char line[96];
        std::snprintf(line, sizeof line, "Chartboost: has cached ad after %.2f...", now() - m_reqStartTime);
        log(line);
        m_didLoadAd = true;
        reportReady();
        return;
    }
    log("Chartboost: still waiting for cached ad...");
    if (now() - m_reqStartTime < kPollLimit)
        startPollingLoop();
}

void Y4InterstitialAdsChartBoost::startPollingLoop() {
    later("cachePollingLoop", kPollInterval, [this] { cachePollingLoop(); });
}

void Y4InterstitialAdsChartBoost::cancelPollingLoop() {
    pf::RunLoop::main().cancelPreviousPerformRequests(this, "cachePollingLoop");
}

bool Y4InterstitialAdsChartBoost::isAdReady() {
    return m_didLoadAd && !m_canDisplayAd &&
           Y4CBDelegateWrapper::library()->isReady(Y4CBDelegateWrapper::kInterstitialLocation);
}

bool Y4InterstitialAdsChartBoost::displayAd() {
    if (!isAdReady())
        return false;
    m_canDisplayAd = true;
    Y4CBDelegateWrapper::library()->show(Y4CBDelegateWrapper::kInterstitialLocation, parentController());
    return true;
}

std::optional<bool> Y4InterstitialAdsChartBoost::shouldRequestInterstitial() {
    return !m_canDisplayAd && !m_didLoadAd;
}

std::optional<bool> Y4InterstitialAdsChartBoost::shouldDisplayInterstitial() {
    if (m_canDisplayAd) {
        m_canDisplayAd = false;
        reportWillBeShown();
        return true;
    }
    if (m_didLoadAd)
        return false;
    // The library offers an ad it cached on its own: that is a load, shown only when asked.
    cancelPollingLoop();
    m_didLoadAd = true;
    reportReady();
    return false;
}

void Y4InterstitialAdsChartBoost::didFailToLoadInterstitial(int code) {
    cancelPollingLoop();
    log("ChartBoost: didReturnWithNoInterstitial: " + std::to_string(static_cast<unsigned long>(code)));
    m_didLoadAd = false;
    reportFailed();
}

void Y4InterstitialAdsChartBoost::didDismissInterstitial() {
    m_canDisplayAd = false;
    m_didLoadAd = false;
    reportDismissed();
}

void Y4InterstitialAdsChartBoost::didCloseInterstitial() {
    m_didLoadAd = false;
}

void Y4InterstitialAdsChartBoost::didClickInterstitial() {
    log("ChartBoost: didClickInterstitial");
}

// ---- DoMob ----------------------------------------------------------------------------------

Y4InterstitialAdsDoMob::Y4InterstitialAdsDoMob() : Y4LibraryInterstitialAdapter("DoMob") {}

Y4InterstitialAdsDoMob::~Y4InterstitialAdsDoMob() = default;

bool Y4InterstitialAdsDoMob::requestNewAd() {
    const auto publisherId = idFor("publisherId", "domob_interstitial_id");
    if (!publisherId)
        return false;
    log("DomobInterstitial: requestNewAd");
    if (!m_wasInitialized) {
        m_publisherId = *publisherId;
        m_domobInterstitialManager = Y4SimulatedRewardedLibrary::forNetwork("domob");
        m_domobInterstitialManager->start(m_publisherId);
        m_domobInterstitialManager->setPlacementKind(m_publisherId, "interstitial");
        m_domobInterstitialManager->setDelegate(as<Y4SimulatedRewardedLibrary::Delegate>(this));
        m_wasInitialized = true;
    }
    if (m_isReady) {
        log("DomobInterstitial: ad already loaded");
        later("reportInterstitialAdReady", 0, [this] { reportInterstitialAdReady(); });
        return true;
    }
    m_isReady = false;
    m_isLoading = true;
    m_domobInterstitialManager->load(m_publisherId);
    if (m_notFirstLoad) {
        cancelPendingCalls();
        log("DomobInterstitial: quick load timeout set to 3 seconds");
        later("quickLoadAdTimeout", kQuickLoadTimeout, [this] { quickLoadAdTimeout(); });
    }
    m_notFirstLoad = true;
    return true;
}

void Y4InterstitialAdsDoMob::reportInterstitialAdReady() {
    reportReady();
}

void Y4InterstitialAdsDoMob::quickLoadAdTimeout() {
    cancelPendingCalls();
    m_isLoading = false;
    if (!m_isReady)
        reportFailed();
    else
        later("reportInterstitialAdReady", 0, [this] { reportInterstitialAdReady(); });
}

void Y4InterstitialAdsDoMob::videoAvailabilityAnswered(bool available) {
    log(std::string("DomobInterstitial: video available: ") + (available ? "1" : "0"));
    if (available)
        return;
    m_isReady = false;
    reportFailed();
}

void Y4InterstitialAdsDoMob::loadFinished(bool finished) {
    cancelPendingCalls();
    if (!finished) {
        m_isReady = false;
        m_isLoading = false;
        reportFailed();
        return;
    }
    m_isReady = true;
    if (m_isLoading) {
        m_isLoading = false;
        later("reportInterstitialAdReady", 0, [this] { reportInterstitialAdReady(); });
    }
}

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
    m_isReady = false;
    reportDismissed();
}

bool Y4InterstitialAdsDoMob::displayAd() {
    if (!isAdReady() || !m_domobInterstitialManager)
        return false;
    m_domobInterstitialManager->show(m_publisherId, parentController());
    return true;
}

// ---- Leadbolt -------------------------------------------------------------------------------

Y4InterstitialAdsLeadboltDirectDeal::Y4InterstitialAdsLeadboltDirectDeal() : Y4LibraryInterstitialAdapter("Leadbolt") {}

Y4InterstitialAdsLeadboltDirectDeal::~Y4InterstitialAdsLeadboltDirectDeal() {
    unsubscribe();
}

std::string Y4InterstitialAdsLeadboltDirectDeal::getPlacementID() const {
    return idFor("placement", "").value_or("inapp");
}

bool Y4InterstitialAdsLeadboltDirectDeal::requestNewAd() {
    // The library needs the platform's advertising-identifier manager.
    if (Y4AdManagerHelper::isiOSVersionBelowSupported(6.0)) {
        log("Leadbolt iOS5 no supported");
        return false;
    }
    pf::RunLoop::main().cancelPreviousPerformRequests(this, "initAndLoadNewAd");
    later("initAndLoadNewAd", 0.01, [this] { initAndLoadNewAd(); });
    return true;
}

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
    lib->setPlacementKind(placement, "interstitial");
    lib->load(placement);
}

void Y4InterstitialAdsLeadboltDirectDeal::initLeadbolt(const std::string& appKey) {
    initializeEventListeners();
    Y4AdManager::initLeadbolt(appKey);
    auto lib = LeadboltModules::library();
    lib->start(appKey);
    lib->setDelegate(LeadboltModules::shared());
}

void Y4InterstitialAdsLeadboltDirectDeal::initializeEventListeners() {
    if (m_eventListenersInit)
        return;
    m_eventListenersInit = true;
    auto& center = pf::NotificationCenter::defaultCenter();
    for (const char* name : {kModuleCached, kModuleFailed, kModuleLoaded, kModuleClosed})
        center.addObserver(this, name, nullptr, [this](const pf::Notification& n) { moduleNotification(n); });
}

void Y4InterstitialAdsLeadboltDirectDeal::unsubscribe() {
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    m_eventListenersInit = false;
}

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
        later("adDidClose", 0.01, [this] { adDidClose(); });
    }
}

void Y4InterstitialAdsLeadboltDirectDeal::adDidClose() {
    unsubscribe();
    LeadboltModules::library()->dropCachedAd(getPlacementID());
    reportDismissed();
}

bool Y4InterstitialAdsLeadboltDirectDeal::displayAd() {
    if (!m_isCached)
        return false;
    m_tryingToDisplayAd = true;
    const auto placement = getPlacementID();
    if (!LeadboltModules::library()->show(placement, parentController()))
        LeadboltModules::post(kModuleFailed, placement);
    return true;
}

// ---- Supersonic -----------------------------------------------------------------------------

namespace {
std::shared_ptr<Y4SimulatedRewardedLibrary> supersonicLibrary() {
    // The library's interstitial side has its own delegate slot and cache.
    auto lib = Y4SimulatedRewardedLibrary::forNetwork("supersonic", "interstitial");
    lib->setPlacementKind(Y4InterstitialAdsSupersonic::kPlacement, "interstitial");
    return lib;
}
} // namespace

Y4InterstitialAdsSupersonic::Y4InterstitialAdsSupersonic() : Y4LibraryInterstitialAdapter("Supersonic") {}

Y4InterstitialAdsSupersonic::~Y4InterstitialAdsSupersonic() = default;

bool Y4InterstitialAdsSupersonic::initSupersonicWithAppKey(const std::string& appKey) {
    if (supersonicStarted())
        return false;
    supersonicStarted() = true;
    supersonicLibrary()->start(appKey);
    return true;
}

void Y4InterstitialAdsSupersonic::resetForTests() {
    supersonicStarted() = false;
    unityAdsStarted() = false;
}

bool Y4InterstitialAdsSupersonic::requestNewAd() {
    const auto appKey = idFor("appId", "supersonic_key");
    if (!appKey)
        return false;
    auto lib = supersonicLibrary();
    lib->setDelegate(as<Y4SimulatedRewardedLibrary::Delegate>(this));
    const bool startedNow = initSupersonicWithAppKey(*appKey);
    if (lib->isReady(kPlacement)) {
        later("reportReady", 0.01, [this] { reportReady(); });
    } else if (startedNow) {
        // The library reports its start on a later turn; the load follows it.
        later("supersonicInitSuccess", 0, [this] { supersonicInitSuccess(); });
    } else {
        lib->load(kPlacement);
    }
    return true;
}

void Y4InterstitialAdsSupersonic::supersonicInitSuccess() {
    supersonicLibrary()->load(kPlacement);
}

bool Y4InterstitialAdsSupersonic::isAdReady() {
    return supersonicLibrary()->isReady(kPlacement);
}

bool Y4InterstitialAdsSupersonic::displayAd() {
    if (!isAdReady())
        return false;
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

Y4InterstitialAdsVungle::Y4InterstitialAdsVungle() : Y4LibraryInterstitialAdapter("vungle") {}

bool Y4InterstitialAdsVungle::isiOSVersionSupported() {
    // Every system this build runs on has the library's floor.
    return true;
}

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
    wrapper->addISDelegate(as<Y4VungleAdapterDelegate>(this));
    const auto placement = wrapper->getInterstitialPlacement();
    if (!placement)
        return false;
    const bool startedNow = initVungle();
    auto lib = Y4VungleDelegateWrapper::library();
    if (lib->isReady(*placement)) {
        log("Vungle interstitial: loadAd: already loaded");
        later("reportReady", 0.01, [this] { reportReady(); });
        return true;
    }
    m_isLoading = true;
    m_wasReady = false;
    if (!startedNow)
        lib->load(*placement);
    return true;
}

bool Y4InterstitialAdsVungle::isAdReady() {
    const auto& placement = Y4VungleDelegateWrapper::sharedWrapper()->getInterstitialPlacement();
    return placement && Y4VungleDelegateWrapper::library()->isReady(*placement);
}

bool Y4InterstitialAdsVungle::displayAd() {
    if (!isAdReady())
        return false;
    const auto placement = *Y4VungleDelegateWrapper::sharedWrapper()->getInterstitialPlacement();
    const bool played = Y4VungleDelegateWrapper::library()->show(placement, parentController());
    log("Vungle interstitial: vungleDisplayAd: " + std::string(played ? "1" : "0") +
        ", error=" + (played ? "(null)" : "not playable"));
    return played;
}

void Y4InterstitialAdsVungle::vungleWillShowInterstitial() {
    reportWillBeShown();
}

void Y4InterstitialAdsVungle::vungleWillCloseInterstitialWithInfo(const nlohmann::json&) {
    reportDismissed();
}

void Y4InterstitialAdsVungle::vungleInterstitialPlayableChanged(bool playable) {
    cancelPendingCalls();
    auto controller = Y4InterstitialAdsController::sharedController();
    if (controller->currentProvider().get() == this && m_wasReady && !playable) {
        // The ad the app was told about is gone: the whole queue starts over.
        m_wasReady = false;
        controller->startLoadingNewAd();
        return;
    }
    if (!m_isLoading) {
        log("Vungle interstitial: vungleSDKhasCachedAdAvailable not loading");
        return;
    }
    m_isLoading = false;
    if (playable && isAdReady()) {
        m_wasReady = true;
        reportReady();
    } else {
        reportFailed();
    }
}

// ---- AppOnboard -----------------------------------------------------------------------------

Y4InterstitialAdsAppOnboard::Y4InterstitialAdsAppOnboard() : Y4LibraryInterstitialAdapter("appOnboard-13plus") {}

bool Y4InterstitialAdsAppOnboard::initAppOnboard() {
    auto wrapper = Y4AppOnboardDelegateWrapper::sharedWrapper();
    if (wrapper->wasInitialized())
        return true;
    if (const auto& zone = wrapper->getInterstitialPlacement())
        Y4AppOnboardDelegateWrapper::library()->setPlacementKind(*zone, "interstitial");
    wrapper->initAppOnboardSDK();
    return false;
}

bool Y4InterstitialAdsAppOnboard::requestNewAd() {
    if (Y4AdManagerHelper::isiOS7())
        return false;
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        log("AppOnboard rewarded: Age gate FAILED");
        return false;
    }
    auto wrapper = Y4AppOnboardDelegateWrapper::sharedWrapper();
    const auto zone = wrapper->getInterstitialPlacement();
    if (!zone)
        return false;
    wrapper->addISDelegate(as<Y4AppOnboardAdapterDelegate>(this));
    const bool initialisedBefore = initAppOnboard();
    if (isAdReady()) {
        log("AppOnboard rewarded: loadAd: already loaded");
        later("reportReady", 0.01, [this] { reportReady(); });
        m_isLoading = false;
        return true;
    }
    m_isLoading = true;
    if (initialisedBefore)
        later("quickLoadAdTimeout", kQuickLoadTimeout, [this] { quickLoadAdTimeout(); });
    return true;
}

void Y4InterstitialAdsAppOnboard::quickLoadAdTimeout() {
    m_isLoading = false;
    if (isAdReady()) {
        logLibraryOutcome("AppOnboard rewarded: quickLoadAdTimeout: Ready");
        reportReady();
    } else {
        logLibraryOutcome("AppOnboard rewarded: quickLoadAdTimeout: Failed");
        reportFailed();
    }
}

bool Y4InterstitialAdsAppOnboard::isAdReady() {
    const auto& zone = Y4AppOnboardDelegateWrapper::sharedWrapper()->getInterstitialPlacement();
    return zone && Y4AppOnboardDelegateWrapper::library()->isReady(*zone);
}

bool Y4InterstitialAdsAppOnboard::isAdPlayable() const {
    const auto& zone = Y4AppOnboardDelegateWrapper::sharedWrapper()->getInterstitialPlacement();
    return zone && Y4AppOnboardDelegateWrapper::library()->isReady(*zone);
}

bool Y4InterstitialAdsAppOnboard::displayAd() {
    if (!isAdReady() || !isAdPlayable())
        return false;
    const auto zone = *Y4AppOnboardDelegateWrapper::sharedWrapper()->getInterstitialPlacement();
    Y4AppOnboardDelegateWrapper::library()->show(zone, parentController());
    return true;
}

void Y4InterstitialAdsAppOnboard::adDidLoad() {
    if (!m_isLoading)
        return;
    m_isLoading = false;
    cancelPendingCalls();
    reportReady();
}

void Y4InterstitialAdsAppOnboard::adFailedToLoadWithError(const pf::Error&) {
    if (!m_isLoading)
        return;
    m_isLoading = false;
    cancelPendingCalls();
    reportFailed();
}

void Y4InterstitialAdsAppOnboard::presentationWillBegin() {
    reportWillBeShown();
}

void Y4InterstitialAdsAppOnboard::presentationDidCompleteWithReachedEnd(bool, bool) {
    reportDismissed();
}

// ---- Unity Ads ------------------------------------------------------------------------------

Y4InterstitialAdsUnityAds::Y4InterstitialAdsUnityAds() : Y4LibraryInterstitialAdapter("Applifier") {}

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

bool Y4InterstitialAdsUnityAds::requestNewAd() {
    const auto gameId = idFor("appId", "applifier_app_id");
    if (!gameId)
        return false;
    m_isLoading = true;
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
    cancelPendingCalls();
    later("quickLoadAdTimeout", kQuickLoadTimeout, [this] { quickLoadAdTimeout(); });
    return true;
}

void Y4InterstitialAdsUnityAds::quickLoadAdTimeout() {
    m_isLoading = false;
    if (isAdReady()) {
        reportReady();
        return;
    }
    // The rewarded side drops its ad too: the library is in a state neither can trust.
    pf::NotificationCenter::defaultCenter().post("y4_ad_unityads_invalidate_ad");
    reportFailed();
}

bool Y4InterstitialAdsUnityAds::isAdReady() {
    return Y4UnityAdsDelegateWrapper::library()->isReady(Y4UnityAdsDelegateWrapper::kInterstitialPlacement);
}

bool Y4InterstitialAdsUnityAds::displayAd() {
    if (!isAdReady())
        return false;
    m_isDisplaying = true;
    Y4UnityAdsDelegateWrapper::library()->show(Y4UnityAdsDelegateWrapper::kInterstitialPlacement, parentController());
    return true;
}

void Y4InterstitialAdsUnityAds::unityAdsISReady() {
    if (!m_isLoading)
        return;
    m_isLoading = false;
    cancelPendingCalls();
    reportReady();
}

void Y4InterstitialAdsUnityAds::unityAdsISDidError(int code) {
    log("UnityAds (IS): unityAdsFetchFailed: " + std::to_string(code));
    if (!m_isLoading && !m_isDisplaying)
        return;
    cancelPendingCalls();
    m_isLoading = false;
    if (code == kErrorShowing)
        reportWillBeShown();
    else
        reportFailed();
}

void Y4InterstitialAdsUnityAds::unityAdsISDidStart() {
    reportWillBeShown();
}

void Y4InterstitialAdsUnityAds::unityAdsISDidFinish(int) {
    cancelPendingCalls();
    if (!m_isDisplaying)
        return;
    m_isDisplaying = false;
    reportDismissed();
}

/*
 * Runs the full-screen ads of the networks behind one adapter class that is steered by a spec of
 * id keys, gates and a family. A request passes the gates, resolves its id, prepares the network's
 * ad object and loads it. The ad object reports back to the adapter, which passes ready, failed,
 * shown and dismissed on to its own delegate. The named classes mostly differ in the spec they
 * hand over, and a few override a targeting hook. The factory at the end maps provider names to
 * adapters, some made new for each call and some shared for the process.
 */
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdapters.h"

#include "Platform/Core/NumberText.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsY4Video.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4AdMobHelper.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4AdNetworkLibraries.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

using InterstitialAdaptersFamily = Y4InterstitialFamily;

// Sets what each family needs and derives sharedLibrary from the family, so the two agree. Gates,
// site keys and the age-gate log line keep the spec's defaults until the caller sets them on the
// result.
Y4InterstitialAdapterSpec makeSpec(std::string providerId, std::string network, std::string tag, std::string dynamicKey,
                                   std::string appKey, InterstitialAdaptersFamily family) {
    Y4InterstitialAdapterSpec s;
    s.providerId = std::move(providerId);
    s.network = std::move(network);
    s.logTag = std::move(tag);
    s.dynamicKey = std::move(dynamicKey);
    s.appKey = std::move(appKey);
    s.family = family;
    s.sharedLibrary = family == InterstitialAdaptersFamily::SharedLibrary;
    return s;
}

Y4InterstitialAdapterSpec admob(std::string id, std::string network, std::string appKey, bool plus13 = false) {
    auto s = makeSpec(std::move(id), std::move(network), "AdMobInt: ", "placement", std::move(appKey),
                      InterstitialAdaptersFamily::AdMob);
    // Applies to AdX as well as AdMob: gatesPass refuses the request where the system has no
    // advertising identifier. The age gate is separate and set only for the 13+ variant.
    s.needsAdId = true;
    s.needs13Plus = plus13;
    return s;
}

Y4InterstitialAdapterSpec mopub(std::string id, std::string appKey, bool plus13 = false) {
    auto s =
        makeSpec(std::move(id), "mopub", "MoPub: ", "placement", std::move(appKey), InterstitialAdaptersFamily::MoPub);
    s.needs13Plus = plus13;
    return s;
}

// The Nexage variants need a site id besides the placement. Only they get the site keys here, and
// getSiteId answers nothing while siteDynamicKey is empty.
Y4InterstitialAdapterSpec mmedia(std::string id, std::string network, std::string appKey, bool nexage) {
    auto s = makeSpec(std::move(id), std::move(network), "MMedia: ", "placement", std::move(appKey),
                      InterstitialAdaptersFamily::MMedia);
    if (nexage) {
        s.siteDynamicKey = "dcn";
        s.siteAppKey = "nexage_dcn";
    }
    return s;
}

} // namespace

Y4NetworkInterstitialAdapter::Y4NetworkInterstitialAdapter(Y4InterstitialAdapterSpec s) : m_spec(std::move(s)) {
    // Must read m_spec, because s has already been moved from. The Millennial Media library is
    // started only from system version 7.0, the same floor that gatesPass applies to each request.
    m_providerId = m_spec.providerId;
    if (m_spec.family == InterstitialAdaptersFamily::MMedia && Y4AdManagerHelper::isSystemVersionAtLeast("7.0"))
        Y4AdNetworkLibraries::startMillennialMedia();
}

// The ad object is shared and points back to this adapter as its delegate. If something else still
// holds it, it would otherwise call an adapter that no longer exists.
Y4NetworkInterstitialAdapter::~Y4NetworkInterstitialAdapter() {
    if (m_ad)
        m_ad->setDelegate(nullptr);
}

void Y4NetworkInterstitialAdapter::log(const std::string& callback) const {
    Y4AdLogSystem::logToFile(m_spec.logTag + callback);
}

// With the age gate closed a 13+ adapter has no id at all, not even the default one. Otherwise the
// server parameters and the app's key are asked, and defaultId is used only when they give
// nothing.
std::optional<std::string> Y4NetworkInterstitialAdapter::getSiteIdKey() const {
    if (m_spec.needs13Plus && !Y4AdManager::are13PlusAdsEnabled())
        return std::nullopt;
    auto id = Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), m_spec.dynamicKey, m_spec.appKey);
    if (!id && !m_spec.defaultId.empty())
        return m_spec.defaultId;
    return id;
}

std::optional<std::string> Y4NetworkInterstitialAdapter::getSiteId() const {
    if (m_spec.siteDynamicKey.empty())
        return std::nullopt;
    return Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), m_spec.siteDynamicKey, m_spec.siteAppKey);
}

// Checks run in a fixed order and stop at the first that fails, so at most one reason is logged. A
// missing age-gate line or a too old system for the MMedia family refuses without logging.
bool Y4NetworkInterstitialAdapter::gatesPass() const {
    if (m_spec.needsAdId && !Y4AdManagerHelper::hasAdvertisingIdentifierManager()) {
        log(m_spec.family == InterstitialAdaptersFamily::Facebook ? "iOS5 no supported" : "iOS5 not supported");
        return false;
    }
    if (m_spec.needs13Plus && !Y4AdManager::are13PlusAdsEnabled()) {
        if (!m_spec.ageGateLine.empty())
            Y4AdLogSystem::logToFile(m_spec.ageGateLine);
        return false;
    }
    if (m_spec.family == InterstitialAdaptersFamily::MMedia && !Y4AdManagerHelper::isSystemVersionAtLeast("7.0"))
        return false;
    return true;
}

// Clears the delegate before letting go, since reset gives up only this adapter's reference and
// another holder could keep the ad alive and calling. Does no harm when there is no ad.
void Y4NetworkInterstitialAdapter::dropNetworkAd() {
    if (m_ad)
        m_ad->setDelegate(nullptr);
    m_ad.reset();
}

// Lets the request return true before the ready call arrives, so the delegate is not called from
// inside its own request. The delegate is looked up when the timer runs, not when it is set.
void Y4NetworkInterstitialAdapter::reportReadySoon() {
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this] {
        if (m_delegate)
            m_delegate->interstitalAdReady(*this);
    });
}

// The gates come first: a closed one ends the request before an id is looked up or the current ad
// is touched.
bool Y4NetworkInterstitialAdapter::requestNewAd() {
    if (!gatesPass())
        return false;
    return requestNewAdWithInterstitialId(getSiteIdKey());
}

// True means only that a load was started or a cached ad was found; the outcome comes later
// through the delegate. False means no delegate call follows, and the ad object held so far is
// left as it was.
bool Y4NetworkInterstitialAdapter::requestNewAdWithInterstitialId(const std::optional<std::string>& id) {
    if (!id)
        return false;
    if (m_spec.family == InterstitialAdaptersFamily::InMobi) {
        // The InMobi library needs iOS 7 or later.
        if (Y4BaseViewController::foundationVersionNumber() <= 993)
            return false;
        std::size_t used = 0;
        // Text that gives no number counts as 0, and 0 is refused, so both "abc" and "0" end the
        // request here, before the InMobi library is initialised.
        if (pf::integerFromText<long long>(*id, &used).value_or(0) == 0) {
            Y4AdLogSystem::logToFile("WRONG INMOBI INT POS ID!!!");
            return false;
        }
        Y4AdManager::initInMobiWithAccountId(std::nullopt);
    }
    // For a network that needs two ids, a missing second one stops the request. Only its presence
    // is tested here; the value is not handed to the ad.
    if (!m_spec.secondAppKey.empty() &&
        !Y4AdManager::siteIdFromParamsOrApp(dynamicParams(), m_spec.secondDynamicKey, m_spec.secondAppKey))
        return false;

    // A library that holds one cache for the process answers from it at once.
    if (m_spec.sharedLibrary && m_ad && m_ad->isReady()) {
        log("already loaded");
        reportReadySoon();
        return true;
    }
    // These families get a new ad object for each load. The others load again on the object they
    // hold, which keeps the id it was made with, and get a new one only after theirs was dropped,
    // as MMedia and AppLovin do on dismissal.
    const bool newObjectPerRequest = m_spec.family == InterstitialAdaptersFamily::AdMob ||
                                     m_spec.family == InterstitialAdaptersFamily::MoPub ||
                                     m_spec.family == InterstitialAdaptersFamily::SharedLibrary;
    if (newObjectPerRequest || !m_ad) {
        dropNetworkAd();
        m_ad = std::make_shared<Y4SimulatedInterstitial>(m_spec.network, *id);
        m_ad->setDelegate(this);
    }
    // A failure from here on belongs to the new load. Left true from an earlier showing, the flag
    // would make simInterstitialDidFail report an MMedia load failure as a dismissal.
    m_wasShown = false;
    // The libraries' own logging: everything in ads debug mode, else nothing (MoPub) or left alone (InMobi).
    if (m_spec.family == InterstitialAdaptersFamily::MoPub)
        Y4SimulatedAdNetwork::library("mopub").logLevel = Y4AdManager::isDebugMode() ? 0 : 70;
    if (m_spec.family == InterstitialAdaptersFamily::InMobi && Y4AdManager::isDebugMode())
        Y4SimulatedAdNetwork::library("inmobi").logLevel = 2;
    if (m_spec.family == InterstitialAdaptersFamily::MoPub) {
        // The keywords are built afresh for each request, then passed through a hook that a
        // subclass can override to add to them, as the mopub-twitter adapter does.
        std::string keywords = Y4AdManager::getKeywordsWithParams(Y4AdManager::getAdRequestParams());
        addGenderAndAgeToKeywords(keywords);
        m_ad->setKeywords(keywords);
    }
    // The delegate decides this for each request; with no delegate the answer is false. Only the
    // AdMob and Facebook branches below use it.
    const bool childDirected = m_delegate && m_delegate->interstitalAdIsChildDirected(*this);
    if (m_spec.family == InterstitialAdaptersFamily::AdMob) {
        // Starts empty on each request, so nothing carries over from an earlier one. The hook
        // fills it in, as the adx-13plus adapter does with birthday and gender.
        Y4SimulatedAdTargeting request;
        addGenderAndAgeToRequest(request);
        m_ad->setTargeting(request);
        m_ad->setChildDirected(childDirected);
    }
    if (m_spec.family == InterstitialAdaptersFamily::Facebook) {
        Y4AdNetworkLibraries::prepareFacebookRequest(childDirected);
        m_ad->setChildDirected(childDirected);
    }
    // The site id goes to two places: the ad's keywords, where an id of 42 becomes "site:42", and
    // the Millennial Media library's own setting. That setting is shared by all its ads, so the
    // load and failure callbacks clear it again.
    if (auto site = getSiteId()) {
        m_ad->setKeywords("site:" + *site);
        Y4SimulatedAdNetwork::library("millenialmedia").siteId = *site;
    }
    // Comes last because keywords, targeting, child flag and site id must be in place when the
    // load starts.
    m_ad->load();
    log("loadRequest with site id: " + *id);
    return true;
}

bool Y4NetworkInterstitialAdapter::isAdReady() {
    return m_ad && m_ad->isReady();
}

// Refuses when nothing is loaded, otherwise answers what the network's ad answers to the show
// call. The willPresent and didDismiss callbacks tell how the showing goes on.
bool Y4NetworkInterstitialAdapter::displayAd() {
    if (!isAdReady())
        return false;
    if (m_spec.family != InterstitialAdaptersFamily::AppLovin)
        return m_ad->showFromViewController(parentController());
    // AppLovin shows over the key window, else the app's own window, whatever screen asked.
    auto& app = pf::Application::shared();
    auto window = app.keyWindow();
    if (!window && !app.windows().empty())
        window = app.windows().front();
    // The root controller is null when the app has no window at all, and the ad's answer is
    // returned for that case too.
    return m_ad->showFromViewController(window ? window->rootViewController() : nullptr);
}

void Y4NetworkInterstitialAdapter::cleanUpMoPub() {
    if (!m_ad)
        return;
    // Logged before the drop, while the count still includes this adapter's own reference: 1 means
    // nobody else holds the ad, and a higher number means it will outlive the drop.
    Y4AdLogSystem::logToFile("cleanUpMoPub RC=" + std::to_string(static_cast<unsigned long>(m_ad.use_count())));
    dropNetworkAd();
}

// The ad is dropped before the delegate hears of the dismissal. A delegate that requests the next
// ad from inside that call would otherwise have its new ad thrown away.
void Y4NetworkInterstitialAdapter::cleanUpMoPubAndInvokeAdDismissed() {
    cleanUpMoPub();
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}

void Y4NetworkInterstitialAdapter::cleanUp() {
    dropNetworkAd();
}

// Has an effect only for AppLovin. For the other families the ad object stays until the next
// request or another clean-up.
void Y4NetworkInterstitialAdapter::releaseAd() {
    if (m_spec.family == InterstitialAdaptersFamily::AppLovin)
        dropNetworkAd();
}

// A finished load is not taken as proof of an ad: if the object says it is not ready, the delegate
// gets a failure. The shared site id is cleared before the delegate check, so this happens without
// a delegate too.
void Y4NetworkInterstitialAdapter::simInterstitialDidLoad(Y4SimulatedInterstitial&) {
    log("interstitialDidLoad");
    if (m_spec.family == InterstitialAdaptersFamily::MMedia)
        Y4SimulatedAdNetwork::library("millenialmedia").siteId.reset();
    if (!m_delegate)
        return;
    if (isAdReady())
        m_delegate->interstitalAdReady(*this);
    else
        m_delegate->interstitalAdFailed(*this);
}

void Y4NetworkInterstitialAdapter::simInterstitialDidFail(Y4SimulatedInterstitial&, int code, bool) {
    log("interstitialDidFailToLoad: " + std::to_string(code));
    if (m_spec.family == InterstitialAdaptersFamily::MMedia)
        Y4SimulatedAdNetwork::library("millenialmedia").siteId.reset();
    if (!m_delegate)
        return;
    // A load failure after the ad was shown closes it, so the app resumes.
    if (m_spec.family == InterstitialAdaptersFamily::MMedia && m_wasShown) {
        // Cleared before the delegate is told, so one showing gives one such dismissal: after
        // willPresent the first failure counts as closing the ad, and a second one as an ordinary
        // failed load.
        m_wasShown = false;
        m_delegate->interstitalAdWasDismissed(*this);
        return;
    }
    m_delegate->interstitalAdFailed(*this);
}

void Y4NetworkInterstitialAdapter::simInterstitialWillPresent(Y4SimulatedInterstitial&) {
    log("interstitialWillPresent");
    // Set for all families but read only for MMedia, in simInterstitialDidFail.
    m_wasShown = true;
    if (m_delegate)
        m_delegate->interstitalAdWillBeShown(*this);
}

void Y4NetworkInterstitialAdapter::simInterstitialDidDismiss(Y4SimulatedInterstitial&) {
    log("interstitialDidDismiss");
    // Families differ in when the ad object goes. MoPub drops it after a delay, MMedia and
    // AppLovin drop it now, before the delegate is told. The rest keep it: AdMob and the shared
    // libraries replace it on a later load, Facebook and InMobi load on it again.
    switch (m_spec.family) {
    case InterstitialAdaptersFamily::MoPub:
        // The library finishes its own clean-up first.
        m_delayedCalls += pf::RunLoop::main().after(0.2, [this] { cleanUpMoPubAndInvokeAdDismissed(); });
        // Returns without telling the delegate, because the delayed call does that after its
        // clean-up. Falling through to the end would report the dismissal twice.
        return;
    case InterstitialAdaptersFamily::MMedia:
        // The next request makes a new interstitial.
        m_wasShown = false;
        cleanUp();
        break;
    case InterstitialAdaptersFamily::AppLovin:
        releaseAd();
        break;
    default:
        break;
    }
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}

// ---- the table ------------------------------------------------------------------------------

Y4InterstitialAdsAdMob::Y4InterstitialAdsAdMob()
    : Y4InterstitialAdsAdMob(admob("AdMob", "admob", "admob_interstitial_id")) {}
// The default constructor passes its spec to a second constructor of the same class. A subclass
// can use that one to bring its own spec, as adx-13plus does with the AdMob class.
Y4InterstitialAdsAdX::Y4InterstitialAdsAdX() : Y4InterstitialAdsAdX(admob("AdX", "adx", "adx_interstitial_id")) {}
Y4InterstitialAdsAdX2nd::Y4InterstitialAdsAdX2nd()
    : Y4InterstitialAdsAdX2nd(admob("adx-2nd", "adx", "adx2nd_interstitial_id")) {}
Y4InterstitialAdsAdX13Plus::Y4InterstitialAdsAdX13Plus()
    : Y4InterstitialAdsAdMob(admob("adx-13plus", "adx", "adx13plus_interstitial_id", true)) {}
// Called for each load with an empty targeting object. The age gate has already been checked by
// then when the request came through requestNewAd.
void Y4InterstitialAdsAdX13Plus::addGenderAndAgeToRequest(Y4SimulatedAdTargeting& request) {
    Y4AdMobHelper::addGenderAndAgeToRequest(request);
}
Y4InterstitialAdsMoPub::Y4InterstitialAdsMoPub() : Y4InterstitialAdsMoPub(mopub("MoPub", "mopub_interstitial_id")) {}
Y4InterstitialAdsMoPubVideo::Y4InterstitialAdsMoPubVideo()
    : Y4InterstitialAdsMoPubVideo(mopub("MoPub-Video", "mopub_video_interstitial_id")) {}
Y4InterstitialAdsMoPubFirstLook::Y4InterstitialAdsMoPubFirstLook()
    : Y4InterstitialAdsMoPubFirstLook(mopub("MoPub-First", "mopub_first_interstitial_id")) {}
// The base constructor needs the finished spec, and the mopub helper takes no age-gate line, so a
// lambda run on the spot completes it first. The other specs with extra settings are built the
// same way.
Y4InterstitialAdsMoPubTwitter::Y4InterstitialAdsMoPubTwitter()
    : Y4InterstitialAdsMoPub([] {
          auto s = mopub("mopub-twitter", "mopub_twitter_interstitial_id", true);
          s.ageGateLine = "Y4InterstitialAdsMoPubTwitter: Age gate FAILED";
          return s;
      }()) {}
void Y4InterstitialAdsMoPubTwitter::addGenderAndAgeToKeywords(std::string& keywords) {
    Y4AdManagerHelper::addGenderAndAgeToKeywords(keywords);
}
Y4InterstitialAdsMMedia::Y4InterstitialAdsMMedia()
    : Y4InterstitialAdsMMedia(mmedia("MillenialMedia", "millenialmedia", "millenialmedia_interstitial_id", false)) {}
Y4InterstitialAdsMMediaPremium::Y4InterstitialAdsMMediaPremium()
    : Y4InterstitialAdsMMediaPremium(
          mmedia("MillenialMedia-premium", "millenialmedia", "millenialmedia_interstitial_premium_id", false)) {}
// Goes out under the nexage network name but belongs to the MMedia family, so it shares that
// family's system version floor, site id handling and clean-up on dismissal.
Y4InterstitialAdsMMediaNexage::Y4InterstitialAdsMMediaNexage()
    : Y4InterstitialAdsMMediaNexage(mmedia("Nexage", "nexage", "nexage_interstitial_pos", true)) {}
Y4InterstitialAdsMMediaNexageRTB::Y4InterstitialAdsMMediaNexageRTB()
    : Y4InterstitialAdsMMediaNexageRTB(mmedia("Nexage-RTB", "nexage", "nexage_rtb_interstitial_pos", true)) {}
// The SDK key takes the place of a placement id here: without it a request is refused, and it is
// what the ad object is made with.
Y4InterstitialAdsAppLovin::Y4InterstitialAdsAppLovin()
    : Y4InterstitialAdsAppLovin(makeSpec("AppLovin", "applovin", "AppLovin: ", "sdkKey", "applovin_sdk_key",
                                         InterstitialAdaptersFamily::AppLovin)) {}
Y4InterstitialAdsAppLovin13Plus::Y4InterstitialAdsAppLovin13Plus()
    : Y4InterstitialAdsAppLovin13Plus([] {
          auto s = makeSpec("Applovin-13plus", "applovin", "AppLovin: ", "sdkKey", "applovin_13plus_sdk_key",
                            InterstitialAdaptersFamily::AppLovin);
          s.needs13Plus = true;
          return s;
      }()) {}
Y4InterstitialAdsFB::Y4InterstitialAdsFB()
    : Y4InterstitialAdsFB([] {
          auto s = makeSpec("Facebook", "facebook", "FBIntAds: ", "placement", "fb_interstitial_id",
                            InterstitialAdaptersFamily::Facebook);
          s.needsAdId = true;
          // The advertising identifier is checked before the age gate, so a device that fails both
          // logs only the identifier line and not the one set below.
          s.needs13Plus = true;
          s.ageGateLine = "Y4InterstitialAdsFB: Age gate FAILED";
          return s;
      }()) {}
// The value under these keys must read as a non-zero number, or the request is refused.
Y4InterstitialAdsInMobi::Y4InterstitialAdsInMobi()
    : Y4InterstitialAdsInMobi(makeSpec("InMobi", "inmobi", "InMobiInt: ", "placement", "inmobi_interstitial_pos_id",
                                       InterstitialAdaptersFamily::InMobi)) {}
Y4InterstitialAdsInMobi13Plus::Y4InterstitialAdsInMobi13Plus()
    : Y4InterstitialAdsInMobi13Plus([] {
          auto s = makeSpec("inmobi-13plus", "inmobi", "InMobiInt: ", "placement", "inmobi_interstitial_13plus_pos_id",
                            InterstitialAdaptersFamily::InMobi);
          s.needs13Plus = true;
          return s;
      }()) {}
namespace {

// Kept for the process and never destroyed: an adapter lets go of its library's resources in its own
// destructor, which must not run while the process's statics are being torn down.
std::map<std::string, std::shared_ptr<Y4InterstitialAdsProviderBase>>& sharedAdapters() {
    static auto* adapters = new std::map<std::string, std::shared_ptr<Y4InterstitialAdsProviderBase>>;
    return *adapters;
}

// The adapter is made on the first call for a key, and later calls return the same one. Each key
// must stay with one class, because the callers cast the result to their class without a check.
template <class T> std::shared_ptr<Y4InterstitialAdsProviderBase> sharedAdapter(const std::string& key) {
    auto& slot = sharedAdapters()[key];
    if (!slot)
        slot = std::make_shared<T>();
    return slot;
}

template <class T> std::shared_ptr<Y4InterstitialAdsProviderBase> fresh() {
    return std::make_shared<T>();
}

} // namespace

// The keys of the shared map are matched exactly, case included, and are not the lower-case names
// of the provider table: this adapter is "ChartBoost" here and "chartboost" there.
std::shared_ptr<Y4InterstitialAdsChartBoost> Y4InterstitialAdsChartBoost::sharedController() {
    return std::static_pointer_cast<Y4InterstitialAdsChartBoost>(
        sharedAdapter<Y4InterstitialAdsChartBoost>("ChartBoost"));
}
std::shared_ptr<Y4InterstitialAdsDoMob> Y4InterstitialAdsDoMob::sharedDomob() {
    return std::static_pointer_cast<Y4InterstitialAdsDoMob>(sharedAdapter<Y4InterstitialAdsDoMob>("DoMob"));
}
std::shared_ptr<Y4InterstitialAdsLeadboltDirectDeal> Y4InterstitialAdsLeadboltDirectDeal::sharedController() {
    return std::static_pointer_cast<Y4InterstitialAdsLeadboltDirectDeal>(
        sharedAdapter<Y4InterstitialAdsLeadboltDirectDeal>("Leadbolt"));
}
std::shared_ptr<Y4InterstitialAdsSupersonic> Y4InterstitialAdsSupersonic::sharedSupersonic() {
    return std::static_pointer_cast<Y4InterstitialAdsSupersonic>(
        sharedAdapter<Y4InterstitialAdsSupersonic>("Supersonic"));
}
std::shared_ptr<Y4InterstitialAdsVungle> Y4InterstitialAdsVungle::sharedVungle() {
    return std::static_pointer_cast<Y4InterstitialAdsVungle>(sharedAdapter<Y4InterstitialAdsVungle>("vungle"));
}
std::shared_ptr<Y4InterstitialAdsAppOnboard> Y4InterstitialAdsAppOnboard::sharedAppOnboard() {
    return std::static_pointer_cast<Y4InterstitialAdsAppOnboard>(
        sharedAdapter<Y4InterstitialAdsAppOnboard>("appOnboard-13plus"));
}

std::shared_ptr<Y4InterstitialAdsProviderBase> Y4InterstitialAdapters::adapterForProvider(const std::string& provider) {
    using Maker = std::shared_ptr<Y4InterstitialAdsProviderBase> (*)();
    // Holds functions, not adapters, so nothing is made until a name matches. The small lambdas
    // are there because the shared accessors return their own class's pointer, which does not fit
    // the common function type.
    static const std::pair<const char*, Maker> table[] = {
        {"chartboost",
         []() -> std::shared_ptr<Y4InterstitialAdsProviderBase> {
             return Y4InterstitialAdsChartBoost::sharedController();
         }},
        {"millenialmedia", fresh<Y4InterstitialAdsMMedia>},
        {"millenialmedia-premium", fresh<Y4InterstitialAdsMMediaPremium>},
        {"nexage", fresh<Y4InterstitialAdsMMediaNexage>},
        {"admob", fresh<Y4InterstitialAdsAdMob>},
        {"adx", fresh<Y4InterstitialAdsAdX>},
        {"adx-2nd", fresh<Y4InterstitialAdsAdX2nd>},
        {"mopub", fresh<Y4InterstitialAdsMoPub>},
        {"mopub-video", fresh<Y4InterstitialAdsMoPubVideo>},
        {"mopub-first", fresh<Y4InterstitialAdsMoPubFirstLook>},
        {"mopub-twitter", fresh<Y4InterstitialAdsMoPubTwitter>},
        {"applovin", fresh<Y4InterstitialAdsAppLovin>},
        {"domob",
         []() -> std::shared_ptr<Y4InterstitialAdsProviderBase> { return Y4InterstitialAdsDoMob::sharedDomob(); }},
        {"inmobi", fresh<Y4InterstitialAdsInMobi>},
        {"inmobi-13plus", fresh<Y4InterstitialAdsInMobi13Plus>},
        {"leadbolt",
         []() -> std::shared_ptr<Y4InterstitialAdsProviderBase> {
             return Y4InterstitialAdsLeadboltDirectDeal::sharedController();
         }},
        {"facebook", fresh<Y4InterstitialAdsFB>},
        {"applifier", fresh<Y4InterstitialAdsUnityAds>},
        {"supersonic",
         []() -> std::shared_ptr<Y4InterstitialAdsProviderBase> {
             return Y4InterstitialAdsSupersonic::sharedSupersonic();
         }},
        {"nexage-rtb", fresh<Y4InterstitialAdsMMediaNexageRTB>},
        {"adx-13plus", fresh<Y4InterstitialAdsAdX13Plus>},
        {"applovin-13plus", fresh<Y4InterstitialAdsAppLovin13Plus>},
        {"vungle",
         []() -> std::shared_ptr<Y4InterstitialAdsProviderBase> { return Y4InterstitialAdsVungle::sharedVungle(); }},
        {"apponboard-13plus",
         []() -> std::shared_ptr<Y4InterstitialAdsProviderBase> {
             return Y4InterstitialAdsAppOnboard::sharedAppOnboard();
         }},
    };
    // Only the asked name is lowered, so table names must be written in lower case to be found:
    // "MoPub-First" becomes "mopub-first" and matches. An unknown name gives null, which the
    // caller has to handle.
    const auto key = Y4AdManager::lowercased(provider);
    for (const auto& [name, make] : table)
        if (key == name)
            return make();
    return nullptr;
}

// The name must have at least four characters, as substr throws on a shorter one; those four are
// dropped as a prefix. If foo_clip:12 is left, the provider is foo_clip, the video adapter is
// chosen and its parameters become foo:12.
std::shared_ptr<Y4InterstitialAdsProviderBase>
Y4InterstitialAdapters::serverToServerAdapterForName(const std::string& name) {
    const std::string rest = name.substr(4);
    const auto colon = rest.find(':');
    // Without a colon the whole rest is the provider. Only this part decides on the video adapter,
    // so "_clip" further on in the parameters does not.
    const std::string provider = rest.substr(0, colon);
    std::shared_ptr<Y4InterstitialAdsProviderBase> adapter;
    if (provider.find("_clip") != std::string::npos) {
        adapter = std::make_shared<Y4InterstitialAdsY4Video>();
        // The search goes on just after the colon put in, so a_clip_clip:x becomes a_clip:x and is
        // not shortened again.
        std::string params = rest;
        // Every one, in one pass over the name: an occurrence the replacing makes is left as it is.
        for (auto at = params.find("_clip:"); at != std::string::npos; at = params.find("_clip:", at + 1))
            params.replace(at, 6, ":");
        adapter->setS2sParams(params);
    } else {
        if (Y4S2SConfig::usesNexageRenderer())
            adapter = std::make_shared<Y4InterstitialAdsS2S>();
        else
            adapter = std::make_shared<Y4InterstitialAdsS2SMP>();
        // The rest goes over unchanged, provider part included, whichever of the two renderers was
        // chosen.
        adapter->setS2sParams(rest);
    }
    // The id keeps the full name with its prefix, while the display name is the normalised form.
    adapter->setProviderId(name);
    adapter->setProviderName(Y4AdManager::normalizeProviderName(name));
    return adapter;
}

// Takes the place of whatever is stored under the key. The adapter must be of the class that the
// key's accessor casts to, and the key must be spelled as that accessor spells it.
void Y4InterstitialAdapters::setSharedAdapterForTests(const std::string& key,
                                                      std::shared_ptr<Y4InterstitialAdsProviderBase> adapter) {
    sharedAdapters()[key] = std::move(adapter);
}

void Y4InterstitialAdapters::resetSharedAdaptersForTests() {
    // Gives up only the map's references, so an adapter held elsewhere lives on while the next
    // accessor call makes a new one. Supersonic is also reset through its own class.
    sharedAdapters().clear();
    Y4InterstitialAdsSupersonic::resetForTests();
}

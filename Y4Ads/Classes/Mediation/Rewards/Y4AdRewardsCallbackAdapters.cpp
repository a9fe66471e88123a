/*
 * Adapters for networks whose library reports straight to them: MoPub, Facebook, AdMob, AppLovin,
 * InMobi and Leadbolt. A load asks unitForLoad for the id, which is also where an age gate can
 * refuse, then makes the adapter the library's delegate and requests the ad. The library's
 * callbacks are turned into the controller's reports: ready, failed, will be shown, reward,
 * dismissed. The networks override the steps in which they differ, while Leadbolt replaces load
 * and display with its own module cycle, driven by delayed calls.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsCallbackAdapters.h"

#include <cstdlib>

#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsProviderKeys.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"

namespace {

// Makes a pointer to one base of the adapter that shares ownership with the adapter itself,
// through the aliasing constructor of shared_ptr. The adapter must already be owned by a
// shared_ptr, as those from Y4AdRewardsAdapters::shared are; otherwise shared_from_this throws.
template <class I, class Self> std::shared_ptr<I> adRewardsCallbackAdaptersAs(Self* self) {
    return std::shared_ptr<I>(self->shared_from_this(), static_cast<I*>(self));
}

} // namespace

// ---- shared behaviour -----------------------------------------------------------------------

std::shared_ptr<Y4SimulatedRewardedLibrary> Y4AdRewardsCallbackAdapter::library() const {
    return Y4SimulatedRewardedLibrary::forNetwork(m_network, m_instance);
}

void Y4AdRewardsCallbackAdapter::log(const std::string& text) const {
    Y4AdLogSystem::logToFile(m_prefix + text);
}

bool Y4AdRewardsCallbackAdapter::loadAd() {
    // The unit is replaced even when none is found, so a refused load also forgets the previous
    // unit. Returning false is then the only answer; no failure is reported.
    m_unit = unitForLoad();
    if (!m_unit)
        return false;
    auto lib = library();
    // The library reports to the adapter that asked last.
    lib->setDelegate(adRewardsCallbackAdaptersAs<Y4SimulatedRewardedLibrary::Delegate>(this));
    // A cached ad brings no new load callback, so the ready report has to be made here.
    if (readyWhenCached() && lib->isReady(*m_unit)) {
        log("already loaded");
        reportReadySoon();
        return true;
    }
    lib->load(*m_unit, keywords());
    return true;
}

bool Y4AdRewardsCallbackAdapter::displayAd() {
    const auto unit = unitForDisplay();
    auto lib = library();
    // Nothing is reported on this path: the caller learns from the return value that no show
    // began.
    if (!unit || !lib->isReady(*unit))
        return false;
    return lib->show(*unit, parentController());
}

void Y4AdRewardsCallbackAdapter::adDidLoad(const std::string&) {
    log("AdDidLoad");
    reportReady();
}

void Y4AdRewardsCallbackAdapter::adDidFail(const std::string&, int code) {
    log("AdDidFail, error:" + std::to_string(code));
    reportFailed();
}

void Y4AdRewardsCallbackAdapter::adWillAppear() {
    log("AdWillAppear");
    reportWillBeShown();
}

void Y4AdRewardsCallbackAdapter::adShouldReward(const Y4SimulatedRewardedLibrary::Reward&) {
    log("AdShouldReward");
    reportReward();
}

void Y4AdRewardsCallbackAdapter::adDidDisappear() {
    log("AdDidDisappear");
    reportDismissed();
}

// ---- MoPub ----------------------------------------------------------------------------------

namespace {
bool& mopubInitialized() {
    static bool done = false; // one library-wide set-up for the three classes; main thread only
    return done;
}
} // namespace

std::shared_ptr<Y4AdRewardsMopub> Y4AdRewardsMopub::sharedMopub() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsMopub>();
}
std::shared_ptr<Y4AdRewardsMopub13Plus> Y4AdRewardsMopub13Plus::sharedMopub() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsMopub13Plus>();
}
std::shared_ptr<Y4AdRewardsMopubFirst> Y4AdRewardsMopubFirst::sharedMopub() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsMopubFirst>();
}

// Clears the flag for all three MoPub classes, as they share it.
void Y4AdRewardsMopub::resetForTests() {
    mopubInitialized() = false;
}

std::optional<std::string> Y4AdRewardsMopub::appId() const {
    return Y4AdRewardsProviderKeys::getMopubAppId();
}
std::optional<std::string> Y4AdRewardsMopub13Plus::appId() const {
    return Y4AdRewardsProviderKeys::getMopubApp13PlusId();
}
std::optional<std::string> Y4AdRewardsMopubFirst::appId() const {
    return Y4AdRewardsProviderKeys::getMopubFirstAppId();
}

// The classes differ in appId(), which is the fallback for when the parameters give no placement.
std::optional<std::string> Y4AdRewardsMopub::getMopubId() const {
    return idFromParamsOr("placement", appId());
}

std::optional<std::string> Y4AdRewardsMopub::getIdAndTakeCareOf13Plus() {
    return getMopubId();
}

std::optional<std::string> Y4AdRewardsMopub13Plus::getIdAndTakeCareOf13Plus() {
    // The gate is asked again at every load, and before the library is started, so a refusal
    // leaves the library untouched and makes loadAd return false.
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        log("Age gate FAILED");
        return std::nullopt;
    }
    return getMopubId();
}

void Y4AdRewardsMopub13Plus::addGenderAndAgeToKeywords(std::string& keywords) {
    Y4AdManagerHelper::addGenderAndAgeToKeywords(keywords);
}

std::optional<std::string> Y4AdRewardsMopub::unitForLoad() {
    auto id = getIdAndTakeCareOf13Plus();
    if (!id)
        return std::nullopt;
    // Whichever of the three classes first gets an id does the start; the flag then holds the
    // other two back.
    if (!mopubInitialized()) {
        library()->start("");
        mopubInitialized() = true;
    }
    return id;
}

std::string Y4AdRewardsMopub::keywords() {
    std::string text = Y4AdManager::getKeywordsWithParams(Y4AdManager::getAdRequestParams());
    // The hook edits the text in place, which is how the 13Plus class adds gender and age to the
    // request.
    addGenderAndAgeToKeywords(text);
    return text;
}

std::optional<std::string> Y4AdRewardsMopub::getMopubError(int code) {
    static const std::map<int, std::string> names = {
        {-1, "MPRewardedVideoAdErrorUnknown"},
        {-1000, "MPRewardedVideoAdErrorTimeout"},
        {-1001, "MPRewardedVideoAdErrorAdUnitWarmingUp"},
        {-1100, "MPRewardedVideoAdErrorNoAdsAvailable"},
        {-1200, "MPRewardedVideoAdErrorInvalidCustomEvent"},
        {-1300, "MPRewardedVideoAdErrorMismatchingAdTypes"},
        {-1400, "MPRewardedVideoAdErrorAdAlreadyPlayed"},
        {-1500, "MPRewardedVideoAdErrorInvalidAdUnitID"},
    };
    auto it = names.find(code);
    // An unlisted code gives nullopt, so that the caller can log the number: -1100 is logged as
    // MPRewardedVideoAdErrorNoAdsAvailable, while -7 is logged as -7.
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

void Y4AdRewardsMopub::adDidLoad(const std::string& unit) {
    // A load report for another unit must not make this adapter ready, so it is dropped without a
    // log line.
    if (!isCorrectID(unit))
        return;
    log("AdDidLoad");
    reportReadySoon();
}

void Y4AdRewardsMopub::adDidFail(const std::string& unit, int code) {
    // Logged before the unit is checked, so failures of other units show up in the log too, but
    // only this adapter's own is passed on.
    log("AdDidFail, error:" + getMopubError(code).value_or(std::to_string(code)));
    if (isCorrectID(unit))
        reportFailed();
}

void Y4AdRewardsMopub::adShouldReward(const Y4SimulatedRewardedLibrary::Reward& reward) {
    // The library's reward is only logged: the controller is paid the adapter's own amount.
    log("AdShouldReward, reward:" + reward.description());
    reportReward();
}

void Y4AdRewardsMopub::adDidExpire(const std::string&) {
    // Expiry has no report of its own and goes out as a failure.
    log("AdDidExpire");
    reportFailed();
}

// ---- Facebook -------------------------------------------------------------------------------

std::shared_ptr<Y4AdRewardsFacebook> Y4AdRewardsFacebook::sharedFacebook() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsFacebook>();
}

std::optional<std::string> Y4AdRewardsFacebook::unitForLoad() {
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        log("rewardedVideoAd AGE GATE FAILED");
        return std::nullopt;
    }
    return idFromParamsOr("placement", Y4AdRewardsProviderKeys::getFacebookId());
}

bool Y4AdRewardsFacebook::isAdReady() const {
    // The unit is tested first because it is empty before a load and after a refused one, and
    // dereferencing an empty optional is undefined.
    return m_unit && library()->isReady(*m_unit);
}

bool Y4AdRewardsFacebook::displayAd() {
    if (m_unit)
        library()->show(*m_unit, parentController());
    // The show is reported at once, without waiting for the library.
    reportWillBeShown();
    return true;
}

// Only logs, since displayAd has already reported the show and a report here would announce it
// twice.
void Y4AdRewardsFacebook::adWillAppear() {
    log("rewardedVideoAdWillLogImpression");
}

// The reward was not confirmed, so this ends in a failure report and reportReward is not called.
void Y4AdRewardsFacebook::rewardedVideoAdServerRewardDidFail() {
    log("rewardedVideoAdServerRewardDidFail");
    reportFailed();
}

// ---- AdMob ----------------------------------------------------------------------------------

std::shared_ptr<Y4AdRewardsAdmob> Y4AdRewardsAdmob::sharedAdmob() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsAdmob>();
}
std::shared_ptr<Y4AdRewardsAdmob2nd> Y4AdRewardsAdmob2nd::sharedAdmob2nd() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsAdmob2nd>();
}

std::optional<std::string> Y4AdRewardsAdmob::getAdId() const {
    return idFromParamsOr("placement", Y4AdRewardsProviderKeys::getAdmobId());
}

// Unlike the first AdMob class this one has no built-in id to fall back on. Missing parameters,
// parameters that are not an object, and a placement that is not a string, such as 12, all give
// nullopt.
std::optional<std::string> Y4AdRewardsAdmob2nd::getAdId() const {
    if (auto params = dynamicParams(); params && params->is_object())
        if (auto it = params->find("placement"); it != params->end() && it->is_string())
            return it->get<std::string>();
    return std::nullopt;
}

// ---- AppLovin -------------------------------------------------------------------------------

std::shared_ptr<Y4AdRewardsAppLovin> Y4AdRewardsAppLovin::sharedAppLovin() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsAppLovin>();
}
std::shared_ptr<Y4AdRewardsAppLovin13Plus> Y4AdRewardsAppLovin13Plus::sharedAppLovin13Plus() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsAppLovin13Plus>();
}

std::optional<std::string> Y4AdRewardsAppLovin::getIdAndTakeCareFor13Plus() {
    return idFromParamsOr("sdkKey", Y4AdRewardsProviderKeys::getAppLovinSDKKey());
}

std::optional<std::string> Y4AdRewardsAppLovin13Plus::getIdAndTakeCareFor13Plus() {
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        log("Age gate FAILED");
        return std::nullopt;
    }
    return idFromParamsOr("sdkKey", Y4AdRewardsProviderKeys::getAppLovin13PlusSDKKey());
}

// Repeats the gate because the key is looked up only until one is found; without this check, a
// user who no longer passes the gate would still get ads through the stored key.
bool Y4AdRewardsAppLovin13Plus::checkIfICanLoad() {
    return Y4AdManager::are13PlusAdsEnabled();
}

std::optional<std::string> Y4AdRewardsAppLovin::unitForLoad() {
    // The library instance is made once for the first key found and kept for good.
    if (!m_haveSdk) {
        m_sdkKey = getIdAndTakeCareFor13Plus();
        // The flag stays false when no key was found, so the next load looks again.
        if (!m_sdkKey)
            return std::nullopt;
        library()->start(*m_sdkKey);
        m_haveSdk = true;
    }
    if (!checkIfICanLoad())
        return std::nullopt;
    return m_sdkKey;
}

void Y4AdRewardsAppLovin::adDidFail(const std::string&, int code) {
    // The code only chooses the log text; both cases are reported as the same failure.
    log(code == 204 ? "didFailToLoadRewardedVideo: NO FILL" : "didFailToLoadRewardedVideo");
    reportFailed();
}

void Y4AdRewardsAppLovin::adWillAppear() {
    log("Rewarded video loaded & displayed.");
    // Arms the reward for this show; adShouldReward pays only while this is set.
    m_wasVideoStarted = true;
    reportWillBeShown();
}

void Y4AdRewardsAppLovin::adShouldReward(const Y4SimulatedRewardedLibrary::Reward&) {
    Y4AdLogSystem::logToFile("Applovin: videoPlaybackEnded");
    // Clearing the flag on payment means one appearance pays at most once: a second reward
    // callback, or one that comes before the ad appeared, stops here.
    if (!m_wasVideoStarted)
        return;
    log("rewarded video fully watched");
    m_wasVideoStarted = false;
    reportReward();
}

void Y4AdRewardsAppLovin::adDidDisappear() {
    log("Rewarded video dismissed.");
    reportDismissed();
}

// ---- InMobi ---------------------------------------------------------------------------------

std::shared_ptr<Y4AdRewardsInMobi> Y4AdRewardsInMobi::sharedInmobi() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsInMobi>();
}
std::shared_ptr<Y4AdRewardsInMobi13Plus> Y4AdRewardsInMobi13Plus::sharedInmobi() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsInMobi13Plus>();
}

std::optional<std::string> Y4AdRewardsInMobi::appId() const {
    return Y4AdRewardsProviderKeys::getInmobiId();
}
std::optional<std::string> Y4AdRewardsInMobi13Plus::appId() const {
    return Y4AdRewardsProviderKeys::getInmobi13PlusId();
}

// Zero stands for having no placement. A missing id and a text that gives no number both end as 0,
// which unitForLoad refuses.
long long Y4AdRewardsInMobi::getIdAndTakeCareFor13Plus() {
    const auto id = idFromParamsOr("placement", appId());
    std::size_t used = 0;
    return id ? pf::integerFromText<long long>(*id, &used).value_or(0) : 0;
}

long long Y4AdRewardsInMobi13Plus::getIdAndTakeCareFor13Plus() {
    // A failed gate also answers 0, so it takes the same refusal path as a bad id, which is why
    // the message there names both causes.
    if (!Y4AdManager::are13PlusAdsEnabled()) {
        log("Age gate FAILED");
        return 0;
    }
    // The qualified call runs the base class's version; an unqualified one would call this method
    // again without end.
    return Y4AdRewardsInMobi::getIdAndTakeCareFor13Plus();
}

std::optional<std::string> Y4AdRewardsInMobi::unitForLoad() {
    const long long placement = getIdAndTakeCareFor13Plus();
    if (placement == 0) {
        log("WRONG INMOBI RV POS ID!!! OR USER DIDN'T PASS AGE");
        return std::nullopt;
    }
    log("requesting a new ad");
    // The first load makes the library object for its placement; later loads reuse it.
    if (!m_wasInitialized) {
        if (Y4AdManager::isDebugMode())
            log("log level 2");
        // The flag is set only after this succeeds, so a failed start is tried again at the next
        // load.
        if (!Y4AdManager::initInMobiWithAccountId(std::nullopt))
            return std::nullopt;
        m_unit = std::to_string(placement);
        m_wasInitialized = true;
    }
    return m_unit;
}

void Y4AdRewardsInMobi::adDidLoad(const std::string&) {
    log("interstitialDidFinishLoading");
    reportReadySoon();
}

// By now the controller is waiting for a show to end, so this is reported as a dismissal and not
// as a failed load.
void Y4AdRewardsInMobi::interstitialDidFailToPresent() {
    log("interstitialDidFailToPresent");
    reportDismissed();
}

// ---- Leadbolt -------------------------------------------------------------------------------

std::shared_ptr<Y4AdRewardsLeadbolt> Y4AdRewardsLeadbolt::sharedLeadbolt() {
    return Y4AdRewardsAdapters::shared<Y4AdRewardsLeadbolt>();
}

Y4AdRewardsLeadbolt::~Y4AdRewardsLeadbolt() {
    destroyModule();
}

// Works on the library and placement recorded by the last load, not on the current parameters,
// which may name another placement by now. Before the first load the pointer is null and nothing
// happens.
void Y4AdRewardsLeadbolt::destroyModule() {
    if (m_moduleLibrary)
        m_moduleLibrary->destroyModule(m_modulePlacement);
}

// Never empty: "video" is used when the parameters give no placement. The callbacks compare
// against this value, so it decides which module's reports are heard.
std::string Y4AdRewardsLeadbolt::getPlacementID() const {
    return idFromParamsOr("placement", std::string("video")).value_or("video");
}

bool Y4AdRewardsLeadbolt::loadAd() {
    // Drops a load that is still waiting, so two calls within 0.01 s start one load. The name here
    // must stay the same as the one given to performLater.
    pf::RunLoop::main().cancelPreviousPerformRequests(this, "initAndLoadNewAd");
    performLater("initAndLoadNewAd", 0.01, [this] { initAndLoadNewAd(); });
    // The id has not been looked up yet, so true only means that the load is scheduled; a missing
    // app id comes later as reportFailed.
    return true;
}

void Y4AdRewardsLeadbolt::initAndLoadNewAd() {
    const auto appId = idFromParamsOr("appId", Y4AdRewardsProviderKeys::getLeadboltAppId());
    if (!appId) {
        reportFailed();
        return;
    }
    auto lib = library();
    if (Y4AdManager::initLeadbolt(appId))
        lib->setDelegate(adRewardsCallbackAdaptersAs<Y4SimulatedRewardedLibrary::Delegate>(this));
    // Recorded before the load so that destroyModule can find this module whatever becomes of the
    // request.
    m_moduleLibrary = lib;
    m_modulePlacement = getPlacementID();
    // Orientation 1 for a landscape app, else 2, as the library counts them.
    lib->load(m_modulePlacement, Y4AdManager::isLandscapeApp() ? "orientation:1" : "orientation:2");
}

bool Y4AdRewardsLeadbolt::isReady() const {
    return library()->isReady(getPlacementID());
}

bool Y4AdRewardsLeadbolt::displayAd() {
    if (!isReady())
        return false;
    // Set before show, so that a failure reported from inside that call is already taken for a
    // failed show and not for a failed load.
    m_tryingToDisplayAd = true;
    library()->show(getPlacementID(), parentController());
    return true;
}

void Y4AdRewardsLeadbolt::moduleCached(const std::string& placement) {
    if (placement != getPlacementID())
        return;
    log("onModuleCached");
    m_isCached = true;
    reportReady();
}

void Y4AdRewardsLeadbolt::moduleLoaded(const std::string& placement) {
    if (placement != getPlacementID())
        return;
    log("onModuleLoaded");
    // The show has begun, so a later failure no longer counts as a failure to display.
    m_tryingToDisplayAd = false;
    reportWillBeShown();
}

void Y4AdRewardsLeadbolt::moduleClosed(const std::string& placement) {
    if (placement != getPlacementID())
        return;
    log("onModuleClosed");
    m_tryingToDisplayAd = false;
    // The delay lets the library's callback return first; adDidClose destroys the module, which
    // would otherwise happen while that module is still reporting.
    performLater("adDidClose", 0.01, [this] { adDidClose(); });
}

void Y4AdRewardsLeadbolt::moduleFailed(const std::string& placement) {
    if (placement != getPlacementID())
        return;
    m_isCached = false;
    // The flag tells the two kinds of failure apart. With it set, the controller hears that the ad
    // will be shown and, 0.5 s later, that it was dismissed, with no reward in between; without
    // it, it hears a plain load failure.
    if (m_tryingToDisplayAd) {
        // The show still ends in a close, so the controller's show is never left open.
        log("onModuleFailed while trying to display");
        m_tryingToDisplayAd = false;
        reportWillBeShown();
        performLater("adDidClose", 0.5, [this] { adDidClose(); });
        return;
    }
    Y4AdLogSystem::logToFile("LeadboltDirect: onModuleFailed");
    reportFailed();
}

void Y4AdRewardsLeadbolt::mediaFinished(const std::string& placement, bool viewCompleted) {
    // A video that was not watched to its end pays nothing and leaves no log line.
    if (placement != getPlacementID() || !viewCompleted)
        return;
    log("viewCompleted " + std::to_string(viewCompleted ? 1 : 0));
    reportReward();
}

// Both endings meet here, the normal close and the failed show. The module is destroyed before the
// controller hears of the dismissal, so the next load starts with a new one.
void Y4AdRewardsLeadbolt::adDidClose() {
    destroyModule();
    reportDismissed();
}

// The game screen as host of the ad layer: the banner at the bottom, interstitials over the screen
// with the scene paused while they show, and the premium ad at the screen's positions.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Ads/Classes/Mediation/Y4VontalAdManager.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

namespace {

// Matches the whole name without regard to case: "Adam" and "ADAM" match, "adam2" does not. An
// entry that is not a string never matches, so the filter in getAdProvidersList() keeps it.
bool isAdam(const nlohmann::json& entry) {
    if (!entry.is_string())
        return false;
    std::string name = entry.get<std::string>();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and a plain char above 127 may be negative.
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "adam";
}

} // namespace

// ---- Banner ---------------------------------------------------------------------------------------

void MurrelViewController::initAds() {
    // The registration is the banner's own, so the screen's other observers stay.
    auto& center = pf::NotificationCenter::defaultCenter();
    m_bannerDevelReloadObserver =
        center.observe("y4_vast_ads_devel_reload", nullptr, [this](const pf::Notification& n) { develReloadAd(n); });
    initAdsWithProviders(getAdProvidersList());
    // While the flag is set, getAdProvidersList() leaves "adam" out, so the banner has just
    // started on the shortened list. The flag must be cleared before the refresh, or the refresh
    // would fetch the same shortened list again.
    if (m_didPostponeInitViewsSkipAdam) {
        m_didPostponeInitViewsSkipAdam = false;
        refreshAdProvidersFromGrid();
    }
}

// The developer's VAST pick (ads debug settings) becomes the configuration's VAST list.
void MurrelViewController::develReloadAd(const pf::Notification& /*notification*/) {
    // The grid's list is replaced as a whole, and an empty pick gives it an empty array rather
    // than null.
    auto list = std::make_shared<nlohmann::json>(nlohmann::json::array());
    for (const auto& name : Y4AdDebugView::getDevelVASTAdProviders())
        list->push_back(name);
    if (auto grid = Y4AppsGrid::sharedAppsGrid())
        grid->setVastAdProvidersList(std::move(list));
}

// Returns null JSON when there is no grid or no list. "adam" stays in only once the child mode
// question has been asked and no postponed start is pending; until then ["adam", "x"] becomes
// ["x"].
nlohmann::json MurrelViewController::getAdProvidersList() {
    auto grid = AppsGridNews::sharedAppsGridNews();
    const auto list = grid ? grid->adProvidersList() : nullptr;
    nlohmann::json all = list ? *list : nlohmann::json();
    if (pf::UserDefaults::standard().boolForKey("y4_did_ask_for_child_mode") && !m_didPostponeInitViewsSkipAdam)
        return all;
    // Only an array can be filtered; null or any other value goes to the banner as it is.
    if (!all.is_array())
        return all;
    nlohmann::json filtered = nlohmann::json::array();
    for (const auto& entry : all)
        if (!isAdam(entry))
            filtered.push_back(entry);
    return filtered.size() != all.size() ? filtered : all;
}

// Replaces any earlier banner, so it can be called again. It needs the screen to be owned by a
// shared_ptr already, since shared_from_this() fails without one, as it would in the constructor.
void MurrelViewController::initAdsWithProviders(const nlohmann::json& providers) {
    removeAds();
    const bool useDefault = Y4VontalAdManager::getY4AdDefaultImageNames().has_value();
    auto self = std::static_pointer_cast<MurrelViewController>(shared_from_this());
    // The delegate pointer is built from self with the aliasing constructor: it points at the
    // delegate base but shares the screen's own ownership count.
    m_bannerAd = Y4AdView::create(std::shared_ptr<Y4AdViewDelegate>(self, static_cast<Y4AdViewDelegate*>(this)), self,
                                  providers, useDefault);
    m_bannerAd->setShouldLoadDefaultAdFirst(useDefault);
    m_bannerAd->setIsBottomAdPosition(true);
    m_bannerAd->setDefaultAdHasNoAdLabel(true);
    // Wanted but not yet loaded, so updateBannerAdVisibility() keeps the new view hidden until
    // Y4AdDidLoad() sets the flag.
    m_didLoadBannerAd = false;
    m_shouldShowBannerAd = true;
    updateBannerAdVisibility();
    view()->addSubview(m_bannerAd);
    // Loading comes last, so a callback that arrives at once finds m_bannerAd, the flags and the
    // superview already set.
    m_bannerAd->loadNewAd();
}

// Swaps the providers on the existing view, so its place and visibility state stay as they are.
// Without a banner nothing happens; initAds() fetches the list itself.
void MurrelViewController::refreshAdProvidersFromGrid() {
    if (m_bannerAd)
        m_bannerAd->setNewAdProviders(getAdProvidersList());
}

// Cuts the links to the screen before letting go of the view, so a view still held elsewhere has
// no delegate to call. The wanted and loaded flags keep their values; initAdsWithProviders() sets
// both anew.
void MurrelViewController::removeAds() {
    if (m_bannerAd) {
        m_bannerAd->removeFromSuperview();
        m_bannerAd->setRootViewController({});
        m_bannerAd->setDelegate({});
        m_bannerAd->pauseAutorefresh();
        m_bannerAd.reset();
    }
    m_bannerIsVisible = false;
}

void MurrelViewController::showAds(bool show) {
    if (!m_bannerAd)
        return;
    // A premium ad on the screen wins over the caller: showAds(true) then hides the banner and
    // pauses its refresh, just as showAds(false) does.
    const bool visible = show && !Y4PremiumAdManager::sharedManager()->isAdShown();
    m_shouldShowBannerAd = visible;
    updateBannerAdVisibility();
    if (visible)
        m_bannerAd->resumeAutorefresh();
    else
        m_bannerAd->pauseAutorefresh();
}

// Follows the same premium ad rule as showAds() but leaves autorefresh running or paused as it
// was.
void MurrelViewController::setAdParentViewVisible(bool visible) {
    if (!m_bannerAd)
        return;
    m_shouldShowBannerAd = visible && !Y4PremiumAdManager::sharedManager()->isAdShown();
    updateBannerAdVisibility();
}

// The banner shows only when it is both wanted and loaded. Callers change one of the two flags and
// then come here, so neither a late load nor an early showAds(true) can reveal it alone.
void MurrelViewController::updateBannerAdVisibility() {
    if (!m_bannerAd)
        return;
    m_bannerIsVisible = m_shouldShowBannerAd && m_didLoadBannerAd;
    m_bannerAd->setHidden(!m_bannerIsVisible);
}

void MurrelViewController::repositionTheBannerAd() {
    if (!m_bannerAd)
        return;
    const auto screen = Y4BaseViewController::currentOrientationScreenSize();
    // The shorter side is taken as the width whatever the orientation, so the layout is always
    // portrait. A 480 x 320 screen gives 320 x 480, and a 320 x 50 bottom banner lands at x 0, y
    // 430.
    const double width = std::min(screen.width, screen.height);
    const double height = std::max(screen.width, screen.height);
    auto frame = m_bannerAd->frame();
    frame.origin.y = m_bannerAd->isBottomAdPosition() ? height - frame.size.height : 0;
    // Rounding keeps x on a whole point: a banner 301 wide on a 320 screen gets 10 instead of 9.5.
    frame.origin.x = std::round((width - frame.size.width) / 2);
    m_bannerAd->setFrame(frame);
}

void MurrelViewController::Y4AdWillAppear(Y4AdView& view) {
    if (&view == m_bannerAd.get())
        repositionTheBannerAd();
}

// A load reported by a view that is no longer the current banner is ignored, or it would mark the
// new one as loaded.
void MurrelViewController::Y4AdDidLoad(Y4AdView& view) {
    if (&view != m_bannerAd.get())
        return;
    repositionTheBannerAd();
    m_didLoadBannerAd = true;
    updateBannerAdVisibility();
    // this-> is needed because the parameter hides the method view().
    if (!m_bannerAd->superview())
        this->view()->addSubview(m_bannerAd);
}

void MurrelViewController::prepareForY4AdWillPresentModalView(bool hideBanner) {
    pauseForFullScreenAdDisplay();
    if (hideBanner)
        showAds(false);
}

// Counterpart of prepareForY4AdWillPresentModalView(); callers pass the same choice to both. Even
// with true, showAds() keeps the banner hidden while a premium ad is shown.
void MurrelViewController::resumeAfterY4AdDidDismissModalView(bool showBanner) {
    resumeAnimations();
    if (showBanner)
        showAds(true);
}

// The banner's own modal screen pauses the scene but leaves the banner's visibility and refresh
// alone, hence false here and on dismissal.
void MurrelViewController::Y4AdWillPresentModalView(Y4AdView&) {
    prepareForY4AdWillPresentModalView(false);
}

void MurrelViewController::Y4AdDidDismissModalView(Y4AdView&) {
    // The ad's own screen may have brought the status bar back; the game has none.
    pf::Application::shared().setStatusBarHidden(true);
    resumeAfterY4AdDidDismissModalView(false);
}

std::optional<std::vector<std::string>> MurrelViewController::Y4AdDefaultImageNames(Y4AdView&) {
    return Y4VontalAdManager::getY4AdDefaultImageNames();
}

void MurrelViewController::Y4AdDefaultAction(Y4AdView&) {
    touchDefaultAd();
}

void MurrelViewController::Y4AdClickWithAppLinkView(const std::string& url, Y4AdView&) {
    openNewsLinkInApp(url);
}

// The value goes out as the text "1" or "0", not as a number or a JSON boolean.
std::optional<nlohmann::json> MurrelViewController::Y4AdRequestParameters(Y4AdView&) {
    return nlohmann::json{{"cm", isChildModeActive() ? "1" : "0"}};
}

// A missing grid or an unset value counts as enabled, while Y4AdShouldShowAdLabel() falls back to
// false.
bool MurrelViewController::childModeAdsEnabled() const {
    auto grid = AppsGridNews::sharedAppsGridNews();
    const auto value = grid ? grid->childModeAdsEnabled() : std::nullopt;
    return value.value_or(true);
}

bool MurrelViewController::Y4AdIsChildDirected(Y4AdView&) {
    return childModeAdsEnabled();
}

bool MurrelViewController::Y4AdShouldShowAdLabel(Y4AdView&) {
    auto grid = AppsGridNews::sharedAppsGridNews();
    const auto value = grid ? grid->y4AdsAdLabelEnabled() : std::nullopt;
    return value.value_or(false);
}

// ---- Interstitials --------------------------------------------------------------------------------

bool MurrelViewController::displayInterstitalAdWithDelegate(
    const std::shared_ptr<pf::ViewController>& presenting,
    std::weak_ptr<Y4InterstitialAdsControllerDelegate> delegate) {
    if (!MurrelAppDelegate::canShowInterstitialAd())
        return false;
    auto controller = Y4InterstitialAdsController::sharedController();
    // Set before the display attempt so the delegate is in place for this ad's callbacks. It stays
    // set even if the display fails.
    controller->setDelegate(std::move(delegate));
    if (!controller->displayLoadedAd(presenting))
        return false;
    // Only an ad that was really displayed is counted and resets the times, including the premium
    // manager's.
    ++m_shownInterstitialsCount;
    MurrelAppDelegate::resetInterstitialAdTime();
    Y4PremiumAdManager::sharedManager()->resetRichMediaAdTime();
    return true;
}

// The empty delegate replaces the one set before; resetInterstitalAdDelegateToSelf() puts the
// screen back.
bool MurrelViewController::displayInterstitalAd(const std::shared_ptr<pf::ViewController>& presenting) {
    return displayInterstitalAdWithDelegate(presenting, {});
}

// Tells whether an interstitial could be shown now, without showing it. A missing reachability
// observer counts as no connection.
bool MurrelViewController::displayInterstitalAdCheck() {
    auto reach = Y4ReachabilityObserver::sharedObserver();
    return MurrelAppDelegate::canShowInterstitialAd() && Y4InterstitialAdsController::sharedController()->isAdReady() &&
           reach && reach->hasInternetReachability();
}

std::weak_ptr<Y4InterstitialAdsControllerDelegate> MurrelViewController::interstitialDelegate() {
    // The temporary shares the screen's ownership count, so the weak pointer stays valid as long
    // as the screen lives.
    return std::shared_ptr<Y4InterstitialAdsControllerDelegate>(
        shared_from_this(), static_cast<Y4InterstitialAdsControllerDelegate*>(this));
}

void MurrelViewController::resetInterstitalAdDelegateToSelf() {
    Y4InterstitialAdsController::sharedController()->setDelegate(interstitialDelegate());
}

bool MurrelViewController::debugShowInterstitialAd() {
    return displayInterstitalAdWithDelegate(shared_from_this(), interstitialDelegate());
}

void MurrelViewController::pauseForY4InterstitialAdDisplay() {
    pauseForFullScreenAdDisplay();
    showAds(false);
}

// Undoes pauseForY4InterstitialAdDisplay() and then asks for the next interstitial, as the loaded
// one has been used.
void MurrelViewController::resumeAfterY4InterstitialAdDisplay() {
    resumeAnimations();
    showAds(true);
    reloadInterstitalAd();
}

// ---- Premium ads ----------------------------------------------------------------------------------

bool MurrelViewController::displayRichMediaAdForPosition(const std::string& position) {
    if (!Y4PremiumAdManager::sharedManager()->displayRichMediaAdForPositionWithRootController(position,
                                                                                              shared_from_this()))
        return false;
    // Position and flag change only on success; a refused ad leaves the former values.
    m_lastRichMediaAdPos = position;
    m_isRichMediaAdDisplayed = true;
    return true;
}

bool MurrelViewController::showPremiumAd(const std::string& position) {
    if (!displayRichMediaAdForPosition(position))
        return false;
    // The scene is paused only after the ad has been accepted, so a refusal leaves the game
    // running. showFloaterAd() differs only in leaving out this pause.
    pauseAnimations(true);
    return true;
}

bool MurrelViewController::showFloaterAd(const std::string& position) {
    return displayRichMediaAdForPosition(position);
}

void MurrelViewController::Y4PremiumAdManagerWillShowAd(bool floater) {
    showAds(false);
    if (!floater)
        toggleAllControls(false);
}

void MurrelViewController::Y4PremiumAdManagerAdModalWillShow(const pf::Notification&) {
    // The screen reacts only if it was the last root controller for a premium ad, so an ad shown
    // over another controller does not pause the game.
    if (Y4PremiumAdManager::isThisLastRootController(shared_from_this()))
        prepareForY4AdWillPresentModalView(true);
}

void MurrelViewController::Y4PremiumAdManagerAdModalDismissed(const pf::Notification&) {
    if (!Y4PremiumAdManager::isThisLastRootController(shared_from_this()))
        return;
    resumeAfterY4AdDidDismissModalView(true);
    // A non-floater ad took the controls away when it showed; nothing else brings them back.
    toggleAllControls(true);
    performAfterDelay("TarvoltNewsNewSplashScreenReady", 1.0, &MurrelViewController::TarvoltNewsNewSplashScreenReady);
}

// showAds() asks the manager again, so the banner returns only if no premium ad is reported as
// shown any more.
void MurrelViewController::Y4PremiumAdManagerAdRemoved(const pf::Notification&) {
    if (Y4PremiumAdManager::isThisLastRootController(shared_from_this()))
        showAds(true);
}

void MurrelViewController::removePremiumAds() {
    Y4PremiumAdManager::sharedManager()->removeAds();
}

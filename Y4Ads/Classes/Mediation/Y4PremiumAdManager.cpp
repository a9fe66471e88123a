/*
 * Takes one premium ad from load through display to close. A delayed load asks the controller for
 * an ad, a display call checks the pause, recording, position and readiness in turn, and the
 * controller's delegate callbacks then move the state flags and post notifications. The manager
 * slot, the host and the two once-per-launch flags are statics here, so the launch limits outlast
 * any single controller. initAndLoadNewAd has to run before a load or a display can succeed.
 */
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"

#include <algorithm>

#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"

namespace {
// Main thread only.
std::shared_ptr<Y4PremiumAdManager>& premiumAdManagerSlot() {
    static std::shared_ptr<Y4PremiumAdManager> manager;
    return manager;
}
// Weak because the app owns the host. Once it is gone, the host questions below answer empty, none
// or false.
std::weak_ptr<Y4PremiumAdHost> s_host;
bool s_loadedThisLaunch = false;
bool s_inContextEventLogged = false;

std::shared_ptr<Y4PremiumAdHost> host() {
    return s_host.lock();
}
} // namespace

std::shared_ptr<Y4PremiumAdManager> Y4PremiumAdManager::sharedManager() {
    if (!premiumAdManagerSlot())
        premiumAdManagerSlot() = std::make_shared<Y4PremiumAdManager>();
    return premiumAdManagerSlot();
}

void Y4PremiumAdManager::setHost(std::weak_ptr<Y4PremiumAdHost> h) {
    s_host = std::move(h);
}

Y4PremiumAdManager::~Y4PremiumAdManager() {
    m_lastRichMediaAdPos.reset();
    // premiumRichMediaAd() hands the controller out, so it may outlive the manager and must not
    // keep a pointer to it.
    if (m_premiumRichMediaAd)
        m_premiumRichMediaAd->setDelegate(nullptr);
}

void Y4PremiumAdManager::resetForTests() {
    premiumAdManagerSlot().reset();
    s_host.reset();
    s_loadedThisLaunch = false;
    s_inContextEventLogged = false;
    Y4PremiumAdsController::disablePremiumAds(false);
}

void Y4PremiumAdManager::initAndLoadNewAd() {
    if (m_premiumRichMediaAd)
        return;
    m_premiumRichMediaAd = std::make_shared<Y4PremiumAdsController>();
    m_premiumRichMediaAd->setDelegate(this);
    // The callback captures this, and its handle stays in m_loadTimers. removeAds may have dropped
    // the controller before it fires; loadRichMediaAd checks for that.
    m_loadTimers += pf::RunLoop::main().after(kLoadDelay, [this] { loadRichMediaAd(); });
}

// A later initAndLoadNewAd builds a fresh controller, but if this launch's load is already spent,
// only reloadPremiumAd gets another.
void Y4PremiumAdManager::removeAds() {
    if (!m_premiumRichMediaAd)
        return;
    m_premiumRichMediaAd->setRootViewController(nullptr);
    m_premiumRichMediaAd->setDelegate(nullptr);
    m_premiumRichMediaAd.reset();
}

void Y4PremiumAdManager::loadRichMediaAd() {
    if (s_loadedThisLaunch || !m_premiumRichMediaAd)
        return;
    // Spent before the pause is checked: a load the pause refuses is not tried again until
    // reloadPremiumAd clears the flag. A missing controller leaves it unspent.
    s_loadedThisLaunch = true;
    if (!canShowRichMediaAd())
        return;
    m_isRichMediaAdDismissed = false;
    m_premiumRichMediaAd->setHtmlSearchQueries(getRichMediaAdHtmlSearchQueries());
    m_premiumRichMediaAd->requestNewAd();
}

void Y4PremiumAdManager::reloadPremiumAd() {
    s_loadedThisLaunch = false;
    loadRichMediaAd();
}

bool Y4PremiumAdManager::isThisLastRootController(const std::shared_ptr<pf::ViewController>& controller) {
    // Reads the slot directly, so that asking does not create a manager.
    auto manager = premiumAdManagerSlot();
    if (!manager || !controller)
        return false;
    auto last = manager->m_lastRootController.lock();
    return last && last == controller;
}

bool Y4PremiumAdManager::canShowRichMediaAd() const {
    if (!m_premiumRichMediaAd)
        return false;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    const int pause = grid ? grid->adRichMediaTimespan() : 0;
    // Without a grid the pause is 0, so a missing configuration means no ad; a pause of 4 or less
    // does too.
    if (pause <= kMinimumTimespan)
        return false;
    const double last = pf::UserDefaults::standard().doubleForKey(kRichMediaTimeKey);
    // A stored time under 100 counts as no earlier ad. Otherwise the pause must be fully over:
    // with last 1000 and pause 60, 1060 is still refused and 1061 passes.
    return last < 100 || last + pause < pf::Date::now().secondsSinceReference;
}

void Y4PremiumAdManager::resetRichMediaAdTime() {
    pf::UserDefaults::standard().setDouble(kRichMediaTimeKey, pf::Date::now().secondsSinceReference);
}

std::vector<std::string> Y4PremiumAdManager::getRichMediaAdHtmlSearchQueries() const {
    auto h = host();
    return h ? h->getRichMediaAdHtmlSearchQueries() : std::vector<std::string>{};
}

std::optional<std::string> Y4PremiumAdManager::getRichMediaAdHtmlDefaultPos() const {
    auto h = host();
    return h ? h->getRichMediaAdHtmlDefaultPos() : std::nullopt;
}

bool Y4PremiumAdManager::isRichMediaFloaterAdPos(const std::string& position) const {
    auto h = host();
    return h && h->isRichMediaFloaterAdPos(position);
}

std::optional<nlohmann::json>
Y4PremiumAdManager::logInContextAdRequestEvent(const std::optional<std::string>& position) {
    // Tested before the flag, so an idle position does not use up the launch's one event.
    if (position && *position == kIdlePosition)
        return std::nullopt;
    if (s_inContextEventLogged)
        return std::nullopt;
    s_inContextEventLogged = true;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    std::optional<std::string> country = grid ? grid->clientCountryCode() : std::nullopt;
    const std::string key = country && !country->empty() ? *country : "unknown";
    const std::string value = position && !position->empty() ? *position : "default";
    // One pair, country to position: {"US": "menu"}, or {"unknown": "default"} when both are
    // missing or empty.
    nlohmann::json args = {{key, value}};
    Y4Analitics::eventWithArgs("InContextAdRequest", args);
    return args;
}

bool Y4PremiumAdManager::canShowRichMediaAdForPosition(const std::optional<std::string>& position) const {
    if (!position)
        return true;
    std::vector<std::string> positions;
    if (m_premiumRichMediaAd)
        positions = m_premiumRichMediaAd->htmlSearchResults();
    // The host's default counts only when the page search found nothing; it is never added to
    // found positions.
    if (positions.empty()) {
        auto fallback = getRichMediaAdHtmlDefaultPos();
        if (!fallback)
            return false;
        positions.push_back(*fallback);
    }
    return std::find(positions.begin(), positions.end(), *position) != positions.end();
}

bool Y4PremiumAdManager::isRichMediaAdForPositionReady(const std::optional<std::string>& position) const {
    return canShowRichMediaAdForPosition(position) && m_premiumRichMediaAd && m_premiumRichMediaAd->isAdReady();
}

bool Y4PremiumAdManager::displayRichMediaAdForPositionWithRootController(
    const std::string& position, const std::shared_ptr<pf::ViewController>& root) {
    // Also guarantees a controller, which the calls below dereference without a check.
    if (!canShowRichMediaAd())
        return false;
    if (auto h = host(); h && h->isRecordingScene())
        return false;
    // Logged before readiness is known, so a request that ends without an ad still counts.
    logInContextAdRequestEvent(position);
    if (!canShowRichMediaAdForPosition(position) || !m_premiumRichMediaAd->isAdReady())
        return false;
    const bool floater = isRichMediaFloaterAdPos(position);
    m_premiumRichMediaAd->setShouldCreateTransparentView(floater);
    if (floater)
        m_premiumRichMediaAd->setAdFrameToFullScreen();
    m_premiumRichMediaAd->setRootViewController(root);
    m_lastRootController = root;
    // A failed display leaves the stored time and the displayed flag alone, so the pause does not
    // start.
    if (!m_premiumRichMediaAd->displayAd())
        return false;
    resetRichMediaAdTime();
    if (auto h = host())
        h->restartInterstitialAdPause();
    m_isRichMediaAdDisplayed = true;
    m_lastRichMediaAdPos = position;
    // The root opts in by also deriving from the observer class; any other root, or a null one, is
    // skipped.
    if (auto observer = std::dynamic_pointer_cast<Y4PremiumAdManagerObserver>(root))
        observer->Y4PremiumAdManagerWillShowAd(floater);
    return true;
}

bool Y4PremiumAdManager::isRichMediaFloaterAdShown() const {
    // The host is asked anew each time, so without a host no floater counts as shown.
    return m_lastRichMediaAdPos && m_isRichMediaAdDisplayed && isRichMediaFloaterAdPos(*m_lastRichMediaAdPos);
}

bool Y4PremiumAdManager::closeRichMediaFloaterAd() {
    if (!isRichMediaFloaterAdShown())
        return false;
    // The displayed flag is not cleared here but in Y4PremiumAdWasRemovedFromView, when the
    // controller reports the removal.
    if (m_premiumRichMediaAd)
        m_premiumRichMediaAd->closeAdIfDisplayed();
    return true;
}

bool Y4PremiumAdManager::closeRichMediaFloaterAdIfShown() {
    auto manager = premiumAdManagerSlot();
    return manager && manager->closeRichMediaFloaterAd();
}

bool Y4PremiumAdManager::closeRichMediaAdIfNotExpanded() {
    if (m_isRichMediaAdExpanded)
        return false;
    return closeRichMediaFloaterAd();
}

void Y4PremiumAdManager::Y4PremiumAdWillPresentModalView(Y4PremiumAdsController&) {
    pf::NotificationCenter::defaultCenter().post(kWillShowNotification, nullptr);
    m_isRichMediaAdExpanded = true;
}

void Y4PremiumAdManager::Y4PremiumAdDidDismissModalView(Y4PremiumAdsController&) {
    m_isRichMediaAdExpanded = false;
    m_isRichMediaAdDismissed = true;
    pf::NotificationCenter::defaultCenter().post(kDismissedNotification, nullptr);
}

void Y4PremiumAdManager::Y4PremiumAdWasRemovedFromView(Y4PremiumAdsController&) {
    // Has to come before the flag is cleared, since it reads that flag. A repeated callback stops
    // here and posts nothing.
    if (!isRichMediaFloaterAdShown())
        return;
    m_isRichMediaAdDisplayed = false;
    pf::NotificationCenter::defaultCenter().post(kRemovedNotification, nullptr);
}

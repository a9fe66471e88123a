/*
 * Carries one premium ad at a time from request to removal. requestNewAd builds a hidden view and
 * loads it, the view's callbacks record success or failure, displayAd puts a ready ad over the
 * root controller, and removal reports to the delegate and may schedule the next request.
 * m_isAdLoading, m_moPubAdRichMediaReady and m_isAdDisplayed hold that state and decide which
 * calls take effect. The display and removal timers act on whatever view m_adMoPubPremium holds
 * when they fire, so a new request cancels those left from the previous ad.
 */
#include "Y4Ads/Classes/Mediation/Premium/Y4PremiumAdsController.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
// Shared by every controller in the process. It stops requests and display, but an ad already on
// screen stays there.
bool s_premiumAdsDisabled = false; // main thread only

// Gives "(a, b)" for two items and "()" for none.
std::string premiumAdsControllerJoined(const std::vector<std::string>& items) {
    std::string out = "(";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + ")";
}
std::string premiumAdsDescribeColor(const pf::Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "RGBA(%g, %g, %g, %g)", c.r, c.g, c.b, c.a);
    return buf;
}

} // namespace

Y4PremiumAdsController::~Y4PremiumAdsController() {
    // Zeroed first: the removal below goes through scheduleAutoRefresh, which would otherwise
    // start a timer for an object being destroyed. The delegate, if still set, hears of the
    // removal from here, so it must be alive or cleared by now.
    m_autoRefreshInterval = 0;
    removeMoPubPremiumAd();
    m_htmlSearchResults.clear();
    m_htmlSearchQueries.clear();
}

void Y4PremiumAdsController::disablePremiumAds(bool disabled) {
    s_premiumAdsDisabled = disabled;
}

bool Y4PremiumAdsController::arePremiumAdsDisabled() {
    return s_premiumAdsDisabled;
}

pf::Size Y4PremiumAdsController::fullScreenSize() {
    const pf::Size s = pf::Screen::main().bounds().size;
    const double longer = std::max(s.width, s.height), shorter = std::min(s.width, s.height);
    // A 768 x 1024 screen gives 1024 x 768 in a landscape app, whichever way round the screen
    // reports its bounds.
    return Y4AdManager::isLandscapeApp() ? pf::Size{longer, shorter} : pf::Size{shorter, longer};
}

void Y4PremiumAdsController::requestNewAd_MoPubRichMedia(bool) {
    const auto unitId = Y4AdManager::getAdsSiteId("mopub_premium_id");
    if (!unitId)
        return;
    // A loading or ready ad is kept and the request is dropped. m_isAdDisplayed isn't tested, so a
    // request made while an ad is on screen takes that view down below.
    if (m_isAdLoading || s_premiumAdsDisabled || m_moPubAdRichMediaReady)
        return;
    // The network library's log level: off (70) unless debugging, then all (0).
    Y4SimulatedAdNetwork::library("mopub").logLevel = Y4AdManager::isDebugMode() ? 0 : 70;
    const std::string keywords = Y4AdManager::getKeywordsWithParams(Y4AdManager::getAdRequestParams());

    if (m_adMoPubPremium) {
        m_adMoPubPremium->setDelegate(nullptr);
        m_adMoPubPremium->removeFromSuperview();
        m_adMoPubPremium.reset();
    }
    m_moPubAdRichMediaReady = false;
    m_isAdDisplayed = false;
    m_htmlSearchResults.clear();

    const pf::Size size = fullScreenSize();
    m_adMoPubPremium = pf::View::make<Y4MoPubTransparentAdView>(pf::Rect{0, 0, size.width, size.height}, *unitId);
    m_adMoPubPremium->setHidden(true);
    m_adMoPubPremium->setKeywords(keywords);
    m_adMoPubPremium->stopAutomaticallyRefreshingContents();
    m_adMoPubPremium->setDelegate(this);
    m_isAdLoading = true;
    m_adMoPubPremium->loadAd();
    Y4AdLogSystem::logInfo("MoPub: RichMediaAd loading");
    Y4AdDebugView::logEvent("premiumAdRequest");
    // Drops the timers left from the previous ad, such as a waiting removal, which would take down
    // the new view. The answer to the load just started isn't affected, because the view keeps it
    // in its own m_delayedCalls.
    cancelTimers();
}

void Y4PremiumAdsController::cancelTimers() {
    m_delayedCalls.cancelAll();
    m_displayTimeoutTimer.cancel();
    m_removeAdTimers.cancelAll();
    m_autoRefreshTimer.cancel();
}

void Y4PremiumAdsController::adViewDidReceiveResponseWithAdConfig(Y4MoPubTransparentAdView&,
                                                                  const Y4MoPubAdConfiguration& config) {
    if (!config.adHtml)
        return;
    // The results keep the order of the queries, not of the page: queries a, b, c and a page with
    // c before a give a, c. The match is a plain, case-sensitive substring search.
    m_htmlSearchResults.clear();
    for (const auto& query : m_htmlSearchQueries)
        if (config.adHtml->find(query) != std::string::npos)
            m_htmlSearchResults.push_back(query);
    Y4AdDebugView::logEvent("premiumAd positions: " + premiumAdsControllerJoined(m_htmlSearchResults));
}

void Y4PremiumAdsController::adViewDidLoadAd(Y4MoPubTransparentAdView& view) {
    if (!isOwnView(view))
        return;
    // Searched before the ad is reported, so that htmlSearchResults is filled when the delegate
    // hears of the load.
    if (const auto& config = view.adConfiguration())
        adViewDidReceiveResponseWithAdConfig(view, *config);
    m_isAdLoading = false;
    m_moPubAdRichMediaReady = true;
    Y4AdLogSystem::logInfo("MoPubPremium: moPubAdRichMediaReady");
    Y4AdDebugView::logEvent("premiumAd DID LOAD");
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this] { notifyAdDidLoad(); });
}

void Y4PremiumAdsController::adViewDidFailToLoadAd(Y4MoPubTransparentAdView& view) {
    if (!isOwnView(view))
        return;
    m_moPubAdRichMediaReady = false;
    m_isAdLoading = false;
    Y4AdLogSystem::logInfo("MoPubPremium: moPubAdRichMediaNOTReady");
    Y4AdDebugView::logEvent("premiumAd did FAIL to load");
    m_delayedCalls += pf::RunLoop::main().after(0.01, [this] { notifyAdDidFailToLoad(std::nullopt); });
}

bool Y4PremiumAdsController::displayAd_MoPubRichMedia() {
    if (!m_moPubAdRichMediaReady || s_premiumAdsDisabled || !m_adMoPubPremium)
        return false;
    auto root = rootViewController();
    if (!root)
        return false; // nothing to show it over: the ad stays ready
    m_adMoPubPremium->setIsReallyTransparentAd(m_shouldCreateTransparentView);
    // The MRAID view was created with the root controller known when the answer came, which may
    // have been none or another one.
    m_adMoPubPremium->setRootViewController(root);
    m_adMoPubPremium->setHidden(false);
    root->view()->addSubview(m_adMoPubPremium);
    // No longer ready once shown: a second displayAd returns false and a new request is let
    // through.
    m_moPubAdRichMediaReady = false;
    m_isAdDisplayed = true;
    if (!m_adMoPubPremium->isReallyTransparentAd())
        startMoPubRichMediaDisplayTimeout();
    return true;
}

void Y4PremiumAdsController::setAdFrameToFullScreen() {
    const pf::Size size = fullScreenSize();
    setAdFrame({0, 0, size.width, size.height});
}

void Y4PremiumAdsController::setAdFrame(const pf::Rect& frame) {
    if (!m_adMoPubPremium)
        return;
    m_adMoPubPremium->setFrame(frame);
    if (auto content = m_adMoPubPremium->contentView())
        content->setFrame(frame);
}

void Y4PremiumAdsController::startMoPubRichMediaDisplayTimeout() {
    cancelMoPubRichMediaDisplayTimeout();
    m_displayTimeoutTimer = pf::RunLoop::main().after(kDisplayTimeout, [this] { moPubRichMediaDisplayTimeout(); });
}

void Y4PremiumAdsController::cancelMoPubRichMediaDisplayTimeout() {
    m_displayTimeoutTimer.cancel();
}

void Y4PremiumAdsController::moPubRichMediaDisplayTimeout() {
    if (!m_adMoPubPremium)
        return;
    Y4AdLogSystem::logInfo("moPubRichMediaDisplayTimeout");
    // Takes the same path as a real dismissal, so the delegate hears of a dismissed modal view
    // although none was presented, and the removal follows 0.01 s later.
    didDismissModalViewForAd(*m_adMoPubPremium);
}

void Y4PremiumAdsController::willPresentModalViewForAd(Y4MoPubTransparentAdView&) {
    Y4AdLogSystem::logInfo("MoPubPremium: willPresentModalViewForAd");
    Y4AdDebugView::logEvent("premiumAd will present modal view");
    cancelMoPubRichMediaDisplayTimeout();
    if (m_delegate)
        m_delegate->Y4PremiumAdWillPresentModalView(*this);
}

void Y4PremiumAdsController::didDismissModalViewForAd(Y4MoPubTransparentAdView& view) {
    Y4AdLogSystem::logInfo("MoPubPremium: didDismissModalViewForAd");
    Y4AdDebugView::logEvent("premiumAd did dismiss modal view");
    // Deferred because this can run inside a callback of the view, which the removal may release.
    // The delegate therefore hears of the dismissal before it hears of the removal.
    if (isOwnView(view))
        m_removeAdTimers += pf::RunLoop::main().after(0.01, [this] { removeMoPubPremiumAd(); });
    if (m_delegate)
        m_delegate->Y4PremiumAdDidDismissModalView(*this);
}

void Y4PremiumAdsController::adViewShouldClose(Y4MoPubTransparentAdView& view) {
    Y4AdLogSystem::logInfo("MoPubPremium: adViewShouldClose");
    Y4AdDebugView::logEvent("premiumAd should close");
    // The ad stays on screen, and counts as displayed, for these 2 s. If repeated closes leave
    // further timers, they find no view and do nothing more.
    if (isOwnView(view))
        m_removeAdTimers += pf::RunLoop::main().after(2.0, [this] { removeMoPubPremiumAd(); });
}

void Y4PremiumAdsController::removeMoPubPremiumAd() {
    m_isAdDisplayed = false;
    if (!m_adMoPubPremium)
        return;
    // Kept until the delegate has heard of it: the delegate may ask the controller about its view.
    auto view = m_adMoPubPremium;
    view->removeFromSuperview();
    view->setDelegate(nullptr);
    Y4AdDebugView::logEvent("premiumAd removed");
    // The refresh is scheduled before the delegate is told, so a request that starts in the
    // delegate's callback cancels it through cancelTimers.
    premiumAdClosed();
    notifyAdWasRemovedFromScreen();
    // The delegate may have requested a new ad meanwhile; then the member holds another view,
    // which must stay.
    if (m_adMoPubPremium == view)
        m_adMoPubPremium.reset();
}

void Y4PremiumAdsController::closeAdIfDisplayed() {
    if (m_isAdDisplayed)
        removeMoPubPremiumAd();
}

void Y4PremiumAdsController::premiumAdClosed() {
    scheduleAutoRefresh();
}

void Y4PremiumAdsController::scheduleAutoRefresh() {
    // The interval is truncated to whole seconds: 5.9 waits 5 s, while 4.9 becomes 4 and, like the
    // default 0, schedules nothing.
    const int seconds = int(m_autoRefreshInterval);
    if (seconds < kMinimumAutoRefresh)
        return;
    Y4AdLogSystem::logInfo("Premium ad autorefresh in " + std::to_string(seconds));
    m_autoRefreshTimer = pf::RunLoop::main().after(seconds, [this] { autoRefreshAd(); });
}

void Y4PremiumAdsController::autoRefreshAd() {
    Y4AdLogSystem::logInfo("Premium ad autorefresh now");
    // Only loads; the guards of a normal request apply, and showing the ad is left to a later
    // displayAd.
    requestNewAd();
}

void Y4PremiumAdsController::notifyAdDidLoad() {
    if (m_delegate)
        m_delegate->Y4PremiumAdDidLoad(*this);
}

void Y4PremiumAdsController::notifyAdDidFailToLoad(const std::optional<pf::Error>& error) {
    if (m_delegate)
        m_delegate->Y4PremiumAdDidFailToLoadWithError(*this, error);
}

void Y4PremiumAdsController::notifyAdWillPresentModalView() {
    if (m_delegate)
        m_delegate->Y4PremiumAdWillPresentModalView(*this);
}

void Y4PremiumAdsController::notifyAdDidDismissModalView() {
    if (m_delegate)
        m_delegate->Y4PremiumAdDidDismissModalView(*this);
}

void Y4PremiumAdsController::notifyAdWasRemovedFromScreen() {
    if (m_delegate)
        m_delegate->Y4PremiumAdWasRemovedFromView(*this);
}

void Y4PremiumAdsController::printSubViewsWithL(const pf::View& view, int level) {
    auto line = [](const pf::View& v, int l) {
        Y4AdLogSystem::logToFile("printSubViews " + std::to_string(l) + ": " + Y4Utils::describeView(v) +
                                 " color=" + premiumAdsDescribeColor(v.backgroundColor()));
    };
    line(view, level);
    for (const auto& sub : view.subviews())
        line(*sub, level + 1);
}

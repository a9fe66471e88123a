/*
 * Turns a server-to-server template into a full-screen ad, with one shared adapter and two
 * renderers. A request fetches the template, the bridge runs its page, and the resulting HTML is
 * either rendered at once through prepareAdView() or stored until displayAd(). The renderer's load
 * notice then means one of two things, decided by m_storedData: report the ad ready, or show it
 * because display was already asked for. Both renderers hold the adapter as a plain delegate
 * pointer, so it has to be cleared before they are let go.
 */
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"

// --- Shared ---

Y4InterstitialS2SAdapter::~Y4InterstitialS2SAdapter() = default;

pf::Rect Y4InterstitialS2SAdapter::getInterstitialViewFrame() {
    return pf::Screen::main().bounds();
}

// Made once and kept: a later call returns early and its parameters are not looked at. Repeated
// requests therefore reuse the same template object, which dropTemplate() releases.
void Y4InterstitialS2SAdapter::setupS2STemplate(const std::optional<std::string>& s2sParams) {
    if (m_s2sTemplate)
        return;
    const auto p = Y4S2SParams::split(s2sParams);
    m_s2sTemplate = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate(
        "interstitial", p.provider, p.version, p.params, std::weak_ptr<Y4S2STemplateDelegate>(self()));
}

void Y4InterstitialS2SAdapter::dropBridge() {
    if (m_s2sInterface) {
        m_s2sInterface->cancelLoading();
        m_s2sInterface->setDelegate({});
        m_s2sInterface.reset();
    }
}

void Y4InterstitialS2SAdapter::dropTemplate() {
    if (m_s2sTemplate) {
        m_s2sTemplate->cancelLoading();
        m_s2sTemplate->setDelegate({});
        m_s2sTemplate.reset();
    }
}

// The new bridge must be in place before requestTemplate(), because templateRetrieved() hands the
// page to m_s2sInterface and silently drops it when there is none. The template in turn must exist
// before its params and provider are read for the bridge.
bool Y4InterstitialS2SAdapter::requestNewAd() {
    dropBridge();
    // Left in place, the previous ad's HTML would make isAdReady() true and turn the next load
    // notice into a show.
    m_storedData.reset();
    resetForRequest();
    m_s2sInterface = std::make_shared<Y4S2SInterface>();
    m_s2sInterface->setDelegate(std::weak_ptr<Y4S2SInterfaceDelegate>(self()));
    setupS2STemplate(m_s2sParams);
    m_s2sInterface->setAdRect(getInterstitialViewFrame());
    m_s2sInterface->setS2sParams(m_s2sTemplate->params());
    if (m_s2sTemplate->provider() == "liverail")
        m_s2sInterface->setOverrideUserAgent(true);
    m_s2sTemplate->requestTemplate();
    return true;
}

bool Y4InterstitialS2SAdapter::displayAd() {
    // Holds a reference for the length of the call: the delegate may let go of the adapter during
    // a notice, and members are still used afterwards. The other methods that take keep do so for
    // the same reason.
    auto keep = shared_from_this();
    if (m_s2sInterface)
        m_s2sInterface->fireBeacons();
    // A stored ad has not been rendered yet, so it is only prepared here; the renderer's load
    // notice finds m_storedData still set and calls showAd(). An ad rendered at request time is
    // shown directly.
    if (m_storedData)
        prepareAdView(*m_storedData);
    else
        showAd();
    return true;
}

void Y4InterstitialS2SAdapter::cancelLoading() {
    if (m_s2sTemplate)
        m_s2sTemplate->cancelLoading();
}

void Y4InterstitialS2SAdapter::templateRetrieved(const std::optional<std::string>& page) {
    if (m_s2sInterface)
        m_s2sInterface->loadHTMLContent(page);
}

void Y4InterstitialS2SAdapter::noTemplatesFound() {
    Y4AdLogSystem::logToFileWithFormat("== S2S == Failed to retrieve S2S template");
    adFailed();
}

// Nothing is stored on this path, so the ad is rendered now and counts as ready only once the
// renderer says it has loaded. Null HTML is rendered as an empty page.
void Y4InterstitialS2SAdapter::adDataReceived(const std::optional<std::string>& html) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logToFileWithFormat("== S2S == Ad data retrieved: " + html.value_or("(null)"));
    prepareAdView(html.value_or(""));
}

void Y4InterstitialS2SAdapter::adDataReceivedForStoring(const std::optional<std::string>& html) {
    auto keep = shared_from_this();
    // Null becomes an empty string, so the optional holds a value either way; readiness tests for
    // that value, not for its length.
    m_storedData = html.value_or("");
    if (m_delegate)
        m_delegate->interstitalAdReady(*this);
}

void Y4InterstitialAdsS2SMP::adDataReceivedForStoring(const std::optional<std::string>& html) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logToFileWithFormat("== S2S == Ad data retrieved for storing: " + html.value_or("(null)"));
    // Set before the base method runs, since that one calls the delegate, which may ask for the
    // state straight away.
    m_isInterstitialReady = true;
    Y4InterstitialS2SAdapter::adDataReceivedForStoring(html);
}

// --- The system's MRAID interstitial ---

Y4InterstitialAdsS2S::~Y4InterstitialAdsS2S() {
    dropTemplate();
    m_storedData.reset();
    // Has to come before dropBridge(), which lets go of the bridge and leaves nothing to call this
    // on.
    if (m_s2sInterface)
        m_s2sInterface->releaseScriptWebView();
    dropBridge();
    m_fingerprintRegion.reset();
    dropAdView();
    if (m_browser)
        m_browser->setDelegate(nullptr);
}

// The view was given this adapter twice, as delegate and as service delegate. Both pointers are
// cleared because someone else may still hold the view after the reset.
void Y4InterstitialAdsS2S::dropAdView() {
    if (m_adView) {
        m_adView->setDelegate(nullptr);
        m_adView->setServiceDelegate(nullptr);
        m_adView.reset();
    }
}

// Stored HTML counts as ready although no view exists yet; otherwise the view's own state decides.
bool Y4InterstitialAdsS2S::isAdReady() {
    return m_storedData || (m_adView && m_adView->isAdReady());
}

// Replaces any earlier view and starts a new dismissal count. The root view controller is passed
// as null here and supplied by showAd(), so preparing needs no parent screen.
void Y4InterstitialAdsS2S::prepareAdView(const std::string& html) {
    dropAdView();
    m_dismissalReported = false;
    m_adView = Y4QXMRAIDInterstitial::
        initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewController({}, html, "", this,
                                                                                                  this, nullptr);
    m_adView->setBackgroundColor(pf::Color{0, 0, 0, 0.3});
    if (m_s2sInterface && m_s2sInterface->fingerprintIndex() && Y4S2SConfig::showsFingerprints())
        m_adView->setFingerprintIndex(m_s2sInterface->fingerprintIndexValue());
}

void Y4InterstitialAdsS2S::showAd() {
    if (!m_adView)
        return;
    m_adView->setRootViewController(parentController());
    m_adView->show();
}

void Y4InterstitialAdsS2S::adFailed() {
    auto keep = shared_from_this();
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

namespace {
void logInterstitialNotice(const std::string& name) {
    Y4AdLogSystem::logToFileWithFormat("== S2S == Y4InterstitialAdsS2S Y4QXMRAIDInterstitialDelegate " + name);
}
} // namespace

// With stored HTML the view was prepared by displayAd(), so a finished load means show it now.
// Without it the load belongs to a request, and the delegate is told the ad is ready.
void Y4InterstitialAdsS2S::mraidInterstitialAdReady(Y4QXMRAIDInterstitial&) {
    auto keep = shared_from_this();
    logInterstitialNotice("mraidInterstitialAdReady:");
    if (m_storedData)
        showAd();
    else if (m_delegate)
        m_delegate->interstitalAdReady(*this);
}

void Y4InterstitialAdsS2S::mraidInterstitialAdFailed(Y4QXMRAIDInterstitial&) {
    logInterstitialNotice("mraidInterstitialAdFailed:");
    adFailed();
}

void Y4InterstitialAdsS2S::mraidInterstitialWillShow(Y4QXMRAIDInterstitial&) {
    auto keep = shared_from_this();
    logInterstitialNotice("mraidInterstitialWillShow:");
    // Each showing may report one dismissal, so the flag is cleared again when the same view is
    // shown anew.
    m_dismissalReported = false;
    if (m_delegate)
        m_delegate->interstitalAdWillBeShown(*this);
}

void Y4InterstitialAdsS2S::mraidInterstitialDidHide(Y4QXMRAIDInterstitial&) {
    auto keep = shared_from_this();
    logInterstitialNotice("mraidInterstitialDidHide:");
    if (m_adView)
        m_adView->close();
    reportDismissedOnce();
}

void Y4InterstitialAdsS2S::reportDismissedOnce() {
    if (m_dismissalReported)
        return;
    // Set before the delegate is called, so a further close arriving during that call stops at the
    // check above.
    m_dismissalReported = true;
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}

void Y4InterstitialAdsS2S::mraidInterstitialNavigateWithURL(Y4QXMRAIDInterstitial&, const std::string& url) {
    logInterstitialNotice("mraidInterstitialNavigate:withURL:");
    openBrowser(url);
}

// The event is only written to the log; no calendar entry is made.
void Y4InterstitialAdsS2S::mraidServiceCreateCalendarEventWithEventJSON(const std::string& json) {
    Y4AdLogSystem::logToFileWithFormat(
        "== S2S == Y4InterstitialAdsS2S MRAIDServiceDelegate mraidServiceCreateCalendarEventWithEventJSON:" + json);
}

// The video is handed to the system by URL instead of being played inside the ad.
void Y4InterstitialAdsS2S::mraidServicePlayVideoWithUrlString(const std::string& url) {
    pf::Application::shared().openURL(url);
}

void Y4InterstitialAdsS2S::mraidServiceOpenBrowserWithUrlString(const std::string& url) {
    openBrowser(url);
}

// Only logged, like the calendar request: no picture is fetched or saved.
void Y4InterstitialAdsS2S::mraidServiceStorePictureWithUrlString(const std::string& url) {
    Y4AdLogSystem::logToFileWithFormat(
        "== S2S == Y4InterstitialAdsS2S MRAIDServiceDelegate mraidServiceStorePictureWithUrlString:" + url);
}

// Used both for the ad's navigation and for its explicit open-browser request. An earlier browser
// loses its delegate first, so its late notices cannot be taken for the new one's.
void Y4InterstitialAdsS2S::openBrowser(const std::string& url) {
    if (m_browser)
        m_browser->setDelegate(nullptr);
    m_browser = Y4QXBrowser::initWithDelegateWithFeatures(this, {"disableStatusBar", "scalePagesToFit"});
    if (m_s2sInterface && m_s2sInterface->fingerprintIndex() && Y4S2SConfig::showsFingerprints())
        m_browser->setFingerprintIndexForAdType(m_s2sInterface->fingerprintIndexValue(), 1);
    m_browser->loadRequest(url);
}

void Y4InterstitialAdsS2S::browserDone(Y4QXBrowser& reporter, const std::string& line) {
    auto keep = shared_from_this();
    // Logged before the check below, so a repeated report still leaves its line even though it
    // changes nothing.
    Y4AdLogSystem::logToFileWithFormat(line);
    // Leaving the app from the browser closes it too: the second report finds the ad dismissed.
    if (m_browser.get() != &reporter)
        return;
    // The move empties m_browser, which is what makes a second report from the same browser fail
    // the comparison above: null no longer equals the reporter.
    if (auto browser = std::move(m_browser))
        pf::RunLoop::main().schedule(1, [browser] { releaseQXBrowser(browser); });
    // A shown ad's close reports the dismissal itself; one never shown is reported here.
    if (m_adView)
        m_adView->close();
    reportDismissedOnce();
}

void Y4InterstitialAdsS2S::releaseQXBrowser(const std::shared_ptr<Y4QXBrowser>& browser) {
    browser->setDelegate(nullptr);
}

void Y4InterstitialAdsS2S::vandrelBrowserClosed(Y4QXBrowser& browser) {
    browserDone(browser, "== S2S == vandrelBrowserClosed");
}

void Y4InterstitialAdsS2S::vandrelBrowserWillExitApp(Y4QXBrowser& browser) {
    browserDone(browser, "== S2S == vandrelBrowserWillExitApp");
}

void Y4InterstitialAdsS2S::webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo("== S2S == display web view failed with error: " + error.description());
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

// --- The engine's interstitial screen ---

Y4InterstitialAdsS2SMP::~Y4InterstitialAdsS2SMP() {
    dropTemplate();
    m_storedData.reset();
    dropBridge();
    // The superview holds the fingerprint view as well, so it would stay visible if only the
    // member went away.
    if (m_fingerprintView)
        m_fingerprintView->removeFromSuperview();
    dropScreen();
}

void Y4InterstitialAdsS2SMP::dropScreen() {
    if (m_mraidController) {
        m_mraidController->setDelegate(nullptr);
        m_mraidController.reset();
    }
}

bool Y4InterstitialAdsS2SMP::isAdReady() {
    return m_storedData || m_isInterstitialReady;
}

// The delegate is set before loading starts, so that no load or failure notice is missed. Without
// a bridge, as when this is called directly with HTML and no request was made, the fingerprint
// index is 0.
void Y4InterstitialAdsS2SMP::prepareAdView(const std::string& html) {
    dropScreen();
    m_mraidController = Y4MRAIDInterstitialViewController::initWithFrame(getInterstitialViewFrame());
    m_mraidController->setDelegate(this);
    addFingerprint(m_s2sInterface ? m_s2sInterface->fingerprintIndexValue() : 0);
    m_mraidController->setSupportedOrientationMask(2);
    m_mraidController->disableAutorotate(true);
    m_mraidController->startLoadingWithContent(html);
}

void Y4InterstitialAdsS2SMP::showAd() {
    if (m_mraidController)
        m_mraidController->presentInterstitialFromViewController(parentController());
}

void Y4InterstitialAdsS2SMP::toggleCloseButtonHidden(bool hidden) {
    if (!m_mraidController)
        return;
    if (hidden)
        m_mraidController->setMPClosableButtonTypeNone();
    else
        m_mraidController->setMPClosableButtonTypeTappableWithImage();
}

void Y4InterstitialAdsS2SMP::addFingerprint(int index) {
    Y4S2SConfig::placeFingerprint(m_fingerprintView, index, 1);
}

// Serves both a missing template and a screen that failed to load. The state is cleared before the
// delegate hears of it, so a delegate that checks readiness or asks for a new ad at once does not
// meet the failed one.
void Y4InterstitialAdsS2SMP::adFailed() {
    auto keep = shared_from_this();
    dropScreen();
    m_isInterstitialReady = false;
    if (m_delegate)
        m_delegate->interstitalAdFailed(*this);
}

// Only the script web view is released. The bridge object stays, so a later tap can still reach
// fireClickTrackers().
void Y4InterstitialAdsS2SMP::finished() {
    if (m_s2sInterface)
        m_s2sInterface->releaseScriptWebView();
}

void Y4InterstitialAdsS2SMP::interstitialDidLoadAd(Y4MRAIDInterstitialViewController&) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logToFileWithFormat("== S2S == interstitialDidLoadAd");
    // Stored HTML is loaded only at display time, so the screen goes up at once and readiness is
    // not reported a second time.
    if (m_storedData) {
        showAd();
        return;
    }
    m_isInterstitialReady = true;
    if (m_delegate)
        m_delegate->interstitalAdReady(*this);
}

void Y4InterstitialAdsS2SMP::interstitialDidFailToLoadAd(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logToFileWithFormat("== S2S == interstitialDidFailToLoadAd");
    adFailed();
}

void Y4InterstitialAdsS2SMP::interstitialWillAppear(Y4MRAIDInterstitialViewController&) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logToFileWithFormat("== S2S == interstitialWillAppear");
    if (m_delegate)
        m_delegate->interstitalAdWillBeShown(*this);
}

void Y4InterstitialAdsS2SMP::interstitialDidAppear(Y4MRAIDInterstitialViewController&) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logToFileWithFormat("== S2S == interstitialDidAppear");
    if (m_delegate)
        m_delegate->interstitialAdWasShown(*this);
}

// Logged only; the delegate learns of the dismissal once the screen has fully disappeared.
void Y4InterstitialAdsS2SMP::interstitialWillDisappear(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logToFileWithFormat("== S2S == interstitialWillDisappear");
}

void Y4InterstitialAdsS2SMP::interstitialDidDisappear(Y4MRAIDInterstitialViewController&) {
    dropScreenAndDismiss("== S2S == interstitialDidDisappear");
}

// Leaving the app ends the ad just as closing it does: the screen is dropped and the dismissal
// reported.
void Y4InterstitialAdsS2SMP::interstitialWillLeaveApplication(Y4MRAIDInterstitialViewController&) {
    dropScreenAndDismiss("== S2S == interstitialWillLeaveApplication");
}

void Y4InterstitialAdsS2SMP::dropScreenAndDismiss(const char* line) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logToFileWithFormat(line);
    // Dropped after this call has returned: the screen is the caller.
    if (auto screen = std::move(m_mraidController)) {
        // With its delegate cleared, the screen sends nothing more here, so leaving the app and
        // then disappearing yields one dismissal. The posted empty lambda exists for its captured
        // reference, which keeps the screen alive until the next turn.
        screen->setDelegate(nullptr);
        pf::RunLoop::main().post([screen] {});
    }
    if (m_delegate)
        m_delegate->interstitalAdWasDismissed(*this);
}

// A tap is what fires the click trackers on this adapter; the view beacons were sent earlier, by
// displayAd().
void Y4InterstitialAdsS2SMP::interstitialDidReceiveTapEvent(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logToFileWithFormat("== S2S == interstitialDidReceiveTapEvent");
    if (m_s2sInterface)
        m_s2sInterface->fireClickTrackers();
}

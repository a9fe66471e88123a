/*
 * Loads server-to-server banners and reports them to the mediation delegate. The shared part
 * fetches a template, hands its page to the script bridge, and the ad's HTML comes back through
 * adDataReceived. From there the two adapters differ: one shows it in a Y4QXMRAIDView and opens
 * clicks in its own browser, the other leaves both to a Y4MRController. Views, controllers and
 * browsers hold plain delegate pointers to the adapter, so these are cleared before the adapter
 * lets go of them. The adapter must be held by a shared_ptr.
 */
#include "Y4Ads/Classes/S2S/Y4S2SAdAdapter.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"

// --- Shared ---

Y4S2SBannerAdapter::~Y4S2SBannerAdapter() = default;

// Fixed banner sizes: 728 by 90 on a pad, 320 by 50 elsewhere. The bridge and both kinds of ad
// view are given the same one.
pf::Rect Y4S2SBannerAdapter::getBannerViewFrame() {
    return pf::Device::isPad() ? pf::Rect{0, 0, 728, 90} : pf::Rect{0, 0, 320, 50};
}

void Y4S2SBannerAdapter::setupS2STemplate(const std::optional<std::string>& s2sParams) {
    if (m_s2sTemplate)
        return;
    const auto p = Y4S2SParams::split(s2sParams);
    m_s2sTemplate = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate(
        "banner", p.provider, p.version, p.params, std::weak_ptr<Y4S2STemplateDelegate>(shared_from_this()));
}

bool Y4S2SBannerAdapter::loadNewAd() {
    // Bridge and template are set up on the first call and reused by later ones until clean-up
    // drops them. The template must be made first, because the bridge takes its parameters from
    // it.
    if (!m_s2sInterface) {
        m_s2sInterface = std::make_shared<Y4S2SInterface>();
        m_s2sInterface->setDelegate(std::weak_ptr<Y4S2SInterfaceDelegate>(shared_from_this()));
        setupS2STemplate(m_s2sParams);
        m_s2sInterface->setAdRect(getBannerViewFrame());
        m_s2sInterface->setS2sParams(m_s2sTemplate->params());
        if (m_s2sTemplate->provider() == "liverail")
            m_s2sInterface->setOverrideUserAgent(true);
    }
    if (m_s2sTemplate)
        m_s2sTemplate->requestTemplate();
    // True says nothing about the outcome; a missing template is reported later through
    // noTemplatesFound.
    return true;
}

void Y4S2SBannerAdapter::cancelLoading() {
    if (m_s2sTemplate)
        m_s2sTemplate->cancelLoading();
}

void Y4S2SBannerAdapter::templateRetrieved(const std::optional<std::string>& page) {
    if (m_s2sInterface)
        m_s2sInterface->loadHTMLContent(page);
}

void Y4S2SBannerAdapter::noTemplatesFound() {
    Y4AdLogSystem::logInfo(templateFailureLine());
    adFailed();
}

void Y4S2SBannerAdapter::reportLoadFailed() {
    if (m_delegate)
        m_delegate->Y4AdDidFailToLoadWithError(*this, buildY4LoadErrorWithErrorCode(std::nullopt, kErrorOther));
}

// Ends pending work and detaches both helpers, so an answer still on its way finds no delegate.
// The parameters go too, so they must be set again before another load.
void Y4S2SBannerAdapter::dropTemplateAndBridge() {
    if (m_s2sTemplate) {
        m_s2sTemplate->cancelLoading();
        m_s2sTemplate->setDelegate({});
        m_s2sTemplate.reset();
    }
    m_s2sParams.reset();
    if (m_s2sInterface) {
        m_s2sInterface->releaseScriptWebView();
        m_s2sInterface->setDelegate({});
        m_s2sInterface.reset();
    }
}

// --- The system's MRAID view ---

Y4S2SAdAdapter::~Y4S2SAdAdapter() {
    cleanUp();
    // cleanUp leaves the browser alone, since an ad can be dropped while its page is open, so its
    // pointer to the adapter is cleared here.
    if (m_browser)
        m_browser->setDelegate(nullptr);
}

std::shared_ptr<pf::View> Y4S2SAdAdapter::getAdView() {
    // Without a bridge the index falls back to 0.
    addFingerprint(m_s2sInterface ? m_s2sInterface->fingerprintIndexValue() : 0);
    return m_adView;
}

// Can run repeatedly, as each part is tested before it is released: failures, a finished browser
// and the destructor all end here.
void Y4S2SAdAdapter::cleanUp() {
    dropTemplateAndBridge();
    m_fingerprintRegion.reset();
    if (m_adView) {
        m_adView->setDelegate(nullptr);
        m_adView->setServiceDelegate(nullptr);
        m_adView.reset();
    }
}

void Y4S2SAdAdapter::adDataReceived(const std::optional<std::string>& html) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo("== Banners S2S == Ad data retrieved: " + html.value_or("(null)"));
    auto root = m_delegate ? m_delegate->Y4AdRootViewControllerForAdAdapter(*this) : nullptr;
    // A second answer replaces the view; the old one is silenced first, as the banner may still
    // hold it.
    if (m_adView) {
        m_adView->setDelegate(nullptr);
        m_adView->setServiceDelegate(nullptr);
    }
    m_adView =
        Y4QXMRAIDView::initWithFrameWithHtmlDataWithBaseURLSupportedFeaturesDelegateServiceDelegateRootViewController(
            getBannerViewFrame(), html.value_or(""), "", {}, this, this, root);
    m_adView->setBackgroundColor(pf::Color{1, 1, 1, 1});
    // A banner is seen only while the banner view shows it on screen; the view follows that itself.
    m_adView->setTracksViewability(true);
}

void Y4S2SAdAdapter::adFailed() {
    auto keep = shared_from_this();
    // Reported before cleaning up, while the adapter still has its state; the local reference
    // covers a delegate that releases the adapter during the call.
    reportLoadFailed();
    cleanUp();
}

void Y4S2SAdAdapter::logNotice(const std::string& name) const {
    Y4AdLogSystem::logInfo("== Banners S2S == Y4S2SAdAdapter MRAIDViewDelegate " + name);
}

void Y4S2SAdAdapter::mraidViewAdReady(Y4QXMRAIDView&) {
    auto keep = shared_from_this();
    logNotice("mraidViewAdReady:");
    if (m_delegate)
        m_delegate->Y4AdDidLoad(*this);
}

void Y4S2SAdAdapter::mraidViewAdFailed(Y4QXMRAIDView&) {
    logNotice("mraidViewAdFailed:");
    adFailed();
}

void Y4S2SAdAdapter::mraidViewWillExpand(Y4QXMRAIDView&) {
    auto keep = shared_from_this();
    logNotice("mraidViewWillExpand:");
    // Expanding counts as a modal view for the delegate, and mraidViewDidClose sends the matching
    // dismissal.
    if (m_delegate)
        m_delegate->Y4AdWillPresentModalView(*this);
}

void Y4S2SAdAdapter::mraidViewDidClose(Y4QXMRAIDView&) {
    auto keep = shared_from_this();
    logNotice("mraidViewDidClose:");
    if (m_delegate)
        m_delegate->Y4AdDidDismissModalView(*this);
}

void Y4S2SAdAdapter::mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) {
    logNotice("mraidViewNavigate:withURL:");
    openBrowser(url);
}

std::optional<bool> Y4S2SAdAdapter::mraidViewShouldResizeToPositionAllowOffscreen(Y4QXMRAIDView& view,
                                                                                  const pf::Rect& rect, bool) {
    logNotice("mraidViewShouldResize:toPosition:allowOffscreen:");
    // No larger than the screen, however it is turned.
    const pf::Size screen = pf::Screen::main().bounds().size;
    // The longer side limits both dimensions: on a 320 by 480 screen a rect 480 wide passes this
    // test and one 481 wide is refused.
    const double longest = std::max(screen.width, screen.height);
    // Tested on its own because every comparison with NaN is false, so a NaN width would slip
    // through the size limits below.
    const bool finite = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
                        std::isfinite(rect.height());
    if (!finite || rect.width() < 1 || rect.height() < 1 || rect.width() > longest || rect.height() > longest)
        return false;
    // Never an ad over the screen that no one can close.
    return Y4QXMRAIDView::isResizeCloseRegionOnScreen(rect, view.resizeProperties().customClosePosition(), screen);
}

void Y4S2SAdAdapter::mraidServiceCreateCalendarEventWithEventJSON(const std::string& json) {
    Y4AdLogSystem::logInfo("== Banners S2S == Y4S2SAdAdapter MRAIDServiceDelegate "
                           "mraidServiceCreateCalendarEventWithEventJSON:" +
                           json);
}

void Y4S2SAdAdapter::mraidServicePlayVideoWithUrlString(const std::string& url) {
    openBrowser(url);
}

void Y4S2SAdAdapter::mraidServiceOpenBrowserWithUrlString(const std::string& url) {
    openBrowser(url);
}

void Y4S2SAdAdapter::mraidServiceStorePictureWithUrlString(const std::string& url) {
    Y4AdLogSystem::logInfo("== Banners S2S == Y4S2SAdAdapter MRAIDServiceDelegate "
                           "mraidServiceStorePictureWithUrlString:" +
                           url);
}

void Y4S2SAdAdapter::openBrowser(const std::string& url) {
    auto keep = shared_from_this();
    // A browser still open from an earlier click is detached, so its closing no longer reaches
    // browserDone and cannot end the new one.
    if (m_browser)
        m_browser->setDelegate(nullptr);
    m_browser = Y4QXBrowser::initWithDelegateWithFeatures(this, {"disableStatusBar", "scalePagesToFit"});
    if (m_s2sInterface && m_s2sInterface->fingerprintIndex() && Y4S2SConfig::showsFingerprints())
        m_browser->setFingerprintIndexForAdType(m_s2sInterface->fingerprintIndexValue(), 0);
    m_browser->loadRequest(url);
    if (m_delegate)
        m_delegate->Y4AdWillPresentModalView(*this);
}

void Y4S2SAdAdapter::browserDone(const std::string& line) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo(line);
    // Moved out of the member first, so the adapter no longer counts it as open when the delegate
    // is told.
    if (auto browser = std::move(m_browser)) {
        browser->setDelegate(nullptr);
        // Released once the browser's own call has returned.
        pf::RunLoop::main().post([browser] {});
    }
    if (m_delegate)
        m_delegate->Y4AdDidDismissModalView(*this);
    // The ad is used up after a visit: view, bridge, template and parameters all go, and only
    // after the delegate has been told.
    cleanUp();
}

void Y4S2SAdAdapter::vandrelBrowserClosed(Y4QXBrowser&) {
    browserDone("== Banners S2S == vandrelBrowserClosed");
}

void Y4S2SAdAdapter::vandrelBrowserWillExitApp(Y4QXBrowser&) {
    browserDone("== Banners S2S == vandrelBrowserWillExitApp");
}

void Y4S2SAdAdapter::webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo("== Banners S2S == display web view failed with error: " + error.description());
    // Passes on the web view's own error and code, whereas reportLoadFailed sends the general one.
    if (m_delegate)
        m_delegate->Y4AdDidFailToLoadWithError(*this, buildY4LoadErrorWithErrorCode(error, error.code));
    cleanUp();
}

// --- The engine's MRAID controller ---

Y4S2SMPAdAdapter::~Y4S2SMPAdAdapter() {
    cleanUp();
}

std::shared_ptr<pf::View> Y4S2SMPAdAdapter::getAdView() {
    addFingerprint(m_s2sInterface ? m_s2sInterface->fingerprintIndexValue() : 0);
    return m_view;
}

// m_view is not cleared, so getAdView still returns the last ad view after this.
void Y4S2SMPAdAdapter::cleanUp() {
    if (m_s2sTemplate) {
        m_s2sTemplate->cancelLoading();
        m_s2sTemplate->setDelegate({});
        m_s2sTemplate.reset();
    }
    if (m_s2sInterface) {
        m_s2sInterface->setDelegate({});
        m_s2sInterface.reset();
    }
    if (m_mraidController) {
        m_mraidController->setDelegate(nullptr);
        m_mraidController.reset();
    }
    m_s2sParams.reset();
}

void Y4S2SMPAdAdapter::adDataReceived(const std::optional<std::string>& html) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo("== Banners S2S == Ad data retrieved: " + html.value_or("(null)"));
    if (m_mraidController)
        m_mraidController->setDelegate(nullptr);
    // Each answer gets a new controller. Delegate and viewability tracking are set before loading:
    // the delegate so that no outcome is missed, the tracking because it is remembered and starts
    // once the load has made the ad view.
    m_mraidController =
        Y4MRController::initWithAdViewFrameAdPlacementType(getBannerViewFrame(), Y4MRController::kInline);
    m_mraidController->setDelegate(this);
    m_mraidController->setTracksViewability(true);
    m_mraidController->loadAdWithContent(html.value_or(""));
}

void Y4S2SMPAdAdapter::adFailed() {
    auto keep = shared_from_this();
    // Template, bridge and parameters stay in place here, so a further loadNewAd asks again with
    // the same template.
    reportLoadFailed();
}

// Frees just the script web view. The bridge itself stays, because getAdView reads the fingerprint
// from it and a click fires its trackers.
void Y4S2SMPAdAdapter::finished() {
    if (m_s2sInterface)
        m_s2sInterface->releaseScriptWebView();
}

void Y4S2SMPAdAdapter::adDidLoad(Y4MRController&, const std::shared_ptr<pf::View>& adView) {
    auto keep = shared_from_this();
    // Stored before the delegate is told, so that getAdView can already answer with it during that
    // call.
    m_view = adView;
    if (m_view)
        m_view->setBackgroundColor(pf::Color{1, 1, 1, 1});
    if (m_delegate)
        m_delegate->Y4AdDidLoad(*this);
}

void Y4S2SMPAdAdapter::adDidFailToLoad(Y4MRController&) {
    adFailed();
}

void Y4S2SMPAdAdapter::appShouldSuspendForAd(Y4MRController&) {
    auto keep = shared_from_this();
    // The controller sends this for clicked links and for the page's open command, so both count
    // as clicks.
    if (m_s2sInterface)
        m_s2sInterface->fireClickTrackers();
    if (m_delegate)
        m_delegate->Y4AdWillPresentModalView(*this);
}

void Y4S2SMPAdAdapter::appShouldResumeFromAd(Y4MRController&) {
    auto keep = shared_from_this();
    // Drops the controller that is making this call; its command method holds a reference to
    // itself until it returns. The delegate is told after the clean-up, the reverse of
    // browserDone.
    cleanUp();
    if (m_delegate)
        m_delegate->Y4AdDidDismissModalView(*this);
}

void Y4S2SMPAdAdapter::adDidClose(Y4MRController&) {
    auto keep = shared_from_this();
    cleanUp();
    if (m_delegate)
        m_delegate->Y4AdDidDismissModalView(*this);
}

std::shared_ptr<pf::ViewController> Y4S2SMPAdAdapter::viewControllerForPresentingModalView() {
    return m_delegate ? m_delegate->Y4AdRootViewControllerForAdAdapter(*this) : nullptr;
}

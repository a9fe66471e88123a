/*
 * Stands between one MRAID view and the ad's user: it is the view's delegate and service delegate,
 * and passes what it hears on to its own two delegates. The view's ready report opens the way for
 * show(), and the close report ends the object's use by letting the view go. From then on the
 * methods that need the view do nothing or return an empty answer, so one object serves one ad.
 * Either delegate may be null, in which case its reports are dropped.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDInterstitial.h"

#include <stdexcept>

#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kMRAIDInterstitialTag = "MRAID - Interstitial";

void logReport(const char* operation) {
    pf::Log::info(std::string("Y4QXMRAIDInterstitial MRAIDViewDelegate ") + operation);
}
} // namespace

std::shared_ptr<Y4QXMRAIDInterstitial>
Y4QXMRAIDInterstitial::initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewController(
    const std::vector<std::string>& features, const std::string& htmlData, const std::string& baseURL,
    Y4QXMRAIDInterstitialDelegate* delegate, Y4QXMRAIDServiceDelegate* serviceDelegate,
    const std::shared_ptr<pf::ViewController>& rootViewController) {
    return initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewControllerFrame(
        features, htmlData, baseURL, delegate, serviceDelegate, rootViewController, pf::Screen::main().bounds());
}

std::shared_ptr<Y4QXMRAIDInterstitial>
Y4QXMRAIDInterstitial::initWithSupportedFeaturesWithHtmlDataWithBaseURLDelegateServiceDelegateRootViewControllerFrame(
    const std::vector<std::string>& features, const std::string& htmlData, const std::string& baseURL,
    Y4QXMRAIDInterstitialDelegate* delegate, Y4QXMRAIDServiceDelegate* serviceDelegate,
    const std::shared_ptr<pf::ViewController>& rootViewController, const pf::Rect& frame) {
    // It has to be a shared object from the start, because mraidViewDidClose calls
    // shared_from_this.
    auto ad = std::make_shared<Y4QXMRAIDInterstitial>();
    ad->m_supportedFeatures = features;
    ad->m_delegate = delegate;
    ad->m_serviceDelegate = serviceDelegate;
    ad->m_rootViewController = rootViewController;
    // The view gets this object as a raw pointer for both delegate roles, which is why the
    // destructor has to take them back. The "true" asks for the interstitial placement.
    ad->m_mraidView = Y4QXMRAIDView::
        initWithFrameWithHtmlDataWithBaseURLAsInterstitialSupportedFeaturesDelegateServiceDelegateRootViewController(
            frame, htmlData, baseURL, true, features, ad.get(), ad.get(), rootViewController);
    // The ad starts as not viewable and stays so until something changes it, for example
    // setIsViewable.
    ad->m_mraidView->setIsViewable(false);
    ad->m_isReady = false;
    return ad;
}

void Y4QXMRAIDInterstitial::init() {
    throw std::logic_error("-init is not a valid initializer for the class MRAIDInterstitial");
}

// Others may hold the view through mraidView() and keep it longer than this object. Clearing both
// raw pointers stops such a view from calling into freed memory.
Y4QXMRAIDInterstitial::~Y4QXMRAIDInterstitial() {
    if (m_mraidView) {
        m_mraidView->setDelegate(nullptr);
        m_mraidView->setServiceDelegate(nullptr);
    }
}

// Refuses with a warning until the view has reported its ad ready, and again after closing, when
// the flag is reset and the view is gone.
void Y4QXMRAIDInterstitial::show() {
    if (!m_isReady || !m_mraidView) {
        Y4QXLogger::warningWithMessage(kMRAIDInterstitialTag, "interstitial is not ready to show");
        return;
    }
    m_mraidView->showAsInterstitial();
}

// Only passes the request to the view. The state kept here changes in mraidViewDidClose, when the
// view reports back.
void Y4QXMRAIDInterstitial::close() {
    if (m_mraidView)
        m_mraidView->close();
}

void Y4QXMRAIDInterstitial::setFingerprintIndex(int index) {
    if (m_mraidView)
        m_mraidView->setFingerprintIndex(index);
}

void Y4QXMRAIDInterstitial::setRootViewController(const std::shared_ptr<pf::ViewController>& vc) {
    m_rootViewController = vc;
    if (m_mraidView)
        m_mraidView->setRootViewController(vc);
}

// Answers from the view and not from the stored weak pointer, so it gives null after closing even
// if setRootViewController was called since.
std::shared_ptr<pf::ViewController> Y4QXMRAIDInterstitial::rootViewController() const {
    return m_mraidView ? m_mraidView->rootViewController() : nullptr;
}

void Y4QXMRAIDInterstitial::setIsViewable(bool viewable) {
    if (m_mraidView)
        m_mraidView->setIsViewable(viewable);
}

bool Y4QXMRAIDInterstitial::isViewable() const {
    return m_mraidView && m_mraidView->isViewable();
}

void Y4QXMRAIDInterstitial::setBackgroundColor(pf::Color color) {
    if (m_mraidView)
        m_mraidView->setBackgroundColor(color);
}

// No value means there is no view any more, which differs from a view with a clear background.
std::optional<pf::Color> Y4QXMRAIDInterstitial::backgroundColor() const {
    if (!m_mraidView)
        return std::nullopt;
    return m_mraidView->backgroundColor();
}

void Y4QXMRAIDInterstitial::mraidViewAdReady(Y4QXMRAIDView&) {
    logReport("mraidViewAdReady:");
    // Set before the delegate hears of it, so that the delegate can call show() from inside its
    // callback.
    m_isReady = true;
    if (m_delegate)
        m_delegate->mraidInterstitialAdReady(*this);
}

// The ready flag is left as it was: after a failure with no earlier ready report it is still
// false, and show() goes on refusing.
void Y4QXMRAIDInterstitial::mraidViewAdFailed(Y4QXMRAIDView&) {
    logReport("mraidViewAdFailed:");
    if (m_delegate)
        m_delegate->mraidInterstitialAdFailed(*this);
}

// For an interstitial, the view's expand report is what counts as being about to show.
void Y4QXMRAIDInterstitial::mraidViewWillExpand(Y4QXMRAIDView&) {
    logReport("mraidViewWillExpand:");
    if (m_delegate)
        m_delegate->mraidInterstitialWillShow(*this);
}

void Y4QXMRAIDInterstitial::mraidViewDidClose(Y4QXMRAIDView&) {
    logReport("mraidViewDidClose:");
    // The delegate may release this interstitial: keep it alive until the end.
    auto keep = shared_from_this();
    // The delegate is told while the view is still in place, so it can still read such things as
    // the background colour or the root view controller from its callback.
    if (m_delegate)
        m_delegate->mraidInterstitialDidHide(*this);
    // Tested only after the callback, since the delegate may have changed things. The view is then
    // cut off from this object's view reports and from the screen before it is let go.
    if (m_mraidView) {
        m_mraidView->setDelegate(nullptr);
        m_mraidView->setRootViewController(nullptr);
        // The view is on its own stack frame's caller: release it on the next turn.
        auto view = std::move(m_mraidView);
        // The move has left the member null, so the other methods already see the ad as closed.
        // The posted closure holds its own reference, which keeps the view alive after this block
        // until the main loop has run it.
        pf::RunLoop::main().post([view] {});
    }
    m_isReady = false;
}

// No link is opened here; what happens with the address is up to the delegate.
void Y4QXMRAIDInterstitial::mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) {
    logReport("mraidViewNavigate:withURL:");
    if (m_delegate)
        m_delegate->mraidInterstitialNavigateWithURL(*this, url);
}

// This call and the three below hand the ad's request on unchanged. Unlike the view reports they
// are not logged, and without a service delegate the request is dropped silently.
void Y4QXMRAIDInterstitial::mraidServiceCreateCalendarEventWithEventJSON(const std::string& eventJSON) {
    if (m_serviceDelegate)
        m_serviceDelegate->mraidServiceCreateCalendarEventWithEventJSON(eventJSON);
}

void Y4QXMRAIDInterstitial::mraidServicePlayVideoWithUrlString(const std::string& url) {
    if (m_serviceDelegate)
        m_serviceDelegate->mraidServicePlayVideoWithUrlString(url);
}

void Y4QXMRAIDInterstitial::mraidServiceOpenBrowserWithUrlString(const std::string& url) {
    if (m_serviceDelegate)
        m_serviceDelegate->mraidServiceOpenBrowserWithUrlString(url);
}

void Y4QXMRAIDInterstitial::mraidServiceStorePictureWithUrlString(const std::string& url) {
    if (m_serviceDelegate)
        m_serviceDelegate->mraidServiceStorePictureWithUrlString(url);
}

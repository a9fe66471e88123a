/*
 * Shows a web page full screen over the app's topmost screen, or passes the address to the system
 * when it is not one for a web view. loadRequest makes that choice and only stores the address and
 * presents the screen; viewDidAppear then builds the web view and the control bar and starts the
 * load. Each later navigation goes through the same test in the web view's callback, which may
 * close the browser. Every way out that closes the screen runs through dismiss, which takes the
 * views apart, tells the delegate and then forgets it, so anything else the delegate must hear has
 * to be said before.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"

#include <stdexcept>

#include "Platform/Core/Device.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowserControlsView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kBrowserTag = "QXBrowser";
}

std::shared_ptr<Y4QXBrowser> Y4QXBrowser::initWithDelegateWithFeatures(Y4QXBrowserDelegate* delegate,
                                                                       const std::vector<std::string>& features) {
    auto browser = pf::ViewController::make<Y4QXBrowser>();
    browser->m_delegate = delegate;
    browser->m_vandrelBrowserFeatures = features;
    // Matching is by exact name; other names are logged and kept but switch nothing on. The flags
    // are read when the screen appears, so they must be set before it is presented.
    for (const auto& feature : features) {
        Y4QXLogger::debugWithMessage(kBrowserTag, "Requesting VandrelBrowser feature: " + feature);
        if (feature == "disableStatusBar")
            browser->m_disableStatusBar = true;
        else if (feature == "supportInlineMediaPlayback")
            browser->m_supportInlineMediaPlayback = true;
        else if (feature == "scalePagesToFit")
            browser->m_scalePagesToFit = true;
    }
    // The observer holds the browser weakly, so listening for turns does not keep it alive.
    std::weak_ptr<pf::ViewController> weak = browser;
    browser->m_orientationObserver = pf::NotificationCenter::defaultCenter().observe(
        pf::Device::kOrientationDidChangeNotification, nullptr, [weak](const auto&) {
            if (auto self = std::static_pointer_cast<Y4QXBrowser>(weak.lock()))
                self->deviceOrientationDidChange();
        });
    return browser;
}

void Y4QXBrowser::init() {
    throw std::logic_error("-init is not a valid initializer for the class VandrelBrowser");
}
void Y4QXBrowser::initWithNibNameBundle() {
    throw std::logic_error("-initWithNibName:bundle: is not a valid initializer for the class VandrelBrowser");
}

Y4QXBrowser::~Y4QXBrowser() {
    // The web view holds this browser as its delegate by plain pointer, so the link is cut in case
    // something else still keeps the web view.
    if (m_browserWebView)
        m_browserWebView->setDelegate(nullptr);
}

// Either test is enough: an https link to one of the three hosts goes to the system despite its
// web scheme, and so does a mailto link whatever its host.
bool Y4QXBrowser::isHandedToSystem(const std::string& url) {
    const std::string host = y4qx::urlHost(url), scheme = y4qx::urlScheme(url);
    return host == kAppStoreHost || host == kAppStoreItemsHost || host == kMapsHost ||
           (scheme != "http" && scheme != "https");
}

bool Y4QXBrowser::systemCanOpen(const std::string& url) {
    return pf::Application::shared().canOpenURL(url);
}

void Y4QXBrowser::systemOpen(const std::string& url) {
    pf::Application::shared().openURL(url);
}

void Y4QXBrowser::loadRequest(const std::string& url) {
    auto app = &pf::Application::shared();
    std::shared_ptr<pf::Window> window = app->keyWindow();
    // Without a key window the last one in the app's list serves.
    if (!window && !app->windows().empty())
        window = app->windows().back();
    std::shared_ptr<pf::ViewController> top = window ? window->rootViewController() : nullptr;
    // Follows the chain of presented screens to its end, since a screen that is already presenting
    // cannot present another. The one found is remembered, because dismiss asks it to take the
    // browser down.
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    m_currentViewController = top;
    if (top)
        view()->setFrame(top->view()->bounds());

    if (url.rfind("tel", 0) == 0)
        return;
    if (isHandedToSystem(url)) {
        // An address nothing can open ends here, before the delegate is told that the app will be
        // left.
        if (!systemCanOpen(url))
            return;
        if (m_delegate)
            m_delegate->vandrelBrowserWillExitApp(*this);
        // Opening may take its time (a desktop program starts): off the main thread, then recorded on it.
        pf::DispatchQueue::global(pf::QueuePriority::Default).async([url] {
            // Only the address is captured, so the opening goes ahead even if the browser is gone
            // by then. It happens after loadRequest has returned.
            pf::RunLoop::main().post([url] { systemOpen(url); });
        });
        return;
    }
    m_currrentRequest = url;
    if (!top) {
        Y4QXLogger::warningWithMessage(kBrowserTag, "no screen to present the browser from");
        return;
    }
    Y4QXLogger::debugWithMessage(kBrowserTag, "presenting browser from viewController: " + top->title());
    top->presentViewController(shared_from_this(), true);
}

void Y4QXBrowser::viewDidLoad() {
    view()->setBackgroundColor(pf::Color::white());
    using namespace pf::Autoresizing;
    view()->setAutoresizingMask(FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin | FlexibleTopMargin |
                                FlexibleHeight | FlexibleBottomMargin);
}

void Y4QXBrowser::viewWillAppear(bool) {
    if (m_disableStatusBar && y4qx::systemVersionBelow("7.0")) {
        // The earlier state is saved before hiding, so that viewWillDisappear can put back a bar
        // that was already hidden as hidden.
        m_statusBarHidden = pf::Application::shared().isStatusBarHidden();
        pf::Application::shared().setStatusBarHidden(true);
    }
}

void Y4QXBrowser::viewWillDisappear(bool) {
    if (m_disableStatusBar && y4qx::systemVersionBelow("7.0"))
        pf::Application::shared().setStatusBarHidden(m_statusBarHidden);
}

void Y4QXBrowser::viewDidAppear(bool) {
    // The screen can appear more than once, for instance after something covered it; the page and
    // its history are then kept. After dismiss the stored address is empty, so nothing is built
    // again.
    if (m_browserWebView || m_currrentRequest.empty())
        return;
    auto root = view();
    const pf::Rect bounds = root->bounds();
    m_browserWebView = pf::WebView::make(bounds);
    m_browserWebView->setDelegate(this);
    m_browserWebView->setScalesPageToFit(m_scalePagesToFit);
    m_browserWebView->setAllowsInlineMediaPlayback(m_supportInlineMediaPlayback);
    m_browserWebView->setMediaPlaybackRequiresUserAction(true);
    // Its bottom margin is the bar's height, kept as the view resizes (below).
    m_browserWebView->setAutoresizingMask(pf::Autoresizing::FlexibleWidth | pf::Autoresizing::FlexibleHeight);
    root->addSubview(m_browserWebView);

    m_browserControlsView =
        Y4QXBrowserControlsView::initWithVandrelBrowser(std::static_pointer_cast<Y4QXBrowser>(shared_from_this()));
    m_browserControlsView->setAutoresizingMask(pf::Autoresizing::FlexibleLeftMargin | pf::Autoresizing::FlexibleWidth |
                                               pf::Autoresizing::FlexibleRightMargin |
                                               pf::Autoresizing::FlexibleTopMargin);
    // Both sizes are read before the bar's frame is replaced below.
    const double barWidth = m_browserControlsView->frame().width(), barHeight = m_browserControlsView->frame().height();
    const int orientation = pf::Application::shared().statusBarOrientation();
    // Before iOS 8 a root view's frame does not turn with the interface, so for these two
    // orientations its width and height trade places: with a frame of 320 by 480 the bar becomes
    // 480 long.
    if (y4qx::systemVersionBelow("8.0") && (orientation == 3 || orientation == 4))
        m_browserControlsView->setFrame({0, root->frame().width() - barWidth, root->frame().height(), barWidth});
    else
        m_browserControlsView->setFrame({0, root->frame().height() - barHeight, root->frame().width(), barHeight});
    // The page ends where the bar begins, so nothing of it hides behind the bar.
    m_browserWebView->setFrame({0, 0, bounds.width(), std::max(0.0, bounds.height() - barHeight)});

    m_loadingIndicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::Gray);
    m_loadingIndicator->setFrame({0, 0, 30, 30});
    m_loadingIndicator->setHidesWhenStopped(true);
    m_browserControlsView->loadingIndicator()->addSubview(m_loadingIndicator);

    root->addSubview(m_browserControlsView);
    // The load starts once the delegate, bar and spinner are in place, so its first callbacks find
    // them.
    m_browserWebView->loadRequest(m_currrentRequest);
    displayFingerprint();
}

void Y4QXBrowser::deviceOrientationDidChange() {
    // Asking for view() would load it, so a turn before the screen has been shown is ignored.
    if (isViewLoaded())
        displayFingerprint();
}

void Y4QXBrowser::setFingerprintIndexForAdType(int index, int adType) {
    m_fingerprintIndex = index;
    m_adType = adType;
}

void Y4QXBrowser::displayFingerprint() {
    // The old strip goes first, so there is at most one. It is made anew on each turn because its
    // width is taken from the view at that moment, and there may be none to show.
    if (m_fingerprintRegion) {
        m_fingerprintRegion->removeFromSuperview();
        m_fingerprintRegion.reset();
    }
    auto host = view();
    m_fingerprintRegion = y4qx::fingerprintBar(host->frame().width(), host->frame().y(), m_fingerprintIndex, m_adType);
    if (m_fingerprintRegion)
        host->addSubview(m_fingerprintRegion);
}

bool Y4QXBrowser::webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                                  pf::WebNavigationType) {
    // This has to come before the scheme test, which would take the blank page for a system
    // address and close the browser.
    if (url == "about:blank")
        return true;
    // Also ahead of the scheme test: a telephone link closes the browser without being opened.
    if (url.rfind("tel", 0) == 0) {
        dismiss();
        return false;
    }
    if (isHandedToSystem(url)) {
        // Closing makes the presenting screen let go of the browser, which must last until this
        // method returns.
        auto keep = shared_from_this();
        if (systemCanOpen(url)) {
            // Told before dismiss, which clears the delegate.
            if (m_delegate)
                m_delegate->vandrelBrowserWillExitApp(*this);
            dismiss();
            systemOpen(url);
        } else {
            dismiss();
        }
        return false;
    }
    return true;
}

void Y4QXBrowser::webViewDidStartLoad(pf::WebView&) {
    if (m_loadingIndicator)
        m_loadingIndicator->startAnimating();
}

void Y4QXBrowser::webViewDidFinishLoad(pf::WebView& web) {
    if (m_browserControlsView) {
        // The buttons follow the web view's history only when a load finishes, not while it runs.
        m_browserControlsView->backButton()->setEnabled(web.canGoBack());
        m_browserControlsView->forwardButton()->setEnabled(web.canGoForward());
    }
    if (m_loadingIndicator)
        m_loadingIndicator->stopAnimating();
}

void Y4QXBrowser::back() {
    if (m_browserWebView && m_browserWebView->canGoBack())
        m_browserWebView->goBack();
}

void Y4QXBrowser::forward() {
    if (m_browserWebView && m_browserWebView->canGoForward())
        m_browserWebView->goForward();
}

void Y4QXBrowser::refresh() {
    if (m_browserWebView)
        m_browserWebView->reload();
}

void Y4QXBrowser::launchSafari() {
    // One choice and a cancel, rising over the browser.
    std::shared_ptr<pf::ActionSheetDelegate> self(shared_from_this(), static_cast<pf::ActionSheetDelegate*>(this));
    // The delegate pointer shares ownership with the browser while pointing at its action sheet
    // part. The tag lets the click handler recognise this sheet.
    m_sheet = pf::View::make<pf::ActionSheet>("", self, "Cancel", "", std::vector<std::string>{"Launch Safari"});
    m_sheet->setTag(kLaunchSheetTag);
    m_sheet->setActionSheetStyle(pf::ActionSheetStyle::BlackTranslucent);
    m_sheet->showInView(view());
}

void Y4QXBrowser::actionSheetClickedButtonAtIndex(pf::ActionSheet& sheet, int buttonIndex) {
    auto keep = shared_from_this();
    if (sheet.tag() != kLaunchSheetTag)
        return;
    m_sheet.reset();
    // Index 0 is the launch choice. The web view may be gone if the browser was closed while the
    // sheet was up.
    if (buttonIndex != 0 || !m_browserWebView)
        return;
    // Copied now, because dismiss drops the web view that knows the address.
    const std::string url = m_browserWebView->url();
    if (m_delegate)
        m_delegate->vandrelBrowserWillExitApp(*this);
    dismiss();
    systemOpen(url);
}

void Y4QXBrowser::alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) {
    auto keep = shared_from_this();
    // The call confirmation.
    if (m_delegate)
        m_delegate->vandrelTelPopupClosed(*this);
    if (buttonIndex == 1) {
        if (m_delegate)
            m_delegate->vandrelBrowserWillExitApp(*this);
        systemOpen("tel://" + alert.title());
    }
}

void Y4QXBrowser::getTelPermission(const std::string& url) {
    if (m_delegate)
        m_delegate->vandrelTelPopupOpen(*this);
    std::string number = url;
    if (number.rfind("tel://", 0) == 0)
        number = number.substr(6);
    std::shared_ptr<pf::AlertViewDelegate> self(shared_from_this(), static_cast<pf::AlertViewDelegate*>(this));
    pf::AlertView::make(number, "", self, {"Cancel", "Call"})->show();
}

void Y4QXBrowser::dismiss() {
    // The delegate or the presenter may drop the last reference during the calls below.
    auto keep = shared_from_this();
    m_orientationObserver.cancel();
    if (m_browserWebView) {
        m_browserWebView->stopLoading();
        // Cut before the web view is let go, so a late callback cannot reach a browser that is
        // closing.
        m_browserWebView->setDelegate(nullptr);
        m_browserWebView->removeFromSuperview();
        m_browserWebView.reset();
    }
    if (m_browserControlsView) {
        m_browserControlsView->removeFromSuperview();
        m_browserControlsView.reset();
    }
    m_currrentRequest.clear();
    m_loadingIndicator.reset();
    m_vandrelBrowserFeatures.clear();
    Y4QXLogger::debugWithMessage(kBrowserTag, "Dismissing VandrelBrowser");
    if (m_delegate)
        m_delegate->vandrelBrowserClosed(*this);
    // Cleared so that a second dismiss does not report the closing twice.
    m_delegate = nullptr;
    // The presenter is held weakly; if it is gone there is nothing left to take down.
    if (auto presenter = m_currentViewController.lock())
        presenter->dismissViewControllerAnimated(false);
}

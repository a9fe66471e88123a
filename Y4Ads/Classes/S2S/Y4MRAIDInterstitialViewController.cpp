/*
 * Shows one MRAID ad full screen and joins two sets of events: the platform's appear and disappear
 * calls, and the notices of the Y4MRController that renders the page. Loading ends in adDidLoad,
 * which places the ad view; presentation then runs through viewWillAppear and viewDidAppear, and a
 * close comes back as adWillClose followed by adDidClose. The controller's request handling is
 * switched off during transitions and on again once the screen has appeared, so the ad's commands
 * and link clicks are not acted on midway.
 */
#include "Y4Ads/Classes/S2S/Y4MRAIDInterstitialViewController.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"

std::shared_ptr<Y4MRAIDInterstitialViewController>
Y4MRAIDInterstitialViewController::initWithFrame(const pf::Rect& frame) {
    auto screen = pf::ViewController::make<Y4MRAIDInterstitialViewController>();
    screen->m_mraidController =
        Y4MRController::initWithAdViewFrameAdPlacementType(frame, Y4MRController::kInterstitial);
    // The controller keeps a plain pointer to the screen; the destructor takes it back, because
    // mraidController() hands out shared references that can outlive the screen.
    screen->m_mraidController->setDelegate(screen.get());
    // Wider than high means landscape: 480 by 320 is landscape, 320 by 480 is portrait, and a
    // square counts as portrait.
    screen->m_orientationType = frame.width() > frame.height() ? kOrientationLandscape : kOrientationPortrait;
    return screen;
}

Y4MRAIDInterstitialViewController::~Y4MRAIDInterstitialViewController() {
    if (m_mraidController)
        m_mraidController->setDelegate(nullptr);
}

void Y4MRAIDInterstitialViewController::startLoadingWithContent(const std::string& html) {
    m_mraidController->loadAdWithContent(html);
}

void Y4MRAIDInterstitialViewController::setFingerprintIndexType(std::int32_t index, std::int32_t type) {
    m_fingerprintIndex = index;
    m_fingerprintType = type;
    m_mraidController->setFingerprintIndexType(index, type);
}

void Y4MRAIDInterstitialViewController::setAppstoreUrl(const std::string& url) {
    m_mraidController->setAppstoreUrl(url);
}

void Y4MRAIDInterstitialViewController::setSupportedOrientationMask(unsigned mask) {
    m_supportedOrientationMask = mask;
    // The platform looks at the orientation again at once: a shown screen turns to what it allows.
    const int current = pf::Application::shared().statusBarOrientation();
    // Bit n of the mask stands for orientation n. With mask 8 (1u << 3) and the status bar at 1,
    // the test is 8 & 2 = 0, so a visible screen is turned; at 3 it is left alone.
    if (isVisible() && !(mask & (1u << current)))
        pf::Application::shared().setStatusBarOrientation(preferredInterfaceOrientationForPresentation());
}

void Y4MRAIDInterstitialViewController::setMPClosableButtonTypeNone() {
    m_mraidController->setCloseButtonType(Y4MRController::kCloseButtonNone);
}

void Y4MRAIDInterstitialViewController::setMPClosableButtonTypeTappableWithImage() {
    m_mraidController->setCloseButtonType(Y4MRController::kCloseButtonTappableWithImage);
}

int Y4MRAIDInterstitialViewController::preferredInterfaceOrientationForPresentation() const {
    // The mask is compared as a whole, not bit by bit: a wider mask that merely includes landscape
    // right still gives 1.
    return m_supportedOrientationMask == kMaskLandscapeRight ? 3 : 1;
}

bool Y4MRAIDInterstitialViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return (m_supportedOrientationMask & (1u << orientation)) != 0;
}

void Y4MRAIDInterstitialViewController::presentInterstitialFromViewController(
    const std::shared_ptr<pf::ViewController>& presenter) {
    if (presenter)
        presenter->presentViewController(shared_from_this(), true);
}

void Y4MRAIDInterstitialViewController::dismissInterstitialAnimated(bool animated) {
    // The delegate may drop its last reference to the screen during these notices; this one keeps
    // it alive until the method returns.
    auto keep = shared_from_this();
    m_mraidController->setRequestHandlingEnabled(false);
    // will-disappear and did-disappear come from the dismissal itself.
    auto presenter = presentingViewController();
    if (presenter && presenter->presentedViewController().get() == this) {
        presenter->dismissViewControllerAnimated(animated);
    } else if (m_delegate) {
        // A screen that is not presented gets no disappear calls from the platform, so the pair is
        // sent by hand and the delegate hears the same ending either way.
        m_delegate->interstitialWillDisappear(*this);
        m_delegate->interstitialDidDisappear(*this);
    }
}

void Y4MRAIDInterstitialViewController::viewDidLoad() {
    view()->setBackgroundColor(pf::Color::white());
}

void Y4MRAIDInterstitialViewController::viewWillAppear(bool) {
    m_mraidController->setRequestHandlingEnabled(false);
    if (m_delegate)
        m_delegate->interstitialWillAppear(*this);
}

void Y4MRAIDInterstitialViewController::viewDidAppear(bool) {
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    // Runs on a later turn of the main loop, after the platform's appear call has returned. The
    // weak reference does not prolong the screen's life: if it is gone by then, nothing happens.
    pf::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<Y4MRAIDInterstitialViewController>(weak.lock());
        if (!self)
            return;
        // Turns request handling back on, which viewWillAppear had switched off, before the
        // delegate hears that the screen is up.
        self->m_mraidController->handlePresentation();
        if (self->m_delegate)
            self->m_delegate->interstitialDidAppear(*self);
    });
}

void Y4MRAIDInterstitialViewController::viewWillDisappear(bool) {
    m_mraidController->setRequestHandlingEnabled(false);
    if (m_delegate)
        m_delegate->interstitialWillDisappear(*this);
}

void Y4MRAIDInterstitialViewController::viewDidDisappear(bool) {
    if (m_delegate)
        m_delegate->interstitialDidDisappear(*this);
}

void Y4MRAIDInterstitialViewController::adDidLoad(Y4MRController&, const std::shared_ptr<pf::View>& adView) {
    // A second load brings a new ad view, so the earlier one is taken off first; otherwise both
    // would stay stacked in the screen.
    if (m_interstitialView)
        m_interstitialView->removeFromSuperview();
    m_interstitialView = adView;
    m_interstitialView->setFrame(view()->bounds());
    m_interstitialView->setAutoresizingMask(pf::Autoresizing::FlexibleWidth | pf::Autoresizing::FlexibleHeight);
    // The controller made its web view at the size given to initWithFrame; it is fitted here to
    // the screen's actual bounds.
    if (auto web = m_mraidController->mraidWebView())
        web->setFrame(m_interstitialView->bounds());
    view()->addSubview(m_interstitialView);
    // Uses the index and type stored by setFingerprintIndexType, so they must be set before the ad
    // loads. The bar is a child of the ad view and leaves the screen with it.
    if (auto bar = y4qx::fingerprintBar(m_interstitialView->bounds().width(), 0, m_fingerprintIndex, m_fingerprintType))
        m_interstitialView->addSubview(bar);
    if (m_delegate)
        m_delegate->interstitialDidLoadAd(*this);
}

void Y4MRAIDInterstitialViewController::adDidFailToLoad(Y4MRController&) {
    if (m_delegate)
        m_delegate->interstitialDidFailToLoadAd(*this);
}

void Y4MRAIDInterstitialViewController::adWillClose(Y4MRController&) {
    dismissInterstitialAnimated(!m_animationOnCloseDisabled);
}

// Follows adWillClose within the same close() call of the controller. Afterwards
// interstitialView() is null, though the controller still holds the view.
void Y4MRAIDInterstitialViewController::adDidClose(Y4MRController&) {
    if (m_interstitialView) {
        m_interstitialView->removeFromSuperview();
        m_interstitialView.reset();
    }
}

void Y4MRAIDInterstitialViewController::appShouldSuspendForAd(Y4MRController&) {
    if (m_delegate)
        m_delegate->interstitialDidReceiveTapEvent(*this);
}

void Y4MRAIDInterstitialViewController::appShouldResumeFromAd(Y4MRController&) {
    // The controller sends this when an opened destination leaves no browser showing, so such a
    // click ends the interstitial as a close does.
    dismissInterstitialAnimated(!m_animationOnCloseDisabled);
}

void Y4MRAIDInterstitialViewController::rewardedVideoEnded(Y4MRController&) {
    if (m_delegate)
        m_delegate->interstitialRewardedVideoEnded(*this);
}

std::string Y4MRAIDInterstitialViewController::adUnitId() {
    return m_delegate ? m_delegate->adUnitId() : std::string();
}

std::optional<std::string> Y4MRAIDInterstitialViewController::location() {
    return m_delegate ? m_delegate->location() : std::nullopt;
}

std::shared_ptr<pf::ViewController> Y4MRAIDInterstitialViewController::viewControllerForPresentingModalView() {
    return shared_from_this();
}

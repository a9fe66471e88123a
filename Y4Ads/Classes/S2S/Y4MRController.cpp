/*
 * Turns ad HTML into a view and acts as the bridge between the ad's page and the delegate.
 * loadAdWithContent builds a fresh web view inside a fresh ad view; when the page finishes,
 * loadedAdSetUp tells it its surroundings and the delegate gets the view. From then on the page
 * speaks through URLs it tries to open, which webViewShouldStartLoadWithRequestNavigationType
 * catches and turns into a close, a destination shown by the agent, or a normal load. Viewability
 * goes the other way, from the tracker to the page.
 */
#include "Y4Ads/Classes/S2S/Y4MRController.h"

#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/Log.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDPageScript.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

// Create controllers through here, not with the public constructor: the agent is made only at this
// point, and other methods use it without a null check.
std::shared_ptr<Y4MRController> Y4MRController::initWithAdViewFrameAdPlacementType(const pf::Rect& frame,
                                                                                   int placementType) {
    auto controller = std::make_shared<Y4MRController>(frame, placementType);
    controller->m_agent = Y4AdDestinationDisplayAgent::agentWithDelegate(controller.get());
    return controller;
}

Y4MRController::Y4MRController(const pf::Rect& frame, int placementType)
    : m_frame(frame), m_placementType(placementType) {}

Y4MRController::~Y4MRController() {
    // The ad view, and the web view inside it, may still be held by whoever received it in
    // adDidLoad, so the plain delegate pointer must not outlast the controller.
    if (m_webView)
        m_webView->webView()->setDelegate(nullptr);
}

bool Y4MRController::shouldUseUIWebView() {
    if (y4qx::systemVersionBelow("8.0"))
        return true;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto ad = grid ? grid->adAttributes() : nullptr;
    // Absent settings, or a value that is not an object at either level, mean the newer web view
    // kind.
    if (!ad || !ad->is_object())
        return false;
    auto s2sc = ad->find("s2SC");
    if (s2sc == ad->end() || !s2sc->is_object())
        return false;
    return pf::booleanMember(*s2sc, "uUWV");
}

void Y4MRController::loadAdWithContent(const std::string& html) {
    m_loading = true;
    m_loaded = false;
    // A late finish or failure from the previous page would otherwise be taken for the new one, as
    // the flags have just been reset.
    if (m_webView)
        m_webView->webView()->setDelegate(nullptr);
    // Only the size of the given frame is kept: 10, 20, 320, 50 becomes 0, 0, 320, 50, and the
    // receiver positions the view.
    const pf::Rect frame{0, 0, m_frame.width(), m_frame.height()};
    m_webView = pf::View::make<Y4MPWebView>(frame, shouldUseUIWebView());
    auto web = m_webView->webView();
    web->setDelegate(this);
    // Added before the HTML is loaded, so that the page gets the mraid object that its own scripts
    // and loadedAdSetUp call.
    web->addUserScript(Y4QXMRAIDPageScript::text());
    m_adView = pf::View::make(frame);
    m_adView->addSubview(m_webView);
    // The tracker is tied to an ad view, so it is started again for the new one.
    if (m_tracksViewability)
        setTracksViewability(true);
    setCloseButtonType(m_placementType == kInterstitial ? kCloseButtonTappableWithImage : kCloseButtonNone);
    web->loadHTMLStringBaseURL(html, "");
}

void Y4MRController::setCloseButtonType(int type) {
    if (m_closeButton) {
        m_closeButton->removeFromSuperview();
        m_closeButton.reset();
    }
    if (type != kCloseButtonTappableWithImage || !m_adView)
        return;
    // A 50 by 50 square in the top right corner: in an ad view 320 wide it starts at x = 270.
    m_closeButton = pf::View::make<pf::Button>(pf::Rect{m_adView->bounds().width() - 50, 0, 50, 50});
    m_closeButton->setBackgroundImage(y4qx::closeButtonImage());
    // The controller owns the button and its action, so a strong reference here would be a cycle
    // that keeps it alive for good.
    std::weak_ptr<Y4MRController> weak = weak_from_this();
    m_closeButtonAction = m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock())
            self->close();
    });
    m_adView->addSubview(m_closeButton);
}

void Y4MRController::setFingerprintIndexType(int index, int type) {
    m_agent->setFingerprintIndex(index);
    m_agent->setFingerprintType(type);
}

void Y4MRController::setAppstoreUrl(const std::string& url) {
    m_agent->setAppStoreUrl(url);
}

void Y4MRController::setIsViewable(bool viewable) {
    if (m_viewable == viewable)
        return;
    m_viewable = viewable;
    // A page not loaded yet hears it with its set-up.
    if (m_loaded && m_webView)
        m_webView->webView()->evaluateJavaScript(std::string("mraid.fireViewableChangeEvent(") +
                                                 (viewable ? "true" : "false") + ");");
}

void Y4MRController::setTracksViewability(bool tracks) {
    m_tracksViewability = tracks;
    m_viewabilityTracker.reset();
    // The ad view comes with the ad; tracking starts then.
    if (!tracks || !m_adView)
        return;
    // The callback uses a plain this because the tracker is a member and is destroyed with the
    // controller.
    m_viewabilityTracker =
        std::make_unique<Y4QXViewabilityTracker>(m_adView, [this](bool viewable) { setIsViewable(viewable); });
    m_viewabilityTracker->start();
}

void Y4MRController::close() {
    // The delegate may release the controller in either notice. It may also clear itself in the
    // first, which is why m_delegate is tested again before the second.
    auto keep = shared_from_this();
    if (m_delegate)
        m_delegate->adWillClose(*this);
    if (m_delegate)
        m_delegate->adDidClose(*this);
}

bool Y4MRController::webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string& url,
                                                                     pf::WebNavigationType type) {
    // mraid and tel URLs never navigate the web view, and neither do clicked links. What is left,
    // such as the ad's own HTML being loaded, goes through.
    const std::string scheme = y4qx::urlScheme(url);
    if (scheme == "mraid") {
        if (m_handleRequests)
            command(url);
        return false;
    }
    if (scheme == "tel") {
        m_agent->interceptTelephoneURL(url);
        return false;
    }
    if (type == pf::WebNavigationType::LinkClicked) {
        if (m_handleRequests) {
            if (m_delegate)
                m_delegate->appShouldSuspendForAd(*this);
            m_agent->displayDestinationForURL(url);
        }
        return false;
    }
    return true;
}

void Y4MRController::command(const std::string& url) {
    const auto parsed = m_parser.parseCommandUrl(url);
    if (!parsed)
        return;
    const std::string name = (*parsed)["command"];
    if (name == "close") {
        // The name is matched with its colon, as the parser gives it. The address arrives
        // percent-encoded, so a%20b is opened as a b. If no browser is showing afterwards, the
        // delegate is told to resume at once, since no browser will close later to prompt it.
        close();
    } else if (name == "open:") {
        auto keep = shared_from_this();
        if (m_delegate)
            m_delegate->appShouldSuspendForAd(*this);
        m_agent->displayDestinationForURL(y4qx::removingPercentEncoding((*parsed)["paramObj"].get<std::string>()));
        if (!m_agent->browser() && m_delegate)
            m_delegate->appShouldResumeFromAd(*this);
    }
}

void Y4MRController::webViewDidFinishLoad(pf::WebView& web) {
    web.evaluateJavaScript("document.body.style.margin='0';document.body.style.padding='0'");
    // Set-up runs once per loadAdWithContent; later finishes of the same web view only repeat the
    // margin reset.
    if (!m_loaded) {
        m_loaded = true;
        m_loading = false;
        loadedAdSetUp();
    }
}

void Y4MRController::webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) {
    pf::Log::info("Y4MRController: the ad failed to load: " + error.message);
    // Only a failure of the first load is reported, and once, as m_loading is cleared. Errors
    // after the ad has loaded are just logged.
    if (!m_loaded && m_loading) {
        m_loading = false;
        if (m_delegate)
            m_delegate->adDidFailToLoad(*this);
    }
}

void Y4MRController::loadedAdSetUp() {
    auto web = m_webView->webView();
    for (const char* feature : {"sms", "tel", "calendar", "storePicture", "inlineVideo"})
        web->evaluateJavaScript(std::string("mraid.setSupports('") + feature + "',false);");
    web->evaluateJavaScript(std::string("mraid.setPlacementType('") +
                            (m_placementType == kInterstitial ? "interstitial" : "inline") + "');");
    web->evaluateJavaScript("mraid.fireStateChangeEvent('default');");
    const pf::Size screen = pf::Screen::main().bounds().size;
    const pf::Rect frame = m_adView->frame();
    // The fixed text is 103 characters and the twelve numbers take at most 11 each with 32-bit
    // int, so 103 + 132 + 1 for the terminator = 236 fits.
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "mraid.setScreenSize(%d,%d);mraid.setMaxSize(%d,%d);mraid.setDefaultPosition(%d,%d,%d,%d);"
                  "mraid.setCurrentPosition(%d,%d,%d,%d);",
                  int(screen.width), int(screen.height), int(screen.width), int(screen.height), int(frame.x()),
                  int(frame.y()), int(frame.width()), int(frame.height()), int(frame.x()), int(frame.y()),
                  int(frame.width()), int(frame.height()));
    web->evaluateJavaScript(buf);
    if (m_viewable)
        web->evaluateJavaScript("mraid.fireViewableChangeEvent(true);");
    // Ready must come last: a page that waits for it may then read its placement, state, sizes and
    // viewability at once.
    web->evaluateJavaScript("mraid.fireReadyEvent()");
    auto keep = shared_from_this();
    if (m_delegate)
        m_delegate->adDidLoad(*this, m_adView);
}

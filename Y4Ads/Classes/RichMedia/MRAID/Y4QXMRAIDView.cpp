/*
 * Hosts an ad page in a web view and carries messages both ways: the page's commands arrive as
 * "mraid" navigations, which are cancelled and dispatched, and answers go back as script run in
 * m_currentWebView. The first finished load moves m_state from loading to default; after that the
 * ad can be resized into a container in the root view, or expanded into a modal screen, and closed
 * again. A two-part expansion has a second web view, which is then the current one. Most steps set
 * m_state before firing events, because the events report it.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "Platform/Core/Device.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/BlockingFetch.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXAutoresizingView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDPageScript.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kMRAIDViewTag = "MRAID - View";
constexpr const char* kSuppressDialogs = "function alert(){}; function prompt(){}; function confirm(){}";
constexpr double kCloseSize = 50;
// A touch that moves further than this is no tap.
constexpr double kTapSlop = 10;

// Formats with fewer than four placeholders simply leave the trailing zeros unused, so one helper
// serves both the size and the position scripts.
std::string formatInts(const char* fmt, int a, int b, int c = 0, int d = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}
std::string describe(const pf::Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "{{%g, %g}, {%g, %g}}", r.x(), r.y(), r.width(), r.height());
    return buf;
}
bool isLandscapeOrientation(int orientation) {
    return orientation == 3 || orientation == 4;
}
// A JSON boolean is taken as it is; a text is judged by its first character that is not a space,
// sign or zero. So "true" and "-05" are true, while "0", "no" and "" are false.
bool readBool(const nlohmann::json& value) {
    if (const auto truth = pf::booleanFromJson(value))
        return *truth;
    if (!value.is_string())
        return false;
    // Read as the platform reads a text as a boolean: a leading "Y", "y", "T", "t" or a non-zero digit.
    for (char c : value.get<std::string>()) {
        if (c == ' ' || c == '+' || c == '-' || c == '0')
            continue;
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}
// Past any screen: a size or offset beyond it is no layout, only an attempt to break one.
constexpr double kMaxCoordinate = 10000;

// A whole number of points from a number or its text; nothing when it is no finite number or lies
// beyond any screen.
std::optional<int> readCoordinate(const nlohmann::json& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const auto read = pf::doubleFromText(value.get_ref<const std::string&>());
        if (!read)
            return std::nullopt;
        number = *read;
    } else {
        return std::nullopt;
    }
    // Checked before the cast, since converting a double that does not fit an int is undefined.
    // Exactly 10000 still passes.
    if (!std::isfinite(number) || std::fabs(number) > kMaxCoordinate)
        return std::nullopt;
    // Rounds towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    return static_cast<int>(std::trunc(number));
}
// A missing value and one of the wrong type both come out as an empty text, so callers need no
// type check of their own.
std::string readString(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}
} // namespace

// --- Creation

std::shared_ptr<Y4QXMRAIDView> Y4QXMRAIDView::
    initWithFrameWithHtmlDataWithBaseURLAsInterstitialSupportedFeaturesDelegateServiceDelegateRootViewController(
        const pf::Rect& frame, const std::string& htmlData, const std::string& baseURL, bool isInterstitial,
        const std::vector<std::string>& supportedFeatures, Y4QXMRAIDViewDelegate* delegate,
        Y4QXMRAIDServiceDelegate* serviceDelegate, const std::shared_ptr<pf::ViewController>& rootViewController) {
    // Set-up waits until make has put the view under a shared pointer; inside the constructor
    // weak_from_this() would still be empty. The delegate can be called from within create, before
    // the caller has received the view.
    auto view = pf::View::make<Y4QXMRAIDView>(frame, isInterstitial);
    view->create(htmlData, baseURL, supportedFeatures, delegate, serviceDelegate, rootViewController);
    return view;
}

std::shared_ptr<Y4QXMRAIDView>
Y4QXMRAIDView::initWithFrameWithHtmlDataWithBaseURLSupportedFeaturesDelegateServiceDelegateRootViewController(
    const pf::Rect& frame, const std::string& htmlData, const std::string& baseURL,
    const std::vector<std::string>& supportedFeatures, Y4QXMRAIDViewDelegate* delegate,
    Y4QXMRAIDServiceDelegate* serviceDelegate, const std::shared_ptr<pf::ViewController>& rootViewController) {
    return initWithFrameWithHtmlDataWithBaseURLAsInterstitialSupportedFeaturesDelegateServiceDelegateRootViewController(
        frame, htmlData, baseURL, false, supportedFeatures, delegate, serviceDelegate, rootViewController);
}

// This and the next two refuse unconditionally: without the HTML, base URL and delegates that
// create stores, the view would have no web view to work with.
void Y4QXMRAIDView::init() {
    throw std::logic_error("-init is not a valid initializer for the class MRAIDView");
}
void Y4QXMRAIDView::initWithFrame(const pf::Rect&) {
    throw std::logic_error("-initWithFrame is not a valid initializer for the class MRAIDView");
}
void Y4QXMRAIDView::initWithCoder() {
    throw std::logic_error("-initWithCoder is not a valid initializer for the class MRAIDView");
}

Y4QXMRAIDView::Y4QXMRAIDView(const pf::Rect& frame, bool isInterstitial)
    : pf::View(frame), m_isInterstitial(isInterstitial) {}

// The web views and the modal screen were given this view as their delegate, and other owners may
// keep them alive after it. Each is made to forget it, so that no later callback reaches a
// destroyed object.
Y4QXMRAIDView::~Y4QXMRAIDView() {
    if (m_part2Fetch)
        m_part2Fetch->cancel();
    for (const auto& web : {m_webView, m_webViewPart2})
        if (web)
            web->setDelegate(nullptr);
    if (m_modalVC)
        m_modalVC->setDelegate(nullptr);
}

void Y4QXMRAIDView::create(const std::string& htmlData, const std::string& baseURL,
                           const std::vector<std::string>& supportedFeatures, Y4QXMRAIDViewDelegate* delegate,
                           Y4QXMRAIDServiceDelegate* serviceDelegate,
                           const std::shared_ptr<pf::ViewController>& rootViewController) {
    m_tapGestureRecognizer = true;
    m_delegate = delegate;
    m_serviceDelegate = serviceDelegate;
    m_rootViewController = rootViewController;
    m_state = kLoading;
    m_isViewable = false;
    m_useCustomClose = false;
    m_orientationProperties = std::make_shared<Y4QXMRAIDOrientationProperties>();
    m_mraidFeatures = {"sms", "tel", "calendar", "storePicture", "inlineVideo"};
    // Without a service delegate nothing is granted, and one unknown name voids the whole list:
    // "sms" together with "foo" grants neither. This has to precede initWebView, which reads the
    // granted features.
    if (isValidFeatureSet(supportedFeatures) && serviceDelegate)
        m_supportedFeatures = supportedFeatures;

    // Kept as the ad's original place and size: adFrame() and the maximum size told to an
    // interstitial's page are derived from it later.
    m_origFrame = frame();
    m_webView = pf::WebView::make(adFrame());
    initWebView(m_webView);
    m_currentWebView = m_webView;
    addSubview(m_webView);

    // No real screen measures 0 x 0, so the first setMaxSize() and setScreenSize() see a change
    // and send their values.
    m_previousMaxSize = {0, 0};
    m_previousScreenSize = {0, 0};

    m_mraidjs = Y4QXMRAIDPageScript::text();
    m_baseURL = baseURL;
    m_state = kLoading;

    const auto html = Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial(htmlData, m_origFrame, m_isInterstitial);
    if (html) {
        loadOwnHtml(m_currentWebView, *html);
    } else {
        // The view is still returned to the creator, but it stays in the loading state, in which
        // expand(), resize() and close() do nothing.
        Y4QXLogger::errorWithMessage(kMRAIDViewTag, "Ad HTML is invalid, cannot load");
        if (m_delegate)
            m_delegate->mraidViewAdFailed(*this);
    }
    // An interstitial counts as tapped from the start. Without this, showAsInterstitial(), which
    // goes through expand(), would be refused by the tap rule.
    if (m_isInterstitial)
        m_bonafideTapObserved = true;
}

bool Y4QXMRAIDView::isValidFeatureSet(const std::vector<std::string>& features) const {
    for (const auto& feature : features)
        if (std::find(m_mraidFeatures.begin(), m_mraidFeatures.end(), feature) == m_mraidFeatures.end()) {
            Y4QXLogger::warningWithMessage(kMRAIDViewTag, "feature " + feature + " is unknown, no supports set");
            return false;
        }
    return true;
}

// Prepares either web view, the ad's own or the second part of an expansion, before any HTML is
// loaded into it.
void Y4QXMRAIDView::initWebView(const std::shared_ptr<pf::WebView>& web) {
    web->setDelegate(this);
    web->setOpaque(false);
    web->setBounces(false);
    const bool inlineVideo =
        std::find(m_supportedFeatures.begin(), m_supportedFeatures.end(), "inlineVideo") != m_supportedFeatures.end();
    // The two settings are opposites: with "inlineVideo" granted, a video may play within the page
    // and start by itself; without it, neither.
    web->setAllowsInlineMediaPlayback(inlineVideo);
    web->setMediaPlaybackRequiresUserAction(!inlineVideo);
    if (!inlineVideo)
        Y4QXLogger::warningWithMessage(
            kMRAIDViewTag, "No inline video support has been included, videos will play full screen without autoplay.");
    // The page script and the dialog suppression must be in place before the ad's own scripts run,
    // in every document the web view loads: they go in as document-start scripts.
    web->addUserScript(Y4QXMRAIDPageScript::text());
    web->addUserScript(kSuppressDialogs);
    web->evaluateJavaScript("window.getSelection().removeAllRanges();");
}

void Y4QXMRAIDView::loadOwnHtml(const std::shared_ptr<pf::WebView>& web, const std::string& html) {
    // Recorded before the load begins, because webViewShouldStartLoadWithRequestNavigationType
    // looks here to tell the view's own load from a navigation by the page. An empty base URL is
    // expected to show up as "about:blank". The stored pointer is only compared, never followed.
    m_ownLoads.emplace_back(web.get(), m_baseURL.empty() ? "about:blank" : m_baseURL);
    web->loadHTMLStringBaseURL(html, m_baseURL);
}

// --- Setters for the creator

void Y4QXMRAIDView::setIsViewable(bool viewable) {
    // Only a change is passed on, so setting the same value twice fires a single event in the
    // page.
    if (m_isViewable == viewable)
        return;
    m_isViewable = viewable;
    fireViewableChangeEvent();
}

void Y4QXMRAIDView::setTracksViewability(bool tracks) {
    // An interstitial is never tracked: its viewability is set when its screen is presented and
    // cleared when it closes. Switching tracking off leaves the last value as it was.
    if (!tracks || m_isInterstitial) {
        m_viewabilityTracker.reset();
        return;
    }
    if (m_viewabilityTracker)
        return;
    // The tracker belongs to this view and goes with it, so the callback can hold a plain this.
    // Its argument is ignored, as applyTrackedViewability() asks the tracker itself.
    m_viewabilityTracker =
        std::make_unique<Y4QXViewabilityTracker>(weak_from_this(), [this](bool) { applyTrackedViewability(); });
    // Started only once the member is set: applyTrackedViewability() returns at once while
    // m_viewabilityTracker is null, so an earlier callback would be lost.
    m_viewabilityTracker->start();
}

void Y4QXMRAIDView::applyTrackedViewability() {
    // Expanded, the ad fills the screen it is shown in, which covers its own place.
    if (!m_viewabilityTracker || m_state == kExpanded || m_state == kHidden)
        return;
    // An answer that arrives while the ad is expanded is dropped, not kept for later, which is why
    // close() asks the tracker again afterwards.
    setIsViewable(m_viewabilityTracker->isViewable());
}

void Y4QXMRAIDView::setBackgroundColor(pf::Color color) {
    pf::View::setBackgroundColor(color);
    if (m_currentWebView) {
        m_currentWebView->setOpaque(false);
        m_currentWebView->setBackgroundColor(color);
    }
}

void Y4QXMRAIDView::cancel() {
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "cancel");
    if (m_currentWebView)
        m_currentWebView->stopLoading();
    // With no current web view, injectJavaScript() drops whatever it is given, so no further event
    // reaches the page. m_webView itself stays in the view.
    m_currentWebView.reset();
    m_viewabilityTracker.reset();
    m_orientationObserver.cancel();
    m_observingOrientation = false;
}

void Y4QXMRAIDView::injectJavaScript(const std::string& script) {
    // Goes to the page that is showing: during a two-part expansion that is the second part, and
    // the original page hears nothing until close() switches back.
    if (m_currentWebView)
        m_currentWebView->evaluateJavaScript(script);
}

// --- Commands

void Y4QXMRAIDView::parseCommandUrl(const std::string& commandUrl) {
    const auto parsed = m_mraidParser.parseCommandUrl(commandUrl);
    if (!parsed) {
        Y4QXLogger::warningWithMessage(kMRAIDViewTag, "invalid command URL: " + commandUrl);
        return;
    }
    const std::string command = (*parsed)["command"];
    // A command without a parameter leaves this null. readString() then gives an empty text, and
    // expand() takes the null as a request to enlarge the ad's own page. Texts are still
    // percent-escaped here; the handlers remove the escapes.
    const nlohmann::json param = parsed->contains("paramObj") ? (*parsed)["paramObj"] : nlohmann::json();
    if (command == "close")
        close();
    else if (command == "createCalendarEvent:")
        createCalendarEvent(readString(param));
    else if (command == "expand:")
        expand(param.is_string() ? std::optional<std::string>(param.get<std::string>()) : std::nullopt);
    else if (command == "open:")
        open(readString(param));
    else if (command == "playVideo:")
        playVideo(readString(param));
    else if (command == "resize")
        resize();
    else if (command == "setOrientationProperties:")
        setOrientationProperties(param);
    else if (command == "setResizeProperties:")
        setResizeProperties(param);
    else if (command == "storePicture:")
        storePicture(readString(param));
    else if (command == "useCustomClose:")
        useCustomClose(readString(param));
}

// Answers true when the call must be dropped. Once a tap has been seen the flag stays set, so a
// single real tap opens these commands for the rest of the view's life.
bool Y4QXMRAIDView::tapRuleRefuses(const char* call) {
    if (m_bonafideTapObserved)
        return false;
    Y4QXLogger::infoWithMessage(kMRAIDViewTag, std::string("Suppressing an attempt to programmatically call ") + call +
                                                   " when no UI touch event exists.");
    return true;
}

void Y4QXMRAIDView::createCalendarEvent(const std::string& eventJSON) {
    if (tapRuleRefuses("mraid.createCalendarEvent()"))
        return;
    const std::string event = y4qx::removingPercentEncoding(eventJSON);
    // Both the feature and a service delegate are needed. A missing feature is logged, and the
    // page was already told about it by setSupports().
    if (std::find(m_supportedFeatures.begin(), m_supportedFeatures.end(), "calendar") != m_supportedFeatures.end()) {
        if (m_serviceDelegate)
            m_serviceDelegate->mraidServiceCreateCalendarEventWithEventJSON(event);
    } else {
        Y4QXLogger::warningWithMessage(kMRAIDViewTag, "No calendar support has been included.");
    }
}

void Y4QXMRAIDView::open(const std::string& urlString) {
    if (tapRuleRefuses("mraid.open()"))
        return;
    // Needs no granted feature, unlike calendar events and pictures; the tap rule is the only
    // condition besides having a service delegate.
    if (m_serviceDelegate)
        m_serviceDelegate->mraidServiceOpenBrowserWithUrlString(y4qx::removingPercentEncoding(urlString));
}

void Y4QXMRAIDView::playVideo(const std::string& urlString) {
    if (tapRuleRefuses("mraid.playVideo()"))
        return;
    if (m_serviceDelegate)
        m_serviceDelegate->mraidServicePlayVideoWithUrlString(y4qx::removingPercentEncoding(urlString));
}

void Y4QXMRAIDView::storePicture(const std::string& urlString) {
    if (tapRuleRefuses("mraid.storePicture"))
        return;
    if (std::find(m_supportedFeatures.begin(), m_supportedFeatures.end(), "storePicture") !=
        m_supportedFeatures.end()) {
        if (m_serviceDelegate)
            m_serviceDelegate->mraidServiceStorePictureWithUrlString(y4qx::removingPercentEncoding(urlString));
    } else {
        Y4QXLogger::warningWithMessage(kMRAIDViewTag, "No MRAIDSupportsStorePicture feature has been included");
    }
}

void Y4QXMRAIDView::setOrientationProperties(const nlohmann::json& properties) {
    m_orientationProperties->setAllowOrientationChange(readBool(properties.value("allowOrientationChange", "")));
    m_orientationProperties->setForceOrientation(Y4QXMRAIDOrientationProperties::MRAIDForceOrientationFromString(
        readString(properties.value("forceOrientation", nlohmann::json()))));
    // A screen already showing is turned at once. Otherwise nothing more is needed, as expand()
    // hands the same properties object to the screen it makes.
    if (m_modalVC)
        m_modalVC->forceToOrientation(m_orientationProperties);
}

void Y4QXMRAIDView::setResizeProperties(const nlohmann::json& properties) {
    auto field = [&](const char* name) { return properties.value(name, nlohmann::json()); };
    // The page's script checks these too, but a page can send the command itself.
    const auto width = readCoordinate(field("width")), height = readCoordinate(field("height"));
    const auto offsetX = readCoordinate(field("offsetX")), offsetY = readCoordinate(field("offsetY"));
    // One unreadable value refuses the whole set, and the page hears of it through an error event.
    if (!width || !height || !offsetX || !offsetY) {
        fireErrorEventWithActionMessage("mraid.setResizeProperties", "resize properties must be finite numbers");
        return;
    }
    const pf::Size max = maxResizeSize();
    // With a root view of 375 x 667, a width of 400 is refused here, while 375 is still allowed.
    // The offsets are not checked until resize(), where the ad's place is known.
    if (*width < 1 || *height < 1 || *width > max.width || *height > max.height) {
        fireErrorEventWithActionMessage("mraid.setResizeProperties", "resize width or height is outside the maxSize");
        return;
    }
    // Nothing is stored before every check has passed, so a refused command leaves the earlier
    // settings in force. The new ones move nothing by themselves; they count from the next
    // resize() or change of frame.
    m_resizeProperties.setWidth(*width);
    m_resizeProperties.setHeight(*height);
    m_resizeProperties.setOffsetX(*offsetX);
    m_resizeProperties.setOffsetY(*offsetY);
    // A missing or unknown position text ends up as top-right.
    m_resizeProperties.setCustomClosePosition(
        Y4QXMRAIDResizeProperties::MRAIDCustomClosePositionFromString(readString(field("customClosePosition"))));
    m_resizeProperties.setAllowOffscreen(readBool(field("allowOffscreen")));
}

void Y4QXMRAIDView::useCustomClose(const std::string& isCustomClose) {
    // Read when addCloseEventRegion() builds the button, so a change made while the ad is expanded
    // does not touch the button on show.
    m_useCustomClose = readBool(isCustomClose);
}

// --- Expanding

void Y4QXMRAIDView::showAsInterstitial() {
    // Works only after the page has finished loading: expand() returns silently while the state is
    // still loading.
    expand(std::nullopt);
}

void Y4QXMRAIDView::expand(const std::optional<std::string>& urlString) {
    Y4QXLogger::infoWithMessage(kMRAIDViewTag, "EXPANDING!!!");
    if (tapRuleRefuses("mraid.expand()"))
        return;
    // A held m_part2Fetch means that an earlier expansion is waiting for its page. The state has
    // not changed yet in that time, so the fetch has to be tested separately to keep a second
    // expansion out.
    if ((m_state != kDefault && m_state != kResized) || m_part2Fetch)
        return;

    m_modalVC = pf::ViewController::make<Y4QXMRAIDModalViewController>(m_orientationProperties);
    m_modalVC->view()->setFrame(m_origFrame);
    m_modalVC->view()->setBackgroundColor(pf::Color::clear());
    m_modalVC->view()->setOpaque(false);
    m_modalVC->setDelegate(this);

    if (!urlString) {
        // The ad's own web view moves to the new screen. Its frame is put back to the original
        // size first, since a resized ad comes here with the size of its container.
        m_webView->setFrame(adFrame());
        m_webView->removeFromSuperview();
        finishExpansion();
        return;
    }

    // The second part gets a web view of its own while m_webView stays where it is. From here on
    // scripts go to the new one, until close() or abandonExpansion() switches back.
    m_webViewPart2 = pf::WebView::make(adFrame());
    // Makes webViewDidFinishLoad() send the complete set-up once to this new page.
    m_part2SetUp = false;
    initWebView(m_webViewPart2);
    m_currentWebView = m_webViewPart2;
    m_bonafideTapObserved = true;

    std::string url = y4qx::removingPercentEncoding(*urlString);
    // An address without a scheme is appended to the base URL as plain text, with no slash put in
    // between. Escapes are removed first and then added to the joined text, so both halves are
    // treated alike.
    if (y4qx::urlScheme(url).empty())
        url = y4qx::removingPercentEncoding(m_baseURL) + url;
    url = y4qx::addingPercentEscapes(url);

    // The second part is read off the main thread, over http or https only, with a time-out; the
    // expansion goes on when it has arrived.
    if (!pf::isHttpUrl(url)) {
        abandonExpansion(url);
        return;
    }
    pf::HttpRequest request;
    request.url = url;
    request.timeout = kPart2Timeout;
    // The answer may come after the view has gone. A weak reference lets it be dropped then, and
    // does not keep the view alive for the length of the request.
    std::weak_ptr<View> weakSelf = weak_from_this();
    pf::HttpCallbacks callbacks;
    callbacks.onComplete = [weakSelf, url](pf::HttpResult& result) {
        auto self = std::static_pointer_cast<Y4QXMRAIDView>(weakSelf.lock());
        if (!self)
            return;
        // Cleared on success and failure alike, because expand() refuses to start while a fetch is
        // held.
        self->m_part2Fetch.reset();
        if (!result.isSuccess()) {
            self->abandonExpansion(url);
            return;
        }
        const std::string content(result.body.begin(), result.body.end());
        // Loaded as received, without the rewriting that the ad's first HTML goes through; the
        // page script is already installed by initWebView().
        self->loadOwnHtml(self->m_webViewPart2, content);
        self->finishExpansion();
    };
    m_part2Fetch = pf::HttpClient::shared().send(request, callbacks);
    // No request object means that nothing was started and onComplete cannot be relied on, so the
    // attempt is undone here.
    if (!m_part2Fetch)
        abandonExpansion(url);
}

void Y4QXMRAIDView::abandonExpansion(const std::string& url) {
    Y4QXLogger::errorWithMessage(kMRAIDViewTag, "Could not load part 2 expanded content for URL: " + url);
    // Undoes only what expand() prepared for a second part. m_webView never left its place and
    // m_state was not changed, so the ad goes on as it was, default or resized.
    m_currentWebView = m_webView;
    if (m_webViewPart2) {
        m_webViewPart2->setDelegate(nullptr);
        m_webViewPart2->removeFromSuperview();
        m_webViewPart2.reset();
    }
    if (m_modalVC)
        m_modalVC->setDelegate(nullptr);
    // The screen was never presented, so it is dropped without a dismissal; a leftover one would
    // be taken by close() for a screen to dismiss.
    m_modalVC.reset();
}

void Y4QXMRAIDView::finishExpansion() {
    // Expanding a resized ad: its container and close area have nothing left to hold.
    if (m_resizeView) {
        removeResizeCloseRegion();
        m_resizeView->removeFromSuperview();
        m_resizeView.reset();
    }
    if (m_delegate)
        m_delegate->mraidViewWillExpand(*this);
    // Adds the ad's own web view or the second part, whichever is current. The close area is added
    // after it and therefore lies on top.
    screenView()->addSubviewWithAutoresizingMask(m_currentWebView, Y4QXAutoresizingView::kFlexibleAll);
    addCloseEventRegion();

    if (auto root = rootViewController()) {
        if (y4qx::systemVersionBelow("8.0")) {
            if (auto* navigation = root->navigationController())
                navigation->setModalPresentationStyle(pf::ModalPresentationStyle::CurrentContext);
        } else {
            // The app stays drawn beneath the ad's clear parts.
            m_modalVC->setProvidesPresentationContextTransitionStyle(true);
            m_modalVC->setDefinesPresentationContext(true);
            m_modalVC->setModalPresentationStyle(pf::ModalPresentationStyle::OverCurrentContext);
            m_modalVC->setModalTransitionStyle(pf::ModalTransitionStyle::CoverVertical);
        }
        root->presentViewController(m_modalVC, true);
    } else
        Y4QXLogger::warningWithMessage(kMRAIDViewTag, "no root view controller to present the expanded ad from");
    // On the screen's final frame, so the bar spans its width.
    addFingerprintRegion();

    // An interstitial stays in the default state while it is on show. That is why close() lets an
    // interstitial go on from that state and turns an inline ad away.
    if (!m_isInterstitial) {
        m_state = kExpanded;
        fireStateChangeEvent();
    }
    // Fired after the state has changed, since fireSizeChangeEvent() picks the rectangle to report
    // by the state.
    fireSizeChangeEvent();
    setIsViewable(true);
}

void Y4QXMRAIDView::addCloseEventRegion() {
    // Only the size of this first frame matters; the origin is replaced below once the screen's
    // width is known.
    m_closeEventRegion = pf::View::make<pf::Button>(pf::Rect{m_origFrame.x(), m_origFrame.y(), kCloseSize, kCloseSize});
    m_closeEventRegion->setBackgroundColor(pf::Color::clear());
    // The view owns the button and its action, so a strong reference here would form a cycle and
    // neither would be released.
    std::weak_ptr<View> weakSelf = weak_from_this();
    m_closeActions += m_closeEventRegion->addAction(pf::ControlEvent::TouchUpInside, [weakSelf] {
        if (auto self = std::static_pointer_cast<Y4QXMRAIDView>(weakSelf.lock()))
            self->close();
    });
    // With a custom close the page draws its own sign. Only the picture is left out: the clear
    // area still takes the touch and closes the ad.
    if (!m_useCustomClose)
        m_closeEventRegion->setBackgroundImage(y4qx::closeButtonImage());
    auto screen = screenView();
    pf::Rect frame = m_closeEventRegion->frame();
    // On a screen 320 wide the 50 point area starts at x = 270. The flexible left and bottom
    // margins keep it in the top right corner when the screen changes size.
    frame.origin.x = std::trunc(screen->frame().width() - frame.width());
    frame.origin.y = 0; // the top of the ad, which fills the screen's view from its top
    m_closeEventRegion->setFrame(frame);
    screen->addSubviewWithAutoresizingMask(m_closeEventRegion, Y4QXAutoresizingView::kFlexibleLeftMargin |
                                                                   Y4QXAutoresizingView::kFlexibleBottomMargin);
}

// --- Resizing

pf::Point Y4QXMRAIDView::originInRootView() const {
    // The frame is given in the superview's coordinates, so the conversion starts there. Without a
    // superview or root view the plain frame origin has to do.
    const pf::Point origin = frame().origin;
    auto super = superview();
    auto root = rootView();
    if (!super || !root)
        return origin;
    return super->convertPointToView(origin, root.get());
}

pf::Size Y4QXMRAIDView::maxResizeSize() const {
    // The root view is preferred to the device's screen because the resized ad is placed in it, in
    // its coordinates.
    if (auto root = rootView())
        return root->bounds().size;
    return pf::Screen::main().bounds().size;
}

pf::Rect Y4QXMRAIDView::adFrame() const {
    // At the origin, because the web view lies inside this view, and with the size from creation
    // whatever the view's frame is now.
    return {0, 0, m_origFrame.width(), m_origFrame.height()};
}

std::shared_ptr<Y4QXAutoresizingView> Y4QXMRAIDView::screenView() const {
    // Needs m_modalVC to be set, and relies on that controller's view being a
    // Y4QXAutoresizingView, as the cast is not checked. finishExpansion() and the close area it
    // adds are its users.
    return std::static_pointer_cast<Y4QXAutoresizingView>(m_modalVC->view());
}

std::shared_ptr<pf::View> Y4QXMRAIDView::rootView() const {
    auto root = rootViewController();
    return root ? root->view() : nullptr;
}

pf::Rect Y4QXMRAIDView::resizeRectangle() const {
    // The offsets count from the ad's own place, which a resize does not move, so repeated resizes
    // do not add up. An ad at (0, 400) with offsets (10, -50) and size 300 x 250 goes to (10,
    // 350).
    const pf::Point origin = originInRootView();
    pf::Rect rect{m_resizeProperties.offsetX() + origin.x, m_resizeProperties.offsetY() + origin.y,
                  double(m_resizeProperties.width()), double(m_resizeProperties.height())};
    if (!m_resizeProperties.allowOffscreen()) {
        // Kept on the screen: moved, never grown past it.
        const pf::Size max = maxResizeSize();
        // In a 320 x 480 area that ad may start at x = 20 and y = 230 at most, so (10, 350)
        // becomes (10, 230). The inner maximum keeps the upper limit from falling below 0, for
        // which clamp is undefined.
        rect.origin.x = std::clamp(rect.x(), 0.0, std::max(0.0, max.width - rect.width()));
        rect.origin.y = std::clamp(rect.y(), 0.0, std::max(0.0, max.height - rect.height()));
    }
    return rect;
}

pf::Rect Y4QXMRAIDView::resizeCloseRegionFrame(const pf::Rect& resized, int customClosePosition) {
    // The result is in the same coordinates as the rectangle passed in: the root view's for the
    // check before a resize, the container's own when the button is placed. For 300 x 250 and
    // bottom-center, x is 125 and y is 200. An ad narrower than the area gives a negative x: 30
    // wide and top-right puts it at -20.
    const double w = resized.width(), h = resized.height(), size = kCloseSize;
    double x = 0, y = 0;
    switch (customClosePosition) {
    case Y4QXMRAIDResizeProperties::kTopLeft:
        break;
    case Y4QXMRAIDResizeProperties::kTopCenter:
        x = (w - size) / 2;
        break;
    case Y4QXMRAIDResizeProperties::kTopRight:
        x = w - size;
        break;
    case Y4QXMRAIDResizeProperties::kCenter:
        x = (w - size) / 2, y = (h - size) / 2;
        break;
    case Y4QXMRAIDResizeProperties::kBottomLeft:
        y = h - size;
        break;
    case Y4QXMRAIDResizeProperties::kBottomCenter:
        x = (w - size) / 2, y = h - size;
        break;
    case Y4QXMRAIDResizeProperties::kBottomRight:
        x = w - size, y = h - size;
        break;
    default:
        break;
    }
    return {resized.x() + std::trunc(x), resized.y() + std::trunc(y), size, size};
}

bool Y4QXMRAIDView::isResizeCloseRegionOnScreen(const pf::Rect& resized, int customClosePosition,
                                                const pf::Size& screen) {
    const pf::Rect close = resizeCloseRegionFrame(resized, customClosePosition);
    // The whole area must fit, though it may touch an edge. For a 300 x 250 ad at (10, 350) and
    // top-right it covers 260 to 310 across and 350 to 400 down, which fits into 320 x 480.
    return std::isfinite(close.x()) && std::isfinite(close.y()) && close.x() >= 0 && close.y() >= 0 &&
           close.x() + close.width() <= screen.width && close.y() + close.height() <= screen.height;
}

void Y4QXMRAIDView::resize() {
    if (tapRuleRefuses("mraid.resize"))
        return;
    // The delegate's consent is required further down, so without one the ad cannot be resized.
    if (!m_delegate)
        return;
    // The page script checks the state too, but a raw command skips it: a resize over the expanded
    // screen would leave that screen with a close that only undoes the resize.
    if (m_isInterstitial || (m_state != kDefault && m_state != kResized)) {
        // Only a call in the expanded state is answered with an error; while loading or hidden,
        // and for an interstitial that is not expanded, the command is ignored in silence.
        if (m_state == kExpanded)
            fireErrorEventWithActionMessage("mraid.resize", "mraid.resize called when ad is in expanded state");
        return;
    }
    const pf::Rect rect = resizeRectangle();
    const pf::Size max = maxResizeSize();
    // Checked again although setResizeProperties() did so: the size is 0 x 0 until properties have
    // been set, and the root view may have become smaller since.
    if (rect.width() < 1 || rect.height() < 1 || rect.width() > max.width || rect.height() > max.height) {
        fireErrorEventWithActionMessage("mraid.resize", "resize width or height is outside the maxSize");
        return;
    }
    // Touching the edge from outside counts as offscreen: an ad 300 wide at x = -300 ends at 0 and
    // is refused.
    if (rect.x() >= max.width || rect.y() >= max.height || rect.x() + rect.width() <= 0 ||
        rect.y() + rect.height() <= 0) {
        fireErrorEventWithActionMessage("mraid.resize", "the resized ad would be entirely offscreen");
        return;
    }
    // However far off the screen the ad may go, its close area stays where a finger can reach it.
    if (!isResizeCloseRegionOnScreen(rect, m_resizeProperties.customClosePosition(), max)) {
        fireErrorEventWithActionMessage("mraid.resize", "close event region will not appear entirely onscreen");
        return;
    }
    const auto answer =
        m_delegate->mraidViewShouldResizeToPositionAllowOffscreen(*this, rect, m_resizeProperties.allowOffscreen());
    // No answer and an answer of false both refuse. Nothing has been changed up to this point, so
    // the ad simply stays as it is.
    if (!answer || !*answer)
        return;
    // The ad takes its new size before it hears of its new state, so the page then sees its own
    // viewport at that size.
    if (!m_resizeView) {
        // Only the first resize moves the web view out of this view and into a container in the
        // root view. A further one finds the container and just gives it a new frame.
        m_resizeView = pf::View::make(rect);
        m_webView->removeFromSuperview();
        m_resizeView->addSubview(m_webView);
        if (auto root = rootView())
            root->addSubview(m_resizeView);
    }
    m_resizeView->setFrame(rect);
    // The bounds, not the rectangle: the web view lies inside the container, so its origin is the
    // container's corner.
    m_webView->setFrame(m_resizeView->bounds());
    m_state = kResized;
    fireStateChangeEvent();
    showResizeCloseRegion();
    fireSizeChangeEvent();
}

void Y4QXMRAIDView::showResizeCloseRegion() {
    if (!m_resizeCloseRegion) {
        m_resizeCloseRegion =
            pf::View::make<pf::Button>(pf::Rect{m_origFrame.x(), m_origFrame.y(), kCloseSize, kCloseSize});
        m_resizeCloseRegion->setBackgroundColor(pf::Color::clear());
        std::weak_ptr<View> weakSelf = weak_from_this();
        // Calls closeFromResize() directly, not through the state switch in close(). Unlike the
        // button of the expanded screen, this area never gets a picture and stays clear.
        m_closeActions += m_resizeCloseRegion->addAction(pf::ControlEvent::TouchUpInside, [weakSelf] {
            if (auto self = std::static_pointer_cast<Y4QXMRAIDView>(weakSelf.lock()))
                self->closeFromResize();
        });
        m_resizeView->addSubview(m_resizeCloseRegion);
    }
    // The button is a child of the container, so its place is worked out from the container's
    // bounds and it travels along when the container moves.
    const pf::Rect inContainer =
        resizeCloseRegionFrame(m_resizeView->bounds(), m_resizeProperties.customClosePosition());
    m_resizeCloseRegion->setFrame(inContainer);
}

void Y4QXMRAIDView::removeResizeCloseRegion() {
    if (m_resizeCloseRegion) {
        m_resizeCloseRegion->removeFromSuperview();
        // Released as well as removed, so that the next resize builds a new button in its new
        // container.
        m_resizeCloseRegion.reset();
    }
}

void Y4QXMRAIDView::setResizeViewPosition() {
    if (!m_resizeView)
        return;
    // Worked out afresh, because the offsets count from the ad's own place and that place has just
    // changed.
    const pf::Rect rect = resizeRectangle();
    if (rect != m_resizeView->frame())
        m_resizeView->setFrame(rect);
}

// --- Closing

void Y4QXMRAIDView::close() {
    switch (m_state) {
    case kLoading:
    case kHidden:
        return;
    case kDefault:
        // An inline ad in its own place has nothing to close. An interstitial is in this same
        // state while it is shown, so for it the work goes on below.
        if (!m_isInterstitial)
            return;
        break;
    case kResized:
        closeFromResize();
        return;
    default:
        break;
    }
    // Left out when an interstitial is closed before it was ever shown; it then goes straight on
    // to hidden.
    if (m_modalVC) {
        if (m_closeEventRegion) {
            m_closeEventRegion->removeFromSuperview();
            m_closeEventRegion.reset();
        }
        m_currentWebView->removeFromSuperview();
        // Cleared before the dismissal, so that the outgoing screen cannot report a rotation to
        // this view any more.
        m_modalVC->setDelegate(nullptr);
        m_modalVC->dismissViewControllerAnimated(false);
        m_modalVC.reset();
    }
    if (m_webViewPart2) {
        m_webViewPart2->setDelegate(nullptr);
        m_webViewPart2->removeFromSuperview();
        // Switched back before the events below are fired, so that they reach the ad's first page
        // and not the second part being thrown away.
        m_currentWebView = m_webView;
        m_webViewPart2.reset();
    } else {
        // The web view that was on the expanded screen returns to the original size before it is
        // put back into this view.
        m_webView->setFrame(adFrame());
    }
    addSubview(m_webView);

    if (m_isInterstitial) {
        // Set directly, not through setIsViewable(), so the page is told that it is not viewable
        // even when the flag was already false.
        m_isViewable = false;
        fireViewableChangeEvent();
    } else {
        // The state is still expanded at this moment. fireSizeChangeEvent() notices that the web
        // view is back in this view and reports the view's own rectangle.
        fireSizeChangeEvent();
    }
    // An interstitial ends as hidden, from which neither expand() nor another close() does
    // anything; an inline ad becomes default and can be expanded again.
    if (m_state == kDefault)
        m_state = kHidden;
    else if (m_state == kExpanded)
        m_state = kDefault;
    fireStateChangeEvent();
    // Back in its place, the ad is as viewable as that place is, once the expanded screen has gone
    // (its dismissal ends on the run loop's next turn, ahead of this).
    if (m_viewabilityTracker) {
        std::weak_ptr<View> weakSelf = weak_from_this();
        pf::RunLoop::main().post([weakSelf] {
            auto self = std::static_pointer_cast<Y4QXMRAIDView>(weakSelf.lock());
            // Tested again, as the view or its tracker may be gone by the time this runs. The
            // state is no longer expanded then, so the tracker's answer is accepted.
            if (self && self->m_viewabilityTracker) {
                self->m_viewabilityTracker->check();
                self->applyTrackedViewability();
            }
        });
    }
    if (m_delegate)
        m_delegate->mraidViewDidClose(*this);
}

void Y4QXMRAIDView::closeFromResize() {
    // The button and the web view are taken out before the container is released, and the web view
    // goes back with its original size.
    removeResizeCloseRegion();
    m_webView->removeFromSuperview();
    m_webView->setFrame(adFrame());
    addSubview(m_webView);
    if (m_resizeView) {
        m_resizeView->removeFromSuperview();
        m_resizeView.reset();
    }
    // Set before the events: with the state still at resized, the size event could not be told
    // apart from one about a live container.
    m_state = kDefault;
    fireStateChangeEvent();
    fireSizeChangeEvent();
    if (m_delegate)
        m_delegate->mraidViewDidClose(*this);
}

// --- Fingerprint bar

std::shared_ptr<pf::View> Y4QXMRAIDView::getFingerprintView(const std::shared_ptr<pf::View>& host) const {
    if (!host)
        return nullptr;
    // Type 0 leaves the left part of the bar empty, so only the index bits are drawn. The width is
    // that of the host now, which is why the bar is rebuilt when the host changes.
    return y4qx::fingerprintBar(host->frame().width(), 0, m_fingerprintIndex, 0);
}

void Y4QXMRAIDView::displayFingerprint(const std::shared_ptr<pf::View>& host) {
    // At most one bar exists: the old one goes first, wherever it was, so calling this with
    // another host moves the bar. An index of 0 just removes it.
    if (m_fingerprintRegion) {
        m_fingerprintRegion->removeFromSuperview();
        m_fingerprintRegion.reset();
    }
    if (m_fingerprintIndex == 0 || !host)
        return;
    m_fingerprintRegion = getFingerprintView(host);
    if (m_fingerprintRegion)
        host->addSubview(m_fingerprintRegion);
}

void Y4QXMRAIDView::addBannerFingerprintRegion() {
    displayFingerprint(m_webView);
}

void Y4QXMRAIDView::addFingerprintRegion() {
    if (m_modalVC)
        displayFingerprint(m_modalVC->view());
}

// --- Reactions

void Y4QXMRAIDView::frameDidChange(const pf::Rect& oldFrame) {
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "old " + describe(oldFrame));
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "new " + describe(frame()));
    // The web view follows the view's size while it lives in it.
    if (m_webView && m_webView->superview().get() == this) {
        // Changed by the difference, not set to the view's size: when the view grows from 320 to
        // 375 wide, the web view gains 55. In the container or on the expanded screen it is left
        // alone.
        pf::Rect web = m_webView->frame();
        web.size.width += frame().width() - oldFrame.width();
        web.size.height += frame().height() - oldFrame.height();
        m_webView->setFrame(web);
    }
    // Done ahead of the size event, so that the event reports the container's new place.
    if (m_state == kResized)
        setResizeViewPosition();
    setDefaultPosition();
    setMaxSize();
    fireSizeChangeEvent();
    addBannerFingerprintRegion();
}

void Y4QXMRAIDView::deviceOrientationDidChange() {
    std::lock_guard lock(m_lock);
    // Screen and maximum size are sent only if they differ from the last ones sent, so a turn that
    // changes neither stays quiet; the default position is sent each time for an inline ad.
    setScreenSize();
    setMaxSize();
    setDefaultPosition();
    if (m_isInterstitial)
        addFingerprintRegion();
    else
        addBannerFingerprintRegion();
}

void Y4QXMRAIDView::mraidModalViewControllerDidRotate(Y4QXMRAIDModalViewController&) {
    setScreenSize();
    fireSizeChangeEvent();
}

// --- Web views

bool Y4QXMRAIDView::webViewShouldStartLoadWithRequestNavigationType(pf::WebView& web, const std::string& url,
                                                                    pf::WebNavigationType type) {
    const std::string scheme = y4qx::urlScheme(url);
    // A command is no real navigation: returning false keeps the page where it is after the
    // command has been carried out.
    if (scheme == "mraid") {
        parseCommandUrl(url);
        return false;
    }
    if (scheme == "console-log") {
        Y4QXLogger::debugWithMessage(kMRAIDViewTag, "JS console: " + y4qx::removingPercentEncoding(url.substr(14)));
        return false;
    }
    // Each recorded load lets one navigation of its web view through, and is then used up. The
    // address may differ as long as the type is Other, since the reported form need not match the
    // text that was recorded.
    for (auto it = m_ownLoads.begin(); it != m_ownLoads.end(); ++it)
        if (it->first == &web && (it->second == url || type == pf::WebNavigationType::Other)) {
            m_ownLoads.erase(it);
            return true;
        }
    Y4QXLogger::infoWithMessage(kMRAIDViewTag,
                                "Found URL " + url + " with type " + std::to_string(int(type)) + " scheme " + scheme);
    // A clicked link is always passed to the delegate. A navigation the page starts itself is
    // passed on only after a real tap and for http or https; before that it is simply allowed to
    // load.
    const bool handOver =
        type == pf::WebNavigationType::LinkClicked ||
        (type == pf::WebNavigationType::Other && m_redirectEnabled && (scheme == "http" || scheme == "https"));
    if (!handOver)
        return true;
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "JS webview load: " + url);
    // The navigation is stopped even when there is no delegate to take it, so the ad page is not
    // replaced by the link's target.
    if (m_delegate)
        m_delegate->mraidViewNavigateWithURL(*this, url);
    return false;
}

void Y4QXMRAIDView::webViewDidStartLoad(pf::WebView&) {
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "webViewDidStartLoad");
}

void Y4QXMRAIDView::webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) {
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "webView:didFailLoadWithError: " + error.message);
}

void Y4QXMRAIDView::webViewDidFinishLoad(pf::WebView& web) {
    // This lock must allow the same thread to take it again: the set-up below fires state and size
    // events, and those lock it too.
    std::lock_guard lock(m_lock);
    // A late callback from a web view that is neither of the two, such as a discarded second part,
    // finds no match and is ignored.
    auto loaded = &web == m_webView.get() ? m_webView : m_webViewPart2;
    if (!loaded || loaded.get() != &web)
        return;
    // Drops entries that were not used up, so that a later navigation by the page does not pass
    // for a load of the view's own.
    std::erase_if(m_ownLoads, [&](const auto& own) { return own.first == &web; });
    loaded->evaluateJavaScript(kSuppressDialogs);
    loaded->evaluateJavaScript("document.body.style.setProperty(\"-webkit-tap-highlight-color\", \"rgba(0,0,0,0)\");");
    if (loaded == m_webViewPart2 && !m_part2SetUp) {
        // The second part of an expansion is a page of its own: it learns the whole set-up, in the
        // state the ad is in now.
        m_part2SetUp = true;
        // Forgotten so that the sizes are sent again: they have not changed, but this page has
        // never received them.
        m_previousMaxSize = {0, 0};
        m_previousScreenSize = {0, 0};
        tellPageItsSetup();
    } else if (m_state == kLoading) {
        // Set first, as the set-up tells the page its state. Only the first load gets here; later
        // ones find another state and do not announce the ad as ready again.
        m_state = kDefault;
        tellPageItsSetup();
        if (m_delegate)
            m_delegate->mraidViewAdReady(*this);
        // The observer is registered only now, when there is a page to tell about a turn, and only
        // once until cancel() clears the flag.
        if (!m_observingOrientation) {
            m_observingOrientation = true;
            std::weak_ptr<View> weakSelf = weak_from_this();
            m_orientationObserver = pf::NotificationCenter::defaultCenter().observe(
                pf::Device::kOrientationDidChangeNotification, nullptr, [weakSelf](const auto&) {
                    if (auto self = std::static_pointer_cast<Y4QXMRAIDView>(weakSelf.lock()))
                        self->deviceOrientationDidChange();
                });
        }
    }
    disableScrolling(loaded);
}

void Y4QXMRAIDView::tellPageItsSetup() {
    // Placement, features, sizes and state all go ahead of the ready event, so a page that starts
    // work on "ready" finds them in place. For an interstitial, setDefaultPosition() and
    // setMaxSize() send nothing and setScreenSize() supplies both values.
    injectJavaScript(std::string("mraid.setPlacementType('") + (m_isInterstitial ? "interstitial" : "inline") + "');");
    setSupports();
    setDefaultPosition();
    setMaxSize();
    setScreenSize();
    fireStateChangeEvent();
    fireSizeChangeEvent();
    // Viewability set before the page was there did not reach it.
    if (m_isViewable)
        fireViewableChangeEvent();
    fireReadyEvent();
}

void Y4QXMRAIDView::disableScrolling(const std::shared_ptr<pf::WebView>& web) {
    std::weak_ptr<pf::WebView> weakWeb = web;
    const bool interstitial = m_isInterstitial;
    // The height arrives later through a callback, hence the weak reference. Scrolling is allowed
    // only to an interstitial taller than the screen: 1000 on a 667 point screen scrolls, while an
    // inline ad of any height does not.
    getWebViewPageHeight([weakWeb, interstitial](double height) {
        if (auto web = weakWeb.lock())
            web->setScrollEnabled(interstitial && height > pf::Screen::main().bounds().height());
    });
}

void Y4QXMRAIDView::getWebViewPageHeight(std::function<void(double)> done) {
    // Either height may be missing in a page. Number() then gives NaN, which "|| 0" turns into 0,
    // so that Math.max still returns a number.
    m_webView->evaluateJavaScript(
        "Math.max(Number(document.height) || 0, Number(document.body && document.body.offsetHeight) || 0)",
        [done = std::move(done)](std::optional<std::string> json, std::optional<pf::Error>) {
            // A page answers what it likes: text that is no number whole, or none in range, is no height.
            done(json ? pf::doubleFromText(*json).value_or(0) : 0);
        });
}

// --- The real tap

std::shared_ptr<pf::View> Y4QXMRAIDView::hitTest(pf::Point p) {
    auto hit = pf::View::hitTest(p);
    // Until the first tap, touches on the web view are claimed by this view, which watches for the
    // tap and forwards them by hand. After it the flag is off and the web view is hit directly.
    if (m_tapGestureRecognizer && hit && m_webView && (hit == m_webView || hit->isDescendantOf(m_webView.get())))
        return std::static_pointer_cast<View>(shared_from_this());
    return hit;
}

void Y4QXMRAIDView::touchesBegan(const pf::TouchSet& touches, const pf::Event* event) {
    if (!touches.empty())
        m_tapStart = touches.front()->locationInView(this);
    if (m_webView)
        m_webView->touchesBegan(touches, event);
}

void Y4QXMRAIDView::touchesMoved(const pf::TouchSet& touches, const pf::Event* event) {
    if (m_webView)
        m_webView->touchesMoved(touches, event);
}

void Y4QXMRAIDView::touchesEnded(const pf::TouchSet& touches, const pf::Event* event) {
    if (m_webView)
        m_webView->touchesEnded(touches, event);
    if (m_tapStart && !touches.empty()) {
        const pf::Point end = touches.front()->locationInView(this);
        // Compares only where the touch began and ended: a shift of (6, 8) is exactly 10 and still
        // a tap, one of (8, 8) is about 11.3 and is not.
        if (std::hypot(end.x - m_tapStart->x, end.y - m_tapStart->y) <= kTapSlop && m_tapGestureRecognizer)
            oneFingerOneTap();
    }
    m_tapStart.reset();
}

void Y4QXMRAIDView::touchesCancelled(const pf::TouchSet& touches, const pf::Event* event) {
    // Without a start point touchesEnded() cannot count a tap, so an interrupted touch never
    // unlocks the tap rule.
    m_tapStart.reset();
    if (m_webView)
        m_webView->touchesCancelled(touches, event);
}

void Y4QXMRAIDView::oneFingerOneTap() {
    // One tap unlocks two things, the page's own http navigations to the delegate and the guarded
    // commands, and then ends the watch, so hitTest() stops diverting touches.
    m_redirectEnabled = true;
    m_bonafideTapObserved = true;
    m_tapGestureRecognizer = false;
    Y4QXLogger::debugWithMessage(kMRAIDViewTag, "tapGesture oneFingerTap observed");
}

// --- Native-to-page texts

const char* Y4QXMRAIDView::stateName(int state) {
    // The order must follow the numeric values of m_state, which serves as the index. A value
    // outside the table is reported as "loading".
    static const char* const names[] = {"loading", "default", "expanded", "resized", "hidden"};
    return state >= 0 && state <= 4 ? names[state] : "loading";
}

void Y4QXMRAIDView::setSupports() {
    // Goes through the known features rather than the granted ones, so that the page gets an
    // explicit false for each one it may not use.
    for (const auto& feature : m_mraidFeatures) {
        const bool granted =
            std::find(m_supportedFeatures.begin(), m_supportedFeatures.end(), feature) != m_supportedFeatures.end();
        injectJavaScript("mraid.setSupports('" + feature + "'," + (granted ? "true" : "false") + ");");
    }
}

void Y4QXMRAIDView::setDefaultPosition() {
    // An interstitial's default position is sent by setScreenSize() instead.
    if (m_isInterstitial)
        return;
    // Where the ad sits on the screen, whatever container holds it.
    const pf::Rect rect{originInRootView(), frame().size};
    char buf[160];
    std::snprintf(buf, sizeof buf, "mraid.setDefaultPosition(%f,%f,%f,%f);", rect.x(), rect.y(), rect.width(),
                  rect.height());
    injectJavaScript(buf);
}

void Y4QXMRAIDView::setMaxSize() {
    if (m_isInterstitial)
        return;
    // The largest the ad can grow to: the area it expands and resizes in.
    const pf::Size size = maxResizeSize();
    // Repeated calls with the same size send nothing; webViewDidFinishLoad() clears the stored
    // size when a new page needs it.
    if (size == m_previousMaxSize)
        return;
    m_previousMaxSize = size;
    injectJavaScript(formatInts("mraid.setMaxSize(%d,%d);", int(size.width), int(size.height)));
}

void Y4QXMRAIDView::setScreenSize() {
    // The device's screen, not the ad's frame; its bounds stay those of portrait on older systems.
    const bool swap =
        isLandscapeOrientation(pf::Application::shared().statusBarOrientation()) && y4qx::systemVersionBelow("8.0");
    pf::Size size = pf::Screen::main().bounds().size;
    // Below 8.0 in landscape, bounds of 320 x 480 are turned into 480 x 320, the size as the user
    // sees it.
    if (swap)
        std::swap(size.width, size.height);
    // Also skips the interstitial's values below: they depend on the fixed original frame and on
    // the same turn, so with an unchanged screen they are normally unchanged too.
    if (size == m_previousScreenSize)
        return;
    m_previousScreenSize = size;
    injectJavaScript(formatInts("mraid.setScreenSize(%d,%d);", int(size.width), int(size.height)));
    if (m_isInterstitial) {
        // An interstitial can grow no larger than the frame it was given.
        pf::Size own = m_origFrame.size;
        if (swap)
            std::swap(own.width, own.height);
        const int w = int(own.width), h = int(own.height);
        injectJavaScript(formatInts("mraid.setMaxSize(%d,%d);", w, h));
        injectJavaScript(formatInts("mraid.setDefaultPosition(0,0,%d,%d);", w, h));
    }
}

void Y4QXMRAIDView::fireErrorEventWithActionMessage(const std::string& action, const std::string& message) {
    Y4QXLogger::warningWithMessage(kMRAIDViewTag, action + ": " + message);
    // Both texts are put between single quotes as they are, so callers must pass texts without
    // quotes, backslashes or line breaks; those in this class are fixed phrases.
    injectJavaScript("mraid.fireErrorEvent('" + message + "','" + action + "');");
}

void Y4QXMRAIDView::fireStateChangeEvent() {
    std::lock_guard lock(m_lock);
    injectJavaScript(std::string("mraid.fireStateChangeEvent('") + stateName(m_state) + "');");
}

void Y4QXMRAIDView::fireSizeChangeEvent() {
    std::lock_guard lock(m_lock);
    pf::Rect rect;
    // Back in the view (a close under way), the ad is where the view is.
    const bool inView = m_currentWebView && m_currentWebView->superview().get() == this;
    // On the expanded screen, the web view's frame there is what counts. An inline ad whose web
    // view is already back in this view is excluded and falls through to the view's own place,
    // although its state is still expanded.
    if ((m_state == kExpanded || m_isInterstitial) && m_currentWebView && !(inView && !m_isInterstitial)) {
        rect = m_currentWebView->frame();
    } else if (m_state == kResized && m_resizeView) {
        // The container's frame is already in the root view's coordinates, like the origin used in
        // the last case.
        rect = m_resizeView->frame();
    } else {
        rect = {originInRootView(), frame().size};
    }
    int w = int(rect.width()), h = int(rect.height());
    // From 8.0 on, an interstitial in landscape reports its sides exchanged: a frame of 320 x 480
    // is sent as 480 x 320. The origin is left as it is.
    if (m_isInterstitial && isLandscapeOrientation(pf::Application::shared().statusBarOrientation()) &&
        !y4qx::systemVersionBelow("8.0"))
        std::swap(w, h);
    injectJavaScript(formatInts("mraid.setCurrentPosition(%d,%d,%d,%d);", int(rect.x()), int(rect.y()), w, h));
}

void Y4QXMRAIDView::fireReadyEvent() {
    injectJavaScript("mraid.fireReadyEvent()");
}

void Y4QXMRAIDView::fireViewableChangeEvent() {
    injectJavaScript(std::string("mraid.fireViewableChangeEvent(") + (m_isViewable ? "true" : "false") + ");");
}

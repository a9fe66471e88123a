/*
 * Runs an ad's script page in a zero-sized web view and joins it to the native side.
 * loadHTMLContent injects the bridge script with a snapshot of facts; the page then posts named
 * operations, which dispatch turns into delegate calls, stored tracker lists or HTTP requests. A
 * successful request puts its status, headers and body on a stack kept both here and in the page,
 * and callJSFunction then runs the step the page named. A timer fails the ad when the page's first
 * run brings neither an outcome nor a request. Stored trackers are sent when the fire methods are
 * called.
 */
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/Base64.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/ServiceUrl.h"
#include "Platform/Services/Crypto.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Screen.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderLiverail.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

// The page's "y4s2s": operations that act go to the message handler in call order; questions are
// answered here from the facts the bridge gave at load, or by the same pure functions as natively.
constexpr const char* kBridgeScript = R"JS((function () {
if (window.y4s2s) return;
var facts = __FACTS__;
var stack = [];
function str(a) { return a === undefined || a === null ? null : String(a); }
function ans(v) { return v === undefined || v === null || v === '' ? undefined : v; }
function post(op, args) {
    try {
        window.webkit.messageHandlers.y4s2s.postMessage(
            {op: op, args: Array.prototype.map.call(args, str), ua: navigator.userAgent});
    } catch (e) {}
}
function urlEncode(s) {
    return encodeURIComponent(String(s)).replace(/[!'()*]/g, function (c) {
        return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
}
function rol(x, n) { return (x << n) | (x >>> (32 - n)); }
function sha1(text) {
    var s = unescape(encodeURIComponent(String(text))), n = s.length, w = [], i, j;
    for (i = 0; i < n; i++) w[i >> 2] |= s.charCodeAt(i) << (24 - (i % 4) * 8);
    w[n >> 2] |= 0x80 << (24 - (n % 4) * 8);
    w[(((n + 8) >> 6) << 4) + 15] = n * 8;
    var h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0], x = new Array(80);
    for (i = 0; i < w.length; i += 16) {
        var a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (j = 0; j < 80; j++) {
            x[j] = j < 16 ? (w[i + j] | 0) : rol(x[j - 3] ^ x[j - 8] ^ x[j - 14] ^ x[j - 16], 1);
            var f = j < 20 ? ((b & c) | (~b & d)) + 0x5A827999 : j < 40 ? (b ^ c ^ d) + 0x6ED9EBA1
                  : j < 60 ? ((b & c) | (b & d) | (c & d)) + 0x8F1BBCDC : (b ^ c ^ d) + 0xCA62C1D6;
            var t = (rol(a, 5) + e + x[j] + f) | 0;
            e = d; d = c; c = rol(b, 30); b = a; a = t;
        }
        h = [(h[0] + a) | 0, (h[1] + b) | 0, (h[2] + c) | 0, (h[3] + d) | 0, (h[4] + e) | 0];
    }
    return h.map(function (v) { return ('00000000' + (v >>> 0).toString(16)).slice(-8); }).join('');
}
function decodeBase64(text) {
    try {
        var s = String(text).replace(/\s/g, '').replace(/-/g, '+').replace(/_/g, '/');
        while (s.length % 4) s += '=';
        var bin = atob(s), bytes = new Uint8Array(bin.length);
        for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
        return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
    } catch (e) { return undefined; }
}
function processHtml(raw) {
    raw = String(raw);
    var html = raw.replace(/<script\s+[^>]*\bsrc\s*=\s*(["'])mraid\.js\1[^>]*>\s*<\/script>\n*/gi, '');
    var hasHtml = raw.indexOf('<html') >= 0, hasHead = raw.indexOf('<head') >= 0, hasBody = raw.indexOf('<body') >= 0;
    if ((!hasHtml && (hasHead || hasBody)) || (hasHtml && !hasBody)) return undefined;
    if (!hasHtml) html = facts.html.wrap[0] + html + facts.html.wrap[1];
    else if (!hasHead) html = html.replace(/<html[^>]*>/gi, function (m) { return m + '\n<head>\n</head>'; });
    return html.replace(/<head[^>]*>/gi, function (m) { return m + facts.html.head; });
}
var b = {};
['loadAd', 'storeAd', 'setupVast', 'fail', 'finish', 'getWithNextFunction', 'postHeadersBodyNextFunction',
 'setImpressionTrackers', 'setClickTrackers', 'setEndCardImpressionTrackers', 'setEndCardClickTrackers',
 'setBeacon', 'setFingerPrint', 'showEndCardWidthHeight', 'setClickUrl', 'close', 'setCloseUponCompletion',
 'issueReward', 'enableCloseButton', 'enableClick', 'enableReplayButton', 'disableReplayButton',
 'enableMuteButton', 'disableMuteButton', 'markAsNonVideo', 'setShowInterstitialCloseDelayedSeconds',
 'jsLog'].forEach(function (op) { b[op] = function () { post(op, arguments); }; });
Object.keys(facts.values).forEach(function (op) { b[op] = function () { return ans(facts.values[op]); }; });
b.getResult = function () { post('getResult', []); return stack.length ? ans(stack.pop()) : undefined; };
b.getUserAgentUnencoded = function () { return navigator.userAgent; };
b.getUserAgent = function () { return urlEncode(navigator.userAgent); };
b.urlEncode = function (s) { return s === undefined || s === null ? undefined : ans(urlEncode(s)); };
b.SHA1 = function (s) { return s === undefined || s === null ? undefined : sha1(s); };
b.decodeBase64 = function (s) { return s === undefined || s === null ? undefined : ans(decodeBase64(s)); };
b.processHtml = function (s) { return s === undefined || s === null ? undefined : ans(processHtml(s)); };
b.getPref = function (k) { return ans(facts.prefs[String(k)]); };
b.getJSONData = function (n) { return ans(facts.json[String(n)]); };
b.getBuildInfoWithParam = function (ignored, name) { return ans(facts.buildInfo[String(name)]); };
b.getTelephonyInfo = function () { return undefined; };
Object.defineProperty(b, '__setStack', {value: function (s) { stack = s; }});
Object.defineProperty(b, '__refresh', {value: function (f) {
    facts.values.getMaxDuration = f.getMaxDuration; facts.prefs = f.prefs; facts.json = f.json;
}});
window.y4s2s = b;
})();)JS";

// One MiB, 1 << 20 = 1048576 bytes. It bounds both a documents file the page may read and a
// message the page posts.
constexpr std::size_t kMaxJSONDataBytes = 1 << 20;

// A readable JSON file of the documents folder as last read, and what it was then.
struct Y4S2SInterfaceJsonFile {
    struct Key {
        ino_t inode;
        off_t size;
        time_t seconds;
        // Tells apart two writes of the same size within one second, as far as the file system's
        // clock resolves them.
        long nanoseconds;
        bool operator==(const Key&) const = default;
    };
    Key key;
    // Without a value when the file could not be read or is not UTF-8. That outcome is cached too,
    // so such a file is not tried again until its key changes.
    std::optional<std::string> text;
};
// The maker templates expect of this system's devices (they branch on it as on "RELEASE").
constexpr const char* kDeviceManufacturer = "Apple";

// The page decides how many arguments it sends, so a position past the end reads as a missing
// argument.
std::optional<std::string> argAt(const std::vector<std::optional<std::string>>& args, std::size_t i) {
    return i < args.size() ? args[i] : std::nullopt;
}

// A missing text gives 0, and so does one from which integerFromText gets no value, so callers
// cannot tell these from a real 0.
int intValue(const std::optional<std::string>& text) {
    if (!text)
        return 0;
    std::size_t used = 0;
    return pf::integerFromText<int>(*text, &used).value_or(0);
}

bool debugMode() {
    auto news = Y4News::sharedNews();
    return news && news->debugMode();
}

// The header dictionary as a dictionary's description shows it, the old property-list form.
std::string describeHeaders(const std::map<std::string, std::string>& headers) {
    // Text of letters, digits, underscore, dot and dollar stands bare; anything else, the empty
    // string included, goes in quotes with inner quotes and backslashes escaped. So 200 stays 200,
    // while Content-Type is quoted for its hyphen.
    auto quoted = [](const std::string& s) {
        bool plain = !s.empty();
        for (unsigned char c : s)
            plain = plain && (std::isalnum(c) || c == '_' || c == '.' || c == '$');
        if (plain)
            return s;
        std::string out = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    };
    // Headers come out in the map's key order, one to a line and indented by four spaces: Age with
    // 0 gives Age = 0; and no headers leave just the two braces on their own lines.
    std::string out = "{\n";
    for (const auto& [name, value] : headers)
        out += "    " + quoted(name) + " = " + quoted(value) + ";\n";
    return out + "}";
}

} // namespace

Y4S2SInterface::~Y4S2SInterface() {
    cleanUp();
    // The task posted by releaseScriptWebView holds its own reference, so the view can outlive
    // this object and must not keep a pointer to it.
    if (m_jsWebView)
        m_jsWebView->setDelegate(nullptr);
}

// --- Page ---

void Y4S2SInterface::loadHTMLContent(const std::optional<std::string>& html) {
    // A view from an earlier load loses its delegate before it is replaced, so its late callbacks
    // do not reach this object.
    if (m_jsWebView)
        m_jsWebView->setDelegate(nullptr);
    m_jsWebView = pf::WebView::make(pf::Rect{0, 0, 0, 0});
    // Handler, bridge and delegate go in before the HTML is loaded, so that the page's first
    // script finds window.y4s2s and can post to it. Building the bridge also sets
    // m_pageFreshFacts, against which callJSFunction compares.
    m_jsWebView->addScriptMessageHandler(kHandlerName);
    m_jsWebView->addUserScript(bridgeScript());
    m_jsWebView->setDelegate(this);
    // The flag and the time start afresh with the load; jsExecuteTimerFired uses them to tell a
    // page that is still loading from a script that ran out of time.
    m_pageLoaded = false;
    m_loadAskedAt = pf::RunLoop::main().now();
    m_jsWebView->loadHTMLStringBaseURL(html.value_or(""), "");
    // Narrowed before it is tested, so no value passes the test and then wraps.
    const int seconds =
        pf::clampToInteger<int>(Y4MediaGalleryHelper::gallerySettingInteger("vastJavascriptExecuteSeconds"));
    // A setting of 0 or below becomes 1 second: 5 stays 5, -3 gives 1. The timer is therefore not
    // armed with a zero or negative delay.
    m_jsExecuteTimeout = seconds > 0 ? seconds : 1;
    if (!m_jsExecuteTimerDisabled)
        startJsExecuteTimer();
}

// Runs a step in the page after bringing the page's copy of the changeable facts up to date. The
// time-out is stopped here and not armed again, so it covers the page's first run and not the
// steps that follow a request.
void Y4S2SInterface::callJSFunction(const std::string& script) {
    stopJsExecuteTimer();
    if (!m_jsWebView)
        return;
    // The page's own getters cannot wait for the app, so before each step they get the values
    // that may have changed since the page loaded (nothing to send when none did).
    std::string fresh = freshFacts().dump(-1, ' ', true);
    if (fresh != m_pageFreshFacts) {
        // The dump escapes everything outside ASCII, so the JSON can stand in the script as an
        // object literal. The test of window.y4s2s makes the call do nothing on a page without the
        // bridge. It is sent ahead of the step, which then reads the new values.
        m_jsWebView->evaluateJavaScript("window.y4s2s && window.y4s2s.__refresh(" + fresh + ");");
        m_pageFreshFacts = std::move(fresh);
    }
    m_jsWebView->evaluateJavaScript(script);
}

void Y4S2SInterface::cancelLoading() {
    stopJsExecuteTimer();
    if (m_request) {
        m_request->cancelRequest();
        // Letting go of the request also makes asyncRequestCompleted ignore a completion already
        // on its way, because that method accepts just the request held in m_request.
        m_request.reset();
    }
}

// The posted task holds the view itself but this object weakly, so the view is still emptied when
// this object is destroyed first.
void Y4S2SInterface::releaseScriptWebView() {
    // Later, so a page that is running the call that brought us here is not torn down under it.
    pf::RunLoop::main().post([view = m_jsWebView, weak = weak_from_this()] {
        if (!view)
            return;
        releaseScriptWebViewDelayed(view);
        // A load in the meantime may have put a new view in m_jsWebView; that one is left alone.
        if (auto self = weak.lock(); self && self->m_jsWebView == view)
            self->m_jsWebView.reset();
    });
}

// Needs no owner, so the posted task can call it after this object is gone. The empty page
// replaces the ad's page, which ends its scripts even while someone else still holds the view.
void Y4S2SInterface::releaseScriptWebViewDelayed(const std::shared_ptr<pf::WebView>& view) {
    view->loadHTMLStringBaseURL("", "");
    view->stopLoading();
    view->setDelegate(nullptr);
}

// Forgets what the page set and stops the timer and the running request, but leaves the script web
// view in place; releaseScriptWebView deals with that. A second call finds nothing left to do,
// which matters because the destructor calls it as well.
void Y4S2SInterface::cleanUp() {
    cancelLoading();
    m_impressionTrackers.reset();
    m_clickTrackers.reset();
    m_endcardImpressionTrackers.reset();
    m_endcardClickTrackers.reset();
    m_beacon.reset();
    m_s2sParams.reset();
    m_responseStack.clear();
    m_fingerprintIndex.reset();
}

// --- Script time-out ---

void Y4S2SInterface::startJsExecuteTimer() {
    // One timer at a time: a restart drops the pending one and gives the full time again.
    stopJsExecuteTimer();
    std::weak_ptr<Y4S2SInterface> weak = weak_from_this();
    // The closure holds a weak pointer, so a pending timer neither keeps this object alive nor
    // runs on a destroyed one.
    m_jsExecuteTimer = pf::RunLoop::main().after(m_jsExecuteTimeout, [weak] {
        if (auto self = weak.lock())
            self->jsExecuteTimerFired();
    });
}

void Y4S2SInterface::stopJsExecuteTimer() {
    m_jsExecuteTimer.cancel();
}

bool Y4S2SInterface::isJsExecuteTimerRunning() const {
    return m_jsExecuteTimer.isActive();
}

void Y4S2SInterface::jsExecuteTimerFired() {
    // The delegate may drop its reference to this object inside adFailed; keep holds it until the
    // method returns.
    auto keep = shared_from_this();
    m_jsExecuteTimer.cancel();
    // A page still loading is not judged yet. Until kPageLoadLimit has passed since the load was
    // asked for, the timer is armed for another m_jsExecuteTimeout; with a time-out of 1 second
    // that means a check about once a second.
    if (!m_pageLoaded && m_jsWebView && pf::RunLoop::main().now() - m_loadAskedAt < kPageLoadLimit) {
        startJsExecuteTimer();
        return;
    }
    // The request goes first, so that its completion cannot start another step in a page being
    // given up. The delegate is told last, since it may tear down what is left.
    cancelLoading();
    releaseScriptWebView();
    if (auto d = delegate())
        d->adFailed();
}

void Y4S2SInterface::webViewDidFinishLoad(pf::WebView& view) {
    // A callback from a replaced view says nothing about the current page.
    if (&view != m_jsWebView.get())
        return;
    m_pageLoaded = true;
    // The script's time counts from the end of the load, so a running timer starts over. One
    // already stopped by an outcome or a request stays stopped; starting it here would later fail
    // an ad that had been handed over.
    if (isJsExecuteTimerRunning())
        startJsExecuteTimer();
}

// A failed load counts as a finished one, so the timer no longer waits for the page: if it is
// running, the script gets one more full time-out and then the ad fails.
void Y4S2SInterface::webViewDidFailLoadWithError(pf::WebView& view, const pf::Error&) {
    webViewDidFinishLoad(view);
}

// --- Messages from the page ---

void Y4S2SInterface::webViewDidReceiveScriptMessage(pf::WebView& view, const std::string& name,
                                                    const std::string& json) {
    // Only the bridge's own handler on the current view counts; a message from a replaced view
    // belongs to an ad that was given up.
    if (name != kHandlerName || &view != m_jsWebView.get())
        return;
    // The page is the ad's own script: its messages are bounded as any answer from outside.
    auto message = pf::parseBoundedJson(json, kMaxJSONDataBytes).value_or(nlohmann::json());
    // A message that gives no parsed value stands as null here, which is not an object, so it is
    // dropped in silence like one without a text op.
    if (!message.is_object() || !message.contains("op") || !message["op"].is_string())
        return;
    std::vector<std::optional<std::string>> args;
    // An entry that is not text keeps its place as a missing argument, so the later ones do not
    // shift: null followed by x gives nothing at 0 and x at 1.
    if (auto a = message.find("args"); a != message.end() && a->is_array())
        for (const auto& v : *a)
            args.push_back(v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt);
    std::optional<std::string> ua;
    if (auto u = message.find("ua"); u != message.end() && u->is_string())
        ua = u->get<std::string>();
    dispatch(message["op"].get<std::string>(), args, ua);
}

// Turns an operation name into the method of that name; a name not listed does nothing. The helper
// a passes a missing argument on as missing, while text makes it an empty string for the methods
// that take plain text. A new operation needs a branch here and its name in the bridge script's
// list.
void Y4S2SInterface::dispatch(const std::string& op, const std::vector<std::optional<std::string>>& args,
                              const std::optional<std::string>& userAgent) {
    // An operation such as fail calls the delegate, which may release this object while the method
    // still runs.
    auto keep = shared_from_this();
    // Kept for getUserAgent and for a GET that comes without an agent of its own.
    if (userAgent)
        m_webViewUserAgent = *userAgent;
    auto a = [&](std::size_t i) { return argAt(args, i); };
    auto text = [&](std::size_t i) { return argAt(args, i).value_or(""); };
    if (op == "loadAd")
        loadAd(a(0));
    else if (op == "storeAd")
        storeAd(a(0));
    else if (op == "setupVast")
        setupVast(a(0));
    else if (op == "fail")
        fail();
    else if (op == "finish")
        finish();
    else if (op == "getWithNextFunction")
        getWithNextFunction(text(0), a(1), userAgent);
    else if (op == "postHeadersBodyNextFunction")
        postHeadersBodyNextFunction(text(0), a(1), a(2), a(3));
    else if (op == "getResult")
        getResult();
    else if (op == "setImpressionTrackers")
        setImpressionTrackers(a(0));
    else if (op == "setClickTrackers")
        setClickTrackers(a(0));
    else if (op == "setEndCardImpressionTrackers")
        setEndCardImpressionTrackers(a(0));
    else if (op == "setEndCardClickTrackers")
        setEndCardClickTrackers(a(0));
    else if (op == "setBeacon")
        setBeacon(a(0));
    else if (op == "setFingerPrint")
        setFingerPrint(a(0));
    else if (op == "showEndCardWidthHeight")
        showEndCardWidthHeight(text(0), a(1), a(2));
    else if (op == "setClickUrl")
        setClickUrl(text(0));
    else if (op == "close")
        close();
    else if (op == "setCloseUponCompletion")
        setCloseUponCompletion(a(0));
    else if (op == "issueReward")
        issueReward();
    else if (op == "enableCloseButton")
        enableCloseButton();
    else if (op == "enableClick")
        enableClick();
    else if (op == "enableReplayButton")
        enableReplayButton();
    else if (op == "disableReplayButton")
        disableReplayButton();
    else if (op == "enableMuteButton")
        enableMuteButton();
    else if (op == "disableMuteButton")
        disableMuteButton();
    else if (op == "markAsNonVideo")
        markAsNonVideo();
    else if (op == "setShowInterstitialCloseDelayedSeconds")
        setShowInterstitialCloseDelayedSeconds(a(0));
}

// --- Ad outcome ---

void Y4S2SInterface::loadAd(const std::optional<std::string>& html) {
    // The ad is handed over: the script has not failed, whether or not it goes on to finish.
    stopJsExecuteTimer();
    if (auto d = delegate())
        d->adDataReceived(html);
}

void Y4S2SInterface::storeAd(const std::optional<std::string>& html) {
    // The ad is handed over: the script has not failed, whether or not it goes on to finish.
    stopJsExecuteTimer();
    if (auto d = delegate())
        d->adDataReceivedForStoring(html);
}

void Y4S2SInterface::setupVast(const std::optional<std::string>& xml) {
    // The ad is handed over: the script has not failed, whether or not it goes on to finish.
    stopJsExecuteTimer();
    // The XML takes the same delegate call as loadAd's HTML, so the delegate gets no sign of which
    // operation brought the text.
    if (auto d = delegate())
        d->adDataReceived(xml);
}

// asyncRequestCompleted calls this too, so a failed request ends the ad in the same way as the
// page's own fail.
void Y4S2SInterface::fail() {
    stopJsExecuteTimer();
    if (auto d = delegate())
        d->adFailed();
}

void Y4S2SInterface::finish() {
    stopJsExecuteTimer();
    if (auto d = delegate())
        d->finished();
}

// --- Requests ---

void Y4S2SInterface::getWithNextFunction(const std::string& url, const std::optional<std::string>& nextFunction,
                                         const std::optional<std::string>& webViewUserAgent) {
    // One script request at a time: a new one cancels the one before. This also stops the
    // time-out, so waiting for the network does not count against the script.
    cancelLoading();
    auto request = Y4AsyncHttpRequest::initWithStringURL(url);
    request->setIsContentTypeJSON(true);
    const bool keepAgentOff = Y4S2SConfig::keepsWebViewAgentOff();
    // The agent that came with this message wins, then the last one that any message brought; with
    // neither, no override is set.
    const auto agent =
        webViewUserAgent ? webViewUserAgent
                         : (m_webViewUserAgent.empty() ? std::nullopt : std::optional<std::string>(m_webViewUserAgent));
    if (!keepAgentOff && agent)
        request->setUserAgentOverride(agent);
    // Comes last, so with m_overrideUserAgent the default agent replaces the web view's, and
    // applies even when the configuration keeps that one off. If there is no default agent, the
    // choice made above stands.
    if (m_overrideUserAgent)
        if (auto own = getDefaultUserAgentString())
            request->setUserAgentOverride(own);
    sendScriptRequest(request, nextFunction, std::nullopt);
}

void Y4S2SInterface::postHeadersBodyNextFunction(const std::string& url, const std::optional<std::string>& headers,
                                                 const std::optional<std::string>& body,
                                                 const std::optional<std::string>& nextFunction) {
    cancelLoading();
    auto request = Y4AsyncHttpRequest::initWithStringURL(url);
    request->setHttpMethod("POST");
    request->setIsContentTypeJSON(true);
    request->setHttpHeaders(constructHeaders(headers));
    // The web view's agent is not applied to a POST as it is to a GET; only m_overrideUserAgent
    // puts one in here.
    if (m_overrideUserAgent)
        if (auto own = getDefaultUserAgentString())
            request->setUserAgentOverride(own);
    // A missing body is passed on as an empty one, because a body with no value would make
    // sendScriptRequest take the sending call without a body.
    sendScriptRequest(request, nextFunction, body.value_or(""));
}

void Y4S2SInterface::sendScriptRequest(const std::shared_ptr<Y4AsyncHttpRequest>& request,
                                       const std::optional<std::string>& nextFunction,
                                       const std::optional<std::string>& body) {
    nlohmann::json params{{"caller", request->urlStr()}};
    // The name of the next step travels with its request, so the completion finds the step that
    // belongs to it.
    if (nextFunction)
        params["nextFunction"] = *nextFunction;
    request->setUserParams(params);
    // This object holds the request, so a strong reference in the request's callback would keep
    // both alive.
    std::weak_ptr<Y4S2SInterface> weak = weak_from_this();
    request->setCallbackSelector([weak](Y4AsyncHttpRequest& r) {
        if (auto self = weak.lock())
            self->asyncRequestCompleted(r);
    });
    // Stored before sending, because asyncRequestCompleted ignores any request other than
    // m_request; a completion that came during the send would otherwise be lost.
    m_request = request;
    if (body)
        request->sendRequestWithBody(body);
    else
        request->sendRequest();
}

// Reads a flat list of names and values in turn: A,1,B,2 gives A with 1 and B with 2. There is no
// escaping, so neither a name nor a value may hold a comma, and spaces stay part of the piece. A
// repeated name keeps its last value.
std::map<std::string, std::string> Y4S2SInterface::constructHeaders(const std::optional<std::string>& headers) {
    std::map<std::string, std::string> out;
    if (!headers)
        return out;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto comma = headers->find(',', start);
        pieces.push_back(headers->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // A last name without a value is left out: A,1,B has three pieces, 2 + 1 < 3 fails and B is
    // skipped. Text without a comma is a single piece and gives no header.
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
        out[pieces[i]] = pieces[i + 1];
    return out;
}

void Y4S2SInterface::asyncRequestCompleted(Y4AsyncHttpRequest& request) {
    auto keep = shared_from_this();
    // Drops the completion of a request that was cancelled or replaced by a later one.
    if (m_request.get() != &request)
        return;
    // m_request may be the last owner of the request, which is still read below, so held keeps it
    // to the end of the method. m_request is cleared first, leaving the member free for the
    // request that the next step may make.
    auto held = m_request;
    m_request.reset();
    // Either sign of failure ends the ad, and the page's next step is not run.
    if (!request.isHTTPSuccess() || request.httpError()) {
        fail();
        return;
    }
    std::optional<std::string> nextFunction;
    // The pointer form of any_cast gives null for other contents instead of throwing, and the key
    // is missing when the page named no function.
    if (const auto* params = std::any_cast<nlohmann::json>(&request.userParams()))
        if (auto n = params->find("nextFunction"); n != params->end() && n->is_string())
            nextFunction = n->get<std::string>();
    std::string body;
    if (const auto& data = request.receivedData())
        body.assign(data->begin(), data->end());
    // A body that is not text stands as an empty one, so the script never reads the results of an
    // earlier request as this one's.
    if (!pf::isValidUtf8(body))
        body.clear();
    m_result = body;
    // A new stack for each response, so results left unread do not mix with the new ones. The
    // order of pushing is the reverse of reading: for status 200 the page's first getResult gives
    // 200, the second the header text, the third the body. Templates depend on that order.
    m_responseStack = Y4Stack();
    m_responseStack.push(body);
    m_responseStack.push(describeHeaders(request.httpHeaders()));
    m_responseStack.push(std::to_string(request.httpStatus()));
    // The page pops from a copy of its own because its getResult must answer at once. The copy has
    // to be there before the next function runs, since that function reads it.
    if (m_jsWebView)
        m_jsWebView->evaluateJavaScript("window.y4s2s && window.y4s2s.__setStack(" +
                                        nlohmann::json(m_responseStack.items()).dump(-1, ' ', true) + ");");
    // The page gives a bare function name and the call is made here: onDone becomes onDone().
    // Without a name the stack is still filled, but no step runs.
    if (nextFunction)
        callJSFunction(*nextFunction + "()");
}

// Keeps this stack in step with the page's copy: the page posts getResult each time it pops its
// own, and dispatch makes no use of the value returned here.
std::optional<std::string> Y4S2SInterface::getResult() {
    return m_responseStack.pop();
}

// --- Trackers and fingerprint ---

std::vector<std::string> Y4S2SInterface::splitList(const std::optional<std::string>& urls) {
    std::vector<std::string> out;
    if (!urls)
        return out;
    // Splits at each comma and keeps the order, so u1,u2 gives u1 and then u2; the last piece runs
    // to the end of the text. A URL in the list must therefore carry its own commas as %2C.
    std::size_t start = 0;
    for (;;) {
        const auto comma = urls->find(',', start);
        out.push_back(urls->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// A call replaces the whole list instead of adding to it. A missing argument leaves an empty list,
// which fires nothing.
void Y4S2SInterface::setImpressionTrackers(const std::optional<std::string>& urls) {
    m_impressionTrackers = splitList(urls);
}
void Y4S2SInterface::setClickTrackers(const std::optional<std::string>& urls) {
    m_clickTrackers = splitList(urls);
}
void Y4S2SInterface::setEndCardImpressionTrackers(const std::optional<std::string>& urls) {
    m_endcardImpressionTrackers = splitList(urls);
}
void Y4S2SInterface::setEndCardClickTrackers(const std::optional<std::string>& urls) {
    m_endcardClickTrackers = splitList(urls);
}
void Y4S2SInterface::setBeacon(const std::optional<std::string>& url) {
    m_beacon = url;
}
void Y4S2SInterface::setFingerPrint(const std::optional<std::string>& index) {
    m_fingerprintIndex = index;
}
// Gives 0 both for an index of 0 and when the page set none.
int Y4S2SInterface::fingerprintIndexValue() const {
    return intValue(m_fingerprintIndex);
}

// No member holds this request, so cancelLoading and cleanUp do not stop it, and several can be
// under way at once, unlike the script's own requests.
void Y4S2SInterface::fireURL(const std::string& url) {
    auto request = Y4AsyncHttpRequest::initWithStringURL(url);
    request->setUserParams(nlohmann::json{{"caller", url}});
    request->setCallbackSelector(&Y4S2SInterface::fireURLCompleted);
    request->sendRequest();
}

// The outcome is dropped, so a tracker that fails does not touch the ad's state or its delegate.
void Y4S2SInterface::fireURLCompleted(Y4AsyncHttpRequest&) {}

void Y4S2SInterface::fireList(const std::optional<std::vector<std::string>>& list) {
    if (list)
        for (const auto& url : *list)
            fireURL(url);
}

// The beacon goes out first, then the impression trackers. Firing does not clear the lists, so
// calling fireImpressionTrackers as well would send the impressions a second time.
void Y4S2SInterface::fireBeacons() {
    if (m_beacon)
        fireURL(*m_beacon);
    fireImpressionTrackers();
}
void Y4S2SInterface::fireImpressionTrackers() {
    fireList(m_impressionTrackers);
}
void Y4S2SInterface::fireClickTrackers() {
    fireList(m_clickTrackers);
}
void Y4S2SInterface::fireEndcardImpressionTrackers() {
    fireList(m_endcardImpressionTrackers);
}
void Y4S2SInterface::fireEndcardClickTrackers() {
    fireList(m_endcardClickTrackers);
}

// --- Clip, playable and end-card control ---

void Y4S2SInterface::showEndCardWidthHeight(const std::string& html, const std::optional<std::string>& width,
                                            const std::optional<std::string>& height) {
    // The page sends the sizes as text; 320 with no height reaches the delegate as 320 and 0.
    if (auto d = delegate())
        d->displayEndCardWidthHeight(html, intValue(width), intValue(height));
}
void Y4S2SInterface::setClickUrl(const std::string& url) {
    if (auto d = delegate())
        d->setClickUrl(url);
}
void Y4S2SInterface::close() {
    if (auto d = delegate())
        d->close();
}
void Y4S2SInterface::setCloseUponCompletion(const std::optional<std::string>& flag) {
    if (!flag)
        return;
    if (auto d = delegate())
        d->setCloseUponCompletion();
}
void Y4S2SInterface::issueReward() {
    if (auto d = delegate())
        d->issueReward();
}
void Y4S2SInterface::enableCloseButton() {
    if (auto d = delegate())
        d->enableCloseButton();
}
void Y4S2SInterface::enableClick() {
    if (auto d = delegate())
        d->enableClick();
}
void Y4S2SInterface::enableReplayButton() {
    if (auto d = delegate())
        d->enableReplayButton();
}
void Y4S2SInterface::disableReplayButton() {
    if (auto d = delegate())
        d->disableReplayButton();
}
void Y4S2SInterface::enableMuteButton() {
    if (auto d = delegate())
        d->enableMuteButton();
}
void Y4S2SInterface::disableMuteButton() {
    if (auto d = delegate())
        d->disableMuteButton();
}
// Kept here instead of being passed to the delegate; a missing or unreadable number stores 0.
void Y4S2SInterface::setShowInterstitialCloseDelayedSeconds(const std::optional<std::string>& seconds) {
    m_playableInterstitialCloseDelaySeconds = intValue(seconds);
}

// --- Environment and utilities ---

std::string Y4S2SInterface::isTestMode() {
    // No is the empty string, which the page's getter turns into undefined and a script test takes
    // as false; the text false would count as true there.
    return debugMode() ? "true" : "";
}

// Three answers: 1, 0, and (null) when there is no grid or the flag is not set, so the page can
// tell an unset flag from one that is off.
std::string Y4S2SInterface::isCoppaCompliant() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto flag = grid ? grid->childModeAdsEnabled() : std::nullopt;
    return flag ? (*flag ? "1" : "0") : "(null)";
}

// Both checks must allow tracking. The empty string means no, and getDeviceID tests for exactly
// that.
std::string Y4S2SInterface::canTrackUser() {
    return Y4Utils::isAdvertisingTrackingEnabled() && !Y4Utils::isAdTrackingDisabled() ? "true" : "";
}

std::string Y4S2SInterface::getDeviceID() {
    // The identifier is the user's to withhold: without tracking the page gets nothing to pass on.
    if (canTrackUser().empty())
        return "";
    std::string id = pf::DeviceIdentifiers::advertisingIdentifier().value_or("");
    // The cast matters: toupper is undefined for a negative value, which a plain char can hold.
    for (auto& c : id)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

// Uses the agent brought by the page's messages, whereas the page's own getter reads
// navigator.userAgent directly.
std::string Y4S2SInterface::getUserAgent() const {
    return urlEncode(m_webViewUserAgent);
}

// Text that is not valid UTF-8 gives an empty string.
std::string Y4S2SInterface::urlEncode(const std::string& text) {
    return urlEncodeUsingEncoding(text, kUTF8Encoding).value_or(std::string());
}

std::optional<std::string> Y4S2SInterface::urlEncodeUsingEncoding(const std::string& text, unsigned long encoding) {
    // ASCII refuses any byte above 0x7f, UTF-8 refuses invalid sequences, and any other encoding
    // gives nothing. Text that passes the ASCII test is valid UTF-8 as well, so one
    // percent-encoding serves both.
    if (encoding == kASCIIEncoding) {
        for (unsigned char c : text)
            if (c > 0x7f)
                return std::nullopt;
    } else if (encoding != kUTF8Encoding || !pf::isValidUtf8(text)) {
        return std::nullopt;
    }
    return pf::percentEncode(text);
}

// One list serves both getPref, which refuses other keys, and freshFacts, which sends the values
// to the page. A key added here becomes readable by ad pages.
const std::vector<std::string>& Y4S2SInterface::readablePrefKeys() {
    static const std::vector<std::string> keys = {"IABConsent_CMPPresent",
                                                  "IABConsent_SubjectToGDPR",
                                                  "IABConsent_ConsentString",
                                                  "IABConsent_ParsedPurposeConsents",
                                                  "IABConsent_ParsedVendorConsents",
                                                  "IABTCF_gdprApplies",
                                                  "IABTCF_TCString",
                                                  "IABUSPrivacy_String"};
    return keys;
}

std::optional<std::string> Y4S2SInterface::getPref(const std::string& key) {
    // Only the consent texts: the store also holds the app's own state, which no page should read.
    const auto& keys = readablePrefKeys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return std::nullopt;
    return pf::UserDefaults::standard().stringForKey(key);
}

bool Y4S2SInterface::isPageReadableJSONFile(const std::string& fileName) {
    // A plain name of the documents folder only: no way out of it, nor into its sub-folders, nor a
    // hidden file; and never the app's own configuration, which the ad page has no business reading.
    if (!pf::isPlainName(fileName) || fileName.find("..") != std::string::npos || fileName[0] == '.')
        return false;
    // The length is tested first, so size() - 5 cannot wrap around on a short name: a.json has 6
    // characters and is compared from position 1. The case must match, so a.JSON is refused.
    if (fileName.size() <= 5 || fileName.compare(fileName.size() - 5, 5, ".json") != 0)
        return false;
    // Compared without regard to case, because on a file system that ignores case another spelling
    // opens the same file.
    return strcasecmp(fileName.c_str(), Y4AppsGrid::kGridFileName) != 0;
}

std::optional<std::string> Y4S2SInterface::getJSONData(const std::string& fileName) {
    if (!isPageReadableJSONFile(fileName))
        return std::nullopt;
    const auto path = pf::joinName(pf::Sandbox::documentsPath(), fileName);
    auto text = path ? pf::readFileText(*path, kMaxJSONDataBytes) : std::nullopt;
    // The text later goes into a JSON dump, which throws on invalid UTF-8, so such a file is
    // refused here.
    if (!text || !pf::isValidUtf8(*text))
        return std::nullopt;
    return text;
}

std::string Y4S2SInterface::getMaxDuration() {
    // The setting may come as text or as a number: the text 45 and the number 45 both give 45, and
    // 12.5 gives 12.500000. Missing content, a missing key or a value of another type falls
    // through to 30.
    if (auto content = Y4MediaGalleryHelper::cachedGalleryContent())
        if (auto s = content->find("settings"); s != content->end() && s->is_object())
            if (auto v = s->find("maxAdDurationSeconds"); v != s->end()) {
                if (v->is_string())
                    return v->get<std::string>();
                if (v->is_number_integer())
                    return v->dump(); // the digits as sent, unsigned or signed
                if (v->is_number())
                    return std::to_string(v->get<double>());
            }
    return "30";
}

std::string Y4S2SInterface::getLocale() {
    const auto languages = pf::Locale::preferredLanguages();
    // Language and country are joined by an underscore: de with country DE gives de_DE. Without a
    // preferred language en is used, and without a country the language stands alone.
    std::string locale = languages.empty() ? "en" : languages.front();
    if (!pf::Locale::countryCode().empty())
        locale += "_" + pf::Locale::countryCode();
    return locale;
}

std::optional<std::string> Y4S2SInterface::getCountryCode() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    return grid ? grid->clientCountryCode() : std::nullopt;
}

std::optional<std::string> Y4S2SInterface::getIPAddress() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    return grid ? grid->my_WAN_IP() : std::nullopt;
}

std::string Y4S2SInterface::getSIMOperator() {
    // The desktop has no carrier, so both codes are missing.
    return "";
}

std::string Y4S2SInterface::getPackageName() {
    return pf::Sandbox::bundleIdentifier();
}

std::string Y4S2SInterface::getConnTypeName() {
    auto observer = Y4ReachabilityObserver::sharedObserver();
    // No observer counts as no connection, and a reachable link that is not Wi-Fi is reported as
    // WWAN.
    if (!observer || !observer->hasInternetReachability())
        return "None";
    return observer->hasWifiInternetReachability() ? "WIFI" : "WWAN";
}

// The first argument is ignored and a name other than these three gives an empty string. pageFacts
// asks for the same three by name, so a new one has to be added in both places.
std::string Y4S2SInterface::getBuildInfoWithParam(const std::optional<std::string>&, const std::string& name) {
    const auto& device = pf::Device::current();
    if (name == "RELEASE")
        return device.systemVersion;
    if (name == "MANUFACTURER")
        return kDeviceManufacturer;
    if (name == "MODEL")
        return device.machine;
    return "";
}

std::string Y4S2SInterface::screenWidth() {
    return std::to_string(int(pf::Screen::main().bounds().width()));
}

// Goes to the page with six decimals, unlike screenWidth's whole number: a height of 812 gives
// 812.000000, a width of 375 gives 375.
std::string Y4S2SInterface::screenHeight() {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", pf::Screen::main().bounds().height());
    return buffer;
}

// Cut to a whole number, so 320.9 gives 320. The page gets the ad's size with the bridge script
// and no refresh sends it again, so m_adRect must be set before loadHTMLContent.
std::string Y4S2SInterface::adWidth() const {
    return std::to_string(int(m_adRect.width()));
}

std::string Y4S2SInterface::adHeight() const {
    return std::to_string(int(m_adRect.height()));
}

// The bridge script has its own versions of SHA1, urlEncode, decodeBase64 and processHtml, because
// the page needs their answers at once. A change to a result on one side must be made on the other
// too.
std::string Y4S2SInterface::SHA1(const std::string& text) {
    return pf::crypto::hexString(pf::crypto::sha1(text));
}

std::optional<std::string> Y4S2SInterface::processHtml(const std::string& html) {
    return Y4QXMRAIDUtil::processRawHtml(html);
}

std::optional<std::string> Y4S2SInterface::decodeBase64(const std::string& text) {
    auto bytes = pf::base64Decode(text);
    if (!bytes)
        return std::nullopt;
    std::string out(bytes->begin(), bytes->end());
    // Bytes that are not UTF-8 give nothing, just as bad Base64 does; the page's version gets the
    // same effect from a fatal TextDecoder.
    if (!pf::isValidUtf8(out))
        return std::nullopt;
    return out;
}

std::string Y4S2SInterface::getY4Url() {
    std::string base = "http://" + Y4ClientConfig::primaryBackendHost() + "/rest/ad/v1/sponsoredvideos/";
    base += pf::Device::isPad() || Y4AppsGrid::isIPad() ? "iPad" : "iPhone";
    if (debugMode())
        base += "-devel";
    // The slash comes after the optional suffix, so a phone in debug mode ends in iPhone-devel/
    // and otherwise in iPhone/.
    base += "/";
    auto grid = Y4AppsGrid::sharedAppsGrid();
    // Without a grid the bare address is returned, with none of the grid's parameters.
    return grid ? grid->createGridUrlWithParamsGetNews(base, false) : base;
}

// Gives the same built-in 15-second test ad whatever the arguments are; just the host names in it
// come from the client configuration.
std::string Y4S2SInterface::loadFromResource(const std::optional<std::string>&, const std::optional<std::string>&) {
    const std::string host = "http://" + Y4ClientConfig::primaryBackendHost();
    const std::string vast =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<VAST version=\"2.0\">\n"
        " <Ad id=\"y4s2s-test\">\n"
        "  <InLine>\n"
        "   <AdSystem>Y4 S2S</AdSystem>\n"
        "   <AdTitle>S2S test ad</AdTitle>\n"
        "   <Impression><![CDATA[" +
        host +
        "/rest/ad/v1/test/impression]]></Impression>\n"
        "   <Creatives>\n"
        "    <Creative>\n"
        "     <Linear>\n"
        "      <Duration>00:00:15</Duration>\n"
        "      <VideoClicks>\n"
        "       <ClickThrough><![CDATA[https://" +
        Y4ClientConfig::storeWebHost() +
        "/app/id000000000]]></ClickThrough>\n"
        "       <ClickTracking><![CDATA[" +
        host +
        "/rest/ad/v1/test/click]]></ClickTracking>\n"
        "      </VideoClicks>\n"
        "      <MediaFiles>\n"
        "       <MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"640\" height=\"360\" "
        "bitrate=\"800\"><![CDATA[" +
        host +
        "/rest/ad/v1/test/video.mp4]]></MediaFile>\n"
        "      </MediaFiles>\n"
        "     </Linear>\n"
        "    </Creative>\n"
        "   </Creatives>\n"
        "  </InLine>\n"
        " </Ad>\n"
        "</VAST>\n";
    // Base64 keeps the XML's quotes and line breaks out of the JSON; a page can turn the vast
    // member back with decodeBase64.
    return nlohmann::json{{"vast", pf::base64Encode(vast)}}.dump();
}

std::optional<std::string> Y4S2SInterface::getDefaultUserAgentString() {
    return Y4VASTAdProviderLiverail::getDefaultUserAgentString();
}

// --- What the page answers itself ---

nlohmann::json Y4S2SInterface::freshFacts() {
    // Gathers the facts that can change while a page lives. callJSFunction compares the dumped
    // text, so an unchanged state must give the same text; the JSON objects keep their keys
    // sorted, and the order in which the folder lists its files therefore does not matter.
    nlohmann::json prefs = nlohmann::json::object();
    // A key with nothing stored is left out, so the page's getPref gives undefined for it.
    for (const auto& key : readablePrefKeys())
        if (auto v = getPref(key))
            prefs[key] = *v;
    nlohmann::json json = nlohmann::json::object();
    // The scan runs before every script step, on the main thread: a file is read again only when it
    // was replaced or its time or size changed.
    static std::mutex& cacheMutex = *new std::mutex;
    // Made with new and not freed, like the mutex, so a call while the program exits does not meet
    // destroyed statics.
    static auto& cache = *new std::map<std::string, Y4S2SInterfaceJsonFile>;
    // Held for the whole scan, because entries are moved out of cache one by one and the map
    // itself is replaced at the end.
    std::lock_guard lock(cacheMutex);
    std::map<std::string, Y4S2SInterfaceJsonFile> seen;
    std::error_code ec;
    // With ec, a documents folder that cannot be opened gives an empty range instead of an
    // exception, and the page simply gets no files.
    for (const auto& entry : std::filesystem::directory_iterator(pf::Sandbox::documentsPath(), ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        // The name is tested first, so a file the page may not read is not even looked up. stat
        // follows a link, so the type and size are those of its target. A file of exactly 1 << 20
        // bytes still passes.
        if (!isPageReadableJSONFile(name) || ::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            std::uint64_t(st.st_size) > kMaxJSONDataBytes)
            continue;
        const Y4S2SInterfaceJsonFile::Key key{st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        const std::string path = entry.path().string();
        auto known = cache.find(path);
        // An equal key takes over the cached text; otherwise the file is read now. The key was
        // taken before the reading, so a write in between leaves an outdated key behind, and the
        // next scan reads the file again.
        Y4S2SInterfaceJsonFile file = known != cache.end() && known->second.key == key
                                          ? std::move(known->second)
                                          : Y4S2SInterfaceJsonFile{key, getJSONData(name)};
        if (file.text)
            json[name] = *file.text;
        seen.emplace(path, std::move(file));
    }
    cache = std::move(seen); // files gone are forgotten
    return {{"getMaxDuration", getMaxDuration()}, {"prefs", prefs}, {"json", json}};
}

nlohmann::json Y4S2SInterface::pageFacts() const {
    auto opt = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
    // The bridge script makes one getter for each key, so a key added here becomes an operation of
    // the page. Null and empty text reach the page as undefined. The values stay as they were at
    // load, except getMaxDuration, which a refresh replaces.
    nlohmann::json values = {
        {"getParams", opt(getParams())},
        {"getVersion", getVersion()},
        {"isTestMode", isTestMode()},
        {"isCoppaCompliant", isCoppaCompliant()},
        {"canTrackUser", canTrackUser()},
        {"getDeviceID", getDeviceID()},
        {"getAndroidID", nullptr},
        {"getMaxDuration", getMaxDuration()},
        {"getLocale", getLocale()},
        {"getCountryCode", opt(getCountryCode())},
        {"getIPAddress", opt(getIPAddress())},
        {"getLatestIP", opt(getLatestIP())},
        {"getSIMOperator", getSIMOperator()},
        {"getNetworkOperator", opt(getNetworkOperator())},
        {"getPackageName", getPackageName()},
        {"getConnTypeName", getConnTypeName()},
        {"getConnSubtypeName", getConnSubtypeName()},
        {"getLocation", getLocation()},
        {"screenWidth", screenWidth()},
        {"screenHeight", screenHeight()},
        {"adWidth", adWidth()},
        {"adHeight", adHeight()},
        {"getY4Url", getY4Url()},
        {"loadFromResource", loadFromResource()},
        {"isRewarded", isRewarded()},
    };
    const nlohmann::json fresh = freshFacts();
    // Notes what the page starts with, so the first callJSFunction sends a refresh only if
    // something has changed since. The dump arguments must match the ones used there, or equal
    // facts could compare as different.
    m_pageFreshFacts = fresh.dump(-1, ' ', true);
    const nlohmann::json& prefs = fresh["prefs"];
    const nlohmann::json& json = fresh["json"];
    nlohmann::json buildInfo = nlohmann::json::object();
    for (const char* name : {"RELEASE", "MANUFACTURER", "MODEL"})
        buildInfo[name] = getBuildInfoWithParam(std::nullopt, name);
    // The MRAID preparation's own pieces, so the page's copy of it gives the same text.
    const std::string head = [] {
        // Runs the real preparation on a bare page and cuts out what it puts into the head. The 6
        // is the length of the opening head tag, so the piece starts right behind it and ends at
        // the closing tag.
        const std::string probe = Y4QXMRAIDUtil::processRawHtml("<html><head></head><body></body></html>").value();
        const auto from = probe.find("<head>") + 6;
        return probe.substr(from, probe.find("</head>") - from);
    }();
    nlohmann::json wrap = [&] {
        // The byte 0x01 takes the place of an ad's HTML and marks where the wrapper splits into
        // the text before and the text after. The head piece is removed first, because the page's
        // processHtml inserts it itself and would otherwise have it twice.
        std::string probe = Y4QXMRAIDUtil::processRawHtml("\x01").value();
        if (auto at = probe.find(head); at != std::string::npos)
            probe.erase(at, head.size());
        const auto marker = probe.find('\x01');
        return nlohmann::json::array({probe.substr(0, marker), probe.substr(marker + 1)});
    }();
    return {{"values", values},
            {"prefs", prefs},
            {"json", json},
            {"buildInfo", buildInfo},
            {"html", {{"head", head}, {"wrap", wrap}}}};
}

std::string Y4S2SInterface::bridgeScript() const {
    std::string script = kBridgeScript;
    const std::string marker = "__FACTS__";
    // The marker occurs once in the script and is replaced in a single pass, so a fact that
    // happens to contain the same text is not expanded. Escaping everything outside ASCII makes
    // the dump usable as a JavaScript literal.
    script.replace(script.find(marker), marker.size(), pageFacts().dump(-1, ' ', true));
    return script;
}

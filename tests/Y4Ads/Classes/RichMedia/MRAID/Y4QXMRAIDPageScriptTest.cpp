/*
 * Loads the MRAID page script into a web view and checks both the requests that the ad's calls
 * send out and the errors its listeners hear. Commands leave the page as loads of mraid URLs,
 * which the fixture, as the view's delegate, cancels and keeps in sent. The waits turn the main
 * run loop, since page loads and script answers arrive through it. One table drives the single
 * test, and its cases share the web view but not the page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDPageScript.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using namespace pf;

namespace {

// The waits end as soon as their condition holds, so a large limit costs time only when something
// fails.
constexpr double kMRAIDPageScriptWait = 60 * corvo::test::kSlowBuildFactor;

// One page with the script, driven case by case: each case starts from a fresh document, plays the
// native side, calls the ad's functions and compares what reached the native side and the errors the
// ad heard. A case ends with a marker request, so "nothing sent" is seen, not waited for.
struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<std::string> sent;
    std::vector<std::string> errors; // "message|action"
};

class Y4QXMRAIDPageScriptTest : public corvo::test::TestEnv, public WebViewDelegate {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        WebView::setUsesEphemeralStorage(true);
        web = WebView::make({{0, 0}, {320, 480}});
        web->setDelegate(this);
        // Added once, before the first load; the view puts it into each page loaded afterwards, so
        // loadFreshPage has nothing to inject.
        web->addUserScript(Y4QXMRAIDPageScript::text());
    }
    void TearDown() override {
        // The fixture itself is the delegate, so it is detached first and a late callback cannot
        // reach it during teardown.
        web->setDelegate(nullptr);
        web.reset();
        TestEnv::TearDown();
    }
    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const std::string& url, WebNavigationType) override {
        if (url.rfind("mraid://", 0) != 0)
            return true;
        sent.push_back(url.substr(8));
        return false;
    }
    void webViewDidFinishLoad(WebView&) override { ++finished; }

    void loadFreshPage() {
        // Taking the count first makes the wait end on a load that finishes after this call, not
        // on one from an earlier case.
        const int before = finished;
        web->loadHTMLStringBaseURL(*Y4QXMRAIDUtil::processRawHtml("<div id=ad>ad</div>"), "http://ads.invalid/");
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished > before; }, kMRAIDPageScriptWait));
    }
    // Makes the asynchronous script call blocking: the callback fills out, and the loop turns
    // until it does. The result is the value as JSON text, "error: " with the message if the
    // script fails, or "timeout".
    std::string run(const std::string& script) {
        std::optional<std::string> out;
        web->evaluateJavaScript(script, [&](std::optional<std::string> json, std::optional<Error> error) {
            out = json ? *json : "error: " + error->message;
        });
        RunLoop::main().runUntil([&] { return out.has_value(); }, kMRAIDPageScriptWait);
        return out.value_or("timeout");
    }

    std::shared_ptr<WebView> web;
    std::vector<std::string> sent;
    int finished = 0;
};

// A case can also check values inside the page: on a mismatch it calls mraid.open, and the
// unexpected request in sent fails the comparison. State decides what goes out. Four closes of an
// inline ad, made while loading, default, expanded and hidden, give one request, and three
// expands, made while loading, resized and expanded, give just the one with the URL. Bad resize
// values are reported one by one and then once as a whole, whereas a missing property gives a
// single error.
TEST_F(Y4QXMRAIDPageScriptTest, AdRequestsAreCheckedAndSentAsCommandUrls) {
    // For the resize kept on screen, an ad at y 430 grows to a height of 100, so its bottom would
    // be at 530 on a page 480 high; the request carries offsetY -50 while the stored property
    // stays 0. For the close area, offsetX 250 plus width 100 puts the top-right corner at 350,
    // beyond 320, and is refused, while 220 ends at exactly 320 and passes. Refused orientation
    // values are not stored: the last, empty call sends false and landscape again, as set by the
    // call before it.
    const std::vector<ScriptCase> cases = {
        {"initial state",
         "if (mraid.getState() !== 'loading' || mraid.getVersion() !== '2.0' ||"
         " mraid.getPlacementType() !== 'inline' || mraid.supports('sms') || mraid.isViewable() ||"
         " mraid.getResizeProperties().customClosePosition !== 'top-right' ||"
         " mraid.STATES.HIDDEN !== 'hidden' || mraid.EVENTS.VIEWABLECHANGE !== 'viewableChange')"
         " mraid.open('wrong');"
         "mraid.setSupports('sms', true); if (!mraid.supports('sms')) mraid.open('wrong');",
         {},
         {}},
        {"expand while loading, resized, expanded; with a URL",
         "mraid.expand(); mraid.fireStateChangeEvent('resized'); mraid.expand('http://a.test/p 2?x=1&y');"
         "mraid.fireStateChangeEvent('expanded'); mraid.expand();",
         {"expand?url=http%3A%2F%2Fa.test%2Fp%202%3Fx%3D1%26y"},
         {}},
        {"expand of an interstitial",
         "mraid.setPlacementType('interstitial'); mraid.fireStateChangeEvent('default');"
         "mraid.expand(); mraid.close();",
         {"close"},
         {}},
        {"close of an inline ad",
         "mraid.close(); mraid.fireStateChangeEvent('default'); mraid.close();"
         "mraid.fireStateChangeEvent('expanded'); mraid.close();"
         "mraid.fireStateChangeEvent('hidden'); mraid.close();",
         {"close"},
         {}},
        {"links, videos, pictures and calendar events",
         "mraid.open('http://x.test/?a=1&b=2'); mraid.playVideo('v.mp4'); mraid.storePicture('p.png');"
         "mraid.createCalendarEvent({description: 'a&b=c', start: '2026-01-01'});",
         {"open?url=http%3A%2F%2Fx.test%2F%3Fa%3D1%26b%3D2", "playVideo?url=v.mp4", "storePicture?url=p.png",
          "createCalendarEvent?eventJSON=%7B%22description%22%3A%22a%26b%3Dc%22%2C%22start%22%3A%222026-01-01%22%7D"},
         {}},
        {"a refused resize property, then resize",
         "mraid.fireStateChangeEvent('default');"
         "mraid.setMaxSize(320, 480);"
         "mraid.setResizeProperties({width: 40, height: 100, offsetX: 0,"
         " offsetY: 0, customClosePosition: 'nowhere'}); mraid.resize();",
         {},
         {"Value of property width (40) is invalid|mraid.setResizeProperties",
          "Value of property customClosePosition (nowhere) is invalid|mraid.setResizeProperties",
          "failed validation|mraid.setResizeProperties", "mraid.resize is not ready to be called|mraid.resize"}},
        {"a missing resize property",
         "mraid.setResizeProperties({width: 100, height: 100, offsetX: 0});",
         {},
         {"required property offsetY is missing|mraid.setResizeProperties"}},
        {"a resize kept on screen",
         "mraid.fireStateChangeEvent('default'); mraid.setMaxSize(320, 480); mraid.setDefaultPosition(0, 430, 320, 50);"
         "mraid.setResizeProperties({width: 320, height: 100, offsetX: 0, offsetY: 0, allowOffscreen: false});"
         "mraid.resize(); if (mraid.getResizeProperties().offsetY !== 0) mraid.open('wrong');",
         {"setResizeProperties?width=320&height=100&offsetX=0&offsetY=-50&customClosePosition=top-right"
          "&allowOffscreen=false",
          "resize"},
         {}},
        {"a resize larger than the maximum size",
         "mraid.setMaxSize(320, 480); mraid.setResizeProperties({width: 321, height: 100, offsetX: 0, offsetY: 0,"
         " allowOffscreen: false});",
         {},
         {"resize width or height is greater than the maxSize width or height|mraid.setResizeProperties"}},
        {"a close area off the screen",
         "mraid.setMaxSize(320, 480); mraid.setDefaultPosition(0, 0, 320, 50);"
         "mraid.setResizeProperties({width: 100, height: 100, offsetX: 250, offsetY: 0});"
         "mraid.setResizeProperties({width: 100, height: 100, offsetX: 220, offsetY: 0,"
         " customClosePosition: 'bottom-left'});",
         {"setResizeProperties?width=100&height=100&offsetX=220&offsetY=0&customClosePosition=bottom-left"
          "&allowOffscreen=true"},
         {"close event region will not appear entirely onscreen|mraid.setResizeProperties"}},
        {"resize while expanded or in an interstitial",
         "mraid.fireStateChangeEvent('expanded'); mraid.resize(); mraid.setPlacementType('interstitial');"
         "mraid.resize();",
         {},
         {"mraid.resize called when ad is in expanded state|mraid.resize"}},
        {"orientation properties",
         "mraid.setOrientationProperties({allowOrientationChange: true, forceOrientation: 'landscape'});"
         "mraid.setOrientationProperties({allowOrientationChange: 'yes'});"
         "mraid.setOrientationProperties({allowOrientationChange: false, forceOrientation: 'landscape'});"
         "mraid.setOrientationProperties({});",
         {"setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape",
          "setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape"},
         {"allowOrientationChange is true but forceOrientation is landscape|setOrientationProperties",
          "Value of property allowOrientationChange (yes) is invalid|mraid.setOrientationProperties"}},
        {"custom close",
         "mraid.useCustomClose(false); mraid.useCustomClose(true);"
         "mraid.setExpandProperties({useCustomClose: true, width: 'wide'});"
         "mraid.setExpandProperties({useCustomClose: false, width: 10});",
         {"useCustomClose?useCustomClose=true", "useCustomClose?useCustomClose=false"},
         {"Value of property width (wide) is invalid|mraid.setExpandProperties"}},
        {"listeners",
         "var calls = [];"
         "function f() { calls.push('f'); }"
         "mraid.addEventListener('ready', f); mraid.addEventListener('ready', f);"
         "mraid.addEventListener('ready', function() { calls.push('g'); });"
         "mraid.fireReadyEvent(); if (calls.join() !== 'f,g') mraid.open('wrong ' + calls);"
         "mraid.removeEventListener('ready'); mraid.fireReadyEvent();"
         "if (calls.length !== 2) mraid.open('wrong');"
         "mraid.addEventListener('unload', f); mraid.addEventListener('ready');"
         "mraid.removeEventListener();",
         {},
         {"Unknown MRAID event: unload|addEventListener", "Both event and listener are required.|addEventListener",
          "Event is required.|removeEventListener"}},
        {"state, size and viewable events fire on changes only",
         "var seen = [];"
         "mraid.addEventListener('stateChange', function(s) { seen.push(s); });"
         "mraid.addEventListener('sizeChange', function(w, h) { seen.push(w + 'x' + h); });"
         "mraid.addEventListener('viewableChange', function(v) { seen.push(v); });"
         "mraid.fireStateChangeEvent('default'); mraid.fireStateChangeEvent('default');"
         "mraid.setCurrentPosition(0, 0, 320, 50); mraid.setCurrentPosition(5, 5, 320, 50);"
         "mraid.fireViewableChangeEvent(true); mraid.fireViewableChangeEvent(true);"
         "if (seen.join() !== 'default,320x50,true' || mraid.getCurrentPosition().x !== 5) mraid.open(seen.join());",
         {},
         {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadFreshPage();
        sent.clear();
        // The listener is set up outside the function wrapped around the case and keeps its list
        // on window, where the later run("errors") can read it.
        run("window.errors = []; mraid.addEventListener('error', function(m, a) { errors.push(m + '|' + a); });");
        // The wrapper keeps names such as f, calls and seen local to the case.
        run(std::string("(function() {") + c.script + "})()");
        // The frame's load goes through the same delegate as the commands and comes after them, so
        // once end is last in sent, the earlier requests are there too. The frame is needed only
        // for that load and is removed at once.
        run("var f = document.createElement('iframe'); f.src = 'mraid://end';"
            "document.documentElement.appendChild(f); f.parentNode.removeChild(f);");
        ASSERT_TRUE(
            RunLoop::main().runUntil([&] { return !sent.empty() && sent.back() == "end"; }, kMRAIDPageScriptWait));
        sent.pop_back();
        EXPECT_EQ(sent, c.sent);
        const std::string errors = run("errors");
        std::string expectedErrors = "[";
        // Builds a JSON array by hand: a length above 1 means an entry already follows the
        // bracket, so a comma comes first. The entries are not escaped, so an expected error must
        // hold no quote or backslash.
        for (const auto& e : c.errors)
            expectedErrors += (expectedErrors.size() > 1 ? ",\"" : "\"") + e + "\"";
        EXPECT_EQ(errors, expectedErrors + "]");
    }
}

} // namespace

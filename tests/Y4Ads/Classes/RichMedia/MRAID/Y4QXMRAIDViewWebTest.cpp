#include <gtest/gtest.h>

#include "MRAIDTestSupport.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/WebView.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"

namespace {

constexpr double kMRAIDViewWebWait = 60 * corvo::test::kSlowBuildFactor;

// An inline ad in the real web engine: its page script, its taps and its commands end to end. Its
// link is handed out, never fetched; the engine refuses links to the usual closed port 9 outright.
const std::string kAdPage = R"(<div id=ad style='width:320px;height:50px;background:#0000ff'>
<a id=lnk href='http://127.0.0.1:65535/shop/item'>shop</a></div>
<script>
window.events = [];
mraid.addEventListener('error', function(m, a) { events.push('error ' + m); });
mraid.addEventListener('stateChange', function(s) { events.push('state ' + s); });
document.getElementById('ad').addEventListener('click', function(e) {
    if (e.target.id !== 'lnk' && mraid.getState() === 'default') mraid.expand();
});
</script>)";

class Y4QXMRAIDViewWebTest : public corvo::test::MRAIDTestEnv {
protected:
    std::string run(const std::string& script) {
        std::optional<std::string> out;
        ad->currentWebView()->evaluateJavaScript(script,
                                                 [&](std::optional<std::string> json, std::optional<pf::Error> error) {
                                                     out = json ? *json : "error: " + error->message;
                                                 });
        pf::RunLoop::main().runUntil([&] { return out.has_value(); }, kMRAIDViewWebWait);
        return out.value_or("timeout");
    }
    // Runs a script that sends requests, then waits until the view has handled them: a custom-close
    // flip sent last arrives after them.
    void send(const std::string& script) {
        const bool flip = !ad->customClose();
        run(script + ";mraid.useCustomClose(" + (flip ? "true" : "false") + ");");
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return ad->customClose() == flip; }, kMRAIDViewWebWait));
    }
    void tapCenterOf(const std::shared_ptr<pf::View>& view) {
        const pf::Rect r = view->convertRectToView(view->bounds(), nullptr);
        tap({r.x() + r.width() / 2, r.y() + r.height() / 2});
    }
    std::shared_ptr<Y4QXMRAIDView> ad;
};

TEST_F(Y4QXMRAIDViewWebTest, AnAdExpandsResizesClosesAndOpensLinksOnlyAfterATap) {
    ad = makeAd({0, 430, 320, 50}, kAdPage);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !recorder.calls.empty(); }, kMRAIDViewWebWait));
    ASSERT_EQ(recorder.calls.front(), "ready");
    EXPECT_EQ(run("var p = mraid.getCurrentPosition(), m = mraid.getMaxSize(), s = mraid.getScreenSize(),"
                  " d = mraid.getDefaultPosition();"
                  "[mraid.getState(), mraid.getPlacementType(), m.width, m.height, p.x, p.y, p.width, p.height,"
                  " s.width, s.height, d.x, d.y, d.width, d.height].join()"),
              R"("default,inline,768,1024,0,430,320,50,768,1024,0,430,320,50")"); // the screen, not the ad's frame

    // Before a real tap, links and expansion are refused.
    recorder.calls.clear();
    send("mraid.open('http://x.test/?a=1&b=2'); mraid.expand()");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kDefault);

    // A tap on the ad reaches the page, whose click handler expands it.
    tap({100, 440});
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return ad->state() == Y4QXMRAIDView::kExpanded; }, kMRAIDViewWebWait));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"willExpand"});
    EXPECT_EQ(run("[mraid.getState(), mraid.isViewable()]"), R"(["expanded",true])");
    send("mraid.open('http://x.test/?a=1&b=2')");
    EXPECT_EQ(recorder.calls.back(), "open http://x.test/?a=1&b=2");

    pf::RunLoop::main().runFor(1);
    tapCenterOf(ad->closeEventRegion());
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(recorder.calls.back(), "didClose");

    // A link in the ad leaves it through the delegate and does not load inside.
    run("document.getElementById('lnk').click()");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return recorder.calls.back().rfind("navigate", 0) == 0; },
                                             kMRAIDViewWebWait));
    EXPECT_EQ(recorder.calls.back(), "navigate http://127.0.0.1:65535/shop/item");

    // A size below 50 is refused by the page; a granted one moves the ad into its container.
    recorder.grantResize = true;
    send("mraid.setResizeProperties({width: 40, height: 100, offsetX: 0, offsetY: 0}); mraid.resize()");
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    send("mraid.setResizeProperties({width: 320, height: 100, offsetX: 0, offsetY: 0, allowOffscreen: false,"
         " customClosePosition: 'bottom-right'}); mraid.resize()");
    ASSERT_EQ(ad->state(), Y4QXMRAIDView::kResized);
    EXPECT_EQ(recorder.resizeAsks.back(), (pf::Rect{0, 430, 320, 100}));
    EXPECT_EQ(run("var p = mraid.getCurrentPosition(); [mraid.getState(), p.x, p.y, p.width, p.height].join()"),
              R"("resized,0,430,320,100")");

    tapCenterOf(ad->resizeCloseRegion());
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(run("events"),
              R"(["state default","state expanded","state default","error Value of property width (40) is invalid",)"
              R"("error failed validation","error mraid.resize is not ready to be called",)"
              R"("state resized","state default"])");
}

// The page's own viewport is the ad's size in every state, and the page sees it as soon as it hears
// of the state.
TEST_F(Y4QXMRAIDViewWebTest, ThePagesOwnViewportFollowsTheAdOnExpandResizeAndClose) {
    ad = makeAd({224, 974, 320, 50}, R"(<div id=ad style='width:320px;height:50px'>ad</div><script>
window.seen = [];
mraid.addEventListener('stateChange', function(s) { seen.push(s + ' ' + innerWidth + 'x' + innerHeight); });
</script>)");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !recorder.calls.empty(); }, kMRAIDViewWebWait));
    const auto viewport = [&] { return run("innerWidth + 'x' + innerHeight"); };
    EXPECT_EQ(viewport(), R"("320x50")");
    tap({300, 990});
    recorder.grantResize = true;
    send("mraid.expand()");
    ASSERT_EQ(ad->state(), Y4QXMRAIDView::kExpanded);
    pf::RunLoop::main().runFor(1); // the expanded screen slides in
    EXPECT_EQ(viewport(), R"("768x1024")");
    tapCenterOf(ad->closeEventRegion());
    ASSERT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(viewport(), R"("320x50")");
    send("mraid.setResizeProperties({width: 320, height: 250, offsetX: 0, offsetY: -200}); mraid.resize()");
    ASSERT_EQ(ad->state(), Y4QXMRAIDView::kResized);
    EXPECT_EQ(viewport(), R"("320x250")");
    tapCenterOf(ad->resizeCloseRegion());
    ASSERT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(viewport(), R"("320x50")");
    EXPECT_EQ(run("seen"), R"(["default 320x50","expanded 768x1024","default 320x50","resized 320x250",)"
                           R"("default 320x50"])");
}

TEST_F(Y4QXMRAIDViewWebTest, ABannerHearsWhenItCanBeSeenAndWhenNot) {
    ad = makeAd({0, 430, 320, 50}, "<div>banner</div><script>window.seen = [];"
                                   "mraid.addEventListener('viewableChange', function(v) { seen.push(v); });</script>");
    ad->setTracksViewability(true);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !recorder.calls.empty(); }, kMRAIDViewWebWait));
    EXPECT_EQ(run("mraid.isViewable()"), "true");
    ad->setFrame({0, 1100, 320, 50});
    pf::RunLoop::main().runFor(0.5); // the check's own timer
    ASSERT_FALSE(ad->isViewable());
    EXPECT_EQ(run("[mraid.isViewable(), seen[seen.length - 1]]"), "[false,false]") << "the page's listener heard it";
}

// The second part of a two-part expansion, as MRAID ads are written: it waits for ready if it must.
const std::string kSecondPart = R"(<div style='background:#00aa00;height:100%'>second part</div>
<script>
window.heard = [];
mraid.addEventListener('ready', function() { heard.push('ready'); });
mraid.addEventListener('viewableChange', function(v) { heard.push('viewable ' + v); });
function start() {
    var s = mraid.getScreenSize(), p = mraid.getCurrentPosition();
    window.started = [mraid.getState(), mraid.getPlacementType(), mraid.isViewable(), s.width, s.height,
                      p.x, p.y, p.width, p.height].join();
}
if (mraid.getState() === 'loading') mraid.addEventListener('ready', start); else start();
</script>)";

TEST_F(Y4QXMRAIDViewWebTest, TheSecondPartOfATwoPartExpansionIsSetUpAsAPageOfItsOwn) {
    corvo::test::LocalHttpServer server;
    server.server().Get("/ads/part2.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kSecondPart, "text/html");
    });
    server.start();
    ad = makeAd({0, 430, 320, 50},
                "<div id=ad style='width:320px;height:50px;background:#0000ff'>ad</div><script>"
                "document.getElementById('ad').addEventListener('click', function() { mraid.expand('part2.html'); });"
                "</script>",
                false, {}, server.url("/ads/"));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !recorder.calls.empty(); }, kMRAIDViewWebWait));
    tap({100, 440});
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return ad->state() == Y4QXMRAIDView::kExpanded; }, kMRAIDViewWebWait));
    ASSERT_EQ(ad->currentWebView(), ad->webViewPart2());

    // The second page's own bridge: expanded, told its placement and the screen, viewable, and ready.
    std::string started;
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            started = run("window.started || ''");
            return started != R"("")";
        },
        kMRAIDViewWebWait));
    EXPECT_EQ(started, R"("expanded,inline,true,768,1024,0,0,768,1024")");
    EXPECT_EQ(run("heard.indexOf('ready') >= 0 && mraid.getState()"), R"("expanded")");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ready", "willExpand"}));

    // Its close brings the first part back, still set up.
    run("mraid.close()");
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return ad->state() == Y4QXMRAIDView::kDefault; }, kMRAIDViewWebWait));
    EXPECT_EQ(ad->currentWebView(), ad->webView());
    EXPECT_EQ(run("mraid.getState()"), R"("default")");
}

} // namespace

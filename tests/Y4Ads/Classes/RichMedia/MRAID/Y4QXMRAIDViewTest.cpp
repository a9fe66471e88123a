#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "MRAIDTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDPageScript.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/CaseName.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/RecordingWebView.h"
#include "support/SlowBuild.h"

using corvo::test::RecordingWebView;
using pf::WebNavigationType;

namespace {

// A bare fragment, so it is wrapped and not refused for lacking html or body tags.
const std::string kMRAIDViewAd = "<div>ad</div>";

// Shared by the tests below, which take makeAd, tap, recorder, root and window from the base class
// and add the recorded web views.
class Y4QXMRAIDViewTest : public corvo::test::MRAIDTestEnv {
protected:
    // Log level and status bar orientation are shared by the whole process, and some tests here
    // change them. Both are put back before the base class tears down, so a later test starts from
    // portrait and a silent log.
    void TearDown() override {
        Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
        pf::Application::shared().setStatusBarOrientation(1);
        MRAIDTestEnv::TearDown();
    }
    // Web views are numbered in the order they were made: 0 is the first ad's, and a second ad or
    // a second part of an expansion gets 1. at() throws when no such view was made, so a missing
    // one fails the test instead of reading past the end.
    std::shared_ptr<RecordingWebView> web(std::size_t i = 0) { return install.made().at(i); }
    // An inline ad at (0, 430) of the root view, loaded.
    std::shared_ptr<Y4QXMRAIDView> loadedBanner(std::vector<std::string> features = {}) {
        // The load is finished here, then scripts and calls are cleared. The set-up scripts and
        // the "ready" call are therefore gone, and tests using this banner see just what their own
        // commands cause.
        auto view = makeAd({0, 430, 320, 50}, kMRAIDViewAd, false, features);
        web()->finish();
        web()->scripts.clear();
        recorder.calls.clear();
        return view;
    }
    // Keeps the scripts that begin with "mraid.", in the order they ran. rfind with position 0 is
    // a prefix test, so a script that merely mentions the name further in is dropped. The web
    // view's own list is left as it was; tests clear it themselves.
    std::vector<std::string> scriptsOf(const std::shared_ptr<RecordingWebView>& w) {
        std::vector<std::string> out;
        // Page housekeeping is not what these tests look at.
        for (const auto& s : w->scripts)
            if (s.rfind("mraid.", 0) == 0)
                out.push_back(s);
        return out;
    }

    // A member, so it is in place before the test body makes its first ad and stays until the body
    // is done.
    RecordingWebView::Install install;
};

// The refusal comes before makeAd returns. The web view has been made by then, which is why web()
// works here, but it is given nothing to load and the state stays at loading.
TEST_F(Y4QXMRAIDViewTest, RefusedHtmlFailsDuringCreationAndLoadsNothing) {
    auto view = makeAd({0, 0, 320, 50}, "<body>ad</body>");
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"failed"});
    EXPECT_TRUE(web()->loads.empty());
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kLoading);
}

TEST_F(Y4QXMRAIDViewTest, TheFirstLoadTellsThePageItsSetupOnce) {
    auto view = makeAd({0, 430, 320, 50}, kMRAIDViewAd, false, {"calendar"});
    // The entry joins the kind of load and the base URL, which is what relative addresses in the
    // ad are read against.
    ASSERT_EQ(web()->loads, std::vector<std::string>{"html:http://ads.test/dir/"});
    // The sizes come from the ad's frame, 320 by 50, which shows the fragment went through the
    // wrapping for a banner.
    EXPECT_NE(web()->lastHtml.find("min-height:50; min-width:320"), std::string::npos);
    // The page script has to be the first user script, so that its functions exist before anything
    // later uses them.
    EXPECT_EQ(web()->userScripts.front(), Y4QXMRAIDPageScript::text());

    web()->finish();
    // Ready must come last: a page may ask for its sizes, features and state as soon as it hears
    // it. All five features are told, granted or not. The default position is written with six
    // decimals here, the current one with whole numbers, and the strings are compared exactly.
    EXPECT_EQ(scriptsOf(web()),
              (std::vector<std::string>{
                  "mraid.setPlacementType('inline');", "mraid.setSupports('sms',false);",
                  "mraid.setSupports('tel',false);", "mraid.setSupports('calendar',true);",
                  "mraid.setSupports('storePicture',false);", "mraid.setSupports('inlineVideo',false);",
                  "mraid.setDefaultPosition(0.000000,430.000000,320.000000,50.000000);", "mraid.setMaxSize(768,1024);",
                  "mraid.setScreenSize(768,1024);", "mraid.fireStateChangeEvent('default');",
                  "mraid.setCurrentPosition(0,430,320,50);", "mraid.fireReadyEvent()"}));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"ready"});
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);

    // Later loads (a link followed inside the ad) tell nothing again.
    web()->scripts.clear();
    // A second finish on the same web view stands for that later load.
    web()->finish();
    EXPECT_TRUE(scriptsOf(web()).empty());
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(Y4QXMRAIDViewTest, SizesAndPositionsAreThoseOfTheScreen) {
    // A banner inside a container that is itself placed in the root view.
    auto holder = pf::View::make<pf::View>(pf::Rect{24, 900, 720, 100});
    root->view()->addSubview(holder);
    auto view = makeAd({200, 25, 320, 50}, kMRAIDViewAd);
    // Moved into the holder before the load finishes, because positions are worked out when the
    // page is set up. The origins add up: 24 + 200 = 224 and 900 + 25 = 925. Reading the view's
    // own frame would give (200, 25).
    holder->addSubview(view);
    web()->finish();
    const auto scripts = scriptsOf(web());
    for (const char* expected :
         {"mraid.setDefaultPosition(224.000000,925.000000,320.000000,50.000000);", "mraid.setMaxSize(768,1024);",
          "mraid.setScreenSize(768,1024);", "mraid.setCurrentPosition(224,925,320,50);"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(std::find(scripts.begin(), scripts.end(), expected), scripts.end());
    }
}

TEST_F(Y4QXMRAIDViewTest, UnknownFeaturesOrNoServiceDelegateGrantNothing) {
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelWarning);
    // "sms" is a known feature and "video" is not. The one unknown name costs the ad its whole
    // list, so "sms" is refused as well.
    auto view = makeAd({0, 0, 0, 0}, kMRAIDViewAd, false, {"sms", "video"});
    web()->finish();
    EXPECT_TRUE(log.contains("feature video is unknown, no supports set"));
    const auto scripts = scriptsOf(web());
    // Five refusals are one for each of sms, tel, calendar, storePicture and inlineVideo.
    EXPECT_EQ(std::count_if(scripts.begin(), scripts.end(),
                            [](const std::string& s) { return s.find(",false);") != std::string::npos; }),
              5);
    // Even a zero-sized ad hears the device's screen.
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), "mraid.setScreenSize(768,1024);"), scripts.end());

    // The same known feature, now without a service delegate to carry it out: the list is emptied
    // at creation, before any load.
    auto noService =
        Y4QXMRAIDView::initWithFrameWithHtmlDataWithBaseURLSupportedFeaturesDelegateServiceDelegateRootViewController(
            {0, 0, 10, 10}, kMRAIDViewAd, "", {"sms"}, &recorder, nullptr, root);
    EXPECT_TRUE(noService->supportedFeatures().empty());
}

// Sends six commands twice over, first with no touch, then four of them after a tap, and compares
// what reaches the delegate.
TEST_F(Y4QXMRAIDViewTest, OutsideRequestsWaitForARealTap) {
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelInfo);
    auto view = loadedBanner({"calendar"});
    // Values are percent-encoded as a page sends them. The event's JSON holds an encoded & and =,
    // so the query has to be split before it is decoded; the other way round, the text would break
    // at "a".
    const std::vector<std::string> requests = {"mraid://open?url=http%3A%2F%2Fx.test%2F%3Fa%3D1",
                                               "mraid://playVideo?url=v%20.mp4",
                                               "mraid://storePicture?url=p.png",
                                               "mraid://createCalendarEvent?eventJSON=%7B%22d%22%3A%22a%26b%3Dc%22%7D",
                                               "mraid://expand",
                                               "mraid://resize"};
    // navigate() answers whether the web view may go on with the load. Commands are answered with
    // false, carried out or not, since there is no page behind them.
    for (const auto& r : requests)
        EXPECT_FALSE(web()->navigate(r, WebNavigationType::Other));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(recorder.resizeAsks.empty());
    EXPECT_TRUE(log.contains("Suppressing an attempt to programmatically call mraid.open() when no UI touch event"));
    EXPECT_TRUE(log.contains("Suppressing an attempt to programmatically call mraid.resize when no UI touch event"));
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);

    // Inside the banner, which covers x 0 to 320 and y 430 to 480.
    tap({100, 450});
    EXPECT_TRUE(view->bonafideTapObserved());
    // Stops before expand and resize, which would change the ad's state; other tests cover them.
    for (int i = 0; i < 4; ++i)
        web()->navigate(requests[i], WebNavigationType::Other);
    // Three calls for four requests. Only calendar was granted, so storePicture ends in a log
    // line, while open and playVideo need no feature. The arguments arrive decoded: "v%20.mp4"
    // becomes "v .mp4".
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"open http://x.test/?a=1", "video v .mp4", "calendar {\"d\":\"a&b=c\"}"}));
    EXPECT_TRUE(log.contains("No MRAIDSupportsStorePicture feature has been included"));
}

TEST_F(Y4QXMRAIDViewTest, AnInterstitialMayUseEveryCommandAtOnce) {
    // No tap is made in this test, so the open below goes through on the strength of the
    // interstitial flag alone.
    auto ad = makeAd({0, 0, 768, 1024}, kMRAIDViewAd, true);
    web()->finish();
    web()->navigate("mraid://open?url=http%3A%2F%2Fx.test%2F", WebNavigationType::Other);
    EXPECT_EQ(recorder.calls.back(), "open http://x.test/");
}

TEST_F(Y4QXMRAIDViewTest, LinksLeaveTheAdAndScriptRedirectsOnlyAfterATap) {
    loadedBanner();
    // A clicked link goes to the delegate and is kept from loading inside the ad, even with no tap
    // observed.
    EXPECT_FALSE(web()->navigate("http://127.0.0.1:9/shop/a", WebNavigationType::LinkClicked));
    // Without a tap, a redirect by script and a form both load inside the ad, and the delegate
    // hears of neither.
    EXPECT_TRUE(web()->navigate("http://127.0.0.1:9/shop/b", WebNavigationType::Other));
    EXPECT_TRUE(web()->navigate("https://127.0.0.1:9/shop/form", WebNavigationType::FormSubmitted));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"navigate http://127.0.0.1:9/shop/a"});

    tap({10, 440});
    // The same kind of redirect as before, but after the tap: now it leaves the ad like a clicked
    // link.
    EXPECT_FALSE(web()->navigate("http://127.0.0.1:9/shop/c", WebNavigationType::Other));
    // The store address is left to the web view, and the console-log one is stopped. Neither is
    // reported, so the last call is still the one for "c".
    EXPECT_TRUE(web()->navigate("itms-apps://store/1", WebNavigationType::Other));
    EXPECT_FALSE(web()->navigate("console-log://(D)%20hi", WebNavigationType::Other));
    EXPECT_EQ(recorder.calls.back(), "navigate http://127.0.0.1:9/shop/c");
}

TEST_F(Y4QXMRAIDViewTest, OnePartExpansionShowsTheAdFullScreenAndCloseBringsItBack) {
    // Follows one web view from the banner to the full-screen controller and back. It is moved,
    // not reloaded, so the page keeps its state.
    auto view = loadedBanner();
    tap({10, 440});
    web()->navigate("mraid://expand", WebNavigationType::Other);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kExpanded);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"willExpand"});
    ASSERT_TRUE(view->modalVC());
    EXPECT_EQ(root->presentedViewController(), view->modalVC());
    EXPECT_EQ(web()->superview(), view->modalVC()->view());
    ASSERT_TRUE(view->closeEventRegion());
    // The ad fills the screen's view, its close button at the top right.
    EXPECT_EQ(web()->frame(), (pf::Rect{0, 0, 768, 1024}));
    // The button is 50 by 50 at the right edge: 768 - 50 = 718.
    EXPECT_EQ(view->closeEventRegion()->frame(), (pf::Rect{718, 0, 50, 50}));
    EXPECT_TRUE(view->closeEventRegion()->currentBackgroundImage());
    // State, then position, then viewability. The last is sent because this banner was not tracked
    // and so did not count as viewable before.
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.fireStateChangeEvent('expanded');",
                                                          "mraid.setCurrentPosition(0,0,768,1024);",
                                                          "mraid.fireViewableChangeEvent(true);"}));
    // Expanding again changes nothing.
    web()->navigate("mraid://expand", WebNavigationType::Other);
    EXPECT_EQ(recorder.calls.size(), 1u);

    // Gives the presentation time to finish before it is undone.
    pf::RunLoop::main().runFor(1);
    web()->scripts.clear();
    view->closeEventRegion()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    // State, web view and modalVC are back as soon as the button's action returns. The root still
    // has the controller presented until the run loop has run, which is why that check comes
    // later.
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(web()->superview(), view);
    EXPECT_EQ(web()->frame(), (pf::Rect{0, 0, 320, 50}));
    EXPECT_FALSE(view->modalVC());
    // On the way back from an expansion, position comes before state; leaving a resize sends them
    // the other way round.
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.setCurrentPosition(0,430,320,50);",
                                                          "mraid.fireStateChangeEvent('default');"}));
    EXPECT_EQ(recorder.calls.back(), "didClose");
    pf::RunLoop::main().runFor(1);
    EXPECT_FALSE(root->presentedViewController());

    // A closed inline ad in the default state ignores close.
    recorder.calls.clear();
    view->close();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Y4QXMRAIDViewTest, TwoPartExpansionReadsARelativeUrlAgainstTheBaseOffTheMainThread) {
    // The second part is fetched over HTTP from this local server, so the test needs no outside
    // network.
    corvo::test::LocalHttpServer server;
    server.server().Get("/dir/part2.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<p>second part</p>", "text/html");
    });
    server.start();
    // The base ends in "/dir/", so "part2.html" is read as /dir/part2.html, the one path the
    // server answers.
    auto view = makeAd({0, 0, 320, 50}, kMRAIDViewAd, false, {}, server.url("/dir/"));
    web()->finish();
    tap({10, 10});
    web()->navigate("mraid://expand?url=part2.html", WebNavigationType::Other);
    // The second web view exists and is the current one at once, although its content has not
    // arrived. Code that uses currentWebView in between gets an empty page, with the state still
    // at default.
    ASSERT_EQ(install.made().size(), 2u);
    EXPECT_EQ(view->currentWebView(), web(1));
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault) << "waits for the second part";
    // The content is read elsewhere and the change of state comes through the main run loop, so
    // the loop has to run here. The limit is 30 seconds times the factor for slow builds.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return view->state() == Y4QXMRAIDView::kExpanded; },
                                             30 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(web(1)->lastHtml, "<p>second part</p>");
    // The fetched text is handed over as HTML with the ad's base URL, not loaded by address, so
    // links in it are read against the same directory as the first part.
    EXPECT_EQ(web(1)->loads, std::vector<std::string>{"html:" + server.url("/dir/")});
    EXPECT_EQ(web(1)->superview(), view->modalVC()->view());
    EXPECT_EQ(web()->superview(), view) << "the first part stays where it was";

    // The second part is a page of its own: once loaded it hears the whole set-up, expanded, once.
    web(1)->scripts.clear();
    web(1)->finish();
    // Compared with a first load, the state is 'expanded', the current position is the whole
    // screen and viewability is told before ready. The default position is still the banner's
    // place.
    EXPECT_EQ(
        scriptsOf(web(1)),
        (std::vector<std::string>{"mraid.setPlacementType('inline');", "mraid.setSupports('sms',false);",
                                  "mraid.setSupports('tel',false);", "mraid.setSupports('calendar',false);",
                                  "mraid.setSupports('storePicture',false);", "mraid.setSupports('inlineVideo',false);",
                                  "mraid.setDefaultPosition(0.000000,0.000000,320.000000,50.000000);",
                                  "mraid.setMaxSize(768,1024);", "mraid.setScreenSize(768,1024);",
                                  "mraid.fireStateChangeEvent('expanded');", "mraid.setCurrentPosition(0,0,768,1024);",
                                  "mraid.fireViewableChangeEvent(true);", "mraid.fireReadyEvent()"}));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ready", "willExpand"})) << "the ad was ready only once";
    // As with the first part, a later load of this page repeats nothing.
    web(1)->scripts.clear();
    web(1)->finish();
    EXPECT_TRUE(scriptsOf(web(1)).empty());

    // The second web view is dropped and the first, which had stayed in the banner, becomes
    // current again.
    view->close();
    EXPECT_EQ(view->currentWebView(), web());
    EXPECT_FALSE(view->webViewPart2());
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
}

TEST_F(Y4QXMRAIDViewTest, ASecondPartThatCannotBeReadAbandonsTheExpansion) {
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelError);
    corvo::test::LocalHttpServer server;
    server.start();
    // An interstitial, so expand works without a tap.
    auto view = makeAd({0, 0, 320, 50}, kMRAIDViewAd, true, {}, server.url("/"));
    web()->finish();
    // The first is read against the base and the server has no answer for it; the second is a full
    // address with another scheme. Both must end the same way, with the ad usable as before.
    const std::vector<std::string> urls = {"missing.html", "file%3A%2F%2F%2Fetc%2Fpasswd"};
    for (const auto& url : urls) {
        // Cleared on each round, so the check below that the first page hears nothing covers this
        // attempt alone.
        web()->scripts.clear();
        web()->navigate("mraid://expand?url=" + url, WebNavigationType::Other);
        // A dropped second web view is the sign that the attempt is over, as the state stays at
        // default throughout.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return !view->webViewPart2(); }, 30 * corvo::test::kSlowBuildFactor));
        EXPECT_FALSE(view->modalVC());
        EXPECT_EQ(view->currentWebView(), web());
        EXPECT_TRUE(web()->scripts.empty());
        EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    }
    EXPECT_TRUE(log.contains("Could not load part 2 expanded content for URL: " + server.url("/missing.html")));
    EXPECT_TRUE(log.contains("Could not load part 2 expanded content for URL: file:///etc/passwd"));
    // No "willExpand": that call waits until the second part has been read, so a failed attempt
    // stays unseen by the delegate.
    EXPECT_TRUE(recorder.calls.size() == 1 && recorder.calls[0] == "ready");
}

TEST_F(Y4QXMRAIDViewTest, ATrackedBannerIsViewableWhileItCanBeSeen) {
    // Returns the viewability scripts of the first web view and clears its list, so a second call
    // would show just what came since.
    auto viewableScripts = [&] {
        std::vector<std::string> out;
        for (const auto& s : scriptsOf(web()))
            if (s.rfind("mraid.fireViewableChangeEvent", 0) == 0)
                out.push_back(s);
        web()->scripts.clear();
        return out;
    };
    // Made first, so its web view is number 0, and the tracked banner's is number 1.
    auto untracked = makeAd({400, 430, 320, 50}, kMRAIDViewAd);
    auto view = makeAd({0, 430, 320, 50}, kMRAIDViewAd);
    // Tracking starts before the page has loaded. The view knows its answer at once, but the page
    // can hear it only after its load.
    view->setTracksViewability(true);
    EXPECT_TRUE(view->isViewable());
    web(1)->finish();
    // The page hears it with its set-up, before ready.
    auto setup = scriptsOf(web(1));
    ASSERT_GE(setup.size(), 2u);
    EXPECT_EQ(setup[setup.size() - 2], "mraid.fireViewableChangeEvent(true);");
    EXPECT_EQ(setup.back(), "mraid.fireReadyEvent()");
    web(1)->scripts.clear();
    web()->finish();
    web()->scripts.clear();
    // The same take-and-clear for the tracked banner, so each comparison below covers the events
    // since the last one.
    auto viewable = [&] {
        std::vector<std::string> out;
        for (const auto& s : scriptsOf(web(1)))
            if (s.rfind("mraid.fireViewableChangeEvent", 0) == 0)
                out.push_back(s);
        web(1)->scripts.clear();
        return out;
    };

    // Under a screen shown over it, then uncovered; moved off the screen, then back.
    auto other = pf::ViewController::make<pf::ViewController>();
    root->presentViewController(other, false);
    // Viewability is followed over time, not at the moment of the change, so the loop runs after
    // each step.
    pf::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(view->isViewable());
    other->dismissViewControllerAnimated(false);
    pf::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(view->isViewable());
    // The screen is 1024 high, so at y 1100 the banner lies wholly below it.
    view->setFrame({0, 1100, 320, 50});
    pf::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(view->isViewable());
    view->setFrame({0, 430, 320, 50});
    pf::RunLoop::main().runFor(0.5);
    // Four changes, four events: a value is sent when it changes, not at every check.
    EXPECT_EQ(viewable(), (std::vector<std::string>{
                              "mraid.fireViewableChangeEvent(false);", "mraid.fireViewableChangeEvent(true);",
                              "mraid.fireViewableChangeEvent(false);", "mraid.fireViewableChangeEvent(true);"}));

    // Expanded it stays viewable though its own screen covers its place; closed, it is as its place is.
    tap({10, 440});
    web(1)->navigate("mraid://expand", WebNavigationType::Other);
    pf::RunLoop::main().runFor(1);
    EXPECT_TRUE(view->isViewable());
    // Moves the banner's place off the screen while the ad is expanded, where it has no effect
    // yet. After close the place counts again and the ad turns out not viewable.
    view->setFrame({0, 1100, 320, 50});
    view->close();
    pf::RunLoop::main().runFor(0.1);
    EXPECT_FALSE(view->isViewable());
    // Expanding sent no event, because the banner was already viewable. An untracked banner does
    // get one when it expands.
    EXPECT_EQ(viewable(), std::vector<std::string>{"mraid.fireViewableChangeEvent(false);"});

    // A banner whose creator does not ask for it is never viewable on its own.
    EXPECT_FALSE(untracked->isViewable());
    EXPECT_TRUE(viewableScripts().empty());
}

// One place name as the page sends it, with the close area expected inside the resized container.
struct ClosePositionCase {
    const char* position;
    // In the container's own coordinates, for a container of 300 by 200.
    pf::Rect frame;
};

// Adds a parameter to the same set-up, so loadedBanner and the recorder work as in the plain
// tests.
class Y4QXMRAIDViewResizeTest : public Y4QXMRAIDViewTest, public ::testing::WithParamInterface<ClosePositionCase> {};

TEST_P(Y4QXMRAIDViewResizeTest, TheCloseAreaSitsWhereThePageAsks) {
    auto view = loadedBanner();
    tap({10, 440});
    // Set before the command, as the view asks the delegate while it handles the resize.
    recorder.grantResize = true;
    web()->navigate(std::string("mraid://setResizeProperties?width=300&height=200&offsetX=10&offsetY=-150&"
                                "customClosePosition=") +
                        GetParam().position + "&allowOffscreen=false",
                    WebNavigationType::Other);
    // The properties are stored by the first command and used by this one, so the order cannot be
    // swapped.
    web()->navigate("mraid://resize", WebNavigationType::Other);
    ASSERT_TRUE(view->resizeCloseRegion());
    EXPECT_EQ(view->resizeCloseRegion()->frame(), GetParam().frame);
}

// With a 50 by 50 area in 300 by 200, the right edge gives x 300 - 50 = 250, the middle (300 - 50)
// / 2 = 125 and (200 - 50) / 2 = 75, the bottom 200 - 50 = 150. An unknown name falls back to the
// top right.
INSTANTIATE_TEST_SUITE_P(Positions, Y4QXMRAIDViewResizeTest,
                         ::testing::Values(ClosePositionCase{"top-left", {0, 0, 50, 50}},
                                           ClosePositionCase{"top-center", {125, 0, 50, 50}},
                                           ClosePositionCase{"top-right", {250, 0, 50, 50}},
                                           ClosePositionCase{"center", {125, 75, 50, 50}},
                                           ClosePositionCase{"bottom-left", {0, 150, 50, 50}},
                                           ClosePositionCase{"bottom-right", {250, 150, 50, 50}},
                                           ClosePositionCase{"nowhere", {250, 0, 50, 50}}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Test names in gtest may hold only letters, digits and underscores,
                             // so "top-left" cannot be used as it stands.
                             return corvo::test::caseName(p.position);
                         });

TEST_F(Y4QXMRAIDViewTest, ResizeAsksTheDelegateAndKeepsOneContainer) {
    auto view = loadedBanner();
    tap({10, 440});
    web()->navigate("mraid://setResizeProperties?width=320&height=100&offsetX=0&offsetY=-50&"
                    "customClosePosition=bottom-right&allowOffscreen=true",
                    WebNavigationType::Other);
    // Without an answer, or with a refusal, nothing happens and the page hears nothing.
    web()->navigate("mraid://resize", WebNavigationType::Other);
    recorder.grantResize = false;
    web()->navigate("mraid://resize", WebNavigationType::Other);
    // Both attempts reached the delegate with the same rectangle: the ad's y of 430 plus the
    // offset of -50 gives 380.
    EXPECT_EQ(recorder.resizeAsks, (std::vector<pf::Rect>(2, {0, 380, 320, 100})));
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    EXPECT_TRUE(scriptsOf(web()).empty());

    recorder.grantResize = true;
    web()->navigate("mraid://resize", WebNavigationType::Other);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kResized);
    ASSERT_TRUE(view->resizeView());
    // The container sits in the root view, not in the banner, so it may be larger than the ad's
    // own place. The web view fills it from its origin.
    EXPECT_EQ(view->resizeView()->superview(), root->view());
    EXPECT_EQ(view->resizeView()->frame(), (pf::Rect{0, 380, 320, 100}));
    EXPECT_EQ(web()->superview(), view->resizeView());
    EXPECT_EQ(web()->frame(), (pf::Rect{0, 0, 320, 100}));
    // Bottom right of 320 by 100: 320 - 50 = 270 and 100 - 50 = 50.
    EXPECT_EQ(view->resizeCloseRegion()->frame(), (pf::Rect{270, 50, 50, 50}));
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.fireStateChangeEvent('resized');",
                                                          "mraid.setCurrentPosition(0,380,320,100);"}));

    // Granted again: the same container and close area, moved.
    auto container = view->resizeView();
    auto closeArea = view->resizeCloseRegion();
    web()->navigate("mraid://setResizeProperties?width=200&height=60&offsetX=0&offsetY=0&"
                    "customClosePosition=center&allowOffscreen=true",
                    WebNavigationType::Other);
    web()->navigate("mraid://resize", WebNavigationType::Other);
    EXPECT_EQ(view->resizeView(), container);
    EXPECT_EQ(view->resizeCloseRegion(), closeArea);
    EXPECT_EQ(container->frame(), (pf::Rect{0, 430, 200, 60}));
    // Centred in 200 by 60: (200 - 50) / 2 = 75 and (60 - 50) / 2 = 5.
    EXPECT_EQ(closeArea->frame(), (pf::Rect{75, 5, 50, 50}));

    // A move of the ad moves its container.
    view->setFrame({0, 400, 320, 50});
    // The offset is kept relative to the ad: 400 + 0 gives y 400, and the size stays that of the
    // last resize.
    EXPECT_EQ(container->frame(), (pf::Rect{0, 400, 200, 60}));

    // A tap on the close area puts the ad back.
    web()->scripts.clear();
    recorder.calls.clear();
    // Closing a resize takes the container out of the root view and returns the web view at the
    // banner's size. The position told is the moved one, y 400, not the place the ad had when it
    // was resized.
    closeArea->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    EXPECT_FALSE(view->resizeView());
    EXPECT_FALSE(container->superview());
    EXPECT_EQ(web()->superview(), view);
    EXPECT_EQ(web()->frame(), (pf::Rect{0, 0, 320, 50}));
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.fireStateChangeEvent('default');",
                                                          "mraid.setCurrentPosition(0,400,320,50);"}));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"didClose"});
}

// One set of properties that must be refused, with a name for the test.
struct BadSizeCase {
    // Used directly as the test name, so letters and digits only.
    const char* label;
    const char* query; // the properties a page sends itself, past its script's checks
};

class Y4QXMRAIDViewBadSizeTest : public Y4QXMRAIDViewTest, public ::testing::WithParamInterface<BadSizeCase> {};

TEST_P(Y4QXMRAIDViewBadSizeTest, IsRefusedWithAnErrorAndTheLastGoodSizeStays) {
    auto view = loadedBanner();
    tap({10, 440});
    recorder.grantResize = true;
    // A good size first, so there is something for the refused one to leave in place.
    web()->navigate("mraid://setResizeProperties?width=320&height=100&offsetX=0&offsetY=-50&"
                    "customClosePosition=top-right&allowOffscreen=true",
                    WebNavigationType::Other);
    web()->scripts.clear();
    web()->navigate(std::string("mraid://setResizeProperties?") + GetParam().query +
                        "&customClosePosition=top-right&allowOffscreen=true",
                    WebNavigationType::Other);
    const auto scripts = scriptsOf(web());
    // Exactly one script, an error naming the command. The wording of the message is left open, as
    // it may differ by case.
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].rfind("mraid.fireErrorEvent(", 0), 0u) << scripts[0];
    EXPECT_NE(scripts[0].find("'mraid.setResizeProperties'"), std::string::npos);
    web()->navigate("mraid://resize", WebNavigationType::Other);
    // The resize still works, with the earlier size: 430 - 50 = 380 and 320 by 100. Nothing of the
    // refused properties may be stored, not even the fields that were fine.
    EXPECT_EQ(recorder.resizeAsks, (std::vector<pf::Rect>{{0, 380, 320, 100}}));
}

// NaN needs its own care, because every ordering comparison with it is false and a check such as
// "larger than the limit" lets it through. 1e30 is a valid double, but turning it into an int is
// undefined in C++. 100000 is an ordinary number that is simply wider than the screen.
INSTANTIATE_TEST_SUITE_P(Sizes, Y4QXMRAIDViewBadSizeTest,
                         ::testing::Values(BadSizeCase{"hugeWidth", "width=1e30&height=100&offsetX=0&offsetY=0"},
                                           BadSizeCase{"negativeWidth", "width=-1&height=100&offsetX=0&offsetY=0"},
                                           BadSizeCase{"notANumber", "width=320&height=NaN&offsetX=0&offsetY=0"},
                                           BadSizeCase{"infinite", "width=320&height=Infinity&offsetX=0&offsetY=0"},
                                           BadSizeCase{"pastTheScreen", "width=100000&height=100&offsetX=0&offsetY=0"},
                                           BadSizeCase{"hugeOffset", "width=320&height=100&offsetX=1e30&offsetY=0"},
                                           BadSizeCase{"text", "width=wide&height=100&offsetX=0&offsetY=0"}),
                         [](const auto& info) { return std::string(info.param.label); });

// How the expanded screen is presented over the app, by system version: before 8.0 over the whole
// screen (the app's navigation controller marked for the current context), from 8.0 over the
// current context, where the app stays drawn beneath the ad.
struct ExpandPresentationCase {
    const char* label;
    const char* systemVersion;
    // True when the ad is expected over the current context, with the app still drawn beneath it.
    bool over;
};

class Y4QXMRAIDViewExpandPresentationTest : public Y4QXMRAIDViewTest,
                                            public ::testing::WithParamInterface<ExpandPresentationCase> {};

TEST_P(Y4QXMRAIDViewExpandPresentationTest, TheExpandedScreenCoversTheAppOrLetsItShowBeneath) {
    const auto& c = GetParam();
    // Changes the version in a copy of the current facts and leaves the rest, such as the screen
    // size, as it was. It has to be set before the ad expands.
    auto device = pf::Device::current();
    device.systemVersion = c.systemVersion;
    pf::Device::setFacts(device);
    // Puts the root inside a navigation controller, since before 8.0 the style of that controller
    // is changed too.
    auto navigation = pf::ViewController::make<pf::NavigationController>(root);
    navigation->setNavigationBarHidden(true); // as the app's
    window->setRootViewController(navigation);
    auto view = loadedBanner();
    tap({10, 440});
    web()->navigate("mraid://expand", WebNavigationType::Other);
    ASSERT_TRUE(view->modalVC());
    const auto& modal = *view->modalVC();
    // The view beneath is hidden by the presentation itself, so the transition has to be over
    // before this is read.
    pf::RunLoop::main().runFor(1);
    EXPECT_EQ(navigation->view()->isHidden(), !c.over) << "the app beneath the expanded ad";
    EXPECT_EQ(modal.modalPresentationStyle(),
              c.over ? pf::ModalPresentationStyle::OverCurrentContext : pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(modal.modalTransitionStyle(),
              c.over ? pf::ModalTransitionStyle::CoverVertical : pf::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(modal.definesPresentationContext(), c.over);
    EXPECT_EQ(modal.providesPresentationContextTransitionStyle(), c.over);
    // The marks are crossed: before 8.0 the ad's controller is full screen and the navigation
    // controller carries CurrentContext, from 8.0 the ad's controller carries the context style
    // and the navigation controller keeps FullScreen.
    EXPECT_EQ(navigation->modalPresentationStyle(),
              c.over ? pf::ModalPresentationStyle::FullScreen : pf::ModalPresentationStyle::CurrentContext);

    view->closeEventRegion()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    pf::RunLoop::main().runFor(1);
    // Whichever way it was presented, closing must leave the app's view showing.
    EXPECT_FALSE(navigation->view()->isHidden());
    EXPECT_EQ(web()->superview(), view);
}

// 8.0 itself belongs to the newer side, so the limit is "at least 8.0".
INSTANTIATE_TEST_SUITE_P(SystemVersions, Y4QXMRAIDViewExpandPresentationTest,
                         ::testing::Values(ExpandPresentationCase{"before8", "7.1", false},
                                           ExpandPresentationCase{"from8", "8.0", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Y4QXMRAIDViewTest, AResizeThatMayNotGoOffscreenIsMovedOntoTheScreen) {
    auto view = loadedBanner();
    tap({10, 440});
    recorder.grantResize = true;
    // Sent past the page's script, which would have moved it itself.
    // On the 768 x 1024 screen, with the ad at (0, 430).
    web()->navigate("mraid://setResizeProperties?width=320&height=200&offsetX=-40&offsetY=700&"
                    "customClosePosition=top-right&allowOffscreen=false",
                    WebNavigationType::Other);
    web()->navigate("mraid://resize", WebNavigationType::Other);
    // The properties ask for (-40, 1130). The rectangle is moved, not shrunk: x goes up to 0 and y
    // down to 1024 - 200 = 824. The delegate is asked with the moved rectangle.
    EXPECT_EQ(recorder.resizeAsks, (std::vector<pf::Rect>{{0, 824, 320, 200}}));
}

TEST_F(Y4QXMRAIDViewTest, AResizeThatWouldPutItsCloseAreaOffTheScreenIsRefusedWithAnError) {
    auto view = loadedBanner();
    tap({10, 440});
    recorder.grantResize = true;
    // Sent past the page's script: the whole screen, 50 points to the left, with the ad at (0, 430).
    web()->navigate("mraid://setResizeProperties?width=768&height=1024&offsetX=-50&offsetY=-430&"
                    "customClosePosition=top-left&allowOffscreen=true",
                    WebNavigationType::Other);
    // Leaves only what the resize itself sends; the check is made there, not when the properties
    // are stored.
    web()->scripts.clear();
    web()->navigate("mraid://resize", WebNavigationType::Other);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    EXPECT_TRUE(recorder.resizeAsks.empty()) << "the app is not even asked";
    EXPECT_FALSE(view->resizeView());
    const auto scripts = scriptsOf(web());
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "mraid.fireErrorEvent('close event region will not appear entirely onscreen',"
                          "'mraid.resize');");
    // The same rectangle with its close area at the top right, on the screen, is granted.
    web()->navigate("mraid://setResizeProperties?width=768&height=1024&offsetX=-50&offsetY=-430&"
                    "customClosePosition=top-right&allowOffscreen=true",
                    WebNavigationType::Other);
    web()->navigate("mraid://resize", WebNavigationType::Other);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kResized);
    EXPECT_EQ(recorder.resizeAsks, (std::vector<pf::Rect>{{-50, 0, 768, 1024}}));
    // Converted out of the container to see where the user finds it: -50 + 768 - 50 = 668, wholly
    // on the screen although the container is not.
    EXPECT_EQ(view->resizeCloseRegion()->convertRectToView(view->resizeCloseRegion()->bounds(), nullptr),
              (pf::Rect{668, 0, 50, 50}));
}

TEST_F(Y4QXMRAIDViewTest, ExpandingAResizedAdClearsItsContainer) {
    auto view = loadedBanner();
    tap({10, 440});
    recorder.grantResize = true;
    web()->navigate("mraid://setResizeProperties?width=320&height=100&offsetX=0&offsetY=0&"
                    "customClosePosition=top-right&allowOffscreen=true",
                    WebNavigationType::Other);
    web()->navigate("mraid://resize", WebNavigationType::Other);
    // Keeps the container alive, so its lost superview can be checked after the view has dropped
    // it.
    auto container = view->resizeView();
    web()->navigate("mraid://expand", WebNavigationType::Other);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kExpanded);
    EXPECT_FALSE(container->superview());
    EXPECT_FALSE(view->resizeCloseRegion());
    view->close();
    // Closing goes to the default state, not back to the resized one.
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(web()->superview(), view);
}

// A raw resize command while expanded skips the page script's own check: the native side refuses it
// too, so the expanded screen keeps a close that brings the banner back.
TEST_F(Y4QXMRAIDViewTest, AResizeWhileExpandedIsRefusedAndTheCloseStillWorks) {
    auto view = loadedBanner();
    tap({10, 440});
    recorder.grantResize = true;
    // Stored while the banner is still in place, so the later refusal is due to the expanded state
    // and not to missing properties.
    web()->navigate("mraid://setResizeProperties?width=320&height=100&offsetX=0&offsetY=0&"
                    "customClosePosition=top-right&allowOffscreen=true",
                    WebNavigationType::Other);
    web()->navigate("mraid://expand", WebNavigationType::Other);
    ASSERT_EQ(view->state(), Y4QXMRAIDView::kExpanded);
    web()->scripts.clear();
    web()->navigate("mraid://resize", WebNavigationType::Other);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kExpanded);
    // The refusal comes before the delegate is asked; a granted resize would have pulled the web
    // view out of the expanded screen.
    EXPECT_TRUE(recorder.resizeAsks.empty());
    EXPECT_FALSE(view->resizeView());
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.fireErrorEvent('mraid.resize called when ad is in "
                                                          "expanded state','mraid.resize');"}));
    ASSERT_TRUE(view->closeEventRegion());
    // The same button as after a plain expansion, and it still brings the web view home.
    view->closeEventRegion()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(view->state(), Y4QXMRAIDView::kDefault);
    EXPECT_EQ(web()->superview(), view);
    EXPECT_FALSE(view->modalVC());
}

// An interstitial scrolls only when its page says, as a number and nothing else, that it is taller than
// the screen: text with more after the number, or a number past the range, is no height.
TEST_F(Y4QXMRAIDViewTest, AnInterstitialScrollsOnlyForAPageHeightThatIsANumber) {
    // On a screen 1024 high, 2000 scrolls and 500 does not. "2000px" starts with a number but goes
    // on, "1e999" is beyond the range of a double, and "null" is no number at all.
    const std::pair<const char*, bool> cases[] = {
        {"2000", true}, {"500", false}, {"2000px", false}, {"1e999", false}, {"null", false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [height, scrolls] = cases[i];
        auto ad = makeAd({0, 0, 768, 1024}, kMRAIDViewAd, true);
        // Set before finish(), because the height is asked for when the load ends.
        web(i)->scriptResult = height;
        web(i)->finish();
        EXPECT_EQ(web(i)->isScrollEnabled(), scrolls) << height;
    }
}

TEST_F(Y4QXMRAIDViewTest, AnInterstitialClosesForGoodAndSendsItsPositionTurnedInLandscape) {
    auto device = pf::Device::current();
    // Set before the ad is made, so it holds for the whole test.
    device.systemVersion = "8.1";
    pf::Device::setFacts(device);
    auto ad = makeAd({0, 0, 768, 1024}, kMRAIDViewAd, true);
    web()->finish();
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    auto scripts = scriptsOf(web());
    // An interstitial's default position is written with whole numbers, unlike a banner's six
    // decimals.
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), "mraid.setDefaultPosition(0,0,768,1024);"), scripts.end());

    // The frame stays 768 by 1024, but the page is told 1024 by 768 once the status bar is in
    // landscape.
    pf::Application::shared().setStatusBarOrientation(3);
    web()->scripts.clear();
    ad->showAsInterstitial();
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kDefault);
    // Showing changes no state, so there is no state event: just the position and the news that
    // the ad can be seen.
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.setCurrentPosition(0,0,1024,768);",
                                                          "mraid.fireViewableChangeEvent(true);"}));
    web()->scripts.clear();
    ad->close();
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kHidden);
    // The page hears that it is no longer viewable before it hears that it is hidden.
    EXPECT_EQ(scriptsOf(web()), (std::vector<std::string>{"mraid.fireViewableChangeEvent(false);",
                                                          "mraid.fireStateChangeEvent('hidden');"}));
    EXPECT_EQ(recorder.calls.back(), "didClose");
    // Hidden is final: neither another close nor another show brings the ad out of it.
    ad->close();
    ad->showAsInterstitial();
    EXPECT_EQ(ad->state(), Y4QXMRAIDView::kHidden);
}

TEST_F(Y4QXMRAIDViewTest, OrientationAndCustomCloseSettingsReachTheExpandedScreen) {
    auto view = loadedBanner();
    tap({10, 440});
    web()->navigate("mraid://useCustomClose?useCustomClose=true", WebNavigationType::Other);
    web()->navigate("mraid://expand", WebNavigationType::Other);
    // The close area is still there and can be tapped; only its picture is left out, as the page
    // draws its own.
    EXPECT_FALSE(view->closeEventRegion()->currentBackgroundImage());
    pf::RunLoop::main().runFor(1);

    // Sent once the screen is up, so it has to change a presentation already in place.
    web()->navigate("mraid://setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape",
                    WebNavigationType::Other);
    EXPECT_FALSE(view->orientationProperties()->allowOrientationChange());
    // The controller takes the new orientation at once; the turn itself waits for the run loop.
    EXPECT_EQ(view->modalVC()->preferredOrientation(), 4);
    // The screen is presented again in landscape and the page hears the new position once.
    web()->scripts.clear();
    // Cleared before the loop runs, so the list below holds what the turn caused and nothing of
    // the expansion.
    pf::RunLoop::main().runFor(1);
    EXPECT_EQ(pf::Application::shared().statusBarOrientation(), 4);
    EXPECT_EQ(root->presentedViewController(), view->modalVC());
    EXPECT_EQ(scriptsOf(web()),
              (std::vector<std::string>{"mraid.setScreenSize(1024,768);", "mraid.setCurrentPosition(0,0,768,1024);"}));
}

TEST_F(Y4QXMRAIDViewTest, TheFingerprintBarDrawsTheIndexBitsFromTheRight) {
    auto view = loadedBanner();
    // 6 is 110 in binary. Read from the right, its bits are 0, 1, 1, which is the order of the
    // marks.
    view->setFingerprintIndex(6);
    // The bar is looked for after a change of frame, so the index is set first and the height then
    // changed.
    view->setFrame({0, 430, 320, 60});
    auto bar = view->fingerprintRegion();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), web());
    EXPECT_EQ(bar->frame(), (pf::Rect{0, 0, 320, 1}));
    // Marks are 3 wide with a gap of 1, starting at the right edge: 320 - 3 = 317, then 313 and
    // 309. A set bit shows as a mark with something inside it, a clear one as an empty mark.
    ASSERT_EQ(bar->subviews().size(), 3u);
    const double xs[] = {317, 313, 309};
    const bool dotted[] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar->subviews()[i]->frame(), (pf::Rect{xs[i], 0, 3, 1}));
        EXPECT_EQ(!bar->subviews()[i]->subviews().empty(), dotted[i]);
    }
    // Index 0 takes the bar away at the next change of frame.
    view->setFingerprintIndex(0);
    view->setFrame({0, 430, 320, 50});
    EXPECT_FALSE(view->fingerprintRegion());
    EXPECT_FALSE(bar->superview());
}

TEST_F(Y4QXMRAIDViewTest, PlainInitialisersAreRefused) {
    EXPECT_THROW(Y4QXMRAIDView::init(), std::logic_error);
    // EXPECT_THROW checks the type alone, so the wording for this one is read from the caught
    // exception.
    try {
        Y4QXMRAIDView::initWithFrame({});
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "-initWithFrame is not a valid initializer for the class MRAIDView");
    }
}

} // namespace

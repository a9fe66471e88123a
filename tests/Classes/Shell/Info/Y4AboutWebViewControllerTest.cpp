/*
 * Tests a web page screen that decides for each tapped link whether to load it inside or hand it
 * to the URL opener, and that restyles the page by script once it has loaded. Some tests load real
 * pages from a local server, so clicks and computed styles come from a real web view; others use a
 * recording double and fire its events by hand. Links that leave the screen end up in a list
 * through a handler installed by the fixture. The screen's flags are set before its view is built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Shell/Info/Y4AboutWebViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"
#include "support/ShellTestEnv.h"
#include "support/SlowBuild.h"

using namespace pf;

namespace {

// Upper limit for each wait, stretched for slow builds. A wait ends as soon as its condition
// holds, so the full time is spent only when something fails.
constexpr double kWait = 60 * corvo::test::kSlowBuildFactor;

class Y4AboutWebViewControllerTest : public corvo::test::ShellTestEnv, public WebViewDelegate {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        // Keeps the address instead of opening it. The handler captures the fixture, so TearDown
        // has to replace it before the fixture is destroyed.
        UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // A window run: web links reach the desktop, here the handler.
        Application::shared().setOpensLinksOnDesktop(true);
        server.server().Get("/toys", [](const httplib::Request&, httplib::Response& res) {
            // The two links cover both routes: one is plain, the other carries the Y4Browser=TRUE
            // mark. The inline green gives the colour checks a value that differs from the one set
            // through htmlColor.
            res.set_content("<html><body><a id=in href='/more' style='color:#00ff00'>more</a>"
                            "<a id=out href='/shop?Y4Browser=TRUE'>shop</a></body></html>",
                            "text/html");
        });
        server.server().Get("/more", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><p id=p>more toys</p></body></html>", "text/html");
        });
        server.start();
    }
    void TearDown() override {
        // The screen is released while the window and the shared services are still there. The
        // settings after it are process-wide and would carry over into the next test.
        page.reset();
        UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        Reachability::setStandIn(std::nullopt);
        AlertView::resetForTests();
        ShellTestEnv::TearDown();
    }

    // Sets the flags first, because the call to view() creates the web view. The indicator becomes
    // null once a load has finished, so on return the page is ready for scripts.
    std::shared_ptr<Y4AboutWebViewController> open(bool aboutScreen, std::optional<std::string> color = {}) {
        page = Y4AboutWebViewController::initWithTitle("Toys");
        page->setIsAboutScreen(aboutScreen);
        page->setHtmlColor(color);
        window->addSubview(page->view());
        page->webView()->loadRequest(server.url("/toys"));
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !page->loadIndicator(); }, kWait));
        return page;
    }
    // Waits for the script's answer. A script error comes back as text starting with "error: " and
    // a missing answer as "timeout", so both show up in the caller's comparison. String results
    // are JSON and keep their quotes.
    std::string run(const std::string& script) {
        std::optional<std::string> out;
        page->webView()->evaluateJavaScript(script, [&](std::optional<std::string> json, std::optional<Error> error) {
            out = json ? *json : "error: " + error->message;
        });
        RunLoop::main().runUntil([&] { return out.has_value(); }, kWait);
        return out.value_or("timeout");
    }

    corvo::test::LocalHttpServer server;
    std::shared_ptr<Y4AboutWebViewController> page;
    std::vector<std::string> opened;
};

TEST_F(Y4AboutWebViewControllerTest, ToysPageKeepsLinksInsideButSendsMarkedOnesOut) {
    open(false);
    run("document.getElementById('out').click()");
    // The click only starts the navigation; the handler fills opened later, from the main loop.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !opened.empty(); }, kWait));
    EXPECT_EQ(opened, std::vector<std::string>{server.url("/shop?Y4Browser=TRUE")});
    // Links keep the page's own colour without htmlColor.
    EXPECT_EQ(run("getComputedStyle(document.getElementById('in')).color"), "\"rgb(0, 255, 0)\"");

    run("document.getElementById('in').click()");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page->webView()->url() == server.url("/more"); }, kWait));
    EXPECT_EQ(run("document.readyState == 'complete' && document.getElementById('p').textContent"), "\"more toys\"");
    // Still the one entry from the marked link: the plain one was followed inside and did not
    // reach the opener.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(Y4AboutWebViewControllerTest, HowToPlaySendsEveryTappedLinkOutAndRecoloursLinks) {
    open(true, "ff0000");
    // The colour is given without a leading #. ff0000 reads back as rgb(255, 0, 0), so it wins
    // over the green in the link's own style attribute.
    EXPECT_EQ(run("getComputedStyle(document.getElementById('in')).color"), "\"rgb(255, 0, 0)\"");
    EXPECT_EQ(run("document.body.className"), "\"ipad\"");
    // This is the plain link that stays inside on the toys page. Here the about flag alone sends
    // it out, and the web view keeps its address.
    run("document.getElementById('in').click()");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !opened.empty(); }, kWait));
    EXPECT_EQ(opened, std::vector<std::string>{server.url("/more")});
    EXPECT_EQ(page->webView()->url(), server.url("/toys"));
}

TEST_F(Y4AboutWebViewControllerTest, OfflineALeavingLinkShowsTheAlertOnly) {
    // Has to be in place before view() creates the web view, or doubles.last() would not give the
    // one this screen uses.
    corvo::test::RecordingWebView::Install doubles;
    Reachability::setStandIn(NetworkStatus::NotReachable);
    page = Y4AboutWebViewController::initWithTitle("How to play");
    page->setIsAboutScreen(true);
    page->view();
    auto web = doubles.last();
    // navigate() returns the screen's answer on whether the load may go on. A load that is not a
    // tap passes even offline, while a tapped link is refused and, with no network, ends in an
    // alert and not in the opener.
    EXPECT_TRUE(web->navigate("http://x.test/page", WebNavigationType::Other));
    EXPECT_FALSE(web->navigate("http://x.test/link", WebNavigationType::LinkClicked));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts().front()->message(), "No internet connection");
}

TEST_F(Y4AboutWebViewControllerTest, IpadBodyClassOnlyForHowToPlayOnTheIpad) {
    struct Case {
        DeviceProfile profile;
        bool about;
        bool classSet;
    };
    // The class needs both conditions: a tablet without the about flag and a phone with it each
    // get none.
    for (const Case& c : {Case{DeviceProfile::Tablet, true, true}, Case{DeviceProfile::Tablet, false, false},
                          Case{DeviceProfile::Phone, true, false}}) {
        // Each case gets its own double, so the scripts counted below belong to this screen alone.
        corvo::test::RecordingWebView::Install doubles;
        Device::setProfile(c.profile);
        auto p = Y4AboutWebViewController::initWithTitle("t");
        p->setIsAboutScreen(c.about);
        p->view();
        doubles.last()->finish();
        const auto& scripts = doubles.last()->scripts;
        // The script is compared as a whole string, so even a change of spacing or quotes in it
        // alters the count.
        EXPECT_EQ(
            std::count(scripts.begin(), scripts.end(), "document.getElementsByTagName('body')[0].className='ipad'"),
            c.classSet ? 1 : 0);
        EXPECT_FALSE(p->loadIndicator());
    }
}

TEST_F(Y4AboutWebViewControllerTest, AFailedLoadKeepsTheSpinnerAndCloseStillWorks) {
    corvo::test::RecordingWebView::Install doubles;
    page = Y4AboutWebViewController::initWithTitle("Toys");
    int closes = 0;
    page->setOnCloseBlock([&] { ++closes; });
    page->view();
    doubles.last()->start();
    doubles.last()->fail({"test", 1, "refused"});
    // A finished load clears the indicator; a failed one leaves it in place and turning.
    ASSERT_TRUE(page->loadIndicator());
    EXPECT_TRUE(page->loadIndicator()->isAnimating());
    page->close();
    page->close(); // the block ran once and was cleared
    EXPECT_EQ(closes, 1);
}

} // namespace

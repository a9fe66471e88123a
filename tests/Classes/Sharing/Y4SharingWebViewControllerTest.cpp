/*
 * Takes the sharing web screen through its appearance callbacks, once with a real web view loading
 * from a local HTTP server and once with a recording double whose load events the test fires by
 * hand. What is followed is what a load leaves behind: a viewport tag in the page, the
 * application's idle timer and the spinner. The web view is fetched only after the screen has
 * appeared.
 */
#include <gtest/gtest.h>

#include "Classes/Sharing/Y4SharingWebViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"
#include "support/ShellTestEnv.h"
#include "support/SlowBuild.h"

using namespace pf;

namespace {

class Y4SharingWebViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    std::shared_ptr<Y4SharingWebViewController> show() {
        auto screen = pf::ViewController::make<Y4SharingWebViewController>();
        window->addSubview(screen->view());
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        return screen;
    }
    // Makes the asynchronous script call blocking by running the main loop until the callback
    // fills out. An error, or a script that gives no JSON, leaves out empty, so the call waits for
    // the whole limit and returns "none".
    std::string run(WebView& web, const std::string& script) {
        std::optional<std::string> out;
        web.evaluateJavaScript(script, [&](std::optional<std::string> json, std::optional<Error>) { out = json; });
        RunLoop::main().runUntil([&] { return out.has_value(); }, 60 * corvo::test::kSlowBuildFactor);
        return out.value_or("none");
    }
};

TEST_F(Y4SharingWebViewControllerTest, OnThePadALoadedPageGetsTheScreenWidthAsViewport) {
    corvo::test::LocalHttpServer server;
    server.server().Get("/auth", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>t</title></head><body>sign in</body></html>", "text/html");
    });
    server.start();
    auto screen = show();
    auto web = screen->webView();
    EXPECT_EQ(web->frame(), Rect(0, 44, 540, 576));
    web->loadRequest(server.url("/auth"));
    // The viewport appears once the page has finished loading.
    std::string viewport = "null";
    // A page without the tag answers null and is asked again, at most 600 times. Another answer,
    // "none" included, ends the loop and is judged below.
    for (int i = 0; i < 600 && viewport == "null"; ++i)
        viewport = run(*web, "(function(){var m = document.querySelector('meta[name=viewport]');"
                             "return m ? m.content : null})()");
    // The answer is JSON, so the string keeps its quotes. 540 is the width of the frame checked
    // above.
    EXPECT_EQ(viewport, "\"width=540\"");
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(screen->spinner()->isAnimating());

    // A second appearance builds nothing new.
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->webView(), web);
}

TEST_F(Y4SharingWebViewControllerTest, PhonesGetNoViewportAndFailuresStopTheSpinner) {
    corvo::test::RecordingWebView::Install doubles;
    Device::setProfile(DeviceProfile::Phone);
    auto screen = show();
    auto web = doubles.last();
    web->start();
    EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
    web->finish();
    EXPECT_TRUE(web->scripts.empty());
    // The first load has finished, so a second start gives the failure something to undo.
    web->start();
    web->fail({"test", 1, "refused"});
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(screen->spinner()->isAnimating());

    screen->onClosePress();
    EXPECT_EQ(web->stops, 1);
    // Leaving restores the idle timer it found and lets go of the page.
    Application::shared().setIdleTimerDisabled(true);
    screen->viewWillDisappear(false);
    // The test has just set the timer to true, so false here has to come from viewWillDisappear.
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(web->delegate(), nullptr);
}

} // namespace

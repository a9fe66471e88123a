/*
 * Sends clicks through the destination agent and checks where each one ends: the app store, the
 * in-app browser or nowhere. A loopback route redirects from hop to hop, so a test picks the
 * length of the chain through target and reads the number of requests from hits. The agent's state
 * is read straight after displayDestinationForURL, so the tests count on that call to finish
 * resolving the click before it returns. The outcome is then read from the application's opened
 * URLs, the desktop link recorder or the presented browser.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/S2S/Y4AdDestinationDisplayAgent.h"
#include "support/DesktopLinks.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"

namespace {

class Y4AdDestinationDisplayAgentTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        // /hop/N redirects to /hop/N+1 until N reaches the "to" value, which answers 200.
        server.server().Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            ++hits;
            if (n < target)
                res.set_redirect("/hop/" + std::to_string(n + 1));
            else
                res.set_content("landed", "text/plain");
        });
        server.start();
        links.emplace();
        agent = Y4AdDestinationDisplayAgent::agentWithDelegate(nullptr);
        agent->setAppStoreUrl("https://store.test/app/1");
    }
    void TearDown() override {
        // The agent goes first, while the link recorder and the UI environment it works with still
        // stand.
        agent.reset();
        links.reset();
        UiTestEnv::TearDown();
    }
    std::optional<corvo::test::DesktopLinks> links;
    std::shared_ptr<Y4AdDestinationDisplayAgent> agent;
    corvo::test::LocalHttpServer server;
    // Atomic because the route's handler counts on a server thread while the test reads on its
    // own.
    std::atomic<int> hits{0};
    // The hop that answers 200. It is a plain int read by the handler, so set it before the click
    // starts.
    int target = 0;
};

TEST_F(Y4AdDestinationDisplayAgentTest, AClickFollowsItsRedirectsSilentlyThenOpensTheStore) {
    target = 3;
    agent->displayDestinationForURL(server.url("/hop/0"));
    EXPECT_TRUE(agent->stop());
    // Hops 0, 1 and 2 redirect and hop 3 lands, which gives three redirects but four requests.
    EXPECT_EQ(agent->nRecirect(), 3);
    EXPECT_EQ(hits.load(), 4);
    EXPECT_EQ(pf::Application::shared().openedURLs(), std::vector<std::string>{"https://store.test/app/1"});
    EXPECT_EQ(links->opened(), std::vector<std::string>{"https://store.test/app/1"}) << "opened once";
}

// While the click resolves the window is covered by the progress overlay, which goes with the answer.
TEST_F(Y4AdDestinationDisplayAgentTest, TheWaitShowsTheProgressOverlay) {
    auto window = pf::View::make<pf::Window>();
    window->setRootViewController(pf::ViewController::make<pf::ViewController>());
    window->makeKeyAndVisible();
    target = 2;
    std::shared_ptr<pf::View> seen;
    // Posted before the click because displayDestinationForURL runs the main loop while it waits;
    // once it returns the overlay is already gone. The captured pointer keeps the view alive for
    // the checks below.
    pf::RunLoop::main().post([&] { seen = agent->progressOverlay(); });
    agent->displayDestinationForURL(server.url("/hop/0"));
    ASSERT_TRUE(seen) << "the overlay stands while the click resolves";
    EXPECT_EQ(seen->frame(), window->bounds());
    EXPECT_FALSE(seen->superview()) << "and goes with the answer";
    EXPECT_FALSE(agent->progressOverlay());
}

TEST_F(Y4AdDestinationDisplayAgentTest, EndlessRedirectsStopTheWaitAfterNineAndFailuresStillOpenTheStore) {
    target = 1000;
    agent->displayDestinationForURL(server.url("/hop/0"));
    EXPECT_EQ(agent->nRecirect(), 10);
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), 1u);

    // The 9 is appended to the port's digits: 41234 becomes 412349, which is above 65535, so no
    // connection can be made.
    agent->displayDestinationForURL("http://127.0.0.1:" + std::to_string(server.port()) + "9/closed");
    EXPECT_TRUE(agent->stop());
    agent->displayDestinationForURL("ftp://files.test/x");
    // One store opening for each of the three clicks: the endless chain, the unreachable address
    // and the ftp link.
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), 3u);
}

TEST_F(Y4AdDestinationDisplayAgentTest, WithoutAStoreUrlTheClickOpensTheBrowserAndTelephoneLinksNothing) {
    corvo::test::RecordingWebView::Install install;
    auto window = pf::View::make<pf::Window>();
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    agent->setAppStoreUrl("");
    agent->setFingerprintIndex(3);
    agent->displayDestinationForURL("tel:555");
    EXPECT_FALSE(root->presentedViewController());
    agent->displayDestinationForURL("https://127.0.0.1:9/shop/");
    ASSERT_TRUE(agent->browser());
    EXPECT_EQ(root->presentedViewController(), agent->browser());
    // The fingerprint region is looked for after the loop has had a second to run, not directly
    // after the click.
    pf::RunLoop::main().runFor(1);
    EXPECT_TRUE(agent->browser()->fingerprintRegion());
    EXPECT_TRUE(pf::Application::shared().openedURLs().empty());
}

} // namespace

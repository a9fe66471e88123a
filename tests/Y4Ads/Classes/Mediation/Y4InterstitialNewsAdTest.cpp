/*
 * Takes the shared news interstitial from the channel request to its dismissal, with a local HTTP
 * server as the channel and a recording web view as the page. A request makes the server's handler
 * store the query and send back m_answer; the ad then either reports a failure or creates a web
 * view, whose load the test ends by hand with finish() or fail(). The provider's reports collect
 * in Controller::calls, and the tests compare their exact order. Because the ad is one shared
 * instance, the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "AdsTestEnv.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialNewsAd.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"

namespace {

using corvo::test::AdsTestEnv;
using corvo::test::RecordingWebView;
using nlohmann::json;

// Records the provider's reports as short words in the order they come. parent stays null until a
// test sets it, which is how the refusal to display without a presenting controller is reached.
struct Controller : Y4InterstitialAdsDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<pf::ViewController> parent;
    void interstitalAdReady(Y4InterstitialAdsProviderBase&) override { calls.push_back("ready"); }
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override { calls.push_back("failed"); }
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override { calls.push_back("dismissed"); }
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override { calls.push_back("willBeShown"); }
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override { calls.push_back("shown"); }
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return parent; }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override { return false; }
};

class Y4InterstitialNewsAdTest : public AdsTestEnv {
protected:
    // The reset precedes the first use of ad(), so the delegate is attached to the instance the
    // test goes on to use. The route is in place before the server starts.
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4InterstitialNewsAd::resetForTests();
        m_server.server().Get("/channel", [this](const httplib::Request& req, httplib::Response& res) {
            // httplib runs handlers on its own threads, while answer() changes m_answer from the
            // test's thread.
            std::lock_guard lock(m_mutex);
            // target still holds the query string, so a test can check that the path is followed
            // by "?".
            m_queries.push_back(req.target);
            res.set_content(m_answer, "application/json");
        });
        m_server.start();
        ad()->setDelegate(&m_controller);
    }
    // The server stops first because its handler captures this fixture and writes to its members.
    void TearDown() override {
        m_server.stop();
        Y4InterstitialNewsAd::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
        AdsTestEnv::TearDown();
    }
    static std::shared_ptr<Y4InterstitialNewsAd> ad() { return Y4InterstitialNewsAd::sharedNewsAd(); }
    void answer(const std::string& body) {
        std::lock_guard lock(m_mutex);
        m_answer = body;
    }
    // Without this call the ad has no url to ask, and requestNewAd() returns false.
    void configureChannel() {
        setAdAttributes({{"y4Interstitials", {{"url", m_server.url("/channel")}, {"channelId", "7"}}}});
    }
    // Requests and waits for the provider's first report or the page's load.
    void requestAndWait() {
        // A failed ASSERT leaves only this helper, so the calling test still runs its own checks.
        ASSERT_TRUE(ad()->requestNewAd());
        // A report left over from an earlier request would end the wait at once, so a test that
        // asks again clears calls first.
        pf::RunLoop::main().runUntil([&] { return !m_controller.calls.empty() || m_web.last(); });
    }

    corvo::test::LocalHttpServer m_server;
    RecordingWebView::Install m_web;
    Controller m_controller;
    std::mutex m_mutex;
    std::string m_answer;
    std::vector<std::string> m_queries;
};

TEST_F(Y4InterstitialNewsAdTest, ChannelQueryJoinsTheUrlAndCarriesTheOptOutOnlyWhenSet) {
    struct Case {
        std::string url;
        bool optOut;
        std::string prefix;
    };
    for (const auto& c : {Case{"http://h/c", false, "http://h/c?"}, Case{"http://h/c?a=1", true, "http://h/c?a=1&"}}) {
        SCOPED_TRACE(c.url);
        Y4AdManager::setAdTrackingDisabled(c.optOut);
        const std::string url = Y4InterstitialNewsAd::channelRequestUrl(c.url);
        // rfind with position 0 can match only at the start, so a result of 0 means that url
        // begins with the prefix.
        EXPECT_EQ(url.rfind(c.prefix, 0), 0u) << url;
        EXPECT_EQ(url.find("??"), std::string::npos);
        EXPECT_NE(url.find("&ts="), std::string::npos);
        EXPECT_EQ(url.find("iBAD") != std::string::npos, c.optOut) << url;
    }
}

// Three ways to lack a url: no attributes, a channel id alone, and an explicit null url beside a
// valid id.
TEST_F(Y4InterstitialNewsAdTest, NoChannelInTheConfigurationRequestsNothing) {
    EXPECT_FALSE(ad()->requestNewAd());
    setAdAttributes({{"y4Interstitials", {{"channelId", "7"}}}});
    EXPECT_FALSE(ad()->requestNewAd());
    EXPECT_FALSE(ad()->requestNewAdWithUrlAndChannelId(std::nullopt, "7"));
}

TEST_F(Y4InterstitialNewsAdTest, ANewsItemIsPreloadedShownOverTheParentAndDismissed) {
    configureChannel();
    answer(json{{"newsId", "n1"},
                {"fullScreenNewsHtmlUrl", "http://127.0.0.1:9/news/index.html"},
                {"appId", "a1"},
                {"newsContainerSha1", "other"}}
               .dump());
    // "abc" differs from the "other" in the answer, so the page must not come from the cached
    // index.
    m_grid->setNewsZIPIndexSHA1(std::string("abc"));
    requestAndWait();
    ASSERT_TRUE(ad()->newsAdView());
    ASSERT_EQ(m_queries.size(), 1u);
    EXPECT_EQ(m_queries[0].rfind("/channel?", 0), 0u);
    EXPECT_EQ(ad()->appId(), "a1");
    EXPECT_TRUE(ad()->newsAdView()->doNotLoadNewsFromCachedIndexHTML()) << "the answer names another container";
    // The view exists as soon as the answer is read, but the ad is ready only after its page has
    // finished.
    EXPECT_FALSE(ad()->isAdReady());
    ASSERT_EQ(m_web.last()->loads.size(), 1u);
    EXPECT_EQ(m_web.last()->loads[0].rfind("http://127.0.0.1:9/news/index.html?", 0), 0u) << m_web.last()->loads[0];

    m_web.last()->finish();
    EXPECT_TRUE(ad()->isAdReady());
    EXPECT_EQ(m_controller.calls, std::vector<std::string>{"ready"});

    // A refused display must not use up the ad: it stays ready and is shown below once a parent
    // exists.
    EXPECT_FALSE(ad()->displayAd()) << "no parent to present from";
    EXPECT_TRUE(ad()->isAdReady());

    m_controller.parent = pf::ViewController::make<pf::ViewController>();
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
    window->setRootViewController(m_controller.parent);
    window->makeKeyAndVisible();
    // Taken before the display so that the same screen can be compared with the presented one and
    // then closed.
    auto screen = ad()->newsAdView();
    ASSERT_TRUE(ad()->displayAd());
    EXPECT_EQ(m_controller.parent->presentedViewController(), screen);
    EXPECT_EQ(screen->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(screen->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    // Display already uses up the ready state and the app id, before the screen is closed.
    EXPECT_FALSE(ad()->isAdReady());
    EXPECT_FALSE(ad()->appId());
    screen->didCloseDialogForHTMLNewsView();
    EXPECT_FALSE(ad()->newsAdView());
    EXPECT_EQ(m_controller.calls, (std::vector<std::string>{"ready", "willBeShown", "dismissed"}));
}

// Both hashes are "abc", the counterpart to the mismatch above. The answer also leaves out newsId
// and appId, which does not stop the view from being made.
TEST_F(Y4InterstitialNewsAdTest, TheConfigurationsContainerIsUsedWhenTheAnswerNamesIt) {
    configureChannel();
    answer(json{{"fullScreenNewsHtmlUrl", "http://127.0.0.1:9/news/index.html"}, {"newsContainerSha1", "abc"}}.dump());
    m_grid->setNewsZIPIndexSHA1(std::string("abc"));
    requestAndWait();
    ASSERT_TRUE(ad()->newsAdView());
    EXPECT_FALSE(ad()->newsAdView()->doNotLoadNewsFromCachedIndexHTML());
}

TEST_F(Y4InterstitialNewsAdTest, BadAnswersAndFailedPagesFail) {
    configureChannel();
    // The first body cannot be parsed; the second is valid JSON but names no page url. Both fail
    // before a page is ready, and the same instance accepts the next request.
    for (const std::string& body : {std::string("not json"), json{{"appId", "x"}}.dump()}) {
        SCOPED_TRACE(body);
        m_controller.calls.clear();
        answer(body);
        requestAndWait();
        EXPECT_EQ(m_controller.calls, std::vector<std::string>{"failed"});
        EXPECT_FALSE(ad()->isAdReady());
    }
    m_controller.calls.clear();
    answer(json{{"fullScreenNewsHtmlUrl", "http://127.0.0.1:9/news/index.html"}}.dump());
    requestAndWait();
    ASSERT_TRUE(m_web.last());
    // Here the answer was good and only the page fails. The view is kept and marked with
    // isLoadError(), yet the ad never becomes ready.
    m_web.last()->fail(pf::Error{pf::kWebViewErrorDomain, 1, "refused"});
    EXPECT_EQ(m_controller.calls, std::vector<std::string>{"failed"});
    EXPECT_TRUE(ad()->newsAdView()->isLoadError());
    EXPECT_FALSE(ad()->isAdReady());
}

} // namespace

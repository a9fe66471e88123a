/*
 * Drives the opening of links from a shown HTML news screen against a local server whose /r/N
 * pages redirect to the next number. shownScreen() loads a news page, reports it finished and
 * presents it; the tests then hand links to openUrlWithY4InAppRedirect() and read three traces:
 * the requests the server saw, the URLs opened outside, and the state of the screen. Its result is
 * true where the link is dealt with at once and false where a redirect is being followed, so those
 * tests wait for the opened list to fill. Store links take a separate path through a scripted
 * product sheet.
 */
#include "NewsTestEnv.h"

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Promo/News/Y4HTMLNewsViewController.h"

using corvo::test::RecordingWebView;
using nlohmann::json;

namespace {

const std::string kStoreLink = "https://apps.tabletstore.example/app/id123456789";

class Y4NewsLinkOpenerTest : public newstest::NewsTestEnv {
protected:
    void SetUp() override {
        NewsTestEnv::SetUp();
        // /r/N redirects to /r/N+1 on the backend; /out leaves it.
        m_server.server().Get(R"(/r/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            {
                // The server answers on its own threads while the test reads the list, so both
                // sides take the mutex. The inner block releases it before the response is built.
                std::lock_guard lock(m_hopsMutex);
                m_hops.push_back(n);
            }
            if (n == m_leaveAt)
                res.set_redirect("http://elsewhere.example/landing?from=" + std::to_string(n));
            else
                res.set_redirect("/r/" + std::to_string(n + 1));
        });
    }
    // A shown HTML news screen whose page has loaded.
    std::shared_ptr<Y4HTMLNewsViewController> shownScreen() {
        auto item = Y4NewsItem::newsItemWithDictionary(json{{"fullScreenNewsHtmlUrl", base() + "/news/page.html"}});
        auto screen = Y4HTMLNewsViewController::initWithNewsItem(item);
        screen->loadWebViewNews();
        // The recording web view reports a load only when told to; without this call the screen
        // would be presented with its page still loading.
        std::static_pointer_cast<RecordingWebView>(screen->htmlWebView())->finish();
        m_host = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(m_host);
        m_host->presentViewController(screen, false);
        return screen;
    }
    // Returns a copy made under the lock, so a comparison can't race with a request still coming
    // in.
    std::vector<int> hops() {
        std::lock_guard lock(m_hopsMutex);
        return m_hops;
    }

    std::shared_ptr<pf::ViewController> m_host;
    // The chains begin at 1, so the default of 0 matches no hop and the redirects go on until the
    // opener stops them.
    int m_leaveAt = 0;
    std::mutex m_hopsMutex;
    std::vector<int> m_hops;
};

TEST_F(Y4NewsLinkOpenerTest, ARedirectChainIsCutAtTheSixthRequest) {
    start();
    auto screen = shownScreen();
    EXPECT_FALSE(screen->openUrlWithY4InAppRedirect(base() + "/r/1"));
    EXPECT_TRUE(screen->activityView()) << "the busy overlay while following";
    // The second call starts no chain of its own: the hops checked below hold 1 to 5 once, with no
    // second 1.
    EXPECT_FALSE(screen->openUrlWithY4InAppRedirect(base() + "/r/1")) << "one redirect at a time";
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(hops(), (std::vector<int>{1, 2, 3, 4, 5})) << "five requests go out";
    EXPECT_EQ(opened, std::vector<std::string>{base() + "/r/6"}) << "the sixth URL is opened, not requested";
    EXPECT_EQ(screen->links().redirectCount(), 6);
    EXPECT_FALSE(screen->activityView());
    EXPECT_TRUE(screen->didCloseView());
}

TEST_F(Y4NewsLinkOpenerTest, AChainThatLeavesTheBackendStopsThere) {
    start();
    m_leaveAt = 2;
    auto screen = shownScreen();
    screen->openUrlWithY4InAppRedirect(base() + "/r/1");
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    // /r/2 answers with an address on another host. That address is opened as it is and never
    // requested, so the hops end at 2.
    EXPECT_EQ(hops(), (std::vector<int>{1, 2}));
    EXPECT_EQ(opened, std::vector<std::string>{"http://elsewhere.example/landing?from=2"});
}

TEST_F(Y4NewsLinkOpenerTest, TheNoRedirectMarkerInAnyCaseOpensAtOnce) {
    start();
    auto screen = shownScreen();
    const std::string link = base() + "/r/1?Y4NoRedirectInApp=1";
    EXPECT_FALSE(Y4NewsLinkOpener::isRedirectUrl(link));
    EXPECT_TRUE(Y4NewsLinkOpener::isRedirectUrl(base() + "/r/1"));
    // The backend address counts only as the link's own address; carried in the query of another
    // host it doesn't make the link a redirect.
    EXPECT_FALSE(Y4NewsLinkOpener::isRedirectUrl("http://ads.example/?u=" + base() + "/r/1"));
    EXPECT_TRUE(screen->openUrlWithY4InAppRedirect(link));
    EXPECT_EQ(opened, std::vector<std::string>{link});
    EXPECT_TRUE(hops().empty());
}

TEST_F(Y4NewsLinkOpenerTest, StoreLinks) {
    start();
    // Without store support (this desktop), a store link closes the screen and opens outside.
    auto screen = shownScreen();
    EXPECT_TRUE(screen->openUrlWithY4InAppRedirect(kStoreLink));
    EXPECT_EQ(opened, std::vector<std::string>{kStoreLink});
    EXPECT_TRUE(screen->didCloseView());

    // With a sheet, "y4inapp=0" still goes outside.
    pf::StoreProductSheet::setScript({true, true, 0});
    opened.clear();
    screen = shownScreen();
    screen->openUrlWithY4InAppRedirect(kStoreLink + "?Y4InApp=0");
    EXPECT_EQ(opened, std::vector<std::string>{kStoreLink + "?Y4InApp=0"});
    EXPECT_FALSE(screen->hasAppStoreViewActive());
}

TEST_F(Y4NewsLinkOpenerTest, AStoreSheetThatNeverLoadsTimesOutAfterThirtySeconds) {
    start();
    pf::StoreProductSheet::setScript({true, std::nullopt, 0});
    auto screen = shownScreen();
    EXPECT_TRUE(screen->openUrlWithY4InAppRedirect(kStoreLink));
    EXPECT_TRUE(screen->hasAppStoreViewActive());
    EXPECT_FALSE(screen->didCloseView());
    // 29.9 s and then 0.2 s more put the two checks at 29.9 and 30.1 s, one on each side of the 30
    // s limit.
    runFor(29.9);
    EXPECT_TRUE(opened.empty());
    runFor(0.2);
    EXPECT_EQ(opened, std::vector<std::string>{kStoreLink});
    EXPECT_TRUE(screen->didCloseView());
    EXPECT_FALSE(screen->hasAppStoreViewActive());
}

TEST_F(Y4NewsLinkOpenerTest, ALoadedSheetIsShownOverTheScreenUnlessItBeganToClose) {
    start();
    pf::StoreProductSheet::setScript({true, true, 1});
    auto screen = shownScreen();
    screen->openUrlWithY4InAppRedirect(kStoreLink);
    runFor(1.1);
    // The scripted sheet loads after 1 s, so 1.1 s is just enough for it to be presented. Nothing
    // is opened outside, since the sheet takes the place of that step.
    EXPECT_EQ(screen->presentedViewController(), screen->links().appStoreView());
    EXPECT_TRUE(opened.empty());

    auto late = shownScreen();
    late->openUrlWithY4InAppRedirect(kStoreLink);
    // The close begins while the sheet is still loading; its completion at 1 s must then find the
    // screen closing and present nothing over it.
    late->closeView();
    runFor(1.1);
    EXPECT_FALSE(late->presentedViewController()) << "a sheet that loads after the close is not shown";
}

TEST_F(Y4NewsLinkOpenerTest, OnlyTheSheetHeldEndsTheStoreStep) {
    start();
    pf::StoreProductSheet::setScript({true, std::nullopt, 0});
    auto screen = shownScreen();
    auto& links = screen->links();
    auto replaced = pf::StoreProductSheet::make();
    auto held = pf::StoreProductSheet::make();
    links.setAppStoreView(replaced);
    links.setAppStoreViewUrl(kStoreLink);
    // The URL is set between the two sheets on purpose: it has to survive both the change of sheet
    // and the late disappearance of the first one. Only the disappearance of the sheet now held
    // clears sheet and URL together.
    links.setAppStoreView(held);
    replaced->viewDidDisappear(false);
    EXPECT_EQ(links.appStoreView(), held) << "a replaced sheet leaving changes nothing";
    EXPECT_EQ(links.appStoreViewUrl(), kStoreLink);
    held->viewDidDisappear(false);
    EXPECT_FALSE(links.appStoreView());
    EXPECT_FALSE(links.appStoreViewUrl());
    EXPECT_TRUE(opened.empty());
}

TEST_F(Y4NewsLinkOpenerTest, TheAppsOwnSchemeGoesToTheNewsDelegate) {
    start();
    delegate->ownLinks = true;
    Y4News::sharedNews()->setDelegate(delegate);
    auto screen = shownScreen();
    const std::string link = Y4AppsGridItem::getAppURLScheme() + "://open/thing";
    EXPECT_TRUE(screen->openUrlWithY4InAppRedirect(link));
    EXPECT_EQ(delegate->appLinks, std::vector<std::string>{link});
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(screen->didCloseView());
}

} // namespace

#include <gtest/gtest.h>

#include <chrono>

#include "GalleryTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/UI/Button.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryWebViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/LogCapture.h"

using pf::WebNavigationType;

class Y4MediaGalleryViewControllerTest : public corvo::test::GalleryTestEnv {
protected:
    std::shared_ptr<Y4MediaGalleryViewController> open(std::optional<std::string> videoId = std::nullopt) {
        gallery = Y4MediaGalleryViewController::initWithDelegateAndMusicVideoId(&m_host, videoId);
        gallery->view();
        web = m_webViews.last();
        return gallery;
    }
    bool navigate(const std::string& url) { return web->navigate(url, WebNavigationType::LinkClicked); }
    std::shared_ptr<Y4MediaGalleryViewController> gallery;
    std::shared_ptr<corvo::test::RecordingWebView> web;
};

TEST_F(Y4MediaGalleryViewControllerTest, LinkRules) {
    open();
    struct Case {
        std::string url;
        bool loads;
    };
    const Case cases[] = {
        {"corvo-local://gallery/play.html?v=1", true},
        {"https://www.youtube.com/embed/abc", true},
        {"https://www.youtube.com/watch?v=abc", false},
        {"HTTPS://WWW.YOUTUBE.COM/user/x", false},
        {"https://cdn.example/video.mp4", true},
        {"y4urlhttps://outside.example/p", false},
        {"y4url", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(navigate(c.url), c.loads) << c.url;
    ASSERT_FALSE(openedUrls().empty());
    EXPECT_EQ(openedUrls().back(), "https://outside.example/p");
    EXPECT_EQ(gallery->videosShown(), 1);
    EXPECT_EQ(m_host.dismissed, 0); // the gallery stays

    // A server pattern replaces the built-in one; one that does not compile blocks nothing.
    m_grid->setVideoGalleryBlackListRegEx(std::string("cdn\\.example"));
    EXPECT_FALSE(navigate("https://cdn.example/video.mp4"));
    EXPECT_TRUE(navigate("https://www.youtube.com/watch?v=abc"));
    m_grid->setVideoGalleryBlackListRegEx(std::string("(["));
    EXPECT_TRUE(navigate("https://www.youtube.com/watch?v=abc"));
}

TEST_F(Y4MediaGalleryViewControllerTest, AServerPatternThatMeetsTheMatchersLimitsOnceBlocksNothing) {
    open();
    std::vector<std::string> warnings;
    pf::Log::resetOnceKeys();
    pf::Log::setSink([&](pf::LogLevel level, const std::string& m) {
        if (level == pf::LogLevel::Warning)
            warnings.push_back(m);
    });
    // A group repeated once a character over a long address (a recursive matcher runs out of stack),
    // then a pattern that backtracks exponentially.
    m_grid->setVideoGalleryBlackListRegEx(std::string("^https://(?:a|b)*$"));
    EXPECT_TRUE(navigate("https://" + std::string(100'000, 'a')));
    m_grid->setVideoGalleryBlackListRegEx(std::string("(x+x+)+y"));
    const std::string backtracking = "https://" + std::string(60, 'x') + "zy";
    EXPECT_TRUE(navigate(backtracking));
    EXPECT_TRUE(navigate(backtracking));
    // Once past a limit, refused for the rest of the run: not tried again on the next address.
    EXPECT_TRUE(navigate("https://xxy"));
    m_grid->setVideoGalleryBlackListRegEx(std::string("(["));
    EXPECT_TRUE(navigate("https://www.youtube.com/watch?v=abc"));
    pf::Log::setSink({});
    // Once for each pattern, however often it is met.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("heap limit"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("match limit"), std::string::npos) << warnings[1];
}

// What a server's pattern may cost a page is bounded in all, not only a search at a time: a pattern
// that backtracks on the addresses a page chooses for its frames meets the match limit at once where
// it would need a million steps, and one just under the limit is searched until its searches have cost
// its budget (here each search is charged 5 ms by a stand-in for the processor clock). Either way one
// log line, and no address is searched again however many frames follow.
TEST_F(Y4MediaGalleryViewControllerTest, AServerPatternStopsBeingSearchedOnceItsSearchesHaveCostItsBudget) {
    struct Case {
        int letters; // the address ends in this many "a"
        int searches;
        const char* says;
    };
    const Case cases[] = {
        {25, 1, "match limit"}, {18, 9, "cost more than 40 ms in all"}, // 5 ms a search: the ninth takes it past 40 ms
    };
    for (const auto& c : cases) {
        int clockReads = 0; // the fixture's end puts the processor clock back
        Y4MediaGalleryViewController::resetBlackListsForTests([&clockReads] {
            ++clockReads;
            return std::chrono::nanoseconds(std::chrono::milliseconds(5) * (clockReads / 2));
        });
        open();
        pf::Log::resetOnceKeys();
        std::vector<std::string> warnings;
        {
            corvo::test::LogCapture log;
            m_grid->setVideoGalleryBlackListRegEx(std::string("(a|aa)+(?!)"));
            const std::string frame = "https://gallery.example/frame/" + std::string(std::size_t(c.letters), 'a');
            for (int i = 0; i < 200; ++i)
                EXPECT_TRUE(navigate(frame)) << i;
            for (const auto& [level, m] : log.lines())
                if (level == pf::LogLevel::Warning)
                    warnings.push_back(m);
        }
        EXPECT_EQ(clockReads / 2, c.searches) << c.letters;
        ASSERT_EQ(warnings.size(), 1u) << c.letters;
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
    }
}

TEST_F(Y4MediaGalleryViewControllerTest, BackendLinksAreResolvedAtMostFiveRequestsDeep) {
    open();
    // Marked not to be resolved: opened at once.
    EXPECT_FALSE(navigate("y4url" + m_server.url("/hop/0?Y4NoRedirectInApp=1")));
    EXPECT_EQ(openedUrls().back(), m_server.url("/hop/0?Y4NoRedirectInApp=1"));
    EXPECT_EQ(m_hops, 0);

    // A chain that never leaves the backend is opened after the fifth request.
    EXPECT_FALSE(navigate("y4url" + m_server.url("/hop/0")));
    EXPECT_TRUE(gallery->activityView());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !gallery->activityView(); }));
    EXPECT_EQ(m_hops, 5);
    EXPECT_EQ(gallery->redirectCount(), 6);
    EXPECT_EQ(openedUrls().back(), m_server.url("/hop/5"));

    // A chain that leaves the backend opens where it left.
    EXPECT_FALSE(navigate("y4url" + m_server.url("/out")));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !gallery->activityView(); }));
    EXPECT_EQ(openedUrls().back(), "https://store.example/app/1");

    // A permanent redirect to a path on the same host is followed like any other.
    m_hops = 0;
    EXPECT_FALSE(navigate("y4url" + m_server.url("/relative")));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !gallery->activityView(); }));
    EXPECT_EQ(m_hops, 2);
    EXPECT_EQ(gallery->redirectCount(), 3);
    EXPECT_EQ(openedUrls().back(), "https://store.example/app/1");
}

TEST_F(Y4MediaGalleryViewControllerTest, AppLinksGoToTheGameScreen) {
    open();
    const std::string link = Y4AppsGridItem::getAppURLScheme() + "://news/1";
    EXPECT_FALSE(navigate("y4url" + link));
    EXPECT_EQ(m_host.appLinks, std::vector<std::string>{link});
    EXPECT_EQ(m_host.dismissed, 1);
}

TEST_F(Y4MediaGalleryViewControllerTest, PlayPageAndCloseButton) {
    pf::Locale::setPreferredLanguages({"pt-BR"});
    open(std::string("y4vontalapp://video/abc?t=5"));
    const std::string play =
        pf::WebView::contentUrlIn(pf::deletingLastPathComponent(Y4MediaGalleryHelper::getCachedPlayPath()),
                                  "play.html") +
        "?v=abc&t=5&lc=pt&uid=" + Y4Utils::appUUID();
    ASSERT_EQ(web->loads.size(), 1u);
    EXPECT_EQ(web->loads[0], play);
    // On the play page the close button goes back to the list; on the list it closes.
    gallery->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    ASSERT_EQ(web->loads.size(), 2u);
    EXPECT_EQ(web->loads[1], gallery->initialRequest());
    EXPECT_EQ(m_host.dismissed, 0);
    gallery->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(m_host.dismissed, 1);
    pf::Locale::setPreferredLanguages({});
}

TEST_F(Y4MediaGalleryViewControllerTest, AFailedPageMakesCloseClose) {
    open(std::string("y4vontalapp://video/abc"));
    web->fail(pf::Error{"test", 1, "down"});
    gallery->closeButtonPressed();
    EXPECT_EQ(m_host.dismissed, 1);
}

TEST_F(Y4MediaGalleryViewControllerTest, LanguageOfThePages) {
    const std::pair<const char*, const char*> cases[] = {{"pt-BR", "pt"}, {"zh-Hant", "zh"}, {"de", "de"}};
    for (const auto& [language, lc] : cases)
        EXPECT_EQ(Y4MediaGalleryViewController::galleryLanguage(language), lc);
}

TEST_F(Y4MediaGalleryViewControllerTest, RedirectPageScreen) {
    auto page = Y4MediaGalleryWebViewController::initWithDelegateUrl(&m_host, "https://videos.example/y4internal");
    auto view = m_webViews.last();
    EXPECT_EQ(view->loads, std::vector<std::string>{"https://videos.example/y4internal"});
    // Tablet held upright: 96 x 1024 / 1350.
    EXPECT_EQ(page->closeButton()->frame().size.width, 72);
    page->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_EQ(m_host.dismissed, 1);
    EXPECT_EQ(view->loads.back(), "about:blank");
    EXPECT_FALSE(page->vgWebView());
}

// When the screen's view changes size (a turn of the device), the web view follows it and the close
// button stays at the right edge, on both gallery screens.
TEST_F(Y4MediaGalleryViewControllerTest, WebViewStretchesAndCloseKeepsRightOnResize) {
    open();
    auto page = Y4MediaGalleryWebViewController::initWithDelegateUrl(&m_host, "https://videos.example/y4internal");
    struct Screen {
        std::shared_ptr<pf::View> root;
        std::shared_ptr<pf::WebView> web;
        std::shared_ptr<pf::Button> close;
        double rightMargin;
    };
    for (const Screen& s : {Screen{gallery->view(), gallery->web(), gallery->closeButton(), 0},
                            Screen{page->view(), page->vgWebView(), page->closeButton(),
                                   Y4MediaGalleryWebViewController::kStandardSpacing}}) {
        const pf::Size close = s.close->frame().size;
        const double top = s.close->frame().origin.y;
        s.root->setFrame(pf::Rect(0, 0, 1024, 768));
        s.root->layoutIfNeeded();
        EXPECT_EQ(s.web->frame(), pf::Rect(0, 0, 1024, 768));
        EXPECT_EQ(s.close->frame(), pf::Rect(1024 - s.rightMargin - close.width, top, close.width, close.height));
    }
}

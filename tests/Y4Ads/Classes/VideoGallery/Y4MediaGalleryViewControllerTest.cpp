#include <gtest/gtest.h>

#include <cstdint>

#include "GalleryTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Log.h"
#include "Platform/UI/Button.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryWebViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/DataAddress.h"
#include "support/LogCapture.h"
#include "support/SlowBuild.h"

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

// An address whose search meets a bound loads, logged once for the pattern, and the pattern stays in
// use: a group repeated once a character over a long address (a recursive matcher runs out of stack),
// then a pattern that backtracks exponentially on some addresses and still decides others.
TEST_F(Y4MediaGalleryViewControllerTest, AnAddressWhoseSearchMeetsABoundLoadsAndThePatternStaysInUse) {
    open();
    pf::Log::resetOnceKeys();
    corvo::test::LogCapture log;
    m_grid->setVideoGalleryBlackListRegEx(std::string("^https://(?:a|b)*$"));
    EXPECT_TRUE(navigate("https://" + std::string(100'000, 'a')));
    EXPECT_FALSE(navigate("https://abba"));
    m_grid->setVideoGalleryBlackListRegEx(std::string("(x+x+)+y"));
    const std::string backtracking = "https://" + std::string(60, 'x') + "zy";
    EXPECT_TRUE(navigate(backtracking));
    EXPECT_TRUE(navigate(backtracking));
    EXPECT_FALSE(navigate("https://xxy"));
    m_grid->setVideoGalleryBlackListRegEx(std::string("(["));
    EXPECT_TRUE(navigate("https://www.youtube.com/watch?v=abc"));
    std::vector<std::string> warnings;
    for (const auto& [level, m] : log.lines())
        if (level == pf::LogLevel::Warning)
            warnings.push_back(m);
    // Once for each pattern, however often it is met.
    ASSERT_EQ(warnings.size(), 3u);
    // The heap limit, or the processor time on a machine slow enough to reach it first (page faults count).
    EXPECT_TRUE(warnings[0].find("heap limit") != std::string::npos ||
                warnings[0].find("of processor time") != std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("match limit"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("blocks nothing"), std::string::npos) << warnings[2];
}

// A sane server pattern is never switched off by use: a long session of pages with many frames each
// still refuses what it names.
TEST_F(Y4MediaGalleryViewControllerTest, ASanePatternKeepsBlockingAcrossManyPages) {
    open();
    m_grid->setVideoGalleryBlackListRegEx(std::string("(youtube\\.com|youtu\\.be)/(watch|embed)"));
    int loaded = 0;
    for (int page = 0; page < 100; ++page) {
        web->start();
        for (int frame = 0; frame < 1000; ++frame)
            loaded += navigate("https://cdn" + std::to_string(frame % 7) + ".example/ads/" + std::to_string(page) +
                               "/frame.html?slot=" + std::to_string(frame) + "&w=300&h=250");
    }
    EXPECT_EQ(loaded, 100'000);
    EXPECT_FALSE(navigate("https://www.youtube.com/watch?v=abc"));
    EXPECT_TRUE(navigate("https://www.youtube.com/user/x"));
}

// One address costs a server's pattern some milliseconds of processor time at most (tens on a slow
// machine), however long it is, and a sane pattern decides even a megabyte of address correctly.
TEST_F(Y4MediaGalleryViewControllerTest, OneAddressCostsAServerPatternLittleWhateverItsLength) {
    const std::string data = corvo::test::megabyteDataAddress("data:text/html;base64,", 7);
    std::string hosts;
    for (int i = 0; i < 500; ++i)
        hosts += (i ? "|(host" : "(host") + std::to_string(i) + "\\.example)";
    struct Case {
        std::string pattern;
        std::string url;
        bool loads;
    };
    const Case cases[] = {
        {"(?:a|aa){1,15}(?!)", "https://gallery.example/frame/" + std::string(10'000, 'a'), true},
        // A back reference compared, caseless, over the rest of the address again and again.
        {"(a+)b(?:|){20}\\1(?!)",
         "https://gallery.example/frame/" + std::string(66'667, 'a') + "b" + std::string(33'333, 'a'), true},
        {"(youtube\\.com|youtu\\.be)/(watch|embed)", data, true},
        {"(youtube\\.com|youtu\\.be)/(watch|embed)", data + "youtu.be/watch", false},
        // A list of hosts, each in its group, however many.
        {hosts, "https://host499.example/watch?v=1", false},
        {hosts, "https://other.example/watch?v=1", true},
    };
    open();
    web->start();
    for (const auto& c : cases) {
        m_grid->setVideoGalleryBlackListRegEx(c.pattern);
        const double before = corvo::test::threadProcessorSeconds();
        EXPECT_EQ(navigate(c.url), c.loads) << c.pattern.substr(0, 80);
        EXPECT_LT(corvo::test::threadProcessorSeconds() - before, 0.1 * corvo::test::kSlowBuildFactor)
            << c.pattern.substr(0, 80);
    }
}

// What a server's pattern may cost a page is bounded in all: addresses that each take a search to its
// bound spend the page's budget, after which the page's addresses load unsearched (one log line), and the
// next page has a budget of its own.
TEST_F(Y4MediaGalleryViewControllerTest, APagesBudgetBoundsThePatternsCostAndIsRenewedForTheNextPage) {
    open();
    pf::Log::resetOnceKeys();
    corvo::test::LogCapture log;
    m_grid->setVideoGalleryBlackListRegEx(std::string("(a|aa)+(?!)|corvo"));
    const std::string frame = "https://gallery.example/frame/" + std::string(30, 'a');
    web->start();
    EXPECT_FALSE(navigate("https://corvo.example/"));
    const double before = corvo::test::threadProcessorSeconds();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(navigate(frame)) << i;
    // The budget and one search's bound at most.
    EXPECT_LT(corvo::test::threadProcessorSeconds() - before, 0.5 * corvo::test::kSlowBuildFactor);
    EXPECT_TRUE(navigate("https://corvo.example/"));
    web->start();
    EXPECT_FALSE(navigate("https://corvo.example/"));
    std::vector<std::string> warnings;
    for (const auto& [level, m] : log.lines())
        if (level == pf::LogLevel::Warning)
            warnings.push_back(m);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("match limit"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("budget"), std::string::npos) << warnings[1];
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

/*
 * Covers video news from download to dismissal, with a local backend serving a generated clip. The
 * fixture's handler answers either with the requested range or with the whole body, and records
 * what was asked. Tests either put bytes on disk beforehand, using a screen built from the same
 * node to learn the path, or let the download run. They then follow readiness, the delegate's
 * notice, presentation, taps and the removal of the files. Readiness comes slightly before the
 * news counts as pending, so several tests run the loop for a moment in between.
 */
#include "NewsTestEnv.h"

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/Promo/News/Y4VideoNewsViewController.h"

using nlohmann::json;

namespace {

// The repeating alphabet makes a wrong join visible. Offset 5000 falls on 'i' (5000 % 26 is 8),
// while a body appended from its start would continue with 'a' and give 25000 bytes.
std::string videoBytes() {
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

class Y4VideoNewsViewControllerTest : public newstest::NewsTestEnv {
protected:
    void SetUp() override {
        NewsTestEnv::SetUp();
        // The handler below has to choose between 206 and 200 itself, so the server must not cut
        // the body to the range on its own.
        m_server.handleRangesManually();
        m_server.server().Get("/v/clip.mp4", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string body = videoBytes();
            m_videoRequests++;
            const std::string range = req.get_header_value("Range");
            m_lastRange = range;
            if (m_honourRange && range.rfind("bytes=", 0) == 0) {
                // For "bytes=5000-" stoul stops at the dash and gives 5000. The answer then
                // carries "bytes 5000-19999/20000" and the last 15000 bytes.
                const size_t from = std::stoul(range.substr(6));
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(body.size() - 1) + "/" +
                                                    std::to_string(body.size()));
                res.set_content(body.substr(from), "video/mp4");
                return;
            }
            res.set_content(body, "video/mp4");
        });
    }
    // An empty action leaves the url key out altogether, which gives a news item whose taps open
    // nothing.
    json videoNode(const std::string& action = "") {
        json node{{"newsId", "v-1"}, {"videoUrl", base() + "/v/clip.mp4"}};
        if (!action.empty())
            node["url"] = action;
        return node;
    }

    // Atomic because the handler counts on a server thread while the test reads it on its own.
    std::atomic<int> m_videoRequests{0};
    bool m_honourRange = true;
    std::string m_lastRange;
};

TEST_F(Y4VideoNewsViewControllerTest, ACachedVideoPlaysWithoutARequest) {
    start();
    // Built only to learn where a video for this node is cached; the screen under test is the one
    // processNewsData creates.
    auto probe = Y4VideoNewsViewController::initWithNewsItem(Y4NewsItem::newsItemWithDictionary(videoNode()));
    pf::createDirectories(Y4VideoNewsViewController::getCacheDLDir());
    ASSERT_TRUE(pf::writeFileAtomically(probe->getVideoDlPath(), videoBytes()));
    news->processNewsData(videoNode());
    ASSERT_TRUE(news->videoNewsView());
    EXPECT_TRUE(news->videoNewsView()->isReadyToDisplay());
    EXPECT_EQ(delegate->splashReady, 0);
    runFor(0.01);
    EXPECT_EQ(delegate->splashReady, 1) << "loaded 0.01 s later";
    EXPECT_EQ(m_videoRequests, 0);
}

// On a tablet the video news screen fills the screen (never a form sheet) and fades in.
TEST_F(Y4VideoNewsViewControllerTest, ShowsFullScreenFadingIn) {
    start();
    auto probe = Y4VideoNewsViewController::initWithNewsItem(Y4NewsItem::newsItemWithDictionary(videoNode()));
    pf::createDirectories(Y4VideoNewsViewController::getCacheDLDir());
    ASSERT_TRUE(pf::writeFileAtomically(probe->getVideoDlPath(), videoBytes()));
    news->processNewsData(videoNode());
    runFor(0.01);
    // Read before the queue is drained but asserted after it, so the queue is emptied even if the
    // assertion ends the test.
    const bool pending = news->hasPendingNewsToShow();
    drainQueue();
    ASSERT_TRUE(pending);
    auto host = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(host);
    news->showPendingNews(host);
    auto screen = news->videoNewsView();
    ASSERT_TRUE(screen);
    EXPECT_EQ(host->presentedViewController(), screen);
    EXPECT_EQ(screen->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(screen->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
}

// Whether the backend answers a range request with the remaining part or ignores it and sends the
// whole file.
struct ResumeCase {
    const char* name;
    bool honourRange;
};

class Y4VideoNewsViewControllerResumeTest : public Y4VideoNewsViewControllerTest,
                                            public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Y4VideoNewsViewControllerResumeTest, APartialDownloadIsContinuedOnlyByARangeAnswer) {
    start();
    m_honourRange = GetParam().honourRange;
    auto screen = Y4VideoNewsViewController::initWithNewsItem(Y4NewsItem::newsItemWithDictionary(videoNode()));
    pf::createDirectories(Y4VideoNewsViewController::getTempDLDir());
    // Leaves the first 5000 bytes as an interrupted download would, in the place where the screen
    // looks for something to resume.
    ASSERT_TRUE(pf::writeFileAtomically(screen->getTempDlPath(), videoBytes().substr(0, 5000)));
    const auto before = pf::BackgroundWork::pending();
    screen->loadVideoNews();
    EXPECT_EQ(pf::BackgroundWork::pending(), before + 1) << "a run on app time waits for the download";
    ASSERT_TRUE(waitFor([&] { return screen->isReadyToDisplay(); }));
    // Waited for separately, because the background count may drop only after the screen is ready.
    EXPECT_TRUE(waitFor([&] { return pf::BackgroundWork::pending() == before; }));
    EXPECT_EQ(m_lastRange, "bytes=5000-");
    // Both answers must end in the same 20000 bytes: the 206 part is added to the 5000 on disk,
    // while a 200 body has to replace them.
    EXPECT_EQ(pf::readFileText(screen->getVideoDlPath()), videoBytes()) << "whole, never doubled";
    EXPECT_FALSE(pf::isDirectory(Y4VideoNewsViewController::getTempDLDir()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Y4VideoNewsViewControllerResumeTest,
                         ::testing::Values(ResumeCase{"Partial206", true}, ResumeCase{"Whole200", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4VideoNewsViewControllerTest, AFailedDownloadEndsTheCheckAndStaysNotReady) {
    start();
    Y4News::setNewsCheckStarted();
    auto node = videoNode();
    // No route serves this path, so the backend answers 404.
    node["videoUrl"] = base() + "/v/missing.mp4";
    news->processNewsData(node);
    ASSERT_TRUE(waitFor([&] { return !news->isNewsCheckInProgress(); }));
    EXPECT_FALSE(news->videoNewsView()->isReadyToDisplay());
    EXPECT_FALSE(news->hasPendingNewsToShow());
    drainQueue();
    // The failed download leaves exactly one reason in the queue, that the video was still
    // loading.
    EXPECT_EQ(reasons(), std::vector<std::string>{"video-news-still-loading-1"});
}

TEST_F(Y4VideoNewsViewControllerTest, TapsAndTheCloseButton) {
    start();
    auto quiet = Y4VideoNewsViewController::initWithNewsItem(Y4NewsItem::newsItemWithDictionary(videoNode()));
    quiet->videoClicked();
    EXPECT_TRUE(opened.empty()) << "no action URL: nothing";

    news->processNewsData(videoNode("http://promo.example/app"));
    ASSERT_TRUE(waitFor([&] { return news->videoNewsView()->isReadyToDisplay(); }));
    // The ready video becomes pending news a moment later, so the loop has to run before the next
    // check.
    runFor(0.01);
    ASSERT_TRUE(news->hasPendingNewsToShow());
    auto host = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(host);
    news->showPendingNews(host);
    auto screen = news->videoNewsView();
    ASSERT_TRUE(screen->btnClick());
    screen->btnClick()->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_TRUE(opened.empty()) << "the tap area acts on touch-up";
    screen->btnClick()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(opened, std::vector<std::string>{"http://promo.example/app"});
    // Lets the dismissal finish; the screen, the cached file and the delegate's close notice are
    // checked after it.
    runFor(1);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(pf::isDirectory(Y4VideoNewsViewController::getCacheDLDir())) << "the video goes with its show";
    EXPECT_EQ(delegate->closes, 1);
}

// Turning the interface lays the screen out again for its new bounds: the tap area fills them and
// the close button keeps its size in the top-right corner.
TEST_F(Y4VideoNewsViewControllerTest, RotatingLaysOutTheTapAreaAndTheCloseButtonAgain) {
    start();
    auto screen = Y4VideoNewsViewController::initWithNewsItem(Y4NewsItem::newsItemWithDictionary(videoNode()));
    auto root = screen->view();
    const pf::Size close = screen->btnClose()->frame().size;
    root->setFrame({0, 0, 1024, 768});
    // Resizing the view alone must not move the tap area, so the layout checked below can be
    // credited to the orientation change.
    EXPECT_NE(screen->btnClick()->frame(), root->bounds()) << "nothing follows before the turn";
    pf::Application::shared().setStatusBarOrientation(3);
    EXPECT_EQ(screen->btnClick()->frame(), (pf::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(screen->btnClose()->frame(), (pf::Rect{1024 - close.width, 0, close.width, close.height}));
    // The application object is shared between tests, so the orientation is put back for those
    // that follow.
    pf::Application::shared().setStatusBarOrientation(1);
}

} // namespace

/*
 * Tests a page that shows a video address in a web view under a titled header, with a spinner
 * while it loads. Loading, following a link and closing run against a local server; the bad
 * address and the layout use a recording double, so nothing is fetched. The layout test resizes a
 * parent view and compares every part with its frame from before.
 */
#include <gtest/gtest.h>

#include "Classes/Shell/Media/Y4YouTubeController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWebView.h"
#include "support/ShellTestEnv.h"
#include "support/SlowBuild.h"

using namespace pf;

namespace {

struct YouTubeControllerOwner : Y4YouTubeControllerDelegate {
    int closes = 0;
    void closeYoutubePreveiew() override { ++closes; }
};

class Y4YouTubeControllerTest : public corvo::test::ShellTestEnv {};

TEST_F(Y4YouTubeControllerTest, ShowsTheVideoPageKeepsLinksInsideAndBlanksOnClose) {
    corvo::test::LocalHttpServer server;
    server.server().Get("/watch", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<a id=l href='/related'>related</a>", "text/html");
    });
    server.server().Get("/related", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<p>related</p>", "text/html");
    });
    server.start();
    auto owner = std::make_shared<YouTubeControllerOwner>();
    auto page = Y4YouTubeController::initURL(server.url("/watch"));
    page->setLabelTitle("My video");
    page->setDelegate(owner);
    window->addSubview(page->view());
    ASSERT_TRUE(page->loadIndicator());
    // The end of loading shows in the indicator leaving its parent view. The object itself is
    // kept, so its animation can still be checked afterwards.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->loadIndicator()->superview(); },
                                         60 * corvo::test::kSlowBuildFactor));
    EXPECT_FALSE(page->loadIndicator()->isAnimating());

    page->web()->evaluateJavaScript("document.getElementById('l').click()");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page->web()->url() == server.url("/related"); },
                                         60 * corvo::test::kSlowBuildFactor));

    page->closeYoutubePreveiew();
    // The delegate has been told by the time the call returns, whereas the blank page loads
    // through the main loop and has to be waited for.
    EXPECT_EQ(owner->closes, 1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page->web()->url() == "about:blank"; },
                                         60 * corvo::test::kSlowBuildFactor));
}

TEST_F(Y4YouTubeControllerTest, AnAddressThatIsNoUrlLoadsNothing) {
    corvo::test::RecordingWebView::Install doubles;
    auto page = Y4YouTubeController::initURL("not a url");
    page->view();
    EXPECT_TRUE(doubles.last()->loads.empty());
    EXPECT_TRUE(page->loadIndicator()->isAnimating()); // nothing reported, the spinner turns on
}

// A turn of the device swaps the page's width and height: the header, its title and the web view
// follow, the title staying centred.
TEST_F(Y4YouTubeControllerTest, ATurnLaysThePageOutAgain) {
    corvo::test::RecordingWebView::Install doubles;
    auto page = Y4YouTubeController::initURL("http://x.test/watch");
    auto root = page->view();
    const double w = root->bounds().width(), h = root->bounds().height();
    // On a square page the swap would change nothing and the checks below would prove nothing.
    ASSERT_NE(w, h);
    // The page is resized through a parent, so the test also covers the root view following the
    // view that holds it.
    auto holder = View::make<View>(Rect{0, 0, w, h});
    window->addSubview(holder);
    holder->addSubview(root);
    // The parts are reached by position: one background, the header second inside it, the title
    // second in the header. Asserting the counts makes a changed view tree stop here, before an
    // index picks the wrong view.
    ASSERT_EQ(root->subviews().size(), 1u);
    auto background = root->subviews()[0];
    ASSERT_EQ(background->subviews().size(), 3u);
    auto header = background->subviews()[1];
    ASSERT_EQ(header->subviews().size(), 2u);
    auto title = header->subviews()[1];
    const Rect web = page->web()->frame(), titleFrame = title->frame();
    const double headerHeight = header->frame().height();

    // Swaps the two sides: the page is now h wide and w high.
    holder->setFrame({0, 0, h, w});
    EXPECT_EQ(root->frame(), (Rect{0, 0, h, w}));
    EXPECT_EQ(background->frame(), (Rect{0, 0, h, w}));
    EXPECT_EQ(header->frame(), (Rect{0, 0, h, headerHeight}));
    // The title's width scales with the page while its height and top stay. If the page went from
    // 600 to 300 wide, a title of 400 would become 200, centred at 150.
    EXPECT_DOUBLE_EQ(title->frame().width(), titleFrame.width() * h / w);
    EXPECT_DOUBLE_EQ(title->frame().midX(), h / 2);
    EXPECT_EQ(title->frame().y(), titleFrame.y());
    EXPECT_EQ(title->frame().height(), titleFrame.height());
    // The web view keeps its top edge and fills the rest. The new page height is w, so w - web.y()
    // remains.
    EXPECT_EQ(page->web()->frame(), (Rect{0, web.y(), h, w - web.y()}));
}

TEST_F(Y4YouTubeControllerTest, PhonesDoNotTurnUpsideDown) {
    auto page = Y4YouTubeController::initURL("http://x.test/");
    Device::setProfile(DeviceProfile::Phone);
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(2));
    EXPECT_TRUE(page->shouldAutorotateToInterfaceOrientation(3));
    // The mask has one bit per orientation, 1 << n. Orientations 1 to 4 give 2 + 4 + 8 + 16 = 30;
    // without orientation 2, whose bit is 4, that leaves 26.
    EXPECT_EQ(page->supportedInterfaceOrientations(), 26u);
    // The same page object now answers differently, so the profile is read at each call and not
    // fixed when the page is made.
    Device::setProfile(DeviceProfile::Tablet);
    EXPECT_TRUE(page->shouldAutorotateToInterfaceOrientation(2));
    EXPECT_EQ(page->supportedInterfaceOrientations(), 30u);
}

} // namespace

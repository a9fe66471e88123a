/*
 * Checks the in-app browser that opens links from ads: which links it shows, which it passes to
 * the system and what it tells its delegate. A recording web view replaces the real one, so a test
 * plays page loads and link clicks itself and reads whether the browser allowed them. Links that
 * leave the app are seen twice, in the application's list of opened URLs and in the handler that
 * plays the desktop. Most checks compare these records with the delegate's calls, and the run loop
 * is given a second wherever a transition has to finish.
 */
#include <gtest/gtest.h>

#include "MRAIDTestSupport.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowserControlsView.h"
#include "support/RecordingWebView.h"
#include "support/SlowBuild.h"

using corvo::test::RecordingWebView;

namespace {

// Keeps both notices in one list, because their order matters: a link that leaves the app from an
// open page must give "exit" before "closed".
struct BrowserRecorder : Y4QXBrowserDelegate {
    std::vector<std::string> calls;
    void vandrelBrowserClosed(Y4QXBrowser&) override { calls.push_back("closed"); }
    void vandrelBrowserWillExitApp(Y4QXBrowser&) override { calls.push_back("exit"); }
};

class Y4QXBrowserTest : public corvo::test::MRAIDTestEnv {
protected:
    void SetUp() override {
        MRAIDTestEnv::SetUp();
        // Takes the place of the desktop: it notes the URL and reports success, so no real browser
        // starts. It captures the fixture, so TearDown has to remove it.
        pf::UrlOpener::setHandler([this](const std::string& url) {
            desktop.push_back(url);
            return true;
        });
        // A window run: web links reach the desktop, here the handler.
        pf::Application::shared().setOpensLinksOnDesktop(true);
    }
    void TearDown() override {
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        pf::AlertView::resetForTests();
        MRAIDTestEnv::TearDown();
    }
    // The browser gets a plain pointer to the fixture's recorder, which therefore has to outlive
    // it. Loading is left to the caller, since settings such as the fingerprint come before it.
    std::shared_ptr<Y4QXBrowser> make(const std::vector<std::string>& features = {"disableStatusBar",
                                                                                  "scalePagesToFit"}) {
        return Y4QXBrowser::initWithDelegateWithFeatures(&delegate, features);
    }
    // Shows a page in a new browser, on screen with its web view.
    std::shared_ptr<Y4QXBrowser> shown(const std::string& url) {
        // One second is enough for the presentation to finish. The root screen then holds the
        // browser too, as the screen it presents.
        auto browser = make();
        browser->loadRequest(url);
        pf::RunLoop::main().runFor(1);
        return browser;
    }
    // A shown page whose browser carries the fingerprint bar of index 5 and type 1.
    std::shared_ptr<Y4QXBrowser> shownWithBar() {
        auto browser = make();
        browser->setFingerprintIndexForAdType(5, 1);
        browser->loadRequest("https://127.0.0.1:9/shop/");
        pf::RunLoop::main().runFor(1);
        return browser;
    }
    // Returns a reference to the application's own list and not a copy, so a condition polled in
    // the run loop sees new entries.
    const std::vector<std::string>& opened() { return pf::Application::shared().openedURLs(); }

    RecordingWebView::Install install;
    BrowserRecorder delegate;
    std::vector<std::string> desktop;
};

TEST_F(Y4QXBrowserTest, FeaturesSetTheirFlagsAndPlainInitialisersAreRefused) {
    // The unknown name "other" is passed over without an error, and a feature left out keeps its
    // flag off; the status bar preference follows the missing disableStatusBar.
    auto browser = make({"scalePagesToFit", "supportInlineMediaPlayback", "other"});
    EXPECT_TRUE(browser->scalePagesToFit());
    EXPECT_TRUE(browser->supportInlineMediaPlayback());
    EXPECT_FALSE(browser->disableStatusBar());
    EXPECT_FALSE(browser->prefersStatusBarHidden());
    EXPECT_THROW(Y4QXBrowser::init(), std::logic_error);
    EXPECT_THROW(Y4QXBrowserControlsView::initWithFrame({}), std::logic_error);
}

TEST_F(Y4QXBrowserTest, AWebPageIsShownOverTheTopScreenWithItsBar) {
    auto browser = shown("https://127.0.0.1:9/shop/item");
    EXPECT_EQ(root->presentedViewController(), browser);
    ASSERT_TRUE(browser->browserWebView());
    EXPECT_EQ(install.last()->loads, std::vector<std::string>{"https://127.0.0.1:9/shop/item"});
    EXPECT_TRUE(browser->browserWebView()->scalesPageToFit());
    auto bar = browser->browserControlsView();
    ASSERT_TRUE(bar);
    // The window is 1024 high and the bar 44, so it starts at 980.
    EXPECT_EQ(bar->frame(), (pf::Rect{0, 980, 768, 44}));
    EXPECT_FALSE(bar->backButton()->isEnabled());
    EXPECT_FALSE(bar->forwardButton()->isEnabled());

    // Back becomes usable once a page with history behind it has loaded.
    install.last()->start();
    EXPECT_TRUE(browser->loadingIndicator()->isAnimating());
    install.last()->finish();
    EXPECT_FALSE(browser->loadingIndicator()->isAnimating());
    // One page has loaded and there is none behind it, so back stays disabled even though loading
    // has ended.
    EXPECT_FALSE(bar->backButton()->isEnabled());

    // The stop item closes it.
    bar->stopButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"closed"});
    // Web view and delegate are gone as soon as the button's action returns, so no second "closed"
    // can follow. The presentation itself ends a little later, after its transition.
    EXPECT_FALSE(browser->browserWebView());
    EXPECT_FALSE(browser->delegate());
    pf::RunLoop::main().runFor(1);
    EXPECT_FALSE(root->presentedViewController());
}

// A turned window: the browser fills it again, its page above the bar and the bar along the bottom.
TEST_F(Y4QXBrowserTest, TheBrowserFollowsATurnOfTheWindow) {
    auto browser = shown("https://127.0.0.1:9/shop/item");
    // The frame is changed with no layout call or run loop turn after it, so the browser has to
    // follow at once. Of the new height of 768, 44 go to the bar and 724 to the page.
    window->setFrame({0, 0, 1024, 768});
    EXPECT_EQ(browser->view()->frame(), (pf::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(browser->browserControlsView()->frame(), (pf::Rect{0, 724, 1024, 44}));
    EXPECT_EQ(browser->browserWebView()->frame(), (pf::Rect{0, 0, 1024, 724}));
}

TEST_F(Y4QXBrowserTest, TelephoneStoreAndOtherSchemeLinksAreNotShown) {
    make()->loadRequest("tel:555");
    // Gives a wrongly started presentation time to appear; without the wait the next check would
    // pass too easily.
    pf::RunLoop::main().runFor(1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(delegate.calls.empty());

    make()->loadRequest("itms-apps://store/app/1");
    pf::RunLoop::main().runFor(1);
    EXPECT_TRUE(delegate.calls.empty()) << "an app the system cannot open is dropped";

    // With the scheme registered the system can open the link, so the same request that was
    // dropped above now goes through.
    pf::Application::shared().registerURLScheme("itms-apps");
    make()->loadRequest("itms-apps://store/app/1");
    // The notice is there when loadRequest returns, while the opening itself comes later through
    // the run loop. No "closed" follows, because the browser was never shown.
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"exit"});
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !opened().empty(); }, 5 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(opened(), std::vector<std::string>{"itms-apps://store/app/1"});
    EXPECT_TRUE(desktop.empty()) << "the desktop opens web and mail links only";
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(Y4QXBrowserTest, AStoreLinkInsideTheBrowserClosesItAndOpensInTheSystem) {
    auto browser = shown("https://127.0.0.1:9/shop/");
    const std::string store = std::string("https://") + Y4QXBrowser::kAppStoreHost + "/app/1";
    // False means that the web view must not follow the link. The browser leaves the page to the
    // system and closes itself.
    EXPECT_FALSE(install.last()->navigate(store, pf::WebNavigationType::LinkClicked));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"exit", "closed"}));
    // Opened once: recorded by the application, which hands it to the desktop.
    EXPECT_EQ(opened(), std::vector<std::string>{store});
    EXPECT_EQ(desktop, std::vector<std::string>{store});

    delegate.calls.clear();
    // Lets the first browser's dismissal finish before another is presented over the same root.
    pf::RunLoop::main().runFor(1);
    browser = shown("https://127.0.0.1:9/shop/");
    EXPECT_TRUE(install.last()->navigate("about:blank", pf::WebNavigationType::Other));
    EXPECT_TRUE(install.last()->navigate("https://127.0.0.1:9/shop/next", pf::WebNavigationType::LinkClicked));
    // A telephone link is refused like the store link and closes the browser too, but without
    // "exit", as nothing is handed to the system. The two navigations above are allowed and leave
    // no call behind.
    EXPECT_FALSE(install.last()->navigate("tel:555", pf::WebNavigationType::LinkClicked));
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"closed"});
}

TEST_F(Y4QXBrowserTest, LaunchingTheSystemBrowserAsksFirst) {
    auto browser = shown("https://127.0.0.1:9/shop/page");
    browser->browserControlsView()->launchSafariButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
    auto sheet = browser->launchSheet();
    // The question is an action sheet inside the browser's view and not an alert, so the list of
    // visible alerts stays empty.
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->superview(), browser->view());
    EXPECT_EQ(sheet->tag(), Y4QXBrowser::kLaunchSheetTag);
    EXPECT_EQ(sheet->title(), "");
    EXPECT_EQ(sheet->actionSheetStyle(), pf::ActionSheetStyle::BlackTranslucent);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Launch Safari");
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Cancel");
    // Plays a press on the first button without animation. The page on show is then opened in the
    // system and the browser closes.
    sheet->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"exit", "closed"}));
    EXPECT_EQ(opened(), std::vector<std::string>{"https://127.0.0.1:9/shop/page"});
    EXPECT_EQ(desktop, std::vector<std::string>{"https://127.0.0.1:9/shop/page"});
}

TEST_F(Y4QXBrowserTest, TheFingerprintBarCarriesIndexAndTypeBits) {
    auto browser = shownWithBar();
    auto bar = browser->fingerprintRegion();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame(), (pf::Rect{0, 0, 768, 1}));
    // From the right: dotted, plain, dotted; from the left: one dotted type cell.
    ASSERT_EQ(bar->subviews().size(), 4u);
    // The lowest bit sits at 765 and each higher one 4 further left: 765, 761, 757. Read in that
    // order the bits are 1, 0, 1. A cell for a 1 holds a dot as its subview, a cell for a 0 is
    // empty.
    const double xs[] = {765, 761, 757, 0};
    const bool dotted[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar->subviews()[i]->frame().x(), xs[i]);
        EXPECT_EQ(!bar->subviews()[i]->subviews().empty(), dotted[i]);
    }
    // An index of 0 means no bar at all, even with a type given.
    auto none = make();
    none->setFingerprintIndexForAdType(0, 3);
    none->loadRequest("https://127.0.0.1:9/shop/");
    EXPECT_FALSE(none->fingerprintRegion());
}

// The sheet covers the browser's view and is added after the bar, which still shows whole above it.
TEST_F(Y4QXBrowserTest, TheFingerprintBarShowsAboveTheLaunchSheet) {
    auto browser = shownWithBar();
    auto bar = browser->fingerprintRegion();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->zPosition(), 500);
    browser->browserControlsView()->launchSafariButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    pf::RunLoop::main().runFor(1);
    ASSERT_TRUE(browser->launchSheet() && browser->launchSheet()->isVisible());
    // Confirms the hard case: the sheet is the last subview, so by order alone it would be drawn
    // over the bar. The bar's zPosition of 500 is what lifts it above.
    ASSERT_EQ(browser->view()->subviews().back(), browser->launchSheet());

    // The canvas has the size of the window, so pixel positions equal view positions: the cell
    // that starts at 765 shows white there and its dot at 766. Looking at rendered pixels tests
    // the real drawing order, which the list of subviews cannot show.
    pf::Canvas canvas(768, 1024);
    window->render(canvas);
    const auto picture = canvas.makeImage();
    // Bit 0's cell at the right edge: white, its dot black; the type's cell at the left edge.
    EXPECT_NEAR(picture->pixelColor(765, 0).r, 1, 0.01);
    EXPECT_NEAR(picture->pixelColor(766, 0).r, 0, 0.01);
    EXPECT_NEAR(picture->pixelColor(0, 0).r, 1, 0.01);
}

} // namespace

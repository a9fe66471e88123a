/*
 * Checks the info screen as the game opens it: presented with a cross-dissolve inside a navigation
 * controller, with big buttons for the configured addresses, a child mode switch and an HTML
 * footer. The presenter records the screen's requests and really closes it, so tests can follow a
 * whole opening and closing. A page maker stands in for the web pages, noting each title and
 * keeping the close callback for the test to call. Host values such as addresses, child mode and
 * app id are set before the screen is opened, because its buttons, switch and footer are built
 * from them.
 */
#include "Classes/Shell/Y4AboutViewController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Classes/Shell/Y4AboutUtils.h"
#include "Classes/Shell/Y4BigAboutButton.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "support/RecordingWebView.h"
#include "support/ShellTestEnv.h"

namespace {

// An empty shop or web address means that its big button is left out, and the app id decides which
// footer page is loaded.
struct AboutViewControllerHost : Y4ShellHost {
    bool on = false;
    std::optional<std::string> shop, web;
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 2u; }
    bool childMode() const override { return on; }
    void setChildMode(bool v) override { on = v; }
    std::optional<std::string> infoShopUrl() const override { return shop; }
    std::optional<std::string> infoWebsiteUrl() const override { return web; }
    std::string currentAppID() const override { return appId; }
    std::string appId;
};

// The presenting screen: it closes the info screen the way the game screen does.
struct AboutViewControllerPresenter : pf::ViewController, Y4AboutViewControllerDelegate {
    std::vector<std::string> calls;
    // The call is noted before the closing starts, so the list shows the request even while the
    // screen is still fading out.
    void closeTarvoltAbout() override {
        calls.push_back("close");
        Y4AboutUtils::closeAboutViewControllerWithCompletition(shared_from_this());
    }
    void showInfoInstructionAlert() override { calls.push_back("hint"); }
};

class Y4AboutViewControllerTest : public corvo::test::ShellTestEnv {
protected:
    // The presenter has to be the window's root before a test opens the info screen, since the
    // screen is presented on it.
    void SetUp() override {
        ShellTestEnv::SetUp();
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        pf::AlertView::resetForTests();
        Y4ShellHost::install(host);
        Y4ParentalGateView::setRandomSource([] { return 3u; }); // "Three Three Three"
        presenter = pf::ViewController::make<AboutViewControllerPresenter>();
        window->setRootViewController(presenter);
        // Takes the place of the real page. The title tells which page was asked for, and the
        // stored callback lets a test act as the page being closed. The maker captures the
        // fixture, so TearDown clears it.
        Y4AboutViewController::setPageMaker([this](const Y4AboutPageRequest& r, std::function<void()> onClose) {
            pages.push_back(r.title);
            closePage = std::move(onClose);
            return pf::ViewController::make<pf::ViewController>();
        });
    }
    void TearDown() override {
        Y4AboutViewController::setPageMaker({});
        Y4ParentalGateView::setRandomSource({});
        pf::Reachability::setStandIn(std::nullopt);
        pf::AlertView::resetForTests();
        ShellTestEnv::TearDown();
    }
    // Opens through the same helper the app uses and waits for the fade to end. The result is null
    // if the presented controller or its top screen is of another kind, so callers check it before
    // use.
    std::shared_ptr<Y4AboutViewController> open(std::optional<std::string> page = std::nullopt) {
        Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(presenter, nullptr, page);
        runFor(1.0);
        auto nav = std::dynamic_pointer_cast<pf::NavigationController>(presenter->presentedViewController());
        return nav ? std::dynamic_pointer_cast<Y4AboutViewController>(nav->topViewController()) : nullptr;
    }
    // The value changes first and the event follows, so the handler sees the new state just as
    // after a tap.
    static void flip(Y4AboutViewController& about) {
        auto& s = *about.childModeSwitch();
        s.setOn(!s.isOn());
        s.sendActionsForControlEvents(pf::ControlEvent::ValueChanged);
    }

    // Installed when the fixture is constructed, before SetUp, so the footers made later can be
    // cast to the recording type.
    corvo::test::RecordingWebView::Install webViews;
    std::shared_ptr<AboutViewControllerHost> host = std::make_shared<AboutViewControllerHost>();
    std::shared_ptr<AboutViewControllerPresenter> presenter;
    std::vector<std::string> pages;
    std::function<void()> closePage;
};

TEST_F(Y4AboutViewControllerTest, BigButtonsFollowTheGridAddresses) {
    auto only = open();
    ASSERT_TRUE(only);
    ASSERT_EQ(only->bigButtons().size(), 1u) << "How to play is always there";
    // Kept as a number, because this screen is closed before the one with three buttons is opened
    // for comparison.
    const double lowered = only->bigButtons()[0]->frame().y();
    only->close();
    runFor(1.0);

    host->shop = "https://shop.example";
    host->web = "https://web.example";
    auto all = open();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->bigButtons().size(), 3u);
    const double step = all->bigButtons()[1]->frame().y() - all->bigButtons()[0]->frame().y();
    EXPECT_GT(step, 0);
    // Index 0 is How to play in both openings, so the two positions can be compared directly.
    EXPECT_DOUBLE_EQ(lowered, all->bigButtons()[0]->frame().y() + all->bigButtons()[2]->frame().height())
        << "two missing addresses move How to play down by one button height";
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    // Called while offline: the connection is checked before the page maker is reached, which is
    // why no title is recorded.
    all->toysButtonTouched();
    EXPECT_TRUE(pages.empty());
    EXPECT_EQ(pf::AlertView::visibleAlerts().size(), 1u) << "offline: no page, an alert";
    all->htpButtonTouched();
    EXPECT_EQ(pages, std::vector<std::string>{"How to play"}) << "How to play is local";
}

// The info screen fades in and, on a tablet, fades out again.
TEST_F(Y4AboutViewControllerTest, OpensAndClosesCrossDissolving) {
    Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(presenter, nullptr, std::nullopt);
    auto nav = presenter->presentedViewController();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    runFor(pf::ViewController::kCrossDissolveDuration / 2);
    // Halfway through, the opacity should be near a half; the limits 0.2 and 0.8 leave room for an
    // uneven fade curve while ruling out a jump to either end.
    EXPECT_GT(nav->view()->presentationAlpha(), 0.2);
    EXPECT_LT(nav->view()->presentationAlpha(), 0.8);
    EXPECT_EQ(nav->view()->presentationFrame().y(), 0) << "not sliding";
    runFor(1.0);
    // Set to the other style on purpose, so the check after the call proves that the closing
    // helper itself chooses the cross-dissolve.
    nav->setModalTransitionStyle(pf::ModalTransitionStyle::CoverVertical);
    Y4AboutUtils::closeAboutViewControllerWithCompletition(presenter);
    EXPECT_EQ(nav->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    runFor(pf::ViewController::kCrossDissolveDuration / 2);
    EXPECT_LT(nav->view()->presentationAlpha(), 0.8);
    runFor(1.0);
    EXPECT_FALSE(presenter->presentedViewController());
}

// Settings slides in under a navigation bar; its Back button returns the info screen exactly as it
// was: the bar hidden again and the screen where it stood, not a bar's height lower.
TEST_F(Y4AboutViewControllerTest, BackFromSettingsReturnsTheScreenPixelForPixel) {
    pf::HeadlessBackend backend(1);
    auto about = open();
    ASSERT_TRUE(about);
    auto* nav = about->navigationController();
    ASSERT_TRUE(nav);
    // Rendered after the opening fade has ended, so the picture shows the screen at rest and can
    // be compared byte for byte.
    const auto before = backend.renderScreen();

    about->settingsPressed();
    runFor(1.0);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->topViewController()->view()->frame().y(), pf::NavigationController::kBarHeight)
        << "Settings sits under the bar";

    backend.tap({30, 22}); // Back
    runFor(1.0);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(about->view()->frame(), nav->view()->bounds());
    const auto after = backend.renderScreen();
    ASSERT_EQ(after->pixelWidth(), before->pixelWidth());
    ASSERT_EQ(after->pixelHeight(), before->pixelHeight());
    int firstRowDiffering = -1;
    // Compares row by row and stops at the first difference, so a failure names the height where
    // the pictures part; a shifted screen would show up near the top. The sizes were checked
    // above, which keeps both reads inside their images.
    for (int y = 0; y < before->pixelHeight() && firstRowDiffering < 0; ++y)
        if (std::memcmp(before->pixels() + y * before->stride(), after->pixels() + y * after->stride(),
                        before->stride()) != 0)
            firstRowDiffering = y;
    EXPECT_EQ(firstRowDiffering, -1) << "the pictures before Settings and after Back differ from this row on";
}

TEST_F(Y4AboutViewControllerTest, SwitchingChildModeOnNeedsNoGateAndCloses) {
    auto about = open();
    ASSERT_TRUE(about);
    flip(*about);
    EXPECT_TRUE(host->on);
    EXPECT_FALSE(about->popUp());
    // The hint is asked for first, while the screen is still up, and the close follows without a
    // further touch.
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"hint", "close"}));
}

TEST_F(Y4AboutViewControllerTest, SwitchingChildModeOffNeedsTheGateAndTheScreenStays) {
    // Set before opening, so that the switch starts in the on position and the flip turns it off.
    host->on = true;
    auto about = open();
    ASSERT_TRUE(about);
    flip(*about);
    ASSERT_TRUE(about->popUp());
    // Ignored while the gate is up: the presenter's list must stay empty, or the question would
    // vanish along with the screen.
    about->close();
    EXPECT_TRUE(presenter->calls.empty()) << "no closing while the gate is up";
    runFor(0.5);
    std::shared_ptr<Y4ParentalGateView> gate;
    for (const auto& v : about->popUp()->subviews())
        if (auto g = std::dynamic_pointer_cast<Y4ParentalGateView>(v))
            gate = g;
    ASSERT_TRUE(gate);
    for (int i = 0; i < 3; ++i)
        gate->btnPressed("3");
    EXPECT_FALSE(host->on);
    EXPECT_FALSE(about->popUp()->superview());
    // Passing the gate turns child mode off but asks for neither hint nor close, unlike switching
    // it on.
    EXPECT_TRUE(presenter->calls.empty());

    host->on = true; // a failed gate puts the switch back
    // Sets the switch without sending the event, so only the flip that follows brings up a new
    // gate.
    about->childModeSwitch()->setOn(true);
    flip(*about);
    runFor(0.5);
    for (const auto& v : about->popUp()->subviews())
        if (auto g = std::dynamic_pointer_cast<Y4ParentalGateView>(v))
            g->closePressed();
    EXPECT_TRUE(host->on);
    EXPECT_TRUE(about->childModeSwitch()->isOn());
}

TEST_F(Y4AboutViewControllerTest, PageIdOpensItsPageOnceAndClosingThePageClosesTheScreen) {
    // Child mode is on here, so the missing hint at the end comes from having opened onto a page
    // and not from child mode being off.
    host->on = true;
    host->web = "https://web.example";
    auto about = open("web");
    ASSERT_TRUE(about);
    EXPECT_EQ(pages, std::vector<std::string>{"My website"});
    EXPECT_TRUE(about->itemIdWasSpecified());
    // The id is used up once its page has opened, so the page does not open again, while
    // itemIdWasSpecified goes on telling how the screen was entered.
    EXPECT_FALSE(about->itemIdToOpen());
    ASSERT_TRUE(closePage);
    closePage();
    runFor(1.0);
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"close"}) << "opened onto a page: no child-mode hint";
    EXPECT_FALSE(presenter->presentedViewController());

    pages.clear();
    // The id is still remembered as given, though no page could be opened for it.
    auto shop = open("shop"); // no Toys address: nothing opens
    ASSERT_TRUE(shop);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(shop->itemIdWasSpecified());
}

class Y4AboutViewControllerFooterTest : public Y4AboutViewControllerTest {
protected:
    // Builds a small bundle with a plain footer and one for app id 7. It has to be in place before
    // a screen is opened, because the footer is read from the bundle path.
    void SetUp() override {
        Y4AboutViewControllerTest::SetUp();
        bundle = pf::joinPath(home(), "bundle");
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(bundle, "footer.html"), std::string("<a href=x>plain</a>")));
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(bundle, "footer7.html"), std::string("<a href=x>own</a>")));
        previous = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(bundle);
    }
    // The earlier bundle path goes back first, so the base teardown and later tests do not see the
    // temporary one.
    void TearDown() override {
        pf::Sandbox::setBundlePath(previous);
        Y4AboutViewControllerTest::TearDown();
    }
    // Null when the footer is missing or is not a recording web view, so callers check it first.
    corvo::test::RecordingWebView* footerOf(Y4AboutViewController& about) {
        return dynamic_cast<corvo::test::RecordingWebView*>(about.footer().get());
    }
    std::string bundle, previous;
};

TEST_F(Y4AboutViewControllerFooterTest, TheFooterShowsTheAppsOwnPageElseThePlainOne) {
    auto plain = open();
    ASSERT_TRUE(plain);
    auto* footer = footerOf(*plain);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->lastHtml, "<a href=x>plain</a>");
    ASSERT_FALSE(footer->loads.empty());
    // The base address ends in a slash, so relative names in the page resolve inside the bundle
    // directory and not beside it.
    EXPECT_EQ(footer->loads.back(), "html:file://" + bundle + "/");
    EXPECT_FALSE(footer->isScrollEnabled());
    EXPECT_FALSE(footer->bounces());
    EXPECT_EQ(footer->superview(), plain->closeButton()->superview()) << "in the panel";
    EXPECT_GT(footer->frame().y(), plain->bigButtons().back()->frame().y()) << "below the big buttons";
    // Plays the end of the page load. The link colour is applied by a script that runs only then,
    // and exactly one is expected.
    footer->finish();
    ASSERT_EQ(footer->scripts.size(), 1u);
    EXPECT_NE(footer->scripts[0].find("'color:#e60632'"), std::string::npos) << "links take the link colour";
    plain->close();
    runFor(1.0);

    // The id turns the file name into footer7.html; with the empty id before, footer.html was
    // used.
    host->appId = "7";
    auto own = open();
    ASSERT_TRUE(own);
    EXPECT_EQ(footerOf(*own)->lastHtml, "<a href=x>own</a>");
}

TEST_F(Y4AboutViewControllerFooterTest, TappedLinksLeaveTheAppOrShowTheOfflineAlert) {
    auto about = open();
    ASSERT_TRUE(about);
    auto* footer = footerOf(*about);
    ASSERT_TRUE(footer);
    // True lets the web view go on with the load. A tapped link gets false below, because it is
    // handed to the application and must not replace the footer.
    EXPECT_TRUE(footer->navigate("file:///bundle/footer.html", pf::WebNavigationType::Other))
        << "the page itself loads";
    // The list of opened addresses is shared by the application and may already hold entries, so
    // the checks count from here.
    const auto opened = pf::Application::shared().openedURLs().size();
    EXPECT_FALSE(footer->navigate("https://maker.test/", pf::WebNavigationType::LinkClicked));
    ASSERT_EQ(pf::Application::shared().openedURLs().size(), opened + 1);
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "https://maker.test/");

    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(footer->navigate("https://maker.test/", pf::WebNavigationType::LinkClicked));
    // Offline the link is still refused to the web view, and it does not reach the application
    // either; the alert takes its place.
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), opened + 1);
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "No internet connection");
}

TEST(Y4BigAboutButtonTest, TheStretchableFormTakesItsSizeAndADarkRedTitleOnTheLeft) {
    auto image = pf::Image::filled(20, 10, pf::Color::rgb(200, 200, 200));
    auto button = Y4BigAboutButton::
        initWithPointAndImageAndTitleAndFontAndResizableWithCappedInsetsAndWidthAndHeightAndLabelPadding(
            {5, 6}, image, "Toys", pf::Font::boldSystemFont(20), pf::EdgeInsets{4, 9, 4, 9}, 300, 80, 10);
    EXPECT_EQ(button->frame(), pf::Rect(5, 6, 300, 80));
    EXPECT_TRUE(button->isExclusiveTouch());
    EXPECT_EQ(button->backgroundImageForState(pf::ControlState::Normal), image);
    ASSERT_TRUE(button->label());
    // The label starts at the given padding of 10 and is centred in the height: 5 above, 70 high,
    // 5 left below within 80. Its right edge at 115 leaves the rest of the 300 points free.
    EXPECT_EQ(button->label()->frame(), pf::Rect(10, 5, 105, 70));
    EXPECT_EQ(button->label()->numberOfLines(), 2);
    EXPECT_EQ(button->label()->textAlignment(), pf::TextAlignment::Left);
    EXPECT_EQ(button->label()->textColor(), pf::Color::rgb(107, 17, 17));
    EXPECT_EQ(button->label()->text(), "Toys");
}

} // namespace

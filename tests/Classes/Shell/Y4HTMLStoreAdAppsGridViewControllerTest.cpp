// The store page and the grid openings of the apps-grid utilities: when the store page opens, how
// its links in the maker's shared scheme come back under the app's own, the parental gate in front
// of held-back links, and when a grid is presented at all.
#include "Classes/Shell/Y4HTMLStoreAdAppsGridViewController.h"

#include "Classes/Shell/Y4AppsGridUtils.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Promo/News/NewsTestEnv.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4TapAlertView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

using corvo::test::RecordingWebView;

namespace {

// Both answers that decide about the store page can be changed by a test: child mode, and the info
// shop address that must exist before the page may open.
class HTMLStoreAdAppsGridViewControllerHost : public Y4ShellHost {
public:
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 6; }
    bool childMode() const override { return child; }
    std::optional<std::string> infoShopUrl() const override { return infoShop; }
    bool child = false;
    std::optional<std::string> infoShop = std::string("https://shop.example/info");
};

// Adds nothing to the delegate interface; it is there because the openings need a screen that is
// also a grid delegate.
class HTMLStoreAdAppsGridViewControllerPresenter : public pf::ViewController,
                                                   public Y4HTMLAppsGridViewControllerDelegate {};

class Y4HTMLStoreAdAppsGridViewControllerTest : public newstest::NewsTestEnv {
protected:
    void SetUp() override {
        NewsTestEnv::SetUp();
        Y4ShellHost::install(host);
        presenter = pf::ViewController::make<HTMLStoreAdAppsGridViewControllerPresenter>();
        window->setRootViewController(presenter);
        start();
        // The address already has a query, so the page's own facts must be joined to it with "&"
        // and not with a second "?".
        Y4AppsGrid::sharedAppsGrid()->setButtonShopUrl(base() + "/shop.html?a=1");
    }
    void TearDown() override {
        Y4ShellHost::install(nullptr);
        presenter.reset(); // the store page it presents goes before the environment waits for its load
        NewsTestEnv::TearDown();
    }
    std::shared_ptr<Y4HTMLStoreAdAppsGridViewController> presentedStorePage() {
        return std::dynamic_pointer_cast<Y4HTMLStoreAdAppsGridViewController>(presenter->presentedViewController());
    }
    // The shop button: the store page it presents, or none.
    std::shared_ptr<Y4HTMLStoreAdAppsGridViewController> openStorePage() {
        // An empty callback is allowed here; the tests that count the call pass their own.
        Y4HTMLStoreAdAppsGridViewController::openStoreAdOnGridWillShow(presenter, {});
        runFor(1);
        // Null covers both a refused opening and a presented screen of another type.
        return presentedStorePage();
    }
    // The offline message is added to the presenter's own view, so it is found there and not among
    // presented screens.
    bool tapAlertShown() const {
        for (const auto& v : presenter->view()->subviews())
            if (std::dynamic_pointer_cast<Y4TapAlertView>(v))
                return true;
        return false;
    }
    // Takes the screen as an argument because the gate lies on the store page and not on the
    // presenter.
    std::shared_ptr<Y4ChildModeInstructionsControl> gateOn(pf::ViewController& screen) {
        for (const auto& v : screen.view()->subviews())
            if (auto gate = std::dynamic_pointer_cast<Y4ChildModeInstructionsControl>(v))
                return gate;
        return nullptr;
    }

    std::shared_ptr<HTMLStoreAdAppsGridViewControllerHost> host =
        std::make_shared<HTMLStoreAdAppsGridViewControllerHost>();
    std::shared_ptr<HTMLStoreAdAppsGridViewControllerPresenter> presenter;
};

struct RewriteCase {
    const char* name;
    // The app's scheme is known only at run time, so the table writes "@" and the test fills it
    // in.
    std::string url, expected; // "@" in expected stands for the app's own scheme
};

class Y4HTMLStoreAdAppsGridViewControllerRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Y4HTMLStoreAdAppsGridViewControllerRewriteTest, OnlyTheSharedSchemeIsRewritten) {
    std::string expected = GetParam().expected;
    // Each pass replaces the first "@" left, so "@://open?next=@://info" takes two passes. The
    // loop ends because a URL scheme cannot contain "@" itself.
    for (auto at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
        expected.replace(at, 1, Y4AppsGridItem::getAppURLScheme());
    EXPECT_EQ(Y4HTMLStoreAdAppsGridViewController::rewriteSharedAppLink(GetParam().url), expected);
}

// The start of the address decides, and then each occurrence is replaced. An https address that
// carries the shared scheme in its query therefore stays as it is, and so does one in capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4HTMLStoreAdAppsGridViewControllerRewriteTest,
    ::testing::Values(RewriteCase{"InfoLink", "y4vontalapp://info/shop", "@://info/shop"},
                      RewriteCase{"EveryOccurrence", "y4vontalapp://open?next=y4vontalapp://info",
                                  "@://open?next=@://info"},
                      RewriteCase{"OtherSchemeKeepsAnInnerOne", "https://x.example/?to=y4vontalapp://info",
                                  "https://x.example/?to=y4vontalapp://info"},
                      RewriteCase{"SchemeComparedExactly", "Y4VONTALAPP://info", "Y4VONTALAPP://info"},
                      RewriteCase{"NoScheme", "info/shop", "info/shop"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4HTMLStoreAdAppsGridViewControllerTest, AStorePageLinkInTheSharedSchemeOpensInTheApp) {
    delegate->ownLinks = true;
    auto page = openStorePage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->closeAnimationDisabled());
    EXPECT_TRUE(page->canOpenExternalLinks());
    // The environment's web view records its loads, so the test can read the request and play the
    // page's part through finish() and navigate().
    auto web = std::static_pointer_cast<RecordingWebView>(page->htmlWebView());
    ASSERT_EQ(web->loads.size(), 1u);
    // rfind with position 0 is a test for a prefix; the facts after the "&" are left open.
    EXPECT_EQ(web->loads[0].rfind(base() + "/shop.html?a=1&", 0), 0u) << "the shop address with the page's facts";
    web->finish();
    runFor(1);
    // False means that the web view must not follow the link itself. The app takes it instead,
    // with the scheme replaced and the path and query kept.
    EXPECT_FALSE(web->navigate("y4vontalapp://info/web?x=1", pf::WebNavigationType::LinkClicked));
    runFor(1);
    EXPECT_EQ(delegate->appLinks, std::vector<std::string>{Y4AppsGridItem::getAppURLScheme() + "://info/web?x=1"});
}

// The first three flags are the conditions and the last two the outcome. A missing info shop
// address refuses in silence, while being offline also puts up a message.
struct OpenCase {
    const char* name;
    bool infoShop, online, child;
    bool presented, messageBox;
};

class Y4HTMLStoreAdAppsGridViewControllerOpenTest : public Y4HTMLStoreAdAppsGridViewControllerTest,
                                                    public ::testing::WithParamInterface<OpenCase> {};

TEST_P(Y4HTMLStoreAdAppsGridViewControllerOpenTest, OpensOnlyWithBothShopAddressesAndOnline) {
    if (!GetParam().infoShop)
        host->infoShop.reset();
    host->child = GetParam().child;
    // Set after the fixture has started, so only the opening itself sees the lost network.
    if (!GetParam().online)
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    int willShow = 0;
    Y4HTMLStoreAdAppsGridViewController::openStoreAdOnGridWillShow(presenter, [&] { ++willShow; });
    runFor(1);
    auto page = presentedStorePage();
    EXPECT_EQ(bool(page), GetParam().presented);
    // The callback belongs to a real opening: a refused one must leave the count at 0.
    EXPECT_EQ(willShow, GetParam().presented ? 1 : 0);
    EXPECT_EQ(tapAlertShown(), GetParam().messageBox);
    if (page) {
        // Child mode does not stop the page from opening, it only takes away the external links.
        EXPECT_EQ(page->canOpenExternalLinks(), !GetParam().child);
        EXPECT_EQ(page->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Y4HTMLStoreAdAppsGridViewControllerOpenTest,
                         ::testing::Values(OpenCase{"Opens", true, true, false, true, false},
                                           OpenCase{"InChildModeWithoutExternalLinks", true, true, true, true, false},
                                           OpenCase{"NeverWithoutTheInfoShop", false, true, false, false, false},
                                           OpenCase{"OfflineSaysSo", true, false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4HTMLStoreAdAppsGridViewControllerTest, AHeldBackLinkOpensOnlyThroughTheGate) {
    host->child = true;
    auto page = openStorePage();
    ASSERT_TRUE(page);

    // Called directly with the page as the screen, as if the page had held the link back.
    Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid("https://apps.example/app", page);
    auto gate = gateOn(*page);
    ASSERT_TRUE(gate);
    // Confirming is enough for the link to open; the gate's removal is checked after a second of
    // run time.
    gate->onConfirm();
    runFor(1);
    EXPECT_FALSE(gateOn(*page)) << "the gate goes";
    EXPECT_EQ(opened, std::vector<std::string>{"https://apps.example/app"});

    // A second page: closing the gate closes the page and opens nothing.
    page = openStorePage();
    ASSERT_TRUE(page);
    Y4AppsGridUtils::showChildModeLinkOpenWithUrlForGrid("https://apps.example/other", page);
    ASSERT_TRUE(gateOn(*page));
    // Cancelling does more than remove the gate: the store page itself closes.
    gateOn(*page)->onCancel();
    runFor(1);
    EXPECT_TRUE(page->didCloseView());
    // Still the one link from the first half, so the cancelled one was not opened.
    EXPECT_EQ(opened.size(), 1u);
}

// ---- Opening the web grid -----------------------------------------------------------------------

TEST_F(Y4HTMLStoreAdAppsGridViewControllerTest, TheWebGridOpensOnlyWithAPageOnlineAndNothingOnTop) {
    // One counter for all four attempts below. They lift the obstacles one after another: no page
    // address, then no network, then success, and at last a screen already on top.
    int willShow = 0;
    const auto show = [&] {
        // The false asks for a grid without external links, which is checked on the presented
        // controller.
        return Y4AppsGridUtils::showY4GridOnViewControllerCanShowExternalLinksOnGridWillShow(presenter, false,
                                                                                             [&] { ++willShow; });
    };
    EXPECT_FALSE(show()) << "the grid names no page";
    Y4AppsGrid::sharedAppsGrid()->setHtmlAppsGridUrl(base() + "/grid.html?g=1");
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(show());
    EXPECT_TRUE(tapAlertShown()) << "offline says so";
    // Without the network back the next call would be refused for the old reason.
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(show());
    runFor(1);
    auto grid = std::dynamic_pointer_cast<Y4HTMLAppsGridViewController>(presenter->presentedViewController());
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->canOpenExternalLinks());
    EXPECT_EQ(grid->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(willShow, 1);
    // The grid from the successful call is still up, so the same request now fails and the
    // callback count stays at 1.
    EXPECT_FALSE(show()) << "something is presented already";
    EXPECT_EQ(willShow, 1);
}

} // namespace

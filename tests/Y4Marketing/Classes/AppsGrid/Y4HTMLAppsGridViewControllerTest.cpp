/*
 * Drives the HTML grid screen with a recorded web view and a counting delegate, without loading a
 * real page. A test calls start(), prepares the shared grid and the stored roll position through
 * open(), then plays the page by finishing, failing or navigating the web view. Results are read
 * from the delegate's counters, the reported events, the stored roll and the alerts. The roll
 * lives in the user defaults, so it outlasts a controller and has to be set before one is created.
 */
#include "../Promo/News/NewsTestEnv.h"

#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"

using corvo::test::RecordingWebView;
using nlohmann::json;

namespace {

// Records what the controller tells its owner. The handlesFailure switch decides whether a load
// failure comes here or is left to the controller, which then shows an alert.
class GridDelegate : public Y4HTMLAppsGridViewControllerDelegate {
public:
    bool handlesFailure = true;
    int closes = 0, failures = 0;
    std::vector<std::string> prevented;
    void appGridDidClose() override { ++closes; }
    void appGridDidPreventLinkOpenWithUrlForGrid(const std::string& url, Y4HTMLAppsGridViewController&) override {
        prevented.push_back(url);
    }
    bool answersAppGridDidFailToLoad() const override { return handlesFailure; }
    void appGridDidFailToLoad(Y4HTMLAppsGridViewController&) override { ++failures; }
};

class Y4HTMLAppsGridViewControllerTest : public newstest::NewsTestEnv {
protected:
    // Sets everything the controller uses for its address before creating it, because loading
    // begins during creation. With buttons at 0 the shared grid's list is not touched, so buttons
    // given by an earlier call on the same grid would remain.
    std::shared_ptr<Y4HTMLAppsGridViewController> open(int buttons, int roll) {
        auto grid = Y4AppsGrid::sharedAppsGrid();
        grid->setHtmlAppsGridUrl(base() + "/grid/apps.html?x=1");
        if (buttons > 0) {
            json list = json::array();
            for (int i = 0; i < buttons; ++i)
                list.push_back(json{{"i", i}});
            grid->setHtmlGridButtons(std::make_shared<const json>(list));
        }
        pf::UserDefaults::standard().setInteger(Y4HTMLAppsGridViewController::kLastGridRollXKey, roll);
        return Y4HTMLAppsGridViewController::initWithDelegate(gridDelegate);
    }
    // The cast is unchecked: it holds as long as the environment makes the controller's web view a
    // RecordingWebView.
    static std::shared_ptr<RecordingWebView> web(Y4HTMLAppsGridViewController& grid) {
        return std::static_pointer_cast<RecordingWebView>(grid.htmlWebView());
    }
    static int roll() {
        return static_cast<int>(
            pf::UserDefaults::standard().integerForKey(Y4HTMLAppsGridViewController::kLastGridRollXKey));
    }
    std::shared_ptr<GridDelegate> gridDelegate = std::make_shared<GridDelegate>();
};

// One page impression: the number of buttons, the stored roll before it, the page reported and the
// roll expected afterwards.
struct RollCase {
    const char* name;
    int buttons, roll, page, expected;
};

class Y4HTMLAppsGridViewControllerRollTest : public Y4HTMLAppsGridViewControllerTest,
                                             public ::testing::WithParamInterface<RollCase> {};

TEST_P(Y4HTMLAppsGridViewControllerRollTest, PageImpressionsRollTheGridButton) {
    start();
    auto grid = open(GetParam().buttons, GetParam().roll);
    grid->newsImpEventForPage(GetParam().page);
    EXPECT_EQ(roll(), GetParam().expected);
}

// Rolls count from 0 and pages from 1, so roll 1 belongs to page 2. Seeing that page moves the
// roll to 2; at roll 2 of 3 buttons, page 3 wraps it to 0. Page 2 at roll 2 is not the current
// button's page and changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Y4HTMLAppsGridViewControllerRollTest,
                         ::testing::Values(RollCase{"NextPage", 3, 1, 2, 2}, RollCase{"WrapsAtTheEnd", 3, 2, 3, 0},
                                           RollCase{"OtherPageIgnored", 3, 2, 2, 2},
                                           RollCase{"NoButtonsNoRoll", 0, 1, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4HTMLAppsGridViewControllerTest, ThePageStartsAtTheRollPositionOnlyWithButtons) {
    start();
    auto with = open(3, 1);
    // Roll 1 becomes startAt=2, joined with an ampersand because the address already has a query.
    EXPECT_EQ(with->url(), base() + "/grid/apps.html?x=1&startAt=2");
    EXPECT_EQ(web(*with)->loads.size(), 1u) << "loading starts at once";
    // Dropping the shared grid gets rid of the three buttons set above. The new grid then needs
    // its reporting address again before a controller is opened on it.
    Y4AppsGrid::setSharedAppsGrid(nullptr);
    Y4AppsGrid::sharedAppsGrid()->setNewsReportingUrl(base() + "/report");
    auto without = open(0, 1);
    EXPECT_EQ(without->url(), base() + "/grid/apps.html?x=1");
}

TEST_F(Y4HTMLAppsGridViewControllerTest, ClicksAreReportedAsGridClicksAndHeldBackLinksGoToTheDelegate) {
    start();
    auto grid = open(0, 0);
    web(*grid)->finish();
    EXPECT_FALSE(web(*grid)->navigate("http://other.example/", pf::WebNavigationType::LinkClicked));
    // The click report goes through the queue, so it can be read only after the queue has been
    // worked off.
    drainQueue();
    ASSERT_EQ(events("creative-click").size(), 1u);
    EXPECT_EQ(events("creative-click")[0].at("promo_type"), "grid");
    EXPECT_EQ(gridDelegate->closes, 1) << "the link closed the grid";

    auto held = open(0, 0);
    // With external links held back, the address is handed to the delegate instead of being
    // opened.
    held->setCanOpenExternalLinks(false);
    web(*held)->finish();
    web(*held)->navigate("http://other.example/b", pf::WebNavigationType::LinkClicked);
    EXPECT_EQ(gridDelegate->prevented, std::vector<std::string>{"http://other.example/b"});
}

TEST_F(Y4HTMLAppsGridViewControllerTest, AFailureWhileBeingPresentedClosesOnceItHasAppeared) {
    start();
    auto grid = open(0, 0);
    // The page fails before the controller has been presented. The failure is reported at once,
    // but the close has to wait, since there is no presented screen to dismiss yet.
    web(*grid)->fail(pf::Error{"net", 1, "refused"});
    EXPECT_TRUE(grid->isClosingView());
    EXPECT_EQ(gridDelegate->failures, 1);
    EXPECT_EQ(gridDelegate->closes, 0);
    auto host = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(host);
    host->presentViewController(grid, false);
    // Gives the presentation and the dismissal that follows it time to run.
    runFor(0.5);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(gridDelegate->closes, 1);
}

TEST_F(Y4HTMLAppsGridViewControllerTest, WithoutADelegateAFailureIsAnAlert) {
    start();
    gridDelegate->handlesFailure = false;
    auto grid = open(0, 0);
    // Finishing first marks the page as loaded, which is what keeps the next failure silent. The
    // second controller below fails without having finished and does raise the alert.
    web(*grid)->finish();
    web(*grid)->fail(pf::Error{"net", 1, "later"});
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty()) << "a failure after the first load is the page's own";
    auto fresh = open(0, 0);
    web(*fresh)->fail(pf::Error{"net", 1, "refused"});
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "Sorry, the page cannot be loaded.");
}

} // namespace

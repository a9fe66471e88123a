// The game screen's launch link, its place as the grid's delegate, the first-scene report and the
// delayed opening of the app's own links.
#include <gtest/gtest.h>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"

namespace murreltest {
namespace {

// Each call is logged with the run loop's time before the real method decides, so a link the
// screen then refuses is counted too.
class LinkScreen : public TestScreen {
public:
    bool openAppUrl(const std::string& url) override {
        opened.push_back({pf::RunLoop::main().now(), url});
        return MurrelViewController::openAppUrl(url);
    }
    std::vector<std::pair<double, std::string>> opened;
};

class MurrelViewControllerLinksTest : public MurrelFixture {
protected:
    // The launch link, the grid and the promo state live in shared objects, so they are reset here
    // as well as in TearDown; a link left by one test would otherwise launch the next.
    void SetUp() override {
        MurrelFixture::SetUp();
        MurrelAppDelegate::resetForTests();
        AppsGridNews::resetSharedForTests();
        Y4NativePromoManager::resetForTests();
    }
    // links is a second owner of the screen and has to let go first, or the screen would outlive
    // the base TearDown and still be there while the shared objects are reset.
    void TearDown() override {
        links.reset();
        MurrelFixture::TearDown();
        Y4NativePromoManager::resetForTests();
        AppsGridNews::resetSharedForTests();
        MurrelAppDelegate::resetForTests();
    }
    // Call this after setting a launch link, because the screen takes the link during its set-up.
    // The same object is kept twice: screen serves the fixture's helpers, links gives access to
    // the log.
    void startLinks() {
        links = MurrelViewController::make<LinkScreen>();
        screen = links;
        window = pf::View::make<pf::Window>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        ASSERT_TRUE(screen->isInitViewsDone());
    }
    std::shared_ptr<LinkScreen> links;
};

TEST_F(MurrelViewControllerLinksTest, AppLinkThatLaunchedTheAppOpensAfterTheSetUpOnce) {
    auto delegate = MurrelAppDelegate::getDelegate();
    delegate->setStartUrl(std::string("y4corvo://info/web"));
    startLinks();
    EXPECT_TRUE(screen->startWithNoNewsOrGrid());
    EXPECT_FALSE(delegate->startUrl()) << "the screen takes the launch link";
    const double setUpDone = pf::RunLoop::main().now();
    runFor(0.05);
    ASSERT_EQ(links->opened.size(), 1u);
    EXPECT_EQ(links->opened[0].second, "y4corvo://info/web");
    // The opening is a timer of its own, 0.01 s after the set-up, so the 0.05 s run above covers
    // it with room to spare.
    EXPECT_NEAR(links->opened[0].first - setUpDone, 0.01, 1e-6);
    EXPECT_TRUE(screen->animationsPaused()) << "the scene pauses before the info screen opens";
}

TEST_F(MurrelViewControllerLinksTest, OtherLaunchLinksAreLeftToTheirOwners) {
    auto delegate = MurrelAppDelegate::getDelegate();
    delegate->setStartUrl(std::string("fb4711://authorize#access_token=abc"));
    startLinks();
    // Long enough for both the 0.01 s launch delay and the one second delay to pass, so an empty
    // log means the link was never tried.
    runFor(1.5);
    EXPECT_FALSE(screen->startWithNoNewsOrGrid());
    EXPECT_EQ(delegate->startUrl(), "fb4711://authorize#access_token=abc");
    EXPECT_TRUE(links->opened.empty());
}

TEST_F(MurrelViewControllerLinksTest, DelayedLinkWaitsASecondWhileThePresentingIsBlockedThenDrops) {
    startLinks();
    for (bool resumeInBetween : {false, true}) {
        SCOPED_TRACE(resumeInBetween);
        links->opened.clear();
        screen->pauseAnimations();
        screen->openAppUrlWithDelay("y4corvo://info");
        runFor(0.5);
        if (resumeInBetween)
            screen->resumeAnimations();
        // The two runs add up to 1.1 s, just past the delay. Still paused at that point, the link
        // never reaches openAppUrl; resumed at 0.5 s, it is opened once, and opening it pauses the
        // scene again.
        runFor(0.6);
        EXPECT_EQ(links->opened.size(), resumeInBetween ? 1u : 0u);
        EXPECT_TRUE(screen->animationsPaused());
    }
    // This relies on the scene being left paused by the last pass of the loop.
    EXPECT_FALSE(screen->openAppUrl("y4corvo://info")) << "a paused scene presents nothing";
}

TEST_F(MurrelViewControllerLinksTest, ScreenIsTheGridsDelegate) {
    startLinks();
    auto grid = AppsGridNews::sharedAppsGridNews();
    ASSERT_TRUE(grid);
    // The cast picks out the screen's delegate part, whose address may differ from that of the
    // screen itself.
    EXPECT_EQ(grid->delegate().get(), static_cast<Y4AppsGridDelegate*>(screen.get()));
}

TEST_F(MurrelViewControllerLinksTest, FirstSceneIsReportedToNativePromo) {
    Y4NativePromoManager::enableNativePromo();
    Y4EventManager::resetForTests();
    Y4EventManager::startSession();
    runFor(0.01);
    startLinks();
    // The screen installs the app's own shared grid, which carries the groups the report is filtered by.
    Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"promo-unity"});
    runFor(0.01);
    ASSERT_TRUE(Y4EventManager::sharedManager());
    // Each comparison adds 1 or 0, so an app-scene event with another group, or with none, does
    // not count.
    int scenes = 0;
    for (const auto& event : Y4EventManager::sharedManager()->eventsToSend())
        scenes += event->eid() == "app-scene" && event->gid() == std::optional<std::string>("promo-unity");
    EXPECT_EQ(scenes, 1);
}

} // namespace
} // namespace murreltest

/*
 * Tests the core that joins the grid, the news, the app's delegate and the session count. Some
 * tests go through start(), which configures the grid and opens a session; others use
 * showableGrid(), which sets up just enough to present a grid without starting. Much of the work
 * finishes on later turns of the run loop, so tests call runFor() between an action and its
 * result. The environment begins offline, which keeps events in the queue where they can be read
 * and makes a refresh fall back on the cached grid.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"

#include "VelhavenTestEnv.h"
#include "support/RecordingWebView.h"

namespace {

// Reports pending news until it has been asked to show them once, and counts those requests. It
// presents no screen, so the test sees the core's decision alone.
struct NewsWithPending : Y4News {
    bool pending = true;
    int shown = 0;
    bool hasPendingNewsToShow() override { return pending; }
    void showPendingNews(const std::shared_ptr<pf::ViewController>&) override {
        ++shown;
        pending = false;
    }
};

} // namespace

class Y4VelhavenInternalTest : public corvo::test::VelhavenTestEnv {
protected:
    corvo::test::RecordingWebView::Install m_webViews; // the grid page's web view
    void start(bool debug = false) { Y4Velhaven::initWithDelegateWithDebugMode(m_delegate, debug); }
    // Supplies what showing the grid depends on: a connection, a page address and a delegate with
    // a screen. The library is not started, so no session or refresh gets in the way.
    void showableGrid() {
        setOnline(true);
        m_grid->setHtmlAppsGridUrl(std::string("http://grid.example/apps.html"));
        core()->setDelegate(m_delegate);
    }
};

// The refresh intervals are in seconds: 86400 is one day and 604800 is seven days. The default
// profile is a tablet, hence iPad in the path.
TEST_F(Y4VelhavenInternalTest, StartConfiguresTheGridAndOpensTheSession) {
    start();
    EXPECT_TRUE(Y4Velhaven::isStarted());
    EXPECT_EQ(m_grid->appsGridBaseURL(), std::optional<std::string>("http://" + Y4ClientConfig::primaryBackendHost() +
                                                                    "/rest/brindleKin/v3/iPad/"));
    EXPECT_EQ(m_grid->appsGridRefreshInterval(), 86400);
    EXPECT_EQ(m_grid->pushTokenRefreshInterval(), 604800);
    EXPECT_EQ(m_grid->delegate(), core());
    EXPECT_EQ(Y4SessionCounter::getCount(), 1) << "the grid's start-up sequence counted the session";
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"new-session"});
    // The load is announced on a later turn of the run loop and not within the start call, so the
    // count is still 0 here and becomes 1 after a short run.
    EXPECT_EQ(m_delegate->loaded, 0);
    runFor(0.01);
    EXPECT_TRUE(core()->gridHasBeenLoaded());
    EXPECT_EQ(m_delegate->loaded, 1);
}

TEST_F(Y4VelhavenInternalTest, DebugStartUsesTheDevelopmentEndpoint) {
    // The profile has to be set before the start, because the start builds the path from it. Debug
    // mode adds the devel suffix and shortens the intervals to one minute and ten minutes.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    start(true);
    EXPECT_EQ(m_grid->appsGridBaseURL(), std::optional<std::string>("http://" + Y4ClientConfig::primaryBackendHost() +
                                                                    "/rest/brindleKin/v3/iPhone-devel/"));
    EXPECT_EQ(m_grid->appsGridRefreshInterval(), 60);
    EXPECT_EQ(m_grid->pushTokenRefreshInterval(), 600);
    EXPECT_TRUE(Y4News::sharedNews()->debugMode());
}

TEST_F(Y4VelhavenInternalTest, LaterStartWithAPlayerForcesARefresh) {
    start();
    // Lets the work of the first start finish, so that its load is not counted by the observer
    // added below.
    runFor(1);
    m_grid->setCurrentPlayerId(std::string("player"));
    // A date other than 0 is needed to show that the second start resets it.
    m_grid->setLastDateCheck(1234);
    int cachedLoads = 0;
    pf::NotificationCenter::defaultCenter().addObserver(
        this, Y4AppsGrid::kGridHasBeenLoadedNotification, nullptr,
        [&](const pf::Notification& n) { cachedLoads += n.userInfo().value("isCached", false) ? 1 : 0; });
    start();
    EXPECT_TRUE(core()->shouldReloadGridFromFileIfNoRefresh());
    EXPECT_EQ(m_grid->lastDateCheck(), 0);
    // The flag set by the second start is held until the refresh delay has passed. Then the
    // refresh runs, finds no connection and announces the grid from the file.
    runFor(Y4VelhavenInternal::kRefreshDelay);
    EXPECT_FALSE(core()->shouldReloadGridFromFileIfNoRefresh());
    EXPECT_EQ(cachedLoads, 1) << "offline: no request, so the cached grid is announced";
}

TEST_F(Y4VelhavenInternalTest, ShowsTheHtmlGridAndHearsItClose) {
    showableGrid();
    EXPECT_TRUE(core()->showAppsGridViewIfAvailable());
    auto shown = std::dynamic_pointer_cast<Y4HTMLAppsGridViewController>(m_parent->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(shown->url(), "http://grid.example/apps.html");
    EXPECT_EQ(core()->shownGridController(), shown);
    shown->closeView();
    // The close completes on the run loop; until then the core still holds the controller and the
    // delegate has not been told.
    runFor(1);
    EXPECT_EQ(core()->shownGridController(), nullptr);
    EXPECT_EQ(m_delegate->gridGone, 1);
}

TEST_F(Y4VelhavenInternalTest, OfflineShowsTheNoInternetAlert) {
    showableGrid();
    setOnline(false);
    EXPECT_FALSE(core()->showGridView());
    const auto alerts = pf::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), Y4VelhavenInternal::kNoInternetAlertTag);
    EXPECT_EQ(alerts[0]->title(), "");
    EXPECT_EQ(alerts[0]->message(), "No internet connection");
    EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<std::string>{"OK"});
    // Dismissing the alert ends the attempt to show the grid, so the delegate gets the same
    // callback as after a real grid closes.
    alerts[0]->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(m_delegate->gridGone, 1);
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
}

TEST_F(Y4VelhavenInternalTest, NothingToShowWithoutParentOrPage) {
    showableGrid();
    // The connection is up but there is no screen to present on, so the call fails quietly without
    // the offline alert.
    m_delegate->parent = nullptr;
    EXPECT_FALSE(core()->showGridView());
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
    m_delegate->parent = m_parent;
    m_grid->setHtmlAppsGridUrl(std::string());
    // Remembers the count because the attempt above may already have asked for a screen.
    const int asks = m_delegate->gridAsks;
    EXPECT_FALSE(core()->showAppsGridViewIfAvailable());
    EXPECT_EQ(m_delegate->gridAsks, asks) << "no page: the app is not even asked for a screen";
}

TEST_F(Y4VelhavenInternalTest, PendingNewsWaitForTheGridToClose) {
    auto news = std::make_shared<NewsWithPending>();
    Y4News::setSharedNews(news);
    showableGrid();
    ASSERT_TRUE(core()->showGridView());
    // The news are pending, yet the open grid holds them back. They remain pending and can be
    // shown after the grid has closed.
    EXPECT_FALSE(core()->showPendingNewsIfAvailable());
    EXPECT_EQ(news->shown, 0);
    std::dynamic_pointer_cast<Y4HTMLAppsGridViewController>(m_parent->presentedViewController())->closeView();
    runFor(1);
    EXPECT_TRUE(core()->showPendingNewsIfAvailable());
    EXPECT_EQ(news->shown, 1);
    EXPECT_FALSE(core()->showPendingNewsIfAvailable()) << "nothing pending any more";
}

TEST_F(Y4VelhavenInternalTest, GridButton) {
    auto image = pf::Image::filled(40, 40, pf::Color{1, 0, 0, 1});
    auto button = Y4VelhavenInternal::getNewGridButtonWithImage(image);
    // The frame depends on the device and not on the image: 120 points on a tablet even for an
    // image of 40, and 60 on a phone even without an image.
    EXPECT_EQ(button->frame(), (pf::Rect{0, 0, 120, 120}));
    EXPECT_TRUE(button->clipsToBounds());
    // The image is set as the background, so it fills the button, and the foreground image stays
    // empty.
    EXPECT_EQ(button->backgroundImageForState(pf::ControlState::Normal), image);
    EXPECT_EQ(button->imageForState(pf::ControlState::Normal), nullptr);
    EXPECT_EQ(button->titleForState(pf::ControlState::Normal), std::optional<std::string>(""));
    // The grid is made showable after the button was created, so the button must look up the
    // core's state when it is touched.
    showableGrid();
    button->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_TRUE(m_parent->presentedViewController()) << "a touch opens the grid";

    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(Y4VelhavenInternal::getNewGridButtonWithImage(nullptr)->frame(), (pf::Rect{0, 0, 60, 60}));
}

TEST_F(Y4VelhavenInternalTest, RetinaButtonImage) {
    auto big = pf::Image::filled(150, 150, pf::Color{0, 0, 1, 1});
    // Comparing pointers shows that the same image comes back, not a copy.
    EXPECT_EQ(Y4VelhavenInternal::gridButtonImageForRetina(big), big) << "not a retina display";
    // Works on a copy of the current facts, so the device stays a tablet and differs just in its
    // scale.
    pf::DeviceFacts pad = pf::Device::current();
    pad.scale = 2.0;
    pf::Device::setFacts(pad);
    EXPECT_EQ(Y4VelhavenInternal::gridButtonImageForRetina(big), big) << "150 points is not large on a tablet";
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    // The pixels are kept and only the scale changes: 150 pixels at scale 2 measure 75 points.
    auto halved = Y4VelhavenInternal::gridButtonImageForRetina(big);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->scale(), 2.0);
    EXPECT_EQ(halved->pixelWidth(), 150);
    EXPECT_EQ(halved->size().width, 75);
    EXPECT_EQ(Y4VelhavenInternal::gridButtonImageForRetina(nullptr), nullptr);
}

TEST_F(Y4VelhavenInternalTest, ReturningFromTheBackgroundIsANewSession) {
    start();
    runFor(1);
    // A return to the foreground counts only after a move to the background. This one has none
    // before it, so the count stays at 1; the pair below raises it to 2.
    pf::NotificationCenter::defaultCenter().post(pf::Application::kWillEnterForegroundNotification);
    EXPECT_EQ(Y4SessionCounter::getCount(), 1) << "not yet in the background";
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    pf::NotificationCenter::defaultCenter().post(pf::Application::kWillEnterForegroundNotification);
    EXPECT_EQ(Y4SessionCounter::getCount(), 2);
    EXPECT_FALSE(Y4News::sharedNews()->isNewsCheckInProgress());
}

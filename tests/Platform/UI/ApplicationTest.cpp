/*
 * Drives the shared application object through launch, activation, background, links, status bar
 * changes and device rotation. The fixture installs a delegate and observes the application's
 * notifications, and both write into one list of strings, so a test can compare the exact order of
 * calls and posts. Application, Screen, Device, Sandbox and UrlOpener hold state that outlives a
 * local object, so tests that change the link handler, the bundle path or the device orientation
 * put it back themselves.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class ApplicationTest : public corvo::test::UiTestEnv {
protected:
    // Every delegate call and notification, in order.
    std::vector<std::string> events;

    struct Delegate : ApplicationDelegate {
        // Points at the fixture's list, so the delegate must not be called once the fixture is
        // gone.
        std::vector<std::string>* events;
        bool didFinishLaunching(Application&, const nlohmann::json& options) override {
            // A launch without a url option is recorded as "launch " with the trailing space,
            // which the bundle test relies on.
            events->push_back("launch " + options.value("url", std::string()));
            return true;
        }
        void didBecomeActive(Application&) override { events->push_back("active"); }
        void willResignActive(Application&) override { events->push_back("resign"); }
        void didEnterBackground(Application&) override { events->push_back("background"); }
        void willEnterForeground(Application&) override { events->push_back("foreground"); }
        void didReceiveMemoryWarning(Application&) override { events->push_back("memory"); }
        void willTerminate(Application&) override { events->push_back("terminate"); }
        bool openURL(Application&, const std::string& url, const std::string& source) override {
            events->push_back("url " + url + " from " + source);
            return true;
        }
    };

    void SetUp() override {
        UiTestEnv::SetUp();
        auto d = std::make_shared<Delegate>();
        // Has to be set before the application can call the delegate, since every callback writes
        // through this pointer.
        d->events = &events;
        Application::shared().setDelegate(d);
        // Notifications get the prefix "posted " to tell them from the delegate calls in the same
        // list.
        for (const char* name :
             {Application::kDidFinishLaunchingNotification, Application::kDidBecomeActiveNotification,
              Application::kWillResignActiveNotification, Application::kDidEnterBackgroundNotification,
              Application::kWillEnterForegroundNotification, Application::kDidReceiveMemoryWarningNotification,
              Application::kWillTerminateNotification, Application::kDidChangeStatusBarOrientationNotification,
              Application::kDidChangeStatusBarFrameNotification}) {
            // The fixture is the observer, and the application is given as the sender to listen
            // to.
            NotificationCenter::defaultCenter().addObserver(
                this, name, &Application::shared(),
                [this](const Notification& n) { events.push_back("posted " + n.name); });
        }
    }
};

TEST_F(ApplicationTest, LifeCycleCallsTheDelegateThenPosts) {
    auto& app = Application::shared();
    EXPECT_EQ(app.state(), ApplicationState::Inactive);
    // Launching also activates: the delegate hears "launch" and then "active", each followed by
    // its notification.
    EXPECT_TRUE(app.finishLaunching(nlohmann::json{{"url", "corvo://info"}}));
    EXPECT_EQ(app.state(), ApplicationState::Active);
    app.becomeActive(); // no change, no event
    // Going to the background from the active state resigns first, which is why "resign" comes
    // before "background" in the list.
    app.enterBackground();
    EXPECT_EQ(app.state(), ApplicationState::Background);
    // Coming to the foreground stops at Inactive; it takes a separate becomeActive to finish the
    // return.
    app.enterForeground();
    EXPECT_EQ(app.state(), ApplicationState::Inactive);
    app.becomeActive();
    app.receiveMemoryWarning();
    // Terminating an active app resigns it first. The second call adds nothing, so the list ends
    // with a single terminate pair.
    app.terminate();
    app.terminate();
    app.becomeActive(); // a terminated app stays down
    EXPECT_TRUE(app.isTerminated());
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "launch corvo://info", "posted pf.application.didFinishLaunching", "active",
                  "posted pf.application.didBecomeActive", "resign", "posted pf.application.willResignActive",
                  "background", "posted pf.application.didEnterBackground", "foreground",
                  "posted pf.application.willEnterForeground", "active", "posted pf.application.didBecomeActive",
                  "memory", "posted pf.application.didReceiveMemoryWarning", "resign",
                  "posted pf.application.willResignActive", "terminate", "posted pf.application.willTerminate"}));
}

TEST_F(ApplicationTest, UrlsAreRecordedNotOpened) {
    auto& app = Application::shared();
    EXPECT_TRUE(app.openURL("https://example.com/a?b=c"));
    // Schemes are matched without regard to case, but the record keeps the link exactly as it was
    // passed.
    EXPECT_TRUE(app.openURL("MAILTO:someone@example.com"));
    // Asking first and then trying must agree: an unregistered scheme can't be opened, and the
    // failed attempt leaves no record.
    EXPECT_FALSE(app.canOpenURL("otherapp://reward"));
    EXPECT_FALSE(app.openURL("otherapp://reward"));
    EXPECT_FALSE(app.openURL("no scheme here"));
    EXPECT_FALSE(app.openURL(""));
    // Registered in mixed case and then used in lower case, so registration ignores case as well.
    app.registerURLScheme("OtherApp");
    EXPECT_TRUE(app.openURL("otherapp://reward"));
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"https://example.com/a?b=c", "MAILTO:someone@example.com",
                                                          "otherapp://reward"}));
    // An incoming link takes the other direction: it goes to the delegate with its source, and the
    // delegate's true comes back as the result.
    EXPECT_TRUE(app.deliverURL("corvo://info/shop", "com.example.other"));
    EXPECT_EQ(events.back(), "url corvo://info/shop from com.example.other");
}

// On a desktop with a display web and mail links go to the URL opener as well as the record; the
// opener's answer is the answer. Headless (the default) only records. No test starts a browser.
TEST_F(ApplicationTest, OnADesktopWebAndMailLinksGoToTheUrlOpener) {
    std::vector<std::string> handed;
    bool answer = true;
    // The handler stands in for the desktop's opener. It captures two locals by reference, so it
    // has to be removed before this test returns.
    UrlOpener::setHandler([&](const std::string& url) {
        handed.push_back(url);
        return answer;
    });
    auto& app = Application::shared();
    app.registerURLScheme("otherapp");
    EXPECT_TRUE(app.openURL("https://example.com/headless"));
    EXPECT_TRUE(handed.empty()) << "headless runs only record";

    app.setOpensLinksOnDesktop(true);
    EXPECT_TRUE(app.openURL("https://example.com/a"));
    EXPECT_TRUE(app.openURL("http://example.com/b"));
    EXPECT_TRUE(app.openURL("MAILTO:someone@example.com"));
    // A registered app scheme succeeds and is recorded, but is not handed to the opener, so it is
    // missing from the handed list.
    EXPECT_TRUE(app.openURL("otherapp://reward"));
    // From here the opener refuses. The web link fails with it, although it was handed over and
    // still counts as recorded.
    answer = false;
    EXPECT_FALSE(app.openURL("https://example.com/no-browser"));
    // Neither a web or mail link nor a registered scheme, so it reaches neither the opener nor the
    // record.
    EXPECT_FALSE(app.openURL("ftp://example.com/file"));
    EXPECT_EQ(handed, (std::vector<std::string>{"https://example.com/a", "http://example.com/b",
                                                "MAILTO:someone@example.com", "https://example.com/no-browser"}));
    // The six are the headless link, a, b, the mail link, the otherapp link and no-browser.
    EXPECT_EQ(app.openedURLs().size(), 6u) << "every link that can be opened is recorded";
    UrlOpener::setHandler({});
    pf::Application::shared().setOpensLinksOnDesktop(false);
}

TEST_F(ApplicationTest, StatusBarFrameFollowsOrientationAndHiding) {
    auto& app = Application::shared(); // 768 x 1024 tablet
    EXPECT_EQ(app.statusBarFrame(), Rect(0, 0, 768, 20));
    // The application frame is the screen less the bar: 1024 - 20 = 1004 high, starting at y 20.
    EXPECT_EQ(Screen::main().applicationFrame(), Rect(0, 20, 768, 1004));
    // The screen keeps its 768 x 1024 coordinates when the interface turns, so the bar moves to
    // another edge: left for 4, right for 3 and bottom for 2.
    app.setStatusBarOrientation(4);
    EXPECT_EQ(app.statusBarFrame(), Rect(0, 0, 20, 1024));
    EXPECT_EQ(Screen::main().applicationFrame(), Rect(20, 0, 748, 1024));
    app.setStatusBarOrientation(3);
    // The right edge: 768 - 20 = 748.
    EXPECT_EQ(app.statusBarFrame(), Rect(748, 0, 20, 1024));
    app.setStatusBarOrientation(2);
    // The bottom edge: 1024 - 20 = 1004.
    EXPECT_EQ(app.statusBarFrame(), Rect(0, 1004, 768, 20));
    app.setStatusBarOrientation(9); // not an orientation: ignored
    EXPECT_EQ(app.statusBarOrientation(), 2);
    app.setStatusBarHidden(true);
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
    EXPECT_EQ(Screen::main().applicationFrame(), Rect(0, 0, 768, 1024));
    // Three accepted orientations post a pair each, orientation before frame. The rejected 9 posts
    // nothing, and hiding the bar changes the frame alone, which makes seven entries.
    EXPECT_EQ(events, (std::vector<std::string>{"posted pf.application.didChangeStatusBarOrientation",
                                                "posted pf.application.didChangeStatusBarFrame",
                                                "posted pf.application.didChangeStatusBarOrientation",
                                                "posted pf.application.didChangeStatusBarFrame",
                                                "posted pf.application.didChangeStatusBarOrientation",
                                                "posted pf.application.didChangeStatusBarFrame",
                                                "posted pf.application.didChangeStatusBarFrame"}));
}

// A bundle whose Info.plist hides the status bar launches without it, so the screens of the first
// moments are laid out over the whole screen; a bundle that says nothing keeps the bar.
TEST_F(ApplicationTest, TheBundleCanLaunchWithoutTheStatusBar) {
    auto& app = Application::shared();
    const std::string bundle = home() + "/bundle";
    ASSERT_TRUE(createDirectories(bundle));
    // The bundle path is shared by the whole process, so the old one is kept and restored at the
    // end.
    const std::string previous = Sandbox::bundlePath();
    Sandbox::setBundlePath(bundle);
    // The order matters: the first pass needs a bundle without an Info.plist, and the file written
    // in the second stays there.
    for (const bool hides : {false, true}) {
        SCOPED_TRACE(hides ? "hides" : "says nothing");
        // Starts both passes with the bar showing, so a hidden bar after the launch can only come
        // from the bundle.
        app.setStatusBarHidden(false);
        if (hides) {
            ASSERT_TRUE(writeFileAtomically(bundle + "/Info.plist",
                                            PropertyList::toXml(Plist(PlistDict{{"UIStatusBarHidden", Plist(true)}}))));
        }
        // Drops what the bar change above may have posted, so that the first entry belongs to the
        // launch.
        events.clear();
        app.finishLaunching();
        EXPECT_EQ(app.isStatusBarHidden(), hides);
        EXPECT_EQ(Screen::main().applicationFrame().y(), hides ? 0 : 20);
        // Hiding the bar would normally post a frame change. At launch it must not come ahead of
        // the delegate's launch call.
        EXPECT_EQ(events.front(), "launch ") << "nothing is posted before the launch";
        // Launching left the app active; this takes it out of that state before the next pass
        // launches it again.
        app.resignActive();
    }
    Sandbox::setBundlePath(previous);
}

// A screen that refuses to rotate, presented on top to hold the interface where it is.
class ApplicationTestFixedScreen : public ViewController {
public:
    bool shouldAutorotate() const override { return false; }
};

// The interface catches up with a turned device only where the topmost screen lets it.
TEST_F(ApplicationTest, AttemptedRotationFollowsTheDeviceWhereTheTopScreenAllows) {
    auto& app = Application::shared();
    auto window = View::make<Window>();
    auto root = ViewController::make<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Turning the device alone does not turn the interface; that waits for the attempt below.
    Device::setOrientation(3);
    auto fixed = ViewController::make<ApplicationTestFixedScreen>();
    // The root allows rotation, but the presented screen is now topmost and its answer counts.
    root->presentViewController(fixed, false);
    app.attemptRotationToDeviceOrientation();
    EXPECT_EQ(app.statusBarOrientation(), 1) << "the presented screen does not rotate";
    fixed->dismissViewControllerAnimated(false);
    runFor(0);
    app.attemptRotationToDeviceOrientation();
    EXPECT_EQ(app.statusBarOrientation(), 3);
    Device::setOrientation(5); // face up: no interface orientation
    // An orientation the interface can't take leaves the last one, 3, in place and does not fall
    // back to 1.
    app.attemptRotationToDeviceOrientation();
    EXPECT_EQ(app.statusBarOrientation(), 3);
    // The device orientation is global, so it goes back to upright for later tests.
    Device::setOrientation(1);
}

TEST_F(ApplicationTest, ScreenFollowsTheDeviceProfile) {
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 768, 1024));
    DeviceFacts facts = Device::factsFor(DeviceProfile::RetinaPhone);
    Device::setFacts(facts);
    // Bounds are in points. The pixel size is the bounds times the scale, here twice the width and
    // height.
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, facts.screenWidth, facts.screenHeight));
    EXPECT_EQ(Screen::main().scale(), 2.0);
    EXPECT_EQ(Screen::main().pixelSize(), (Size{facts.screenWidth * 2, facts.screenHeight * 2}));
}

TEST_F(ApplicationTest, FlagsDefaultOffAndReset) {
    auto& app = Application::shared();
    EXPECT_FALSE(app.isIdleTimerDisabled());
    app.setIdleTimerDisabled(true);
    app.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    // Besides the flags, the reset drops the delegate that the fixture installed.
    Application::resetForTests();
    EXPECT_FALSE(app.isIdleTimerDisabled());
    EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
    EXPECT_EQ(app.delegate(), nullptr);
}

} // namespace

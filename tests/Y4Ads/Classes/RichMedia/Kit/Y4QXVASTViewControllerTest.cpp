/*
 * Drives a full-screen video ad screen through its life: load the ad XML, wait for readiness,
 * play, track, close. A scripted player stands in for the platform's movie player, so a test moves
 * the movie's clock by hand while the run loop lets the screen's timers notice. What the screen
 * does is read from two records, the delegate calls kept by the owner and the request URLs caught
 * by a static observer. Player, logger, settings, device facts and application state outlive a
 * screen, which is why fixtures and tests put them back. Derived fixtures add orientation, status
 * bar and playback state cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTControls.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTMediaFilePicker.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewController.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewControllerDelegate.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4VASTSettings.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/ScriptedPlatformPlayer.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

using corvo::test::ScriptedPlatformPlayer;

// Records what the screen tells its delegate. Presentation, dismissal and tracking names share one
// list, so a test can check their order against each other, such as "close" coming before
// "dismiss". Error codes are kept apart, because several tests demand that none arrived.
struct VASTViewControllerOwner : Y4QXVASTViewControllerDelegate {
    int ready = 0;
    std::vector<int> errors;
    std::vector<std::string> events;
    std::optional<std::string> clicked;
    void vastReady(Y4QXVASTViewController&) override { ++ready; }
    // Answering true declares that this delegate takes error reports; the codes then arrive in
    // vastErrorError below.
    bool respondsToVastError() const override { return true; }
    void vastErrorError(Y4QXVASTViewController&, int code) override { errors.push_back(code); }
    void vastWillPresentFullScreen(Y4QXVASTViewController&) override { events.push_back("present"); }
    void vastDidDismissFullScreen(Y4QXVASTViewController&) override { events.push_back("dismiss"); }
    void vastOpenBrowseWithUrl(const std::optional<std::string>& url) override { clicked = url; }
    void vastTrackingEvent(const std::string& name) override { events.push_back(name); }
};

// The ad the tests share. It gives a tracking URL for start and for no other event, so quartiles
// and completion reach the delegate by name but send no request. By area the flv file (786,432)
// lies between the two mp4 files (76,800 and 921,600), so a picker that ignored the type could
// choose it.
const std::string kVASTViewControllerAd =
    R"(<VAST version="2.0"><Ad><InLine><Impression>http://127.0.0.1:9/t/imp</Impression>
  <Error>http://127.0.0.1:9/t/err</Error><Creatives><Creative><Linear>
  <TrackingEvents><Tracking event="start">http://127.0.0.1:9/t/start</Tracking></TrackingEvents>
  <VideoClicks><ClickThrough>http://click.example/</ClickThrough></VideoClicks>
  <MediaFiles>
    <MediaFile type="video/mp4" width="320" height="240">http://m.example/small.mp4</MediaFile>
    <MediaFile type="video/mp4" width="1280" height="720">http://m.example/large.mp4</MediaFile>
    <MediaFile type="video/x-flv" width="1024" height="768">http://m.example/exact.flv</MediaFile>
  </MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";

class Y4QXVASTViewControllerTest : public corvo::test::TestEnv {
protected:
    // The observer is installed before any screen exists, so no request can go out unrecorded. The
    // main screen gets the owner as delegate and null as the screen to present over.
    void SetUp() override {
        TestEnv::SetUp();
        Y4VASTEventProcessor::setRequestObserver([this](const std::string& url) { requests.push_back(url); });
        owner = std::make_shared<VASTViewControllerOwner>();
        screen = Y4QXVASTViewController::initWithDelegateWithViewController(owner, nullptr);
    }
    // The observer captures this fixture, so it has to be cleared before the fixture is destroyed;
    // the static processor would otherwise call into a dead object. The screen goes first, while
    // the observer can still take a request.
    void TearDown() override {
        screen.reset();
        Y4VASTEventProcessor::setRequestObserver({});
        TestEnv::TearDown();
    }
    // Takes the fixture's screen from XML to a running movie of the given length. It waits for the
    // owner's ready count to be exactly 1, so it suits an owner that has heard of no other ready
    // screen. The duration is set before the player becomes ready, because the screen judges the
    // length at that point: with 0.3 it closes itself instead of playing.
    void loadAndPlay(double duration) {
        screen->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()});
        // The time given is an upper limit, not a delay: the loop stops as soon as the owner hears
        // of readiness. A failed assertion here leaves this helper but not the calling test.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return owner->ready == 1; }, 10 * corvo::test::kSlowBuildFactor));
        screen->play();
        platform->setDuration(duration);
        platform->becomeReady();
        if (platform->observer.playbackLikelyToKeepUpChanged) // a screen that closed has let go
            platform->observer.playbackLikelyToKeepUpChanged(true);
        // Running for zero seconds lets work that is already due be delivered, so callers can
        // check events and requests at once.
        runFor(0);
    }
    // The system release the device profile reports.
    static void setSystemVersion(const std::string& version) {
        auto facts = pf::Device::current();
        facts.systemVersion = version;
        pf::Device::setFacts(facts);
    }
    // Plays the movie in steps of a quarter second: 20 seconds make 80 steps. The movie's clock
    // moves before the run loop does, so a timer firing in that step sees progress and not a
    // stalled movie. Rounding keeps a quotient slightly under a whole number from losing a step.
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.25)); ++i) {
            platform->time += 0.25;
            runFor(0.25);
        }
    }

    // Has to stay declared above platform, which is a reference bound to its latest member.
    // Through that reference the tests reach whichever player was made last, also after another
    // screen starts playing.
    corvo::test::ScriptedPlayers players;
    std::shared_ptr<ScriptedPlatformPlayer>& platform = players.latest;
    std::shared_ptr<VASTViewControllerOwner> owner;
    std::shared_ptr<Y4QXVASTViewController> screen;
    std::vector<std::string> requests;
};

TEST_F(Y4QXVASTViewControllerTest, PicksForTheScreenPlaysAndTracks) {
    loadAndPlay(20);
    EXPECT_EQ(screen->mediaFileURL(), "http://m.example/large.mp4"); // closest playable to the screen's area
    EXPECT_EQ(owner->events, (std::vector<std::string>{"present", "start"}));
    EXPECT_EQ(requests, (std::vector<std::string>{"http://127.0.0.1:9/t/imp", "http://127.0.0.1:9/t/start"}));
    // Eighty steps carry the clock to 20 of 20 seconds, past the quartiles at 5, 10 and 15.
    // Completion is not among the events yet, since it follows from the player's own end signal
    // and not from the clock.
    play(20);
    EXPECT_EQ(owner->events,
              (std::vector<std::string>{"present", "start", "firstQuartile", "midpoint", "thirdQuartile"}));
    EXPECT_EQ(screen->controls()->playbackTimeText(), "00:20 / 00:20");
    platform->finish();
    EXPECT_EQ(owner->events.back(), "complete");
    EXPECT_TRUE(screen->controls()->controlsPaused());
    // Six seconds without movement is more than the five that count as a stall elsewhere in these
    // tests, so a stall check still running after the end would show up here as an error.
    runFor(6);
    EXPECT_TRUE(owner->errors.empty()) << "a movie stopped at its end is not a hung one";
    screen->info();
    EXPECT_EQ(owner->clicked, "http://click.example/");
    screen->close();
    EXPECT_EQ(owner->events.back(), "dismiss");
    // The tracking name "close" has to come just before "dismiss": the screen reports the event
    // first and its disappearance afterwards.
    EXPECT_EQ(owner->events[owner->events.size() - 2], "close");
}

// The plain screen has nobody to report to and nothing to present over: it loads and gets ready
// silently, and plays, showing itself; a delegate given after the load hears the screen's own reports
// (tracking names went with the load, to nobody), and the ad's requests go out as from any screen.
TEST_F(Y4QXVASTViewControllerTest, PlainInitLoadsSilentlyAndPlaysOnceGivenADelegate) {
    auto plain = Y4QXVASTViewController::init();
    EXPECT_FALSE(plain->delegate());
    EXPECT_TRUE(plain->networkCurrentlyReachable());
    plain->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()});
    // With no delegate there is no callback to wait for, so the loop polls the screen's own ready
    // flag. The owner's count staying at 0 below shows that nobody was told.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return plain->vastReady(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(plain->mediaFileURL(), "http://m.example/large.mp4");
    EXPECT_EQ(owner->ready, 0);

    // The delegate has to be set before play for "present" to be heard. The "start" event still
    // does not reach it, though the request for start is sent.
    plain->setDelegate(owner);
    plain->play();
    platform->setDuration(20);
    platform->becomeReady();
    platform->observer.playbackLikelyToKeepUpChanged(true);
    runFor(0);
    EXPECT_TRUE(plain->isViewOnScreen());
    EXPECT_EQ(owner->events, std::vector<std::string>{"present"});
    EXPECT_EQ(requests, (std::vector<std::string>{"http://127.0.0.1:9/t/imp", "http://127.0.0.1:9/t/start"}));
    plain->close();
    EXPECT_FALSE(plain->isViewOnScreen());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"present", "dismiss"}));
    EXPECT_TRUE(owner->errors.empty());
}

TEST_F(Y4QXVASTViewControllerTest, RefusalsAndFailures) {
    // Nothing has been loaded yet, so play is refused with an error code. The refusal does no
    // lasting harm: the same screen loads and gets ready a few lines further down.
    screen->play();
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultPlayBeforeReady}));
    owner->errors.clear();
    loadAndPlay(0.3); // too short: dismissed before it plays
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultVideoTooShort}));
    EXPECT_EQ(std::count(owner->events.begin(), owner->events.end(), "close"), 0); // it never played
    // Lets the error request go out before the list is searched. It is looked up by value because
    // its place among the other requests does not matter here.
    runFor(0);
    EXPECT_NE(std::find(requests.begin(), requests.end(), "http://127.0.0.1:9/t/err"), requests.end());

    auto second = Y4QXVASTViewController::initWithDelegateWithViewController(owner, nullptr);
    owner->errors.clear();
    second->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()});
    // This second load adds no error for the owner: the list checked below was cleared before both
    // loads and holds just the code from the repeated play.
    second->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()}); // refused for good
    // The owner already counted the first screen, so this one brings the count to 2.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return owner->ready == 2; }, 10 * corvo::test::kSlowBuildFactor));
    second->play();
    second->play();
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultAlreadyPlaying}));
    // The player is never told to become ready, so the wait for the movie runs out. The time is
    // read from the settings instead of written as a number, so the test follows whatever limit is
    // in force.
    runFor(Y4VASTSettings::vastVideoLoadTimeout());
    EXPECT_EQ(owner->errors.back(), vastResultVideoLoadTimeout);
}

// Every request the screen sends, impressions, tracking, clicks and errors alike, is logged once
// with its URL as it goes out.
TEST_F(Y4QXVASTViewControllerTest, EachRequestSentIsLoggedOnce) {
    corvo::test::LogCapture log;
    // The level is raised before loading, so that the impression's debug lines are captured too.
    // It is a static setting, so it goes back to none once the last request is out.
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);
    loadAndPlay(20);
    screen->info(); // no click-tracking in this ad: nothing more is sent
    play(20);
    platform->finish();
    screen->close();
    runFor(0);
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
    const std::string prefix = "VAST - Event Processor: (D) Event processor sending request to url: ";
    std::vector<std::string> logged;
    // Picks the lines that begin with the prefix and keeps the rest of each, which is the URL.
    // Comparing the resulting list with the observed requests checks count and order together: a
    // request logged twice or not at all would make them differ.
    for (const auto& [level, line] : log.lines())
        if (line.rfind(prefix, 0) == 0)
            logged.push_back(line.substr(prefix.size()));
    EXPECT_EQ(logged, requests);
    EXPECT_EQ(logged, (std::vector<std::string>{"http://127.0.0.1:9/t/imp", "http://127.0.0.1:9/t/start"}));
    EXPECT_TRUE(log.contains("VAST - Event Processor: (D) Sent track start to url: http://127.0.0.1:9/t/start"));
    EXPECT_TRUE(log.contains("VAST - Event Processor: (D) Sent http request to url: http://127.0.0.1:9/t/imp"));
}

// A screen its caller let go of is still there to present over; closing lets go of it, so
// neither screen keeps the other, also when the presenting screen keeps this one.
TEST_F(Y4QXVASTViewControllerTest, OwnsThePresentingScreenUntilClosed) {
    auto window = pf::View::make<pf::Window>();
    window->makeKeyAndVisible();
    auto presenting = pf::ViewController::make<pf::ViewController>();
    window->addSubview(presenting->view());
    // Weak pointers observe lifetime without extending it. The window is given the presenting
    // screen's view, not the screen itself, so after the reset below the new ad screen is what
    // keeps it alive.
    std::weak_ptr<pf::ViewController> weakPresenting = presenting;
    auto kit = Y4QXVASTViewController::initWithDelegateWithViewController(owner, presenting);
    presenting.reset();
    ASSERT_FALSE(weakPresenting.expired());
    kit->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()});
    // The fixture's own screen is never loaded in this test, so the first ready report belongs to
    // this one.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return owner->ready == 1; }, 10 * corvo::test::kSlowBuildFactor));
    kit->play();
    runFor(1); // the presentation's transition
    ASSERT_TRUE(kit->presentingViewController());
    EXPECT_EQ(kit->presentingViewController(), weakPresenting.lock());
    EXPECT_EQ(weakPresenting.lock()->presentedViewController(), kit);
    EXPECT_TRUE(kit->isViewOnScreen());
    kit->close();
    runFor(1); // the dismissal's transition
    EXPECT_FALSE(kit->presentingViewController());
    // Taken before the last strong pointer is dropped. If the dismissed presentation still held
    // the ad screen, or the ad screen still held its presenter, one of the two checks below would
    // find an object alive.
    std::weak_ptr<Y4QXVASTViewController> weakKit = kit;
    kit.reset();
    EXPECT_TRUE(weakKit.expired());
    EXPECT_TRUE(weakPresenting.expired());

    // Builds a ring of ownership: the host holds the ad screen, and the ad screen holds the host
    // it would present over. Neither could be freed while both links stand.
    struct KitHost : pf::ViewController {
        std::shared_ptr<Y4QXVASTViewController> kit;
    };
    auto host = pf::ViewController::make<KitHost>();
    host->kit = Y4QXVASTViewController::initWithDelegateWithViewController(owner, host);
    std::weak_ptr<KitHost> weakHost = host;
    weakKit = host->kit;
    // Closing has to break the ring even though this screen was never loaded or shown. After that,
    // dropping the host frees both objects.
    host->kit->close();
    host.reset();
    EXPECT_TRUE(weakHost.expired());
    EXPECT_TRUE(weakKit.expired());
}

TEST_F(Y4QXVASTViewControllerTest, HangsAfterFiveStillSeconds) {
    loadAndPlay(60);
    // Four steps of real movement first, so the still time is measured from a movie that was
    // running.
    play(1);
    // Nineteen quarter seconds are 4.75 seconds without movement and must raise no error; the
    // twentieth below makes 5 and does. Testing on both sides of the limit catches a check that
    // fires one tick early or late.
    runFor(19 * 0.25);
    EXPECT_TRUE(owner->errors.empty());
    runFor(0.25);
    EXPECT_EQ(owner->errors, (std::vector<int>{vastResultPlayerStalled}));
}

// The floor of 10 holds for a lower setting: 4 reads back as 10, while 12 reads back as 12. The
// value is static, so the closing call with 10 leaves it as it was found and later tests that wait
// for the timeout are unaffected.
TEST(Y4VASTSettingsTest, LoadTimeoutNeverBelowTen) {
    EXPECT_EQ(Y4VASTSettings::vastVideoLoadTimeout(), 10.0);
    Y4VASTSettings::setVastVideoLoadTimeout(4);
    EXPECT_EQ(Y4VASTSettings::vastVideoLoadTimeout(), 10.0);
    Y4VASTSettings::setVastVideoLoadTimeout(12);
    EXPECT_EQ(Y4VASTSettings::vastVideoLoadTimeout(), 12.0);
    Y4VASTSettings::setVastVideoLoadTimeout(10);
    EXPECT_EQ(Y4VASTSettings::vastVideoLoadTimeout(), 10.0);
}

// Orientation answers: landscape only, turning only when the app declares both landscapes.
class Y4QXVASTViewControllerOrientationTest : public Y4QXVASTViewControllerTest {
protected:
    // Orientation and visibility of the status bar live in the shared application object, so they
    // return to portrait and visible whatever a test did. The bundle path is put back just when
    // declare replaced it; an empty m_oldBundle means it did not.
    void TearDown() override {
        pf::Application::shared().setStatusBarOrientation(1);
        pf::Application::shared().setStatusBarHidden(false);
        if (!m_oldBundle.empty())
            pf::Sandbox::setBundlePath(m_oldBundle);
        Y4QXVASTViewControllerTest::TearDown();
    }
    // Writes a minimal property list naming the given orientations and points the application's
    // bundle at it. Calling it again rewrites the same file, so one test can try several
    // declarations in turn.
    void declare(const std::vector<std::string>& names) {
        const std::string bundle = pf::Sandbox::home() + "/Bundle";
        std::filesystem::create_directories(bundle);
        // The original path is saved on the first call alone. A second call finds the test's own
        // bundle in place, and saving that would lose the real one.
        if (m_oldBundle.empty())
            m_oldBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(bundle);
        // The stream closes when the function returns, so the whole file is on disk before the
        // screen is asked anything.
        std::ofstream out(bundle + "/Info.plist");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>UISupportedInterfaceOrientations</key><array>";
        for (const auto& n : names)
            out << "<string>" << n << "</string>";
        out << "</array></dict></plist>";
    }
    std::string m_oldBundle;
};

TEST_F(Y4QXVASTViewControllerOrientationTest, LandscapeOnlyAndPrefersTheStatusBarsLandscape) {
    // The mask is the same whatever the status bar does, while the preferred orientation follows
    // it: 1 is portrait and falls back to 3, while 3 and 4 are the two landscapes and are returned
    // as they are.
    EXPECT_EQ(screen->supportedInterfaceOrientations(),
              pf::ViewController::kMaskLandscapeLeft | pf::ViewController::kMaskLandscapeRight);
    EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), 3) << "portrait: landscape right";
    pf::Application::shared().setStatusBarOrientation(4);
    EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), 4);
    pf::Application::shared().setStatusBarOrientation(3);
    EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), 3);
}

TEST_F(Y4QXVASTViewControllerOrientationTest, TurnsOnlyWhenBothLandscapesAreDeclared) {
    // One landscape beside portrait is not enough for turning. The same screen is asked again
    // after the second declaration and must change its answer, so an answer remembered from the
    // first call would fail.
    declare({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"});
    EXPECT_FALSE(screen->shouldAutorotate());
    declare({"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"});
    EXPECT_TRUE(screen->shouldAutorotate());
}

// Before iOS 7 the screen hides the status bar itself while it shows and puts it back as it was;
// later systems ask the screen's preference and the screen leaves the bar alone.
struct VASTStatusBarCase {
    // One row: the system release, whether the bar was hidden before the screen appeared, and
    // whether it has to be hidden while the screen shows.
    std::string systemVersion;
    bool hiddenBefore;
    bool hiddenWhileShown;
};
// Builds on the orientation fixture for its cleanup, which makes the status bar visible again
// after a row that hid it.
class Y4QXVASTViewControllerStatusBarTest : public Y4QXVASTViewControllerOrientationTest,
                                            public ::testing::WithParamInterface<VASTStatusBarCase> {};

TEST_P(Y4QXVASTViewControllerStatusBarTest, HidesTheStatusBarOnlyBeforeIOS7AndRestoresIt) {
    setSystemVersion(GetParam().systemVersion);
    auto& app = pf::Application::shared();
    app.setStatusBarHidden(GetParam().hiddenBefore);
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    // The pair of calls plays the part of a container bringing the screen on without animation;
    // the pair below takes it off again. The screen's appearance callbacks run without a real
    // presentation.
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_EQ(app.isStatusBarHidden(), GetParam().hiddenWhileShown);
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    EXPECT_EQ(app.isStatusBarHidden(), GetParam().hiddenBefore);
}

// The second row starts with the bar already hidden on 6.1 and expects it hidden afterwards. It
// catches a screen that simply shows the bar on leaving instead of restoring the earlier state.
INSTANTIATE_TEST_SUITE_P(Y4QXVASTViewController, Y4QXVASTViewControllerStatusBarTest,
                         ::testing::Values(VASTStatusBarCase{"6.1", false, true}, VASTStatusBarCase{"6.1", true, true},
                                           VASTStatusBarCase{"7.1", false, false}),
                         [](const auto& info) {
                             return corvo::test::caseName("iOS", info.param.systemVersion, "hidden",
                                                          info.param.hiddenBefore);
                         });

// Before iOS 7 the bar is black and shows no time; from iOS 7 a progress line lies along its top.
TEST_F(Y4QXVASTViewControllerTest, ControlBarBeforeAndFromIOS7) {
    using Item = Y4QXVASTControls::Item;
    // The frame comes first because the bars made below take their width from the screen's view.
    // The version is likewise set before each bar is made, since that is when the layout is
    // chosen.
    screen->view()->setFrame(pf::Rect(0, 0, 1024, 768));
    setSystemVersion("6.1");
    auto old = Y4QXVASTControls::initWithVASTPlayer(screen, true);
    EXPECT_EQ(old->items(), (std::vector<Item>{Item::FixedLeft, Item::PauseButton, Item::FixedPause, Item::FlexPlayback,
                                               Item::InfoButton, Item::FixedInfo, Item::StopButton}));
    EXPECT_EQ(old->backgroundColor(), pf::Color::black());
    EXPECT_FALSE(old->progressBar());
    // Without a progress line this call has to pass quietly, so a caller need not ask which system
    // it runs on.
    old->updateProgressBarWithPlayedSecondsWithTotalDuration(0.5, 10, 20); // nothing to draw it on

    setSystemVersion("7.1");
    auto bar = Y4QXVASTControls::initWithVASTPlayer(screen, true);
    EXPECT_NE(std::find(bar->items().begin(), bar->items().end(), Item::PlaybackTime), bar->items().end());
    ASSERT_TRUE(bar->progressBar());
    EXPECT_EQ(bar->progressBar()->frame(), pf::Rect(0, 0, 1024, Y4QXVASTControls::kProgressBarHeight));
    EXPECT_EQ(bar->progressBar()->superview().get(), bar.get());
    bar->updateProgressBarWithPlayedSecondsWithTotalDuration(0.25, 5, 20);
    // A quarter of the 1024 wide bar is 256.
    EXPECT_EQ(bar->progressFill()->frame().width(), 256);
}

// The bar is a toolbar of real buttons: pause and play swap in the first place, the time follows,
// info and stop sit at the right end; each button acts on the screen.
TEST_F(Y4QXVASTViewControllerTest, TheControlBarsButtonsActOnTheScreen) {
    screen->view()->setFrame(pf::Rect(0, 0, 1024, 768));
    loadAndPlay(20);
    // Five seconds take the movie past the 4 second delay after which the bar shows itself; the
    // time label then reads 5 of 20 seconds.
    play(5);
    auto bar = screen->controls();
    ASSERT_TRUE(bar);
    ASSERT_FALSE(bar->isHidden()) << "shown 4 s into the video";
    // Frames are assigned during layout, so it is forced here before any position is read.
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), pf::Rect(0, 768 - 44, 1024, 44));
    EXPECT_EQ(bar->pauseButton()->superview(), bar->controlsToolbar());
    EXPECT_FALSE(bar->playButton()->superview());
    EXPECT_EQ(bar->pauseButton()->frame(), pf::Rect(16, 0, 44, 44));
    // The label starts after the left gap of 16, the button of 44 and a second gap of 42, which
    // makes 102.
    EXPECT_EQ(bar->playbackTimeLabel()->frame().x(), 16 + 44 + 42);
    EXPECT_EQ(bar->playbackTimeLabel()->text(), "00:05 / 00:20");
    EXPECT_EQ(bar->stopButton()->frame().maxX(), 1024);
    EXPECT_EQ(bar->infoButton()->frame().maxX(), bar->stopButton()->frame().x() - 22);
    // The centre of the button's frame is (38, 22). The hit test has to return the button there
    // and not the toolbar or the bar that contains it.
    const pf::Rect pause = bar->pauseButton()->frame();
    EXPECT_EQ(bar->hitTest({pause.midX(), pause.midY()}), bar->pauseButton()) << "the button takes the touch";

    bar->pauseButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_FALSE(screen->isPlaying());
    EXPECT_TRUE(bar->controlsPaused());
    // Play takes exactly the place pause had, and pause leaves the toolbar. Having a superview or
    // not is how the tests tell which of the two is in use.
    EXPECT_EQ(bar->playButton()->frame(), pf::Rect(16, 0, 44, 44));
    EXPECT_FALSE(bar->pauseButton()->superview());
    bar->playButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(screen->isPlaying());
    EXPECT_FALSE(bar->controlsPaused());

    bar->infoButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(owner->clicked, "http://click.example/");
    bar->stopButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(owner->events.back(), "dismiss");
}

// A tap on the video shows the hidden control bar, but not before the bar's first 4 s have passed;
// a tap on the bar stays the bar's.
TEST_F(Y4QXVASTViewControllerTest, ATapOnTheVideoShowsTheControls) {
    screen->view()->setFrame(pf::Rect(0, 0, 1024, 768));
    loadAndPlay(30);
    auto bar = screen->controls();
    ASSERT_TRUE(bar);
    // Finds what a touch at the point would land on and, if it is a button, sends it the
    // touch-down action. Anything else gives null and nothing is sent. The hit is returned so a
    // caller can check who took the touch.
    auto tapAt = [&](pf::Point p) {
        auto hit = std::dynamic_pointer_cast<pf::Button>(screen->view()->hitTest(p));
        if (hit)
            hit->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
        return hit;
    };
    ASSERT_EQ(tapAt({512, 300}), screen->touchGestureRecognizer());
    EXPECT_TRUE(bar->isHidden()) << "too early for the controls";
    play(5);
    ASSERT_FALSE(bar->isHidden());
    // Now 11 seconds in: the bar came after 4 seconds and has hidden itself again, which leaves
    // the next tap something to show.
    play(6);
    ASSERT_TRUE(bar->isHidden()) << "hidden again after a while";
    tapAt({512, 300});
    EXPECT_FALSE(bar->isHidden());
    bar->layoutIfNeeded();
    // The button's bounds are converted to the screen's view, because the hit test starts there
    // and not in the bar. The visible bar must win over the tap catcher that otherwise covers the
    // view.
    const pf::Rect pause = bar->pauseButton()->convertRectToView(bar->pauseButton()->bounds(), screen->view().get());
    EXPECT_EQ(screen->view()->hitTest({pause.midX(), pause.midY()}), bar->pauseButton());
}

// A player or a tap catcher given to the screen takes the place of the one it had.
TEST_F(Y4QXVASTViewControllerTest, APlayerOrTapCatcherGivenTakesThePlaceOfTheOld) {
    screen->view()->setFrame(pf::Rect(0, 0, 1024, 768));
    loadAndPlay(30);
    // A copy of the pointer and not another reference, so it goes on naming the first player
    // whatever becomes the latest one.
    auto first = platform;
    auto second = std::make_shared<ScriptedPlatformPlayer>(first->url);
    second->setDuration(30);
    screen->setMoviePlayer(second);
    EXPECT_EQ(screen->moviePlayer(), second);
    // An emptied callback shows that the screen let go of the old player; the filled one below
    // shows that it now listens to the new.
    EXPECT_FALSE(first->observer.didPlayToEnd) << "the old player is no longer heard";
    ASSERT_TRUE(second->observer.didPlayToEnd);

    auto oldCatcher = screen->touchGestureRecognizer();
    ASSERT_TRUE(oldCatcher);
    auto catcher = pf::Button::custom(screen->view()->bounds());
    screen->setTouchGestureRecognizer(catcher);
    EXPECT_FALSE(oldCatcher->superview());
    EXPECT_EQ(catcher->superview(), screen->view());
    auto bar = screen->controls();
    // Does for the second player what the fixture's play does for the latest one, moving this
    // player's clock by name. The first player stands still for these 11 seconds, and the empty
    // error list at the end shows that its stillness is not taken for a stall.
    auto playSecond = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.25)); ++i) {
            second->time += 0.25;
            runFor(0.25);
        }
    };
    playSecond(11); // the controls show after their delay and hide again
    ASSERT_TRUE(bar->isHidden());
    // The removed catcher can still be sent an action, but the screen no longer listens to it, so
    // the bar stays hidden. The same action on the new catcher shows the bar.
    oldCatcher->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_TRUE(bar->isHidden());
    catcher->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    EXPECT_FALSE(bar->isHidden());

    second->finish();
    EXPECT_EQ(owner->events.back(), "complete");
    EXPECT_TRUE(owner->errors.empty());
}

// The progress line moves to each new value over a quarter of a second, the length of a tick.
TEST_F(Y4QXVASTViewControllerTest, TheProgressLineMovesToEachValue) {
    screen->view()->setFrame(pf::Rect(0, 0, 1000, 768));
    auto bar = Y4QXVASTControls::initWithVASTPlayer(screen, false);
    EXPECT_FALSE(bar->infoButton()->superview()) << "no click-through: no info button";
    bar->updateProgressBarWithPlayedSecondsWithTotalDuration(0.5, 10, 20);
    // The frame holds the target at once, half of 1000, while the presentation frame holds what is
    // drawn at the moment and starts from 0.
    EXPECT_EQ(bar->progressFill()->frame().width(), 500);
    EXPECT_EQ(bar->progressFill()->presentationFrame().width(), 0);
    // Half the animation gives half the way, 250, with a tolerance of one for timing. The full
    // length run after it goes past the end, so the last check can be exact.
    runFor(Y4QXVASTControls::kProgressAnimation / 2);
    EXPECT_NEAR(bar->progressFill()->presentationFrame().width(), 250, 1);
    runFor(Y4QXVASTControls::kProgressAnimation);
    EXPECT_EQ(bar->progressFill()->presentationFrame().width(), 500);
}

// Before iOS 8 a landscape screen reports a portrait frame, so the spinner's centre takes its
// sides the other way round.
TEST_F(Y4QXVASTViewControllerTest, SpinnerCentreBeforeAndFromIOS8) {
    // The view is 400 by 600 in both passes, so its middle is (200, 300). The older system has to
    // give the sides swapped, (300, 200).
    for (const auto& [version, centre] :
         std::vector<std::pair<std::string, pf::Point>>{{"7.1", pf::Point(300, 200)}, {"8.1", pf::Point(200, 300)}}) {
        SCOPED_TRACE(version);
        setSystemVersion(version);
        auto one = Y4QXVASTViewController::initWithDelegateWithViewController(owner, nullptr);
        one->view()->setFrame(pf::Rect(0, 0, 400, 600));
        one->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()});
        // The owner serves both passes, so the wait is for one more than the present count: 1 in
        // the first pass, 2 in the second. Reading the count after the load relies on readiness
        // arriving through the run loop and not inside the load call.
        const int ready = owner->ready;
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return owner->ready == ready + 1; },
                                                 10 * corvo::test::kSlowBuildFactor));
        one->play();
        // Checked right after play, while the player has not been made ready and the screen is
        // still waiting for its movie.
        ASSERT_TRUE(one->loadingIndicator());
        EXPECT_EQ(one->loadingIndicator()->center(), centre);
        one->close();
    }
}

// Every playback state is logged by its number; those that change nothing are only logged.
struct VASTPlaybackStateCase {
    long state;
    std::string line;
};
class Y4QXVASTViewControllerPlaybackStateTest : public Y4QXVASTViewControllerTest,
                                                public ::testing::WithParamInterface<VASTPlaybackStateCase> {
protected:
    // Silences the logger for the tests that follow; this runs even when a check in the test body
    // has failed.
    void TearDown() override {
        Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
        Y4QXVASTViewControllerTest::TearDown();
    }
};

// The state is handed straight to a screen that has loaded nothing, so the two log lines are the
// whole effect looked for and the screen must still not be playing.
TEST_P(Y4QXVASTViewControllerPlaybackStateTest, LogsTheState) {
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);
    screen->playbackStateChangeNotification(GetParam().state);
    EXPECT_TRUE(
        log.contains("VAST - View Controller: (D) playback state change to " + std::to_string(GetParam().state)));
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) " + GetParam().line));
    EXPECT_FALSE(screen->isPlaying());
}

// State 1, a playing movie, is absent here because the next test reaches it through a real start.
// The 9 stands for a number with no text of its own and must fall through to the last line.
INSTANTIATE_TEST_SUITE_P(Y4QXVASTViewController, Y4QXVASTViewControllerPlaybackStateTest,
                         ::testing::Values(VASTPlaybackStateCase{0, "video stopped"},
                                           VASTPlaybackStateCase{2, "video paused"},
                                           VASTPlaybackStateCase{3, "video interrupt"},
                                           VASTPlaybackStateCase{4, "video seeking forward"},
                                           VASTPlaybackStateCase{5, "video seeking backward"},
                                           VASTPlaybackStateCase{9, "undefined state change"}),
                         [](const auto& info) { return corvo::test::caseName("state", info.param.state); });

TEST_F(Y4QXVASTViewControllerTest, LogsThePlatformsStatesAndTheMoviesSourceType) {
    corvo::test::LogCapture log;
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelDebug);
    loadAndPlay(20);
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) movie source type is 1"));
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) playback state change to 1"));
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) video is playing"));
    // Here the state comes from the player and not from a direct call, which also checks the path
    // between them. Running the loop for zero seconds delivers it.
    platform->postState(Y4VastPlatformPlayer::PlaybackState::SeekingBackward);
    runFor(0);
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) playback state change to 5"));
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) video seeking backward"));
    // Emptied so that the source type looked for below can come from the second screen alone.
    log.clear();
    auto stream = Y4QXVASTViewController::initWithDelegateWithViewController(owner, nullptr);
    stream->loadVideoWithData({kVASTViewControllerAd.begin(), kVASTViewControllerAd.end()});
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return owner->ready == 2; }, 10 * corvo::test::kSlowBuildFactor));
    stream->play();
    // The latest player now belongs to the second screen. An endless duration marks a live stream
    // and is logged as type 2, where the 20 second movie gave type 1.
    platform->setDuration(std::numeric_limits<double>::infinity());
    platform->becomeReady();
    EXPECT_TRUE(log.contains("VAST - View Controller: (D) movie source type is 2"));
    stream->close();
    Y4QXLogger::setLogLevel(Y4QXLogger::kLevelNone);
}

} // namespace

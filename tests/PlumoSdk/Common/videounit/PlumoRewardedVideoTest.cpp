/*
 * Drives the rewarded video screen on virtual time and compares the ordered log of what it reports
 * with an expected list. The fixture builds a window, a host controller and a screen whose manager
 * is a recorder; present() shows the screen and makes its scripted media ready, after which tests
 * advance the clock with runFor and inject player errors, app notifications, audio interruptions
 * or clicks. Playing time maps straight to the percentages in the log, so lengths of 10 s, 100 s
 * and 600 s are chosen to make one percent last 0.1 s, 1 s or 6 s. The last test replaces the
 * scripted media with the platform player and a real clip.
 */
#include <gtest/gtest.h>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideo.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoDownloadButton.h"
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoProgress.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "PlumoSdk/support/ScriptedVideoMedia.h"
#include "support/CaseName.h"
#include "support/LocalHttpServer.h"
#include "support/MediaTestSupport.h"
#include "support/SlowBuild.h"

namespace {

using plumo::test::ScriptedVideoMedia;
using RewardedVideoStrings = std::vector<std::string>;

// Records the screen's reports; a click's completion is kept for the test to answer.
struct RewardedVideoReports : PlumoRewardedVideoReports {
    RewardedVideoStrings heard;
    // Empty until the first click and replaced by each later one, so a test has to answer a click
    // before it triggers the next.
    std::function<void(bool)> completion;
    void viewWillAppear(const std::string&) override { heard.push_back("willAppear"); }
    void viewDidAppear(const std::string&) override { heard.push_back("didAppear"); }
    void viewWillDisappear(const std::string&) override { heard.push_back("willDisappear"); }
    void viewDidDisappear(const std::string&) override { heard.push_back("didDisappear"); }
    void issueRewardAdUnitId(const Offer&, const std::string&) override { heard.push_back("reward"); }
    void onVideoStartOffer(const std::string&, const Offer&) override { heard.push_back("start"); }
    // The percentage is part of the logged text, so comparing the lists checks how far the video
    // had got as well as the order of the reports.
    void onVideoEndAdUnitIdOffer(int p, const std::string&, const Offer&) override {
        heard.push_back("end " + std::to_string(p));
    }
    void onPauseAdUnitIdOffer(int p, const std::string&, const Offer&) override {
        heard.push_back("pause " + std::to_string(p));
    }
    void onResumeOffer(const std::string&, const Offer&) override { heard.push_back("resume"); }
    void onVideoMuteAdUnitIdOffer(bool m, const std::string&, const Offer&) override {
        heard.push_back(m ? "mute YES" : "mute NO");
    }
    void onVideoReplayOffer(const std::string&, const Offer&) override { heard.push_back("replay"); }
    void onCloseOffer(const std::string&, const Offer&) override { heard.push_back("close"); }
    void onErrorAdUnitIdOffer(const std::string& e, const std::string&, const Offer&) override {
        heard.push_back("error " + e);
    }
    // Logs both the flag and the offer's click origin, as in "click YES 1" for a click during the
    // video. The offer is dereferenced here, so a click needs one.
    void onClickAdUnitIdOfferCompleted(bool during, const std::string&, const Offer& offer,
                                       std::function<void(bool)> done) override {
        heard.push_back(std::string("click ") + (during ? "YES " : "NO ") + std::to_string(offer->clickOrigin));
        completion = std::move(done);
    }
    // Counts whole entries only: "end" does not match "end 100". The cast gives a signed int that
    // compares with plain literals.
    int count(const std::string& s) const { return static_cast<int>(std::count(heard.begin(), heard.end(), s)); }
};

class PlumoRewardedVideoTest : public plumo::test::PlumoTestEnv {
protected:
    // The base environment comes up first, since the window, the controllers and the screen are
    // created inside it. Tests may still change the screen or its offer until they call present().
    void SetUp() override {
        PlumoTestEnv::SetUp();
        window = pf::View::make<pf::Window>();
        host = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        screen = pf::ViewController::make<PlumoRewardedVideo>();
        // A plain pointer to a fixture member: the recorder has to stay alive as long as the
        // screen can report to it.
        screen->manager = &reports;
        screen->adUnitId = "VIDEO_AD";
        auto o = std::make_shared<PlumoAppOffer>();
        o->ident = "plumobeta";
        o->name = "Beta";
        // Both addresses are on the loopback interface, so a request for the video or the picture
        // stays on this machine.
        o->videoUrl = "https://127.0.0.1:9/beta.mp4";
        o->creativeUrl = "https://127.0.0.1:9/beta.jpg";
        o->userRatings = 4.5;
        screen->offer = o;
        screen->ratings = 3.5;
    }
    // Releases in the reverse order of SetUp, and before the base class takes down the environment
    // these objects live in.
    void TearDown() override {
        screen.reset();
        host.reset();
        window.reset();
        PlumoTestEnv::TearDown();
    }
    // Presents the screen; its video opens (10 s long) and starts playing.
    ScriptedVideoMedia& present(double seconds = 10) {
        // The returned reference stands for this one playback. A replay or a return from the
        // background opens another media, which the test must fetch again with medias.latest() and
        // make ready itself.
        host->presentViewController(screen, true);
        // Time has to pass before latest() is asked, because the screen opens its media only after
        // the presentation has begun. Playback therefore starts 0.5 s after the presentation, an
        // offset the expected times below include.
        runFor(0.5);
        auto& media = medias.latest();
        media.becomeReady(seconds);
        return media;
    }
    static void post(const char* name) { pf::NotificationCenter::defaultCenter().post(name); }

    plumo::test::ScriptedVideoMedias medias;
    // Declared before the screen, so it is destroyed after it and the screen's plain pointer to it
    // stays valid.
    RewardedVideoReports reports;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> host;
    std::shared_ptr<PlumoRewardedVideo> screen;
};

TEST_F(PlumoRewardedVideoTest, APlayThroughRewardsOnceAndTheEndScreensCloseDismisses) {
    present();
    EXPECT_TRUE(screen->streamPlayerView()->isPlaying());
    EXPECT_EQ(medias.latest().url, "https://127.0.0.1:9/beta.mp4");
    // The 10 s video plus 0.1 s, enough to pass the end but too short for the end screen's fade,
    // which the next checks catch halfway and then, 0.7 s later, complete.
    runFor(10.1);
    EXPECT_EQ(reports.heard, (RewardedVideoStrings{"willAppear", "didAppear", "start", "end 100", "reward"}));
    ASSERT_TRUE(screen->endScreenShown());
    EXPECT_LT(screen->endScreen()->presentationAlpha(), 1.0);
    runFor(0.7);
    EXPECT_EQ(screen->endScreen()->presentationAlpha(), 1.0);
    EXPECT_EQ(screen->closeButton()->alpha(), 0) << "the video never stood still";

    // The close report comes before the two disappear reports, and the 0.5 s lets the dismissal
    // finish so that the host no longer presents anything.
    screen->wantsToDismissEndScreen();
    runFor(0.5);
    EXPECT_EQ(reports.heard, (RewardedVideoStrings{"willAppear", "didAppear", "start", "end 100", "reward", "close",
                                                   "willDisappear", "didDisappear"}));
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(PlumoRewardedVideoTest, AFrozenPercentShowsTheCloseButtonAt8sAndTheEndScreenAt16s) {
    // With 100 s of video one second is one percent, so the percentage last moves at about 2 s,
    // when the media is frozen.
    auto& media = present(100);
    runFor(2.0);
    media.frozen = true;
    // 7.9 s of standstill is just short of the 8 s limit. The next step makes it 8.4 s and the
    // button is there; 8 s more make it 16.4 s, past 8 times the factor 2, and the end screen
    // follows.
    runFor(7.9);
    EXPECT_EQ(screen->closeButton()->alpha(), 0);
    runFor(0.5);
    EXPECT_EQ(screen->closeButton()->alpha(), 1);
    EXPECT_FALSE(screen->endScreenShown());
    runFor(8.0);
    EXPECT_TRUE(screen->endScreenShown());
    EXPECT_EQ(reports.heard.back(),
              "error Timeout: closeButtonAfterSecsIfNoVideo: 8, closeButtonAfterSecsIfNoVideoFactor: 2.000000");
}

TEST_F(PlumoRewardedVideoTest, ProgressThatKeepsMovingNeverShowsTheCloseButtonBeforeTheEnd) {
    present(600); // one percent every 6 s
    // Each new percent arrives after 6 s, inside the 8 s limit, so the wait keeps starting over.
    // The run stops 1 s before the end, because reaching it would bring up the end screen.
    runFor(599);
    EXPECT_EQ(screen->closeButton()->alpha(), 0);
    EXPECT_FALSE(screen->endScreenShown());
}

TEST_F(PlumoRewardedVideoTest, AnErrorShowsTheEndScreenAndTheCloseTimerStillRunsOut) {
    auto& media = present();
    runFor(3);
    // The end screen is checked with no time run in between: the failure itself has to bring it
    // up. The close button does not come with it and still needs its own timer, which 30 s amply
    // covers.
    media.setStatus(PlumoVideoMedia::kStatusFailed);
    EXPECT_TRUE(screen->endScreenShown());
    runFor(30);
    EXPECT_EQ(screen->closeButton()->alpha(), 1);
}

// The reward goes out once, at the first of: the video played to its end, the close button came.
enum class RewardPath { PlaysThrough, StallsAt3s, FailsAt3s, Offline, ClosedSoonAfterAFailure, Replayed };

// One path through the screen with the moment the reward is due and the complete log after 40 s.
// The log also proves that no second reward was issued.
struct RewardCase {
    const char* name;
    RewardPath path;
    double rewardAt; // seconds after the presentation began; < 0: never
    RewardedVideoStrings heard;
};

class PlumoRewardedVideoReward : public PlumoRewardedVideoTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(PlumoRewardedVideoReward, IsIssuedOnceAtTheEndOrTheCloseButton) {
    const auto path = GetParam().path;
    // The network is taken away before the presentation, so the screen is offline from its first
    // moment.
    if (path == RewardPath::Offline)
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    // The stalled and offline paths get 100 s so that the video cannot reach its end within the 40
    // s run. The media is held by pointer because the replay path switches to another one.
    auto* media = &present(path == RewardPath::StallsAt3s || path == RewardPath::Offline ? 100 : 10);
    // Starts at 0.5 because present() has already run that long; all times here count from the
    // start of the presentation.
    double elapsed = 0.5, rewardAt = -1;
    // True for exactly one step. The window around t is as wide as the 0.1 s step, so rounding
    // errors in the summed time neither skip an action nor repeat it: at(3.5) accepts 3.45 up to
    // but not including 3.55, which takes the step near 3.5 and leaves out 3.4 and 3.6.
    const auto at = [&](double t) { return elapsed < t + 0.05 && elapsed + 0.1 >= t + 0.05; };
    for (; elapsed < 40; elapsed += 0.1) {
        if (path == RewardPath::StallsAt3s && at(3.5))
            media->frozen = true;
        if ((path == RewardPath::FailsAt3s || path == RewardPath::ClosedSoonAfterAFailure) && at(3.5))
            media->setStatus(PlumoVideoMedia::kStatusFailed);
        if (path == RewardPath::ClosedSoonAfterAFailure && at(6))
            screen->wantsToDismissEndScreen();
        if (path == RewardPath::Replayed && at(11)) {
            // The replay opens a new media, which plays only once it is made ready. Started at 11
            // s, its 10 s end near 21 s, well within the run, so a second reward would show up in
            // the log.
            screen->wantsToReplayVideo();
            media = &medias.latest();
            media->becomeReady(10);
        }
        runFor(0.1);
        // Keeps the first sighting only. The step has already run while elapsed is not yet
        // advanced, hence the added 0.1.
        if (rewardAt < 0 && reports.count("reward"))
            rewardAt = elapsed + 0.1;
    }
    EXPECT_EQ(reports.heard, GetParam().heard);
    // The tolerance of 0.25 s is wider than the 0.1 s steps in which the time is sampled.
    if (GetParam().rewardAt < 0)
        EXPECT_LT(rewardAt, 0);
    else
        EXPECT_NEAR(rewardAt, GetParam().rewardAt, 0.25);
}

// Has to match the screen's text to the character. Its two numbers give both limits: the close
// button after 8 s without progress, the end screen after 8 * 2 = 16 s.
const std::string kTimeout =
    "error Timeout: closeButtonAfterSecsIfNoVideo: 8, closeButtonAfterSecsIfNoVideoFactor: 2.000000";

// Due times add up from the 0.5 s of present(): a full play gives 0.5 + 10 = 10.5, a stall or
// failure at 3 s gives 0.5 + 3 + 8 = 11.5. Offline the wait begins with the layout at 0.35 s, so
// 0.35 + 8 = 8.35. Closing at 6 s comes before 11.5 s, so that path earns nothing. In the stalled
// path the reward precedes "end 3", because the button comes at 8 s of standstill and the end
// screen only at 16 s.
INSTANTIATE_TEST_SUITE_P(
    Paths, PlumoRewardedVideoReward,
    ::testing::Values(
        RewardCase{
            "plays_through", RewardPath::PlaysThrough, 10.5, {"willAppear", "didAppear", "start", "end 100", "reward"}},
        // Progress stands still from 3 s: the close button 8 s later pays, the end screen at 16 s.
        RewardCase{"stalls_8s",
                   RewardPath::StallsAt3s,
                   11.5,
                   {"willAppear", "didAppear", "start", "reward", "end 3", kTimeout}},
        RewardCase{"player_error",
                   RewardPath::FailsAt3s,
                   11.5,
                   {"willAppear", "didAppear", "start", "end 30", "error errorPlayingVideo", "reward"}},
        // Offline nothing plays; the close-button timer from the layout runs out.
        RewardCase{
            "offline", RewardPath::Offline, 8.35, {"willAppear", "didAppear", "start", "reward", "end 0", kTimeout}},
        RewardCase{"closed_before_the_close_button",
                   RewardPath::ClosedSoonAfterAFailure,
                   -1,
                   {"willAppear", "didAppear", "start", "end 30", "error errorPlayingVideo", "close", "willDisappear",
                    "didDisappear"}},
        RewardCase{"replay_pays_no_second_reward",
                   RewardPath::Replayed,
                   10.5,
                   {"willAppear", "didAppear", "start", "end 100", "reward", "replay", "start", "end 100"}}),
    [](const auto& info) { return corvo::test::caseName(info.param.name); });

struct ButtonsCase {
    int after; // < 0: never
};

class PlumoRewardedVideoDownloadDelay : public PlumoRewardedVideoTest,
                                        public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(PlumoRewardedVideoDownloadDelay, TheDownloadButtonFadesInAfterItsDelay) {
    // Set before the presentation, since the delay counts from the layout that happens during it.
    screen->buttonsSetAfterSecs = GetParam().after;
    present(100);
    // The layout comes 0.35 s after the presentation began, which present() ran for 0.5 s.
    const int after = GetParam().after;
    // For the negative delay the button must stay hidden for the whole 30 s; the early return
    // skips the final check, which expects it visible.
    if (after < 0) {
        runFor(30);
        EXPECT_EQ(screen->downloadButton()->alpha(), 0);
        return;
    }
    if (after > 0) {
        // For a delay of 5 the button is due at 0.35 + 5 = 5.35 s. This run reaches 0.5 + 4.7 =
        // 5.2 s, still hidden, and the next one 5.7 s, when the fade must be complete.
        runFor(after - 0.3);
        EXPECT_EQ(screen->downloadButton()->alpha(), 0);
    }
    runFor(0.5);
    EXPECT_EQ(screen->downloadButton()->alpha(), 1);
}

INSTANTIATE_TEST_SUITE_P(Delays, PlumoRewardedVideoDownloadDelay,
                         ::testing::Values(ButtonsCase{-1}, ButtonsCase{0}, ButtonsCase{5}), [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p.after < 0 ? std::string("never")
                                                                      : "after_" + std::to_string(p.after) + "s");
                         });

TEST_F(PlumoRewardedVideoTest, LeavingTheForegroundReportsPauseAndEndAndComingBackStartsAgain) {
    present();
    runFor(4.0);
    // Leaving takes two notices in the platform's order. After 4 of 10 s they produce "pause 40"
    // and "end 40", and the player lets go of its item.
    post(pf::Application::kWillResignActiveNotification);
    post(pf::Application::kDidEnterBackgroundNotification);
    EXPECT_FALSE(screen->streamPlayerView()->isItemSet());
    post(pf::Application::kWillEnterForegroundNotification);
    post(pf::Application::kDidBecomeActiveNotification);
    // Coming back opens a new media, so the reference from before would be the wrong one to make
    // ready.
    auto& fresh = medias.latest();
    fresh.becomeReady(10);
    runFor(10);
    EXPECT_EQ(reports.heard, (RewardedVideoStrings{"willAppear", "didAppear", "start", "pause 40", "end 40", "start",
                                                   "resume", "end 100", "reward"}));
    // The new media has to continue where the old one stopped, at 4 s, instead of at the
    // beginning. The 10 s run covers the 6 s that remain, and only this completed play earns the
    // reward.
    ASSERT_FALSE(fresh.seeks.empty());
    EXPECT_NEAR(fresh.seeks.back(), 4.0, 0.06);
}

TEST_F(PlumoRewardedVideoTest, OnlyAnInterruptionThatEndsWithTheResumeOptionResumes) {
    present();
    pf::AudioSession::shared().simulateInterruption(true);
    // This end of the interruption carries no resume option, so the screen stays paused. The next
    // end, with the option and without a new beginning, still resumes it.
    pf::AudioSession::shared().simulateInterruption(false, false);
    EXPECT_EQ(reports.count("resume"), 0);
    pf::AudioSession::shared().simulateInterruption(false, true);
    EXPECT_EQ(reports.count("resume"), 1);
}

struct ErrorTextCase {
    const char* text;
    bool withOffer;
    bool endScreen;
};

class PlumoRewardedVideoErrorText : public PlumoRewardedVideoTest,
                                    public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(PlumoRewardedVideoErrorText, ErrorLogTextsDecideTheEndScreen) {
    // The offer is removed before the presentation, so the screen runs without one from the start.
    if (!GetParam().withOffer)
        screen->offer.reset();
    present();
    screen->onVideoErrorErrorStr(false, GetParam().text);
    // Checked without running the clock: the text alone decides at once.
    EXPECT_EQ(screen->endScreenShown(), GetParam().endScreen);
    EXPECT_EQ(reports.count("error errorPlayingVideo"), 0) << "nothing is reported on this path";
}

// A missing response is tolerated for 3 s but not for 10 s, nor when no duration is given; the
// cases leave open where between 3 and 10 the limit lies. Another error brings the end screen too,
// but only if there is an offer.
INSTANTIATE_TEST_SUITE_P(Texts, PlumoRewardedVideoErrorText,
                         ::testing::Values(ErrorTextCase{"Error: x -1 No response for 3 s", true, false},
                                           ErrorTextCase{"Error: x -1 No response for 10 s", true, true},
                                           ErrorTextCase{"Error: x -1 No response", true, true},
                                           ErrorTextCase{"Error: x -1 segment missing", true, true},
                                           ErrorTextCase{"Error: x -1 segment missing", false, false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // The index is needed because two cases share the same text and test
                             // names must be unique.
                             return corvo::test::caseName(info.index, p.text);
                         });

TEST_F(PlumoRewardedVideoTest, AStoreOpeningFromTheEndScreenClosesTheScreenWhenItFinishes) {
    present();
    runFor(10.1);
    // The second argument reaches the report as the click origin: 0 is logged as 11, the 2 further
    // down as 12.
    screen->wantsToDownloadAppClick(false, 0);
    EXPECT_TRUE(screen->clickOverlayShown());
    // Calling an empty std::function throws, so the test stops here if the click was not passed
    // on.
    ASSERT_TRUE(reports.completion);
    reports.completion(false);
    EXPECT_FALSE(screen->clickOverlayShown());
    EXPECT_TRUE(screen->endScreenShown());

    screen->wantsToDownloadAppClick(false, 2);
    // Only a successful opening closes the screen; the failed one before removed the overlay and
    // left the end screen up for another try.
    reports.completion(true);
    runFor(0.5);
    EXPECT_EQ(reports.heard,
              (RewardedVideoStrings{"willAppear", "didAppear", "start", "end 100", "reward", "click NO 11",
                                    "click NO 12", "close", "willDisappear", "didDisappear"}));
}

TEST_F(PlumoRewardedVideoTest, AStoreOpeningThatDoesNotHappenDuringTheVideoRemovesTheOverlayAndPlaysOn) {
    present();
    runFor(2);
    screen->wantsToDownloadAppFromVideo();
    EXPECT_TRUE(screen->clickOverlayShown());
    EXPECT_TRUE(screen->streamPlayerView()->isPaused());
    // The click at 2 of 10 s logged "end 20" and paused the player. The refusal starts it again
    // without a "resume" report, which the expected list confirms by its last entry.
    reports.completion(false);
    EXPECT_FALSE(screen->clickOverlayShown());
    EXPECT_TRUE(screen->streamPlayerView()->isPlaying());
    EXPECT_EQ(reports.heard, (RewardedVideoStrings{"willAppear", "didAppear", "start", "end 20", "click YES 1"}));
}

TEST_F(PlumoRewardedVideoTest, MuteFlipsThePlayerAndReports) {
    // Set before the presentation so that the media starts out muted. One press then unmutes it,
    // and the report carries the new state, not the old one.
    screen->muteStateOn = true;
    auto& media = present();
    EXPECT_TRUE(media.muted);
    screen->didPressMute();
    EXPECT_FALSE(media.muted);
    EXPECT_EQ(reports.heard.back(), "mute NO");
}

// The orientations the host app declares, the status bar's current orientation, and whether the
// screen has to turn itself.
struct RotationCase {
    RewardedVideoStrings orientations;
    int statusBar;
    bool rotates;
};

class PlumoRewardedVideoRotation : public PlumoRewardedVideoTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(PlumoRewardedVideoRotation, PortraitHostsTurnTheScreen) {
    pf::PlistArray list;
    for (const auto& o : GetParam().orientations)
        list.emplace_back(o);
    pf::PropertyList::writeFile(pf::Sandbox::bundlePath() + "/Info.plist",
                                pf::Plist(pf::PlistDict{{"UISupportedInterfaceOrientations", list}}));
    pf::Application::shared().setStatusBarOrientation(GetParam().statusBar);
    // Replaces the screen from SetUp, which was created before the host's list and status bar were
    // put in place.
    screen = pf::ViewController::make<PlumoRewardedVideo>();
    EXPECT_EQ(screen->shouldRotate(), GetParam().rotates);
    // The application object is shared between tests, so the value is put back for the next one.
    pf::Application::shared().setStatusBarOrientation(1);
}

// The declared list outweighs the status bar: a portrait host turns the screen with the bar at 1
// as well as at 3. An empty list with the bar at 1 counts as portrait.
INSTANTIATE_TEST_SUITE_P(Hosts, PlumoRewardedVideoRotation,
                         ::testing::Values(RotationCase{{"UIInterfaceOrientationPortrait"}, 1, true},
                                           RotationCase{{"UIInterfaceOrientationLandscapeLeft"}, 3, false},
                                           RotationCase{{"UIInterfaceOrientationPortrait"}, 3, true},
                                           RotationCase{{}, 1, true}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Both values go into the name because the portrait list appears
                             // twice.
                             return corvo::test::caseName(corvo::test::joined(p.orientations), "status_bar",
                                                          p.statusBar);
                         });

// The platform player on a real file: the clip plays to its end on virtual time and earns the reward.
TEST_F(PlumoRewardedVideoTest, ARealClipPlaysToItsEndAndRewards) {
    // Clears the factory for scripted media, so the screen opens the platform player. This has to
    // happen before the presentation.
    PlumoVideoMedia::setFactoryForTests({});
    const std::string clip = pf::joinPath(home(), "clip.mp4");
    ASSERT_TRUE(corvo::test::writeTestClip(clip, 20));
    // From a loopback peer: the SDK plays no local file.
    corvo::test::LocalHttpServer peer;
    // If the clip cannot be read an empty body is served, and the test then fails at the wait for
    // playback.
    const auto bytes = pf::readFileText(clip).value_or("");
    // The handler keeps its own copy of the bytes, since it runs on the server's threads and not
    // on the test's.
    peer.server().Get(
        "/clip.mp4", [bytes](const httplib::Request&, httplib::Response& res) { res.set_content(bytes, "video/mp4"); });
    peer.start();
    screen->offer->videoUrl = peer.url("/clip.mp4");
    host->presentViewController(screen, true);
    runFor(0.5);
    // Fetching and decoding take real time that virtual time cannot stand in for, so this waits
    // for the player itself, with a limit stretched for slow builds.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return screen->streamPlayerView()->isPlaying(); },
                                             30 * corvo::test::kSlowBuildFactor));
    // Virtual time moves in small steps, each with a moment of real time for the decoder.
    for (int i = 0; i < 100 && !screen->endScreenShown(); ++i) {
        runFor(0.1);
        // The condition is never true, so this simply turns the main loop for 0.02 s. Over at most
        // 100 steps that gives 10 s of virtual and about 2 s of real time.
        pf::RunLoop::main().runUntil([] { return false; }, 0.02);
    }
    EXPECT_EQ(reports.heard, (RewardedVideoStrings{"willAppear", "didAppear", "start", "end 100", "reward"}));
    EXPECT_TRUE(screen->endScreenShown());
}

} // namespace

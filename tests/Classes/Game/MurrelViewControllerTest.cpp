/*
 * These tests run the character screen on virtual time and check its set-up, idle loop, pause and
 * resume, speaking and listening, and handling of notices from other threads. A test calls
 * start(), moves time on with runFor or runUntilTime, and reads what TestScreen recorded in its
 * hooks next to the controller's own state. Timers act only while the loop is run, so an
 * expectation placed straight after a call checks the immediate effect, and one after runFor
 * checks the delayed effect. Microphone files and stored settings have to be in place before
 * start(), because the set-up reads the settings and starts the recorder.
 */
#include "Classes/Game/MurrelViewController.h"

#include <gtest/gtest.h>

#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "support/CaseName.h"

namespace murreltest {
namespace {

class MurrelViewControllerTest : public MurrelFixture {};

TEST_F(MurrelViewControllerTest, SetUpBuildsTheSceneAndStartsListening) {
    start();
    EXPECT_FALSE(screen->animationsPaused());
    EXPECT_TRUE(recorderRunning());
    ASSERT_TRUE(screen->myAnimatedView());
    EXPECT_EQ(screen->view()->subviews().front(), screen->myAnimatedView()); // sent to the back
    EXPECT_FALSE(screen->backgroundImage());
    EXPECT_FLOAT_EQ(screen->randomAnimationDelay(), 1.0f);
    // The controller hears about the end of an animation as its delegate, so an animation in this
    // list without the delegate would never lead to the next idle check.
    for (const auto& a : screen->animations())
        EXPECT_EQ(a->delegate().get(), static_cast<SoundAnimationDelegate*>(screen.get()));
    ASSERT_EQ(screen->talkAnimation()->images().size(), 16u);
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), screen->talkAnimation()->images().front());
    ASSERT_TRUE(screen->recordVideoButton());
    EXPECT_FALSE(screen->recordVideoButton()->isHidden());
    EXPECT_FALSE(screen->basicControlsHidden());

    // A second set-up on the same view only clears the startup flag.
    auto animated = screen->myAnimatedView();
    auto controller = screen->audioController();
    screen->setShowingModalViewOnStartup(true);
    screen->initViewsAfterMic();
    EXPECT_FALSE(screen->showingModalViewOnStartup());
    EXPECT_EQ(screen->myAnimatedView(), animated);
    EXPECT_EQ(screen->audioController(), controller);
}

TEST_F(MurrelViewControllerTest, SetUpMirrorsTheViolenceSetting) {
    // The settings controller is shared by the whole process, so it is reset before install() and
    // again at the end to keep this choice out of other tests.
    Y4SettingsController::resetSharedControllerForTests();
    ASSERT_TRUE(Y4CorvoSettingsController::install());
    pf::UserDefaults::standard().setBool("violence_enabled", false);
    start();
    EXPECT_FALSE(screen->violenceEnabled());
    EXPECT_TRUE(screen->mediaPreviewEnabled());

    pf::UserDefaults::standard().setBool("violence_enabled", true);
    // The screen holds its own copy of the setting, and appSettingsInit is what brings it up to
    // date after the stored value changes.
    screen->appSettingsInit();
    EXPECT_TRUE(screen->violenceEnabled());
    Y4SettingsController::resetSharedControllerForTests();
}

TEST_F(MurrelViewControllerTest, IdleIntervalIsStrictlyExceeded) {
    // A variable part of 1 leaves no room for chance, so the interval is exactly 5 and its edge
    // can be tested.
    start(5, 1);
    // Paused, the idle loop cannot restart the interval by itself while the test measures it.
    screen->pauseAnimations();
    screen->resetIdleAnimationTimer(false);
    EXPECT_EQ(screen->idleNextInterval(), 5);
    runFor(5.0);
    EXPECT_FALSE(screen->resetIdleAnimationTimer(true)); // equal is not expired
    runFor(0.01);
    // With true the call only answers whether the interval has run out; with false it gives the
    // same answer and also starts a new interval. That is why the next call still sees it expired
    // and the one after it does not.
    EXPECT_TRUE(screen->resetIdleAnimationTimer(true));
    // A check leaves the interval running.
    EXPECT_TRUE(screen->resetIdleAnimationTimer(false));
    EXPECT_FALSE(screen->resetIdleAnimationTimer(true));
}

TEST_F(MurrelViewControllerTest, DefaultIdleIntervalLiesBetween10And24Seconds) {
    // The interval is the added time plus a whole number from 0 up to, but not including, the
    // variable time: 10 + 0 to 10 + 14. The 200 draws make a value outside these bounds likely to
    // show up.
    start(10, 15);
    screen->pauseAnimations();
    for (int i = 0; i < 200; ++i) {
        screen->resetIdleAnimationTimer(false);
        EXPECT_GE(screen->idleNextInterval(), 10);
        EXPECT_LE(screen->idleNextInterval(), 24);
    }
}

// The idle loop over 30 s of quiet: the rest plays while the interval runs, the idle animation
// when it has run out; each check comes 1.0 s after the previous animation ended.
class MurrelViewControllerIdleTest : public MurrelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MurrelViewControllerIdleTest, RandomAnimationAfterTheIntervalOfQuiet) {
    const int interval = GetParam();
    const double t0 = pf::RunLoop::main().now();
    start(interval, 1);
    runFor(30);
    const auto& calls = screen->randomCalls;
    // This stops the test before front() is used on an empty list, and keeps the loop below from
    // passing with hardly any calls to check.
    ASSERT_GE(calls.size(), 10u);
    EXPECT_NEAR(calls.front().first, t0, 1e-6); // the resume runs the loop at once
    double lastReset = t0;
    int expiredCount = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto [t, expired] = calls[i];
        const double elapsed = t - lastReset;
        // When a check falls exactly on the interval, rounding in the summed times decides the
        // outcome, so that one case is left out of the comparison.
        if (std::abs(elapsed - interval) > 1e-6) {
            EXPECT_EQ(expired, elapsed > interval) << "call " << i << " at " << t - t0;
        }
        if (expired) {
            ++expiredCount;
            // TestScreen lets only the idle animation restart the interval, so elapsed time is
            // counted from the last expired call and not from the last call.
            lastReset = t;
        }
        if (i > 0) {
            // The previous animation ran 0.1 s (rest) or 0.5 s (idle), then the 1.0 s delay.
            const double run = calls[i - 1].second ? 0.5 : 0.1;
            // The tolerance covers one 0.05 s step of the loop. A turn with the rest takes 1.1 s
            // and one with the idle animation 1.5 s.
            EXPECT_NEAR(t - calls[i - 1].first, run + 1.0, 0.051) << "call " << i;
        }
    }
    // The second expiry shows that the interval starts anew after an idle animation. With an
    // interval of 3 the calls come at about 0, 1.1, 2.2 and 3.3 s, where it expires, then at 4.8,
    // 5.9 and 7.0 s, where 3.7 s have passed and it expires again.
    EXPECT_GE(expiredCount, 2);
    // The first idle animation comes within one loop turn after the interval.
    for (const auto& [t, expired] : calls)
        if (expired) {
            EXPECT_GT(t - t0, interval);
            // The limit is one whole turn with the rest, 1.1 s, plus a little slack for rounding.
            EXPECT_LE(t - t0, interval + 1.11);
            break;
        }
}

// None of these intervals is a multiple of the 1.1 s turn, so the first expiry is clear of the
// edge: at about 3.3, 5.5 and 8.8 s.
INSTANTIATE_TEST_SUITE_P(Intervals, MurrelViewControllerIdleTest, ::testing::Values(3, 5, 8), [](const auto& info) {
    const auto& p = info.param;
    return corvo::test::caseName(p, "s");
});

TEST_F(MurrelViewControllerTest, PauseStopsEveryLoopUntilResumed) {
    start();
    runFor(2);
    screen->pauseAnimations();
    EXPECT_TRUE(screen->animationsPaused());
    EXPECT_FALSE(recorderRunning());
    EXPECT_FALSE(current());
    const auto calls = screen->randomCalls.size();
    // Ten seconds are far more than the 1.0 s delay, so a check still pending from before the
    // pause would show up here.
    runFor(10);
    EXPECT_EQ(screen->randomCalls.size(), calls);
    EXPECT_FALSE(recorderRunning());
    screen->resumeAnimations();
    EXPECT_TRUE(recorderRunning());
    // No time has passed since the resume, so the extra call must come from within
    // resumeAnimations itself.
    EXPECT_EQ(screen->randomCalls.size(), calls + 1);
}

// The voice's road: speech starts (listen animation), ends (talk animation and the answer on the
// player), and listening resumes when the answer has played.
TEST_F(MurrelViewControllerTest, ListenThenAnswerThenListenAgain) {
    const std::string mic = tempPath("mic.wav");
    // The voice begins after 11025 samples, half a second at 22050 a second, which gives the lower
    // bound for heard below. The long silence after it lets the end of speech be noticed.
    writeWav(mic, concat({silence(11025), voice(1.5, 200, 14000, 22050, 3), silence(8 * 22050)}));
    installMicrophone(mic);
    start(30, 1); // no idle animation in the way
    const double t0 = pf::RunLoop::main().now();

    ASSERT_TRUE(runUntilTime([&] { return current() == screen->listeningAnim(); }, 3.0)) << logText();
    const double heard = pf::RunLoop::main().now() - t0;
    EXPECT_GE(heard, 0.5);
    EXPECT_LE(heard, 1.2);

    const auto talk = std::static_pointer_cast<SoundAnimation>(screen->talkAnimation());
    // Both conditions are awaited together, since the animation and the sound need not begin in
    // the same step.
    ASSERT_TRUE(runUntilTime([&] { return current() == talk && playerBusy(); }, 6.0)) << logText();
    EXPECT_FALSE(recorderRunning()); // the recorder stops while the answer plays
    EXPECT_TRUE(talk->isRunning());

    ASSERT_TRUE(runUntilTime([&] { return screen->talkDone > 0; }, 10.0));
    runFor(0.1);
    EXPECT_TRUE(recorderRunning());
    EXPECT_FALSE(talk->isRunning());
    EXPECT_FALSE(playerBusy());
}

TEST_F(MurrelViewControllerTest, ListeningWaitsWhileTheCharacterStillTalks) {
    const std::string mic = tempPath("mic.wav");
    writeWav(mic, concat({silence(11025), voice(1.5, 200, 14000, 22050, 3), silence(8 * 22050)}));
    installMicrophone(mic);
    start(30, 1);
    // While the hook answers false, the controller keeps the recorder stopped and goes on asking.
    screen->talkDidFinishAnswer = false;
    ASSERT_TRUE(runUntilTime([&] { return screen->talkDone > 0; }, 12.0)) << logText();
    const int asked = screen->talkDone;
    runFor(1.0);
    EXPECT_FALSE(recorderRunning());
    // One second holds ten questions at 0.1 s; nine are required so that one falling on the edge
    // does not matter.
    EXPECT_GE(screen->talkDone, asked + 9); // asked again every 0.1 s
    screen->talkDidFinishAnswer = true;
    runFor(0.15);
    EXPECT_TRUE(recorderRunning());
}

TEST_F(MurrelViewControllerTest, SoundAnimationMutesListeningUntilShortlyAfterItEnds) {
    start(30, 1);
    runFor(0.5);
    ASSERT_FALSE(skipping());
    screen->playAnimation(screen->soundAnim);
    EXPECT_TRUE(skipping());
    EXPECT_FALSE(screen->shouldListenFlag());
    ASSERT_TRUE(runUntilTime([&] { return !screen->soundAnim->isRunning(); }, 2.0));
    // Muting does not stop the recorder: it keeps running and its input is skipped, so the
    // character does not hear its own sound.
    EXPECT_TRUE(recorderRunning());
    // The two waits bracket the end of the muting: still on 0.25 s after the animation was seen to
    // end, off at 0.35 s.
    runFor(0.25);
    EXPECT_TRUE(skipping());
    runFor(0.1);
    EXPECT_FALSE(skipping());
    EXPECT_TRUE(screen->shouldListenFlag());
}

TEST_F(MurrelViewControllerTest, AnimationInterruptingTheListenerRestartsListeningTwoSecondsLater) {
    start(30, 1);
    runFor(0.5);
    // The listen animation is started directly, so the test needs no voice in the microphone.
    ASSERT_TRUE(screen->playListenAnimation());
    ASSERT_EQ(current(), screen->listeningAnim());
    screen->playAnimation(screen->tapAnim);
    EXPECT_EQ(current(), screen->tapAnim);
    EXPECT_FALSE(recorderRunning());
    // Together with the 0.1 s below this brackets the restart between 1.95 and 2.05 s after the
    // interruption. The tap animation itself lasts only about 0.3 s.
    runFor(1.95); // the tap animation ended long ago
    EXPECT_FALSE(recorderRunning());
    runFor(0.1);
    EXPECT_TRUE(recorderRunning());
}

TEST_F(MurrelViewControllerTest, NothingPlaysWhilePausedExceptTheRecordingReplay) {
    start();
    screen->pauseAnimations();
    EXPECT_FALSE(screen->canPlayAnimation(screen->tapAnim));
    EXPECT_TRUE(screen->canPlayAnimation(screen->recAnimation()));
    // playAnimation has to refuse by itself too, since callers need not ask canPlayAnimation
    // first.
    screen->playAnimation(screen->tapAnim);
    EXPECT_FALSE(screen->tapAnim->isRunning());
}

// Resigning active pauses everything; becoming active resumes a scene that was running, or one
// whose resume was asked for while the app was inactive.
struct LifeCycleCase {
    const char* name;
    bool pausedBefore;
    // The resume is called between resignActive and becomeActive, where it is only remembered and
    // takes effect on activation.
    bool resumeWhileInactive;
    // Expected after becoming active again, for the animations and the recorder alike.
    bool resumed;
};

class MurrelViewControllerLifeCycleTest : public MurrelFixture, public ::testing::WithParamInterface<LifeCycleCase> {};

TEST_P(MurrelViewControllerLifeCycleTest, BackgroundAndForeground) {
    const LifeCycleCase c = GetParam();
    start();
    auto& app = pf::Application::shared();
    // The app is made active first, so that resignActive is a real change of state.
    app.becomeActive();
    runFor(1);
    if (c.pausedBefore)
        screen->pauseAnimations();
    app.resignActive();
    EXPECT_TRUE(screen->animationsPaused());
    EXPECT_FALSE(recorderRunning());
    EXPECT_TRUE(screen->didAppResignActive());
    if (c.resumeWhileInactive) {
        screen->resumeAnimations();
        EXPECT_TRUE(screen->animationsPaused());
    }
    runFor(3);
    EXPECT_FALSE(recorderRunning());
    app.becomeActive();
    EXPECT_FALSE(screen->didAppResignActive());
    EXPECT_EQ(screen->animationsPaused(), !c.resumed);
    EXPECT_EQ(recorderRunning(), c.resumed);
}

INSTANTIATE_TEST_SUITE_P(Cases, MurrelViewControllerLifeCycleTest,
                         ::testing::Values(LifeCycleCase{"Running", false, false, true},
                                           LifeCycleCase{"PausedBefore", true, false, false},
                                           LifeCycleCase{"ResumeAskedWhileInactive", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MurrelViewControllerTest, PlayerStartNoticeFromTheAudioThreadIsHandledOnTheMainLoop) {
    start();
    std::thread audio([] {
        pf::NotificationCenter::defaultCenter().postWithPayload("playbackQueueStarted", nullptr, pf::Date::now());
    });
    audio.join();
    // join() does not run the main loop, so an entry here would mean that the hook ran on the
    // posting thread. It also makes reading the vector free of a race.
    EXPECT_TRUE(screen->syncThreads.empty());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !screen->syncThreads.empty(); }));
    EXPECT_EQ(screen->syncThreads.front(), std::this_thread::get_id());
}

TEST_F(MurrelViewControllerTest, AFinishHookThatStartsAnotherAnimationSchedulesNoIdleCheck) {
    struct ChainScreen : TestScreen {
        bool chained = false;
        bool characterAnimationDidFinish(SoundAnimation& a) override {
            // The flag limits the chain to one link, so a later tap animation would end in the
            // usual way.
            if (&a == tapAnim.get() && !chained) {
                chained = true;
                playAnimation(idle);
                // This tells the controller that the hook has already started something, so the
                // end of the tap animation schedules no check of its own.
                setDidPlayNewAnimation(true);
            }
            return false;
        }
    };
    auto chain = MurrelViewController::make<ChainScreen>();
    // start() would build a plain TestScreen, so its steps are repeated here. The interval is set
    // before the window shows the screen, because loadCharacterAnimations reads it during set-up.
    chain->idleAdded = 30;
    screen = chain;
    window = pf::View::make<pf::Window>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    runFor(0.5);
    const auto calls = screen->randomCalls.size();
    screen->playAnimation(screen->tapAnim);
    runFor(0.35); // the tap ends, the idle animation starts from the hook
    EXPECT_TRUE(chain->chained);
    EXPECT_EQ(current(), screen->idle);
    runFor(1.0); // only the idle animation's own end schedules a check, 1.0 s after it
    // At 1.35 s after the tap, a check scheduled by the tap's end would have come at about 1.3 s.
    // The check left over from the opening rest must not have called either.
    EXPECT_EQ(screen->randomCalls.size(), calls);
    // The idle animation ends at about 0.8 s and its check follows at about 1.8 s, inside this
    // wait.
    runFor(0.6);
    EXPECT_EQ(screen->randomCalls.size(), calls + 1);
}

} // namespace
} // namespace murreltest

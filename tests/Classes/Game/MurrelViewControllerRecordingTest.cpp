/*
 * Drives the game screen's recording controls and checks what each way of stopping leaves behind.
 * The tests start the screen, toggle the recording by a button press or a direct call, and then
 * advance the run loop, which moves the blink images, the countdown and the time limit along. Each
 * stop is read from the screen's stops list as a pair: whether sharing follows, then whether the
 * audio session is released. The recording itself is a shared object that does not depend on the
 * screen's lifetime. The closing tests use the talk animation's frame count to tell a stop while
 * idle from one while the parrot listens.
 */
#include <gtest/gtest.h>

#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/MurrelViewControllerTestSupport.h"
#include "Platform/UI/Application.h"

namespace murreltest {
namespace {

class MurrelViewControllerRecordingTest : public MurrelFixture {
protected:
    std::string countdown() const { return screen->countDownLabel()->text(); }
};

// The record button's pulse: to the other alpha and back over two seconds, 3600 times.
TEST_F(MurrelViewControllerRecordingTest, RecordButtonPulsesAutoReversing) {
    start();
    auto button = screen->recordVideoButton();
    ASSERT_DOUBLE_EQ(button->alpha(), 1.0);
    screen->startRecButtonAnimation();
    // alpha() holds the target as soon as the animation starts, while presentationAlpha() follows
    // what is on screen. That is why this reads 0.4 at once and the on-screen value is checked
    // only after a second.
    EXPECT_DOUBLE_EQ(button->alpha(), 0.4);
    runFor(1.0);
    EXPECT_NEAR(button->presentationAlpha(), 0.4, 1e-6);
    runFor(1.0);
    EXPECT_NEAR(button->presentationAlpha(), 1.0, 1e-6);
    // With the two seconds above this makes 3602.5 s, about half of the 7200 s that 3600 pulses of
    // two seconds take.
    runFor(3600.5);
    EXPECT_TRUE(button->hasAnimations()) << "still pulsing after an hour";
    screen->stopRecButtonAnimation();
    runFor(0.2);
    EXPECT_DOUBLE_EQ(button->presentationAlpha(), 1.0);
}

TEST_F(MurrelViewControllerRecordingTest, ButtonFlipsToItsNewImage) {
    start();
    auto button = screen->recordVideoButton();
    screen->animatedButtonFlipFromFileForViewAnimID("RecButton0-120.png", button, "flip");
    EXPECT_TRUE(button->isInTransition());
    EXPECT_TRUE(button->currentBackgroundImage());
    // Just over the half second within which the flip has to end.
    runFor(0.51);
    EXPECT_FALSE(button->isInTransition());
}

TEST_F(MurrelViewControllerRecordingTest, PressStartsBlinkingAndPressAgainStops) {
    start(30, 1);
    auto recording = AnimRecording::sharedRecording();
    screen->recordVideoButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_TRUE(recording->isRecording());
    EXPECT_TRUE(screen->isRecTimerRunning());
    // The image changes every half second: 0 at the start, 1 after 0.5 s, 0 again after 1.0 s. The
    // countdown stays empty because one second is far from the limit.
    EXPECT_EQ(screen->recButtonAnimImageIndex(), 0);
    runFor(0.5);
    EXPECT_EQ(screen->recButtonAnimImageIndex(), 1);
    runFor(0.5);
    EXPECT_EQ(screen->recButtonAnimImageIndex(), 0);
    EXPECT_EQ(countdown(), "");

    screen->recordVideoButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_FALSE(recording->isRecording());
    EXPECT_FALSE(screen->isRecTimerRunning());
    ASSERT_EQ(screen->stops.size(), 1u);
    EXPECT_EQ(screen->stops[0], std::make_pair(true, true)); // sharing follows, the session is released
    EXPECT_TRUE(screen->animationsPaused());
    EXPECT_EQ(countdown(), "");
    EXPECT_EQ(screen->recordVideoButton()->currentBackgroundImage()->size().width, 120);
}

// A button can outlive its screen (a touch in flight holds it): once the screen has gone, its
// press and the recording timer must reach nothing.
TEST_F(MurrelViewControllerRecordingTest, AGoneScreensRecordButtonAndTimerDoNothing) {
    start(30, 1);
    auto button = screen->recordVideoButton();
    button->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    ASSERT_TRUE(screen->isRecTimerRunning());
    std::weak_ptr<MurrelViewController> gone = screen;
    screen->pauseAnimations();
    // The window and the fixture both own the screen, so both let go, and the application's state
    // is reset too. The local button pointer keeps only the button alive, and the expired weak
    // pointer proves that no owner of the screen is left.
    window.reset();
    screen.reset();
    pf::Application::resetForTests();
    ASSERT_TRUE(gone.expired());

    // A press that got through would toggle the running recording off. The second that follows
    // spans two blink intervals, so a surviving timer would have had its chance to fire.
    button->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1.0);
    EXPECT_TRUE(AnimRecording::sharedRecording()->isRecording()) << "no stop reached the recording";
}

TEST_F(MurrelViewControllerRecordingTest, CountdownRunsForTheLastNineSecondsThenTheLimitStops) {
    start(30, 1);
    const int maximum = AnimRecording::recordingMaxSeconds();
    const int countdownStart = AnimRecording::recordingCountdownStartSeconds();
    ASSERT_EQ(countdownStart, maximum - 9);
    auto recording = AnimRecording::sharedRecording();
    screen->toggleRecording();
    std::vector<std::string> shown;
    double stoppedAt = -1;
    // Half-second steps up to two seconds past the maximum, so the loop ends even if the limit
    // never stops the recording; stoppedAt then stays -1 and fails the check below.
    for (int tick = 1; tick <= 2 * (maximum + 2); ++tick) {
        runFor(0.5);
        if (!recording->isRecording()) {
            stoppedAt = tick * 0.5;
            break;
        }
        // Two steps fall into each second, so a number is kept only when it differs from the last
        // one.
        if (!countdown().empty() && (shown.empty() || shown.back() != countdown()))
            shown.push_back(countdown());
    }
    EXPECT_GE(stoppedAt, maximum);
    // The stop is noticed only at the end of a step, hence the half second of tolerance.
    EXPECT_LE(stoppedAt, maximum + 0.5);
    ASSERT_EQ(screen->stops.size(), 1u);
    EXPECT_TRUE(screen->stops[0].first);
    // From maximum - countdownStart = 9 down to 1 (0 when the limit tick itself would show it).
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "9");
    EXPECT_TRUE(shown.back() == "1" || shown.back() == "0") << shown.back();
    EXPECT_EQ(countdown(), "");
    EXPECT_TRUE(screen->animationsPaused());
}

TEST_F(MurrelViewControllerRecordingTest, PausedRecordingRestsOnTheSecondBlinkImage) {
    start(30, 1);
    screen->toggleRecording();
    AnimRecording::sharedRecording()->setRecordingPaused(true);
    // The checks are as far apart as the blink images, so an image that still alternated would
    // read 0 at every other one.
    for (int i = 0; i < 5; ++i) {
        runFor(0.5);
        EXPECT_EQ(screen->recButtonAnimImageIndex(), 1);
        EXPECT_EQ(countdown(), "");
    }
}

TEST_F(MurrelViewControllerRecordingTest, PressesAreIgnoredWhileTheReplayRuns) {
    start(30, 1);
    // The replay is started directly, without a recording before it, so only the running animation
    // can be what turns the toggle away.
    screen->playAnimation(screen->recAnimation());
    ASSERT_TRUE(screen->recAnimation()->isRunning());
    screen->toggleRecording();
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
}

// Interruptions stop without sharing; only the ad and resign path releases the session.
struct StopCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // screen is passed in when the test runs.
    void (*stop)(MurrelViewController&);
    // The expected second half of the recorded stop, true where the session is released.
    bool stopAudio;
};

// Deriving from the recording fixture gives the parameterized test the same start and helpers as
// the tests above.
class MurrelViewControllerStopTest : public MurrelViewControllerRecordingTest,
                                     public ::testing::WithParamInterface<StopCase> {};

TEST_P(MurrelViewControllerStopTest, StopsWithoutSharing) {
    start(30, 1);
    screen->toggleRecording();
    runFor(1.0);
    GetParam().stop(*screen);
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
    ASSERT_EQ(screen->stops.size(), 1u);
    EXPECT_FALSE(screen->stops[0].first);
    EXPECT_EQ(screen->stops[0].second, GetParam().stopAudio);
    EXPECT_TRUE(screen->animationsPaused());
    EXPECT_FALSE(screen->isRecTimerRunning());
}

// The last argument turns each row's name into part of the test name, so the names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Callers, MurrelViewControllerStopTest,
    ::testing::Values(StopCase{"FullScreenAd", [](MurrelViewController& s) { s.pauseForFullScreenAdDisplay(); }, true},
                      StopCase{"InfoScreen", [](MurrelViewController& s) { s.stopRecording(); }, false},
                      StopCase{"OtherScreens", [](MurrelViewController& s) { s.stopRecAndPauseAnimations(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MurrelViewControllerRecordingTest, StoppingWhileIdleAppendsNoTalkFrames) {
    start(30, 1);
    screen->toggleRecording();
    runFor(1.0);
    // Taken just before the stop, so frames played earlier do not matter; with no speech being
    // listened to, the stop must add none.
    const int before = screen->talkAnimation()->totalFramesPlayed();
    screen->stopAnimationRecording();
    EXPECT_EQ(screen->talkAnimation()->totalFramesPlayed(), before);
}

TEST_F(MurrelViewControllerRecordingTest, StoppingWhileTheParrotListensEndsTheVideoWithTheAnswer) {
    const std::string mic = tempPath("mic.wav");
    // At 22050 samples a second this is half a second of silence, three seconds of voice and four
    // of silence, so the stop about a second into listening falls while the voice is still going.
    writeWav(mic, concat({silence(11025), voice(3.0, 200, 14000, 22050, 3), silence(4 * 22050)}));
    installMicrophone(mic);
    start(30, 1);
    screen->toggleRecording();
    // Waits for the listening animation itself instead of a fixed time, and gives up after three
    // seconds.
    ASSERT_TRUE(runUntilTime([&] { return current() == screen->listeningAnim(); }, 3.0)) << logText();
    runFor(1.0); // a second of speech is buffered
    screen->toggleRecording();
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
    // Talk frames were appended until the levels ran out (and three more reports of it).
    EXPECT_GT(screen->talkAnimation()->totalFramesPlayed(), 3);
    EXPECT_TRUE(screen->talkAnimation()->isTalkAnimationOutOfSoundBins());
}

} // namespace
} // namespace murreltest

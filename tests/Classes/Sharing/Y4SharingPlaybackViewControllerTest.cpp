// The playback screen: the first frame held while it slides in, the idle timer, and every way it
// stops (button, end of the replay, the app leaving the foreground).
#include "Classes/Sharing/Y4SharingPlaybackViewController.h"

#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"

using namespace sharingtest;

// Presents the playback controller over a plain one in a real window, stops it in different ways
// and checks what it leaves behind. The fixture keeps its own pointer to the animation the
// controller plays, so a test can still read its pause state after the screen is gone. Application
// state such as the idle timer outlives a single test, so it is reset on both sides, and TearDown
// lets go of the controllers before the window that showed them.
class Y4SharingPlaybackViewControllerTest : public VideoFlowFixture {
protected:
    void SetUp() override {
        VideoFlowFixture::SetUp();
        pf::Application::resetForTests();
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
        presenter = pf::ViewController::make<Y4ViewController>();
        window->setRootViewController(presenter);
        animation = RecordingAnimation::animationWithRecording(record());
        playback = pf::ViewController::make<Y4SharingPlaybackViewController>();
        playback->setRecordingAnimation(animation);
    }
    void TearDown() override {
        playback.reset();
        presenter.reset();
        window.reset();
        pf::Application::resetForTests();
        VideoFlowFixture::TearDown();
    }
    // The presentation is animated, so the helper runs a second of virtual time to finish the
    // slide before a test looks at the playing state.
    void present() {
        presenter->presentCompatibleViewControllerAnimatedCompletion(playback, true);
        runFor(1);
    }

    std::shared_ptr<pf::Window> window;
    std::shared_ptr<Y4ViewController> presenter;
    std::shared_ptr<RecordingAnimation> animation;
    std::shared_ptr<Y4SharingPlaybackViewController> playback;
};

TEST_F(Y4SharingPlaybackViewControllerTest, PlaysWaitingForTheSoundAndTheStopButtonDismisses) {
    present();
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_TRUE(animation->waitingForSoundSync()) << "the frames hold until the sound starts";
    EXPECT_TRUE(playback->animationView()->image()) << "the first frame shows";
    EXPECT_TRUE(pf::Application::shared().isIdleTimerDisabled());
    playback->stopButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_FALSE(presenter->presentedViewController());
    // The timer was enabled before the screen came up, so it goes enabled, disabled while playing,
    // then enabled again.
    EXPECT_FALSE(pf::Application::shared().isIdleTimerDisabled()) << "the idle timer ends as it was";
    EXPECT_TRUE(animation->animationPaused());
}

TEST_F(Y4SharingPlaybackViewControllerTest, LeavingTheForegroundStopsAndAnEarlierDisabledTimerStaysOff) {
    // Disabled before the screen opens, the timer must still be disabled after it closes. A stop
    // that simply enabled it would pass the test above and fail here.
    pf::Application::shared().setIdleTimerDisabled(true);
    present();
    // Posting the notification by hand stands for the app losing the foreground; no button is
    // pressed on this road.
    pf::NotificationCenter::defaultCenter().post(pf::Application::kWillResignActiveNotification);
    runFor(1);
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_TRUE(pf::Application::shared().isIdleTimerDisabled());
    // A second Play replays from the start.
    present();
    EXPECT_TRUE(playback->isPlaying());
}

// Each layout pass fits the frames to the real screen again, so a changed screen is followed.
TEST_F(Y4SharingPlaybackViewControllerTest, EachLayoutFitsTheFramesToTheRealScreen) {
    present();
    EXPECT_EQ(playback->animationView()->frame(), (pf::Rect{0, 0, 768, 1024}));
    auto facts = pf::Device::current();
    facts.screenWidth = 1536;
    facts.screenHeight = 2048;
    pf::Device::setFacts(facts);
    // Changing the device facts moves nothing by itself here: the view is marked as needing layout
    // and then laid out at once, and that pass takes the frame from 768 x 1024 to 1536 x 2048.
    playback->view()->setNeedsLayout();
    playback->view()->layoutIfNeeded();
    EXPECT_EQ(playback->animationView()->frame(), (pf::Rect{0, 0, 1536, 2048}));
}

// The scene's sharing services: a stop opens the sharing screen and every way out of it resumes
// the scene; the reminders; the rate prompt.
#include <ctime>
#include <set>

#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"
#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/States/Y4SharingStates.h"
#include "Classes/Sharing/Views/Y4SharingMainView.h"
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"
#include "Platform/Core/Date.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"

using scenetest::SceneFixture;

class ParlinoViewControllerSharingTest : public SceneFixture {
protected:
    void TearDown() override {
        window.reset();
        pf::LocalNotifications::resetForTests();
        SceneFixture::TearDown();
    }
    // The scene as the window's screen, so that it can present.
    void showInWindow() {
        window = pf::View::make<pf::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(std::static_pointer_cast<pf::ViewController>(scene));
        runFor(0.1);
    }
    void recordAndStop() {
        scene->toggleRecording();
        ASSERT_TRUE(AnimRecording::sharedRecording()->isRecording());
        ticks(10);
        scene->recordVideoButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
        runFor(1);
    }
    // The scene answers: not paused, a poke plays and a new recording starts.
    void expectSceneRunning() {
        EXPECT_FALSE(scene->presentedViewController());
        EXPECT_FALSE(scene->animationsPaused());
        scene->processCharacterTouchWithPointForTouch(scene->btnCorvoHead().center(), std::make_shared<TouchS>());
        EXPECT_EQ(current(), scene->animCorvoPokeHead());
        EXPECT_FALSE(current()->animationPaused());
        ticks(30);
        scene->toggleRecording();
        EXPECT_TRUE(AnimRecording::sharedRecording()->isRecording());
        scene->stopRecording();
    }
    std::shared_ptr<pf::Window> window;
};

TEST_F(ParlinoViewControllerSharingTest, AStopThatCannotShowSharingLeavesTheSceneRunning) {
    // Off screen nothing can be presented: the record button and the time limit alike.
    recordAndStop();
    expectSceneRunning();
    scene->toggleRecording();
    runFor(AnimRecording::recordingMaxSeconds() + 1);
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
    runFor(1);
    expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest, ClosingTheSharingScreenResumesTheScene) {
    showInWindow();
    recordAndStop();
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_EQ(sharing->shareType(), Y4ShareTypeVideo);
    EXPECT_TRUE(sharing->playbackViewController());
    EXPECT_TRUE(sharing->mainView()->buttonForId("PHOTOS"));
    EXPECT_TRUE(sharing->mainView()->buttonForId("MAIL"));
    EXPECT_TRUE(sharing->mainView()->playButton());
    sharing->mainView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest, CancellingAShareThenClosingResumesTheScene) {
    showInWindow();
    recordAndStop();
    auto sharing = scene->sharingViewController();
    ASSERT_TRUE(sharing);
    sharing->mainView()->buttonForId("PHOTOS")->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(0.6);
    EXPECT_EQ(sharing->stateManager().currentState(), sharing->convertingState());
    sharing->convertingView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    for (int i = 0; i < 600 && sharing->stateManager().currentState() != sharing->mainState(); ++i) {
        pf::RunLoop::main().runUntil([&] { return false; }, 0.02);
        runFor(0.1);
    }
    ASSERT_EQ(sharing->stateManager().currentState(), sharing->mainState());
    runFor(1);
    sharing->mainView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest, LeavingForAnotherScreenPausesAndComingBackResumes) {
    scene->toggleRecording();
    scene->pauseBeforeMainControllerExit();
    EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
    EXPECT_TRUE(scene->animationsPaused());
    scene->resumeBeforeMainControllerEnter();
    scene->resumeAfterMainControllerEnter();
    EXPECT_FALSE(scene->animationsPaused());
}

TEST_F(ParlinoViewControllerSharingTest, TenRemindersAt19hOnTheListedDaysAndNoDoubles) {
    // 21:30 local time: the first reminder is still 19:00 seven days after today.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 10;
    local.tm_hour = 21;
    local.tm_min = 30;
    local.tm_isdst = -1;
    const double unix = static_cast<double>(std::mktime(&local));
    clock().set(unix - pf::Date::kUnixOffset);
    scene->didEnterBackground();
    scene->didEnterBackground();
    const auto& scheduled = pf::LocalNotifications::scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 10u);
    const int days[] = {7, 15, 30, 60, 90, 120, 150, 180, 210, 240};
    std::set<std::string> texts;
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        const std::time_t fire = static_cast<std::time_t>(scheduled[i].fireDate + pf::Date::kUnixOffset);
        std::tm at{};
        localtime_r(&fire, &at);
        std::tm expected = local;
        expected.tm_mday += days[i];
        expected.tm_hour = 19;
        expected.tm_min = 0;
        expected.tm_isdst = -1;
        std::mktime(&expected);
        EXPECT_EQ(at.tm_hour, 19) << i;
        EXPECT_EQ(at.tm_min, 0) << i;
        EXPECT_EQ(at.tm_yday, expected.tm_yday) << i;
        texts.insert(scheduled[i].alertBody);
    }
    EXPECT_EQ(texts.size(), 10u);
}

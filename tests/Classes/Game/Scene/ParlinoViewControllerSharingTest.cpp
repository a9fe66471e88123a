// The scene's sharing services: what a stop of the recording leads to and how
// the scene comes back.
#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Game/Scene/ParlinoSceneTestSupport.h"
#include "Platform/UI/Button.h"

using scenetest::SceneFixture;

class ParlinoViewControllerSharingTest : public SceneFixture {
protected:
  // The scene answers after a stop: it is not paused, a poke plays and a new
  // recording starts.
  void expectSceneRunning() {
    EXPECT_FALSE(scene->animationsPaused());
    scene->processCharacterTouchWithPointForTouch(
        scene->btnCorvoHead().center(), std::make_shared<TouchS>());
    EXPECT_EQ(current(), scene->animCorvoPokeHead());
    EXPECT_FALSE(current()->animationPaused());
    ticks(30);
    scene->toggleRecording();
    EXPECT_TRUE(AnimRecording::sharedRecording()->isRecording());
    scene->stopRecording();
  }
};

TEST_F(ParlinoViewControllerSharingTest,
       StopWithTheRecordButtonLeavesTheSceneRunning) {
  scene->toggleRecording();
  ASSERT_TRUE(AnimRecording::sharedRecording()->isRecording());
  ticks(10);
  scene->recordVideoButton()->sendActionsForControlEvents(
      pf::ControlEvent::TouchUpInside);
  EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
  runFor(1);
  expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest,
       StopAtTheTimeLimitLeavesTheSceneRunning) {
  scene->toggleRecording();
  runFor(AnimRecording::recordingMaxSeconds() + 1);
  EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
  runFor(1);
  expectSceneRunning();
}

TEST_F(ParlinoViewControllerSharingTest,
       LeavingForAnotherScreenPausesAndComingBackResumes) {
  scene->toggleRecording();
  scene->pauseBeforeMainControllerExit();
  EXPECT_FALSE(AnimRecording::sharedRecording()->isRecording());
  EXPECT_TRUE(scene->animationsPaused());
  scene->resumeBeforeMainControllerEnter();
  scene->resumeAfterMainControllerEnter();
  EXPECT_FALSE(scene->animationsPaused());
}

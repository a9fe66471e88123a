/*
 * Runs the blender, breaking-stuff, bullet and tomato prop views frame by frame and checks what
 * they show, record, play and report to the scene. A test creates a view from a frame folder and
 * the scene probe, hands it the mixing player where sound matters, calls play and advances with
 * runTicks. Play shows frame 0 at once, so n ticks lead to frame n. When a run ends the view sets
 * its remove flag and, if the scene answers, reports its removal. The sound has a life of its own:
 * it lasts until it is stopped, replaced or its view is destroyed.
 */
#include "Classes/Game/Props/BlenderAnimatedView.h"
#include "Classes/Game/Props/BreakingStuffAnimatedView.h"
#include "Classes/Game/Props/BulletAnimatedView.h"
#include "Classes/Game/Props/TomatoAnimatedView.h"
#include "PropsTestSupport.h"
#include "support/CaseName.h"

#include <algorithm>
#include <set>

using namespace proptest;

namespace {

// ---- The base: ending, recording, sound ------------------------------------------------------

class ZivaZuvadoriVureTest : public PropsFixture {};

TEST_F(ZivaZuvadoriVureTest, APropMovesWithItsCoordinatesAndClearsItsLayerWhenItEndsDuringARecording) {
    auto recording = AnimRecording::sharedRecording();
    recording->startRecording();
    auto view = BulletAnimatedView::create(BulletAnimatedView::kLayerIndex, "breaking_stuff", m_scene);
    view->setAudioPlayer(m_player.get());
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_FALSE(view->isOpaque());
    view->play();
    EXPECT_EQ(view->frame(), pf::Rect(100, 70, 40, 30)); // y shifted by the tablet's coordinate offset
    // The rectangles start at x 100 and move by 10 a frame, so frame 2 is at 100 + 2 * 10 = 120.
    // The file's y is 50, so the tablet offset is 20.
    runTicks(2);
    EXPECT_EQ(view->frame(), pf::Rect(120, 70, 40, 30));
    // Two ticks have already run, so this goes two past the end. They must leave no trace, since
    // the layer's size and the single removal are checked exactly.
    runTicks(kFrames + BulletAnimatedView::kLastFrameRepeats);

    EXPECT_TRUE(view->removeFlag());
    EXPECT_TRUE(view->isHidden());
    ASSERT_EQ(m_scene->removed.size(), 1u);
    EXPECT_EQ(m_scene->removed[0], view.get());
    const auto* layer = recording->getAnimationLayerCreateIfMissing(BulletAnimatedView::kLayerIndex, false);
    ASSERT_NE(layer, nullptr);
    // Every shown frame, then the clearing record.
    ASSERT_EQ(layer->size(), static_cast<std::size_t>(kFrames + BulletAnimatedView::kLastFrameRepeats + 1));
    EXPECT_EQ(layer->front()->imagePosition(), (pf::Point{100, 70}));
    EXPECT_EQ((*layer)[1]->imagePosition(), (pf::Point{110, 70}));
    // The clearing record is one without an image path; it follows the last shown frame on the
    // layer.
    EXPECT_FALSE(layer->back()->imagePath().has_value());
}

TEST_F(ZivaZuvadoriVureTest, OnceTheRecordingsEndIsSetRemovingLeavesTheLayerAsItWas) {
    auto recording = AnimRecording::sharedRecording();
    recording->startRecording();
    auto view = BlenderAnimatedView::create(BlenderAnimatedView::kLayerIndex, "breaking_stuff", m_scene);
    m_sceneView->addSubview(view);
    view->play();
    runTicks(3);
    // From here on, ending the prop must write nothing, not even the clearing record, so the
    // layer's last entry keeps its image.
    recording->markRecordingStop();
    const auto* layer = recording->getAnimationLayerCreateIfMissing(BlenderAnimatedView::kLayerIndex, false);
    ASSERT_NE(layer, nullptr);
    const std::size_t before = layer->size();
    view->removeMe();
    EXPECT_EQ(layer->size(), before);
    EXPECT_TRUE(layer->back()->imagePath().has_value());
    // The scene's removal stops the run at once: no further frame is shown or recorded.
    view->addImageToRecording(std::nullopt);
    runTicks(3);
    EXPECT_EQ(layer->size(), before);
    EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(view->currentAnimation()->animationPaused());
}

TEST_F(ZivaZuvadoriVureTest, RemovingTheBlenderViewLeavesTheHumPlayingUntilTheSceneStopsIt) {
    auto view = BlenderAnimatedView::create(BlenderAnimatedView::kLayerIndex, "breaking_stuff", m_scene);
    view->setAudioPlayer(m_player.get());
    m_sceneView->addSubview(view);
    view->play(); // sound frame 0: the hum starts with the first frame
    ASSERT_NE(view->audioFile(), nullptr);
    EXPECT_EQ(soundNameOf(view->audioFile()), "blender");
    EXPECT_EQ(view->currentAnimation()->frameCount(), kFrames + BlenderAnimatedView::kLastFrameRepeats);
    EXPECT_FALSE(view->isHidden());

    // At 0.1 s a tick, 4.5 s is 45 ticks, longer than the 4 s file the fixture writes. A hum that
    // didn't loop would be done by now.
    runTicks(kFrames + BlenderAnimatedView::kLastFrameRepeats + 30); // 4.5 s: past the file's end
    EXPECT_TRUE(view->removeFlag());
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(m_player->sourceCount(), 1u);
    EXPECT_FALSE(view->audioFile()->isDone());
    EXPECT_TRUE(m_player->isPlaying());

    // The loudness setting is passed on to the playing file, which is why the view's removal must
    // not have dropped that file.
    view->reduceLoudness(true);
    EXPECT_TRUE(view->audioFile()->reduceLoudness());
    view->animationStopSound();
    EXPECT_EQ(view->audioFile(), nullptr);
    EXPECT_EQ(m_player->sourceCount(), 0u);
    view->reduceLoudness(false); // no sound: nothing to pass it to
}

TEST_F(ZivaZuvadoriVureTest, ANewSoundReplacesTheOldAndDestroyingTheViewStopsItsSound) {
    auto view = BlenderAnimatedView::create(BlenderAnimatedView::kLayerIndex, "breaking_stuff", m_scene);
    view->animationPlaySound(SoundAnimation::getSoundPath("pop4")); // no player: ignored
    EXPECT_EQ(view->audioFile(), nullptr);
    view->setAudioPlayer(m_player.get());
    view->playPopSound();
    // A pointer of the test's own keeps the pop's file alive, so the source count of 1 after play
    // shows that the player itself let go of it.
    const auto pop = view->audioFile();
    EXPECT_EQ(soundNameOf(pop), "pop4");
    view->play();
    EXPECT_EQ(soundNameOf(view->audioFile()), "blender");
    EXPECT_EQ(m_player->sourceCount(), 1u) << "the pop left the player";
    runTicks(kFrames + BlenderAnimatedView::kLastFrameRepeats + 1);
    // The view was never added to a superview and the scene probe notes only raw pointers, so this
    // variable is the sole owner and the reset really destroys the view.
    ASSERT_EQ(view.use_count(), 1) << "a finished run keeps no reference to its view";
    view.reset();
    EXPECT_EQ(m_player->sourceCount(), 0u);
}

TEST_F(ZivaZuvadoriVureTest, TheViewSwallowsTouchesAndOutlivesItsPlayer) {
    auto view = BulletAnimatedView::create(BulletAnimatedView::kLayerIndex, "breaking_stuff", m_scene);
    view->touchesBegan({}, nullptr);
    view->setAudioPlayer(m_player.get());
    view->play();
    ASSERT_NE(view->audioFile(), nullptr);
    // The view was given only a raw pointer, and its sound has started. Both the rest of the run
    // and the view's destruction must therefore cope with a player that is already gone.
    m_player.reset(); // the scene's audio controller went first
    runTicks(kFrames + BulletAnimatedView::kLastFrameRepeats + 1);
    view.reset(); // must not touch the destroyed player
}

// ---- The four kinds ---------------------------------------------------------------------------

class TomatoAnimatedViewTest : public PropsFixture {};

TEST_F(TomatoAnimatedViewTest, AMissSplatsAtItsThirdFrameAndRunsToItsEnd) {
    auto view = TomatoAnimatedView::create(500, "breaking_stuff", m_scene);
    view->setAudioPlayer(m_player.get());
    m_sceneView->addSubview(view);
    view->play();
    // Stops one tick before the splat frame, so the next tick must be the one that starts the
    // sound. Which splat it is depends on a random draw, hence the search in the list.
    runTicks(TomatoAnimatedView::kMissSplatFrame - 1);
    EXPECT_EQ(view->audioFile(), nullptr);
    runTicks(1);
    const auto& splats = TomatoAnimatedView::splashSoundNames();
    EXPECT_NE(std::find(splats.begin(), splats.end(), soundNameOf(view->audioFile())), splats.end());
    // Brings the ticks since play to 5 - 1 = 4, which shows the last frame, index 4. The view is
    // still there, and the fifth tick removes it.
    runTicks(kFrames - TomatoAnimatedView::kMissSplatFrame - 1);
    EXPECT_FALSE(view->removeFlag());
    runTicks(1);
    EXPECT_TRUE(view->removeFlag());
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(m_scene->hits, 0);
}

TEST_F(TomatoAnimatedViewTest, AHitStopsAfterFrameTwoTellsTheSceneAndNeverSplats) {
    makeFolder("tomato_right", kFrames);
    auto view = TomatoAnimatedView::create(501, "tomato_right", m_scene);
    // Set before play, because the flag decides whether the run ends early with a report or goes
    // on to the splat.
    view->setIsTomatoHit(true);
    view->setAudioPlayer(m_player.get());
    m_sceneView->addSubview(view);
    view->play();
    runTicks(TomatoAnimatedView::kHitStopFrame - 1);
    EXPECT_EQ(m_scene->hits, 0);
    runTicks(1);
    EXPECT_EQ(m_scene->hits, 1);
    EXPECT_TRUE(view->removeFlag());
    EXPECT_EQ(view->superview(), nullptr);
    // Ten more ticks outlast the five frames, so a run still going behind the removed view would
    // give itself away by a splat or a second hit.
    runTicks(10);
    EXPECT_EQ(view->audioFile(), nullptr);
    EXPECT_EQ(m_scene->hits, 1);
}

TEST_F(TomatoAnimatedViewTest, ASceneThatDoesNotAnswerIsNotToldOfTheHit) {
    // Turns off both of the probe's answers. The run still ends and sets the remove flag, but
    // neither the hit nor the removal is reported.
    m_scene->answers = false;
    auto view = TomatoAnimatedView::create(500, "breaking_stuff", m_scene);
    view->setIsTomatoHit(true);
    view->play();
    runTicks(TomatoAnimatedView::kHitStopFrame);
    EXPECT_TRUE(view->removeFlag());
    EXPECT_EQ(m_scene->hits, 0);
    EXPECT_TRUE(m_scene->removed.empty());
}

TEST_F(TomatoAnimatedViewTest, TheSplatIsDrawnFromAllFourSounds) {
    auto view = TomatoAnimatedView::create(500, "breaking_stuff", m_scene);
    view->setAudioPlayer(m_player.get());
    std::set<std::string> heard;
    // With even draws, the chance that 60 of them miss one of four sounds is about 4 * 0.75^60,
    // roughly one in eight million. The fixture also seeds the generator, so the draws repeat from
    // run to run.
    for (int i = 0; i < 60; ++i) {
        view->playSplashSound();
        heard.insert(soundNameOf(view->audioFile()));
    }
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(m_player->sourceCount(), 1u) << "each splat replaces the last";
}

struct BreakCase {
    int type;
    const char* sound; // nullptr: silent
};

// Each case is one throw tag with the sound it must give; the frame folder is the same throughout,
// so the tag alone makes the difference.
class BreakingStuffAnimatedViewTest : public PropsFixture, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakingStuffAnimatedViewTest, TheThrowsTagPicksTheBreakingSoundAtFrameFourWhileTheViewStaysHidden) {
    const BreakCase c = GetParam();
    auto view =
        BreakingStuffAnimatedView::create(BreakingStuffAnimatedView::kLayerIndex, "breaking_stuff", m_scene, c.type);
    view->setAudioPlayer(m_player.get());
    m_sceneView->addSubview(view);
    view->play();
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->currentAnimation()->frameCount(), kFrames + BreakingStuffAnimatedView::kLastFrameRepeats);
    runTicks(BreakingStuffAnimatedView::kSoundFrame - 1);
    EXPECT_EQ(view->audioFile(), nullptr);
    runTicks(1);
    if (c.sound)
        EXPECT_EQ(soundNameOf(view->audioFile()), c.sound);
    else
        EXPECT_EQ(view->audioFile(), nullptr);
    // The ticks so far add up to kSoundFrame, so this brings the total to exactly the frame count,
    // the tick on which the view is removed.
    runTicks(kFrames + BreakingStuffAnimatedView::kLastFrameRepeats - BreakingStuffAnimatedView::kSoundFrame);
    EXPECT_TRUE(view->removeFlag());
    EXPECT_EQ(view->superview(), nullptr);
}

// Tags 0 to 9 have a sound. 10 and -1 lie just outside that range and must stay silent while the
// run still ends normally.
INSTANTIATE_TEST_SUITE_P(Tags, BreakingStuffAnimatedViewTest,
                         ::testing::Values(BreakCase{0, "spoon"}, BreakCase{1, "glass_breake"},
                                           BreakCase{2, "break_plate"}, BreakCase{3, "apple"},
                                           BreakCase{4, "bananaPeel"}, BreakCase{5, "cleaver"}, BreakCase{6, "pan"},
                                           BreakCase{7, "raddish"}, BreakCase{8, "teapot"},
                                           BreakCase{9, "tomato_splat01"}, BreakCase{10, nullptr},
                                           BreakCase{-1, nullptr}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("type", p.type, p.sound);
                         });

class BulletAnimatedViewTest : public PropsFixture {};

TEST_F(BulletAnimatedViewTest, AStampPlaysOneOfItsFourSoundsAndHoldsItsLastFrameEightTimes) {
    std::set<std::string> heard;
    // A new view is made in each pass because the sound is drawn when play starts. Forty passes
    // make it very unlikely that one of the four sounds is never drawn.
    for (int i = 0; i < 40; ++i) {
        auto view = BulletAnimatedView::create(BulletAnimatedView::kLayerIndex, "breaking_stuff", m_scene);
        view->setAudioPlayer(m_player.get());
        view->play();
        EXPECT_FALSE(view->isHidden());
        EXPECT_EQ(view->currentAnimation()->frameCount(), kFrames + BulletAnimatedView::kLastFrameRepeats);
        // The frames added at the end repeat the fifth image, index 4, rather than bringing new
        // ones.
        EXPECT_EQ(view->currentAnimation()->images().back(), view->currentAnimation()->images()[kFrames - 1]);
        heard.insert(soundNameOf(view->audioFile()));
        view->removeMe();
        // Removing a view doesn't stop its sound, so it is stopped here before the next pass
        // starts another.
        view->animationStopSound();
    }
    EXPECT_EQ(heard, (std::set<std::string>{"corvoFoot", "corvoFoot3", "corvoFoot4", "corvoFoot5"}));
}

} // namespace

/*
 * Records a short scene on a virtual clock, replays it into the fixture's view and checks what is
 * shown tick by tick. Each test starts with a new recorder; recordTwentyFrames fills it and must
 * run before a replay that needs content is built, while the empty timeline test leaves it out.
 * The replay is then driven by ticks, and a probe delegate notes when it finishes. A parameterised
 * suite swaps the device facts to check the sound offset, and the last test renders one timeline
 * frame to a file without any replay.
 */
#include "Classes/Engine/Recording/RecordingAnimation.h"

#include "Classes/Engine/Animation/AnimationTestSupport.h"
#include "Classes/Engine/Recording/AnimLayeredImageOperation.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Video/Y4VideoConverter.h"
#include "Platform/Core/Device.h"
#include "Platform/Media/VideoWriter.h"
#include "support/CaseName.h"

namespace {

using animtest::frameIndexOf;

class RecordingAnimationTest : public animtest::AnimationFixture {
protected:
    void SetUp() override {
        AnimationFixture::SetUp();
        // This override and the shared recording are static state that outlives a test, so
        // TearDown resets both; nullopt lifts the override.
        pf::VideoWriter::setAvailabilityForTests(true);
        AnimRecording::releaseSharedRecording();
        rec = std::make_shared<AnimRecording>();
        frames = makeFolder("scene", 20);
        overlay = makeFolder("prop", 1, "png", 8).front();
    }
    void TearDown() override {
        AnimRecording::releaseSharedRecording();
        pf::VideoWriter::setAvailabilityForTests(std::nullopt);
        AnimationFixture::TearDown();
    }
    // Frame i of the folder at tick i for 20 ticks, so the stop at 2.0 s gives 30 timeline frames
    // (the last ten repeat frame 19); an overlay on layer 5 until frame 12.
    void recordTwentyFrames() {
        rec->startRecording();
        for (int i = 0; i < 20; ++i) {
            rec->addImage(frames[std::size_t(i)]);
            if (i == 0)
                rec->addImageAtLayerAtPositionWithOpacity(overlay, 5, {3, 4}, 0.5f);
            // Recording no image on the layer ends the overlay: it shows on frames 0 to 11 and is
            // hidden from 12 on.
            if (i == 12)
                rec->addImageAtLayerAtPositionWithOpacity(std::nullopt, 5, {0, 0}, 1.0f);
            runFor(0.1);
        }
        rec->stopRecording();
        // ASSERT_EQ returns from the enclosing function, so this helper must stay void.
        ASSERT_EQ(rec->timelineFrameCount(), 30u);
    }

    std::shared_ptr<AnimRecording> rec;
    std::vector<std::string> frames;
    std::string overlay;
};

TEST_F(RecordingAnimationTest, ThirtyTimelineFramesShowOnThirtyTicksThenTheReplayFinishes) {
    recordTwentyFrames();
    auto replay = RecordingAnimation::animationWithRecording(rec);
    auto delegate = std::make_shared<animtest::ProbeDelegate>();
    replay->setDelegate(delegate);
    EXPECT_EQ(replay->imagesFolderName(), "Cat_Recording");
    EXPECT_TRUE(replay->images().empty());

    replay->play(m_view);
    // play shows frame 0 at once, so 29 further ticks complete the 30 entries.
    std::vector<int> shown = {shownIndex()};
    std::vector<bool> overlayShown;
    const auto layer = replay->layerViews().at("5");
    overlayShown.push_back(!layer->isHidden());
    for (int i = 1; i < 30; ++i) {
        shown.push_back(tick());
        overlayShown.push_back(!layer->isHidden());
    }
    const double lastFrameAt = pf::RunLoop::main().now();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(shown[std::size_t(i)], std::min(i, 19)) << i;
        EXPECT_EQ(overlayShown[std::size_t(i)], i < 12) << i;
    }
    EXPECT_EQ(replay->totalFramesPlayed(), 30);

    runTicks(2);
    // finishTimes[0] is read next, so the test must stop here if nothing has finished.
    ASSERT_EQ(delegate->finished, 1);
    // The finish comes two ticks of 0.1 s after the last frame, which therefore stays up for its
    // own full tick; the tolerance absorbs the rounding of summed clock steps.
    EXPECT_NEAR(delegate->finishTimes[0] - lastFrameAt, 0.2, 1e-6);
    // The layer views went with the run.
    EXPECT_TRUE(replay->layerViews().empty());
    EXPECT_TRUE(m_view->subviews().empty());
}

TEST_F(RecordingAnimationTest, AnOverlayViewSitsAtItsRecordWithItsImageSizeAndOpacity) {
    recordTwentyFrames();
    auto replay = RecordingAnimation::animationWithRecording(rec);
    replay->play(m_view);
    // One view per layer of the recording, stacked in layer order over the base view.
    ASSERT_EQ(m_view->subviews().size(), 2u);
    const auto layer = replay->layerViews().at("5");
    EXPECT_EQ(m_view->subviews()[1], layer);
    EXPECT_EQ(layer->frame(), pf::Rect(3, 4, 8, 8));
    EXPECT_DOUBLE_EQ(layer->alpha(), 0.5);
    EXPECT_EQ(frameIndexOf(layer->image()), 0);

    // Playing again starts over with fresh views.
    runTicks(5);
    replay->play(m_view);
    // Several frames had been played before this second play, so a count of 1 shows that the
    // counter restarts.
    EXPECT_EQ(replay->totalFramesPlayed(), 1);
    EXPECT_EQ(m_view->subviews().size(), 2u);
    // The local pointer keeps the old view alive, so its address cannot be reused and a different
    // pointer proves a new view.
    EXPECT_NE(replay->layerViews().at("5"), layer);
}

TEST_F(RecordingAnimationTest, AnEmptyTimelineFinishesOnTheNextTickWithNothingShown) {
    auto replay = RecordingAnimation::animationWithRecording(rec);
    auto delegate = std::make_shared<animtest::ProbeDelegate>();
    replay->setDelegate(delegate);
    replay->play(m_view);
    EXPECT_EQ(m_view->image(), nullptr);
    runTicks(1);
    EXPECT_EQ(delegate->finished, 1);
}

struct SyncCase {
    const char* machine;
    // Seconds, compared exactly below. 0.10000000149011612 is the float 0.1 widened to double, and
    // 0.30000000447034836 is that plus the widened float 0.2, so tidying the values to 0.1 and 0.3
    // would fail.
    double correction;
};

class RecordingAnimationSyncTest : public RecordingAnimationTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(RecordingAnimationSyncTest, SlowDevicesStartTheFramesEarlierThanTheSound) {
    auto facts = pf::Device::current();
    facts.machine = GetParam().machine;
    pf::Device::setFacts(facts);
    recordTwentyFrames();
    auto replay = RecordingAnimation::animationWithRecording(rec);
    EXPECT_EQ(replay->getSoundSyncFixedCorrection(), GetParam().correction);

    // The preview waits for the player's start notice; the frames then run from it.
    replay->play(m_view);
    replay->setWaitingForSoundSync(true);
    runTicks(3);
    // The first frame came from play itself; the three ticks add none while the replay waits.
    EXPECT_EQ(replay->totalFramesPlayed(), 1);
    const double soundStart = pf::RunLoop::main().now();
    replay->doSoundSyncWithTimeInterval(soundStart);
    // The start is set back by the correction: with 0.3 the frames count as already three ticks of
    // 0.1 s under way when the sound begins.
    EXPECT_EQ(replay->animationStartTime(), soundStart - GetParam().correction);
}

INSTANTIATE_TEST_SUITE_P(Devices, RecordingAnimationSyncTest,
                         ::testing::Values(SyncCase{"iPod4,1", 0.30000000447034836},
                                           SyncCase{"iPhone3,1", 0.30000000447034836},
                                           SyncCase{"iPad2,1", 0.10000000149011612},
                                           SyncCase{"iPhone4,1", 0.10000000149011612}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Test names may hold only letters, digits and underscores, and the
                             // machine names contain a comma.
                             return corvo::test::caseName(p.machine);
                         });

TEST_F(RecordingAnimationTest, ALayeredImageOperationWritesItsFrameUnlessCancelled) {
    recordTwentyFrames();
    auto shared = AnimRecording::sharedRecording();
    pf::createDirectories(AnimRecording::layersPathAR());
    const auto frame = rec->timelineFrameAt(0);
    AnimLayeredImageOperation op(frame, {48, 64}, 7);
    op.start();
    // start does the work before it returns, so the result can be checked without waiting.
    EXPECT_TRUE(op.isFinished());
    EXPECT_FALSE(op.isExecuting());
    ASSERT_TRUE(op.imgPath());
    // The index is padded to three digits: 7 gives 007.
    EXPECT_EQ(pf::lastPathComponent(*op.imgPath()), "VideoFrame007.jpg"); // frame 0 has the overlay
    const auto written = pf::Image::fromFile(*op.imgPath());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pixelWidth(), 48);

    AnimLayeredImageOperation cancelled(frame, {48, 64}, 8);
    cancelled.cancel();
    cancelled.start();
    // A cancelled operation still reports finished, so code waiting for it is released; the empty
    // path tells that there is no frame.
    EXPECT_TRUE(cancelled.isFinished());
    EXPECT_FALSE(cancelled.imgPath());
}

} // namespace

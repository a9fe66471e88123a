/*
 * Checks how a recording turns stamped images and played sound into a timeline of ten frames a
 * second with sound of the same length. The tests drive the fixture's clock by hand: they start,
 * add images, overlays or sound, let time pass, and stop, and the stop lays out the frames and
 * trims or pads the sound. The same clock places images and aligns sound, so listening spans and
 * pauses taken out of it shorten both. Later tests put a processed voice answer into the sound
 * buffer, use that buffer from two threads at once, and check in a separate process that an exit
 * hook still finds the shared recording.
 */
#include "Classes/Engine/Recording/AnimRecording.h"

#include <atomic>
#include <limits>
#include <thread>

#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/RecordingTestSupport.h"
#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/Sandbox.h"
#include "support/CaseName.h"

namespace {

using namespace rectest;

class AnimRecordingTest : public RecordingFixture {
protected:
    // The base set-up runs first, so that the recording is built in the state it prepares. The
    // recording is the test's own and not the shared one.
    void SetUp() override {
        RecordingFixture::SetUp();
        rec = std::make_shared<AnimRecording>();
    }
    // The base image path of every timeline frame.
    std::vector<std::string> basePaths() const {
        std::vector<std::string> out;
        for (const auto& f : rec->imagePaths())
            out.push_back(f->baseImagePath());
        return out;
    }
    // Returns how many samples were taken, which is 0 when the sound is refused. Force is the way
    // past that refusal.
    int addSound(const std::vector<std::int16_t>& s, bool force = false) {
        return rec->addAudioNumOfFramesForceAdd(s.data(), int(s.size()), force);
    }
    // Shrinks the result to the number of samples actually read, so an empty vector means that
    // nothing valid lies at that start. A negative count is raised to 0 before it becomes an
    // unsigned size.
    std::vector<std::int16_t> readSound(unsigned start, int count) {
        std::vector<std::int16_t> out(std::size_t(std::max(count, 0)));
        out.resize(std::size_t(rec->readAudioFromBufferStartIndexNumOfFrames(out.data(), start, count)));
        return out;
    }
    std::shared_ptr<AnimRecording> rec;
};

// ---- Limits ------------------------------------------------------------------------------------

struct LimitCase {
    bool encoder;
    int maxSeconds;
    // In both cases the countdown begins nine seconds before the limit: 45 - 36 and 20 - 11.
    int countdownStart;
    // In samples, eleven seconds more than the limit: 56 x 22050 = 1234800 and 31 x 22050 =
    // 683550.
    int capacity;
    const char* extension;
};

class AnimRecordingLimitsTest : public RecordingFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AnimRecordingLimitsTest, LimitsFollowTheEncoderAndSoundPastTheCapacityIsDropped) {
    const LimitCase c = GetParam();
    pf::VideoWriter::setAvailabilityForTests(c.encoder);
    auto rec = AnimRecording::sharedRecording();
    EXPECT_EQ(rec->isFFmpegVideo(), c.encoder);
    EXPECT_EQ(AnimRecording::recordingMaxSeconds(), c.maxSeconds);
    EXPECT_EQ(AnimRecording::recordingCountdownStartSeconds(), c.countdownStart);
    EXPECT_EQ(rec->numberOfFramesMax(), c.capacity);
    EXPECT_EQ(pf::pathExtension(rec->videoRecordingPath()), c.extension);

    rec->startRecording();
    const auto chunk = tone(kTick * 10);
    int taken = 0;
    // Adds one-second chunks until one is refused. Both capacities are whole seconds, so the last
    // accepted chunk fills the buffer exactly and the next returns 0, which ends the loop.
    while (int n = rec->addAudioNumOfFrames(chunk.data(), int(chunk.size())))
        taken += n;
    EXPECT_EQ(taken, c.capacity);
    EXPECT_EQ(rec->addAudioNumOfFrames(chunk.data(), 1), 0);

    // A new build computes the limits again, for the other encoder answer too.
    pf::VideoWriter::setAvailabilityForTests(!c.encoder);
    // Empties the shared slot, but rec still holds the old recording. The new one therefore cannot
    // reuse its address, which makes the inequality below meaningful.
    AnimRecording::releaseSharedRecording();
    auto fresh = AnimRecording::sharedRecording();
    EXPECT_NE(fresh, rec);
    EXPECT_EQ(fresh->currentAudioFrame(), 0);
    EXPECT_FALSE(fresh->isRecording());
    // The static limits follow the latest build, so they now give the value for the opposite
    // encoder answer.
    EXPECT_EQ(AnimRecording::recordingMaxSeconds(), c.encoder ? 20 : 45);
}

INSTANTIATE_TEST_SUITE_P(Encoders, AnimRecordingLimitsTest,
                         ::testing::Values(LimitCase{true, 45, 36, 1234800, "mp4"},
                                           LimitCase{false, 20, 11, 683550, "avi"}),
                         [](const auto& info) {
                             // The extension differs between the two cases, so it is enough for a
                             // unique name.
                             const auto& p = info.param;
                             return corvo::test::caseName(p.extension);
                         });

// ---- The timeline's length ---------------------------------------------------------------------

struct LengthCase {
    double seconds;
    bool inTicks; // 0.1 s steps, each adding its rounding near 8e8 s
    int frames;
};

class AnimRecordingTimelineLengthTest : public RecordingFixture, public ::testing::WithParamInterface<LengthCase> {};

// The stop gives more than the time recorded: a tail is added and the sum goes up to a whole
// second. The sound is then cut or padded to the same number of ticks, so 40 frames always go with
// 40 x kTick samples.
TEST_P(AnimRecordingTimelineLengthTest, TheStopRoundsUpToWholeSecondsWithATailAndTheSoundEndsWithTheFrames) {
    const LengthCase c = GetParam();
    auto rec = std::make_shared<AnimRecording>();
    rec->startRecording();
    rec->addImage(std::string("base.png"));
    const auto played = ramp(std::size_t(kRate / 2)); // half a second of sound from the start
    rec->addAudioNumOfFrames(played.data(), int(played.size()));
    // The same length is reached in many small steps or in one, and the frame count must not
    // depend on the rounding that the steps collect.
    if (c.inTicks)
        ticks(int(std::lround(c.seconds * 10)));
    else
        runFor(c.seconds);
    rec->stopRecording();

    EXPECT_EQ(rec->timelineFrameCount(), std::size_t(c.frames));
    EXPECT_EQ(rec->currentAudioFrame(), c.frames * kTick);
    // What was played up to the stop stays; the tail past it is silence.
    std::vector<std::int16_t> all(std::size_t(c.frames * kTick));
    ASSERT_EQ(rec->readAudioFromBufferStartIndexNumOfFrames(all.data(), 0, int(all.size())), int(all.size()));
    // Sound handed over but not yet due at the stop does not count as heard: a stop at 0.04 s
    // keeps 882 of the 11025 samples, and a stop at 0 s keeps none.
    const std::size_t heard = std::min(played.size(), std::size_t(std::lround(c.seconds * kRate)));
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + std::ptrdiff_t(heard), played.begin()));
    EXPECT_TRUE(std::all_of(all.begin() + std::ptrdiff_t(heard), all.end(), [](auto s) { return s == 0; }));
}

// The step to another second lies between 3.3 s, which still gives 40 frames, and 3.4 s, which
// gives 50. An immediate stop gives 10, and 9.9 s gives 110.
INSTANTIATE_TEST_SUITE_P(StopTimes, AnimRecordingTimelineLengthTest,
                         ::testing::Values(LengthCase{0.0, false, 10}, LengthCase{0.04, false, 10},
                                           LengthCase{2.95, false, 40}, LengthCase{3.0, true, 40},
                                           LengthCase{3.0, false, 40}, LengthCase{3.1, true, 40},
                                           LengthCase{3.3, true, 40}, LengthCase{3.4, true, 50},
                                           LengthCase{3.4, false, 50}, LengthCase{3.9, true, 50},
                                           LengthCase{4.0, true, 50}, LengthCase{9.9, true, 110}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // 3.0 s and 3.4 s are each run in both ways, so the name has to say
                             // which.
                             return corvo::test::caseName(p.seconds, "s", p.inTicks ? "in_ticks" : "at_once");
                         });

TEST_F(AnimRecordingTest, ARecordingPastWhatTheSoundBufferHoldsIsCutAtTheBuffer) {
    pf::VideoWriter::setAvailabilityForTests(false);
    // Replaces the recording made in SetUp, which was built before the encoder answer changed and
    // so has other limits.
    rec = std::make_shared<AnimRecording>(); // 20 s limit, 31 s of sound
    rec->startRecording();
    rec->addImage(std::string("base.png"));
    const auto chunk = tone(kTick);
    for (int i = 0; i < 400; ++i) { // 40 s: the record button's timer never stopped it
        rec->addAudioNumOfFrames(chunk.data(), kTick);
        runFor(0.1);
    }
    rec->stopRecording();
    // Without the cut, 40 s would give more than 400 frames, and those past 310 would have no
    // sound. 310 ticks of 2205 samples are exactly the 683550 that the buffer holds.
    EXPECT_EQ(rec->timelineFrameCount(), 310u);
    EXPECT_EQ(rec->currentAudioFrame(), rec->numberOfFramesMax());
}

// Differs from a recording stopped at 0 s, which still gets ten frames: with no start there is no
// timeline at all.
TEST_F(AnimRecordingTest, NeverStartedStopGivesAnEmptyTimeline) {
    rec->stopRecording();
    EXPECT_EQ(rec->timelineFrameCount(), 0u);
    EXPECT_EQ(rec->currentAudioFrame(), 0);
}

// ---- Frame records and the timeline ------------------------------------------------------------

TEST_F(AnimRecordingTest, BaseFramesLandOnTheTenthOfTheirStamp) {
    rec->startRecording();
    rec->addImage(std::string("a"));
    // With a clock near 8e8 s, three added tenths can come out slightly under 0.3. Simply cutting
    // off the fraction would then put "b" on frame 2.
    ticks(3);
    rec->addImage(std::string("b")); // 0.3 s, reached in three rounded steps
    ticks(2);
    rec->addImageWithTimestampCorrection(std::string("c"), -0.1); // shown late: belongs to 0.4 s
    ticks(1);
    rec->stopRecording(); // 0.6 s: two whole seconds
    std::vector<std::string> expected = {"a", "a", "a", "b"};
    // "c" is added at 0.5 s and moved back to 0.4, so it takes frame 4 and everything after it, up
    // to frame 19.
    expected.resize(20, "c");
    EXPECT_EQ(basePaths(), expected);
}

// No image is added, so the timeline has only the start image to fall back on. The stop at 0.3 s
// gives ten frames.
TEST_F(AnimRecordingTest, WithoutABaseRecordEveryFrameShowsTheStartImage) {
    SoundAnimation::setAnimationStartImagePath("/scene/start.png");
    rec->startRecording();
    ticks(3);
    rec->stopRecording();
    const auto paths = basePaths();
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_TRUE(std::all_of(paths.begin(), paths.end(), [](auto& p) { return p == "/scene/start.png"; }));
}

// "late" is stamped 0.5 s, yet frames 0 to 4 show it too. A frame before the first record takes
// that record rather than staying empty.
TEST_F(AnimRecordingTest, FramesBeforeTheFirstBaseRecordShowIt) {
    rec->startRecording();
    ticks(5);
    rec->addImage(std::string("late"));
    ticks(5);
    rec->stopRecording();
    const auto paths = basePaths();
    ASSERT_EQ(paths.size(), 20u);
    EXPECT_TRUE(std::all_of(paths.begin(), paths.end(), [](auto& p) { return p == "late"; }));
}

TEST_F(AnimRecordingTest, TheBaseFrameShownBeforeTheStartOpensTheRecordingAndANilBaseAddsNothing) {
    rec->addImage(std::string("on-screen"));
    // An image added while idle is not recorded but remembered. The start uses it up as the first
    // base record, which is why it is gone a few lines below.
    EXPECT_EQ(rec->lastPreRecBaseLayerImagePath(), "on-screen");
    ticks(3);
    rec->startRecording();
    EXPECT_FALSE(rec->lastPreRecBaseLayerImagePath());
    ticks(2);
    rec->addImage(std::nullopt);
    // One record, the image from before the start, shows that the empty base was ignored. Passing
    // false only looks the layer up and does not create it.
    ASSERT_EQ(rec->getAnimationLayerCreateIfMissing(0, false)->size(), 1u);
    ticks(3);
    rec->addImage(std::string("next"));
    rec->stopRecording();
    const auto paths = basePaths();
    EXPECT_EQ(paths.front(), "on-screen");
    EXPECT_EQ(paths[2], "on-screen");
    // "next" came 0.5 s after the start. The three ticks before the start do not count.
    EXPECT_EQ(paths[5], "next");
}

TEST_F(AnimRecordingTest, AnOverlayShowsUntilItsNullMarkerAndLayersFollowTheirNumbers) {
    rec->startRecording();
    rec->addImage(std::string("base"));
    rec->addImageAtLayerAtPositionWithOpacity(std::string("prop"), 10, {12, 34}, 0.5f);
    rec->addImageAtLayerAtPositionWithOpacity(std::string("two"), 2, {0, 0}, 1.0f);
    rec->addImageAtLayerAtPositionWithOpacity(std::string("far"), 1000, {0, 0}, 1.0f);
    ticks(12);
    rec->addImageAtLayerAtPositionWithOpacity(std::nullopt, 10, {0, 0}, 1.0f);
    ticks(8);
    rec->stopRecording();

    // The keys are text but sorted as numbers; sorted as text, "10" and "1000" would come before
    // "2".
    EXPECT_EQ(rec->getLayersKeys(), (std::vector<std::string>{"0", "2", "10", "1000"}));
    const auto timeline = rec->imagePaths();
    ASSERT_EQ(timeline.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const auto& layers = timeline[std::size_t(i)]->layeredImages();
        // Each overlay layer keeps its place in every frame, with a null record while it is
        // hidden. That is why layers[1] is layer 10 throughout, also after its marker.
        ASSERT_EQ(layers.size(), 3u) << i;
        EXPECT_EQ(layers[0]->layerIndex(), 2);
        EXPECT_EQ(layers[2]->layerIndex(), 1000);
        const auto& prop = layers[1];
        EXPECT_EQ(prop->layerIndex(), 10);
        // The marker is added after 12 ticks, so frame 11 is the last to show the prop and frame
        // 12 the first without it.
        if (i < 12) {
            EXPECT_EQ(prop->imagePath(), "prop") << i;
            EXPECT_EQ(prop->imagePosition(), (pf::Point{12, 34}));
            EXPECT_FLOAT_EQ(prop->imageOpacity(), 0.5f);
        } else {
            EXPECT_TRUE(prop->isNullImage()) << i;
        }
    }
}

TEST_F(AnimRecordingTest, TheEndingFramesHideEveryOverlay) {
    rec->startRecording();
    rec->addImage(std::string("base"));
    rec->addImageAtLayerAtPositionWithOpacity(std::string("a"), 4, {0, 0}, 1.0f);
    rec->addImageAtLayerAtPositionWithOpacity(std::string("b"), 2000, {0, 0}, 1.0f);
    ticks(5);
    // Called before the ending image is added, at the same clock time, so both take effect on
    // frame 5 and no overlay is left over the ending. It reaches a high layer number such as 2000
    // too.
    rec->removeSublayersAtTheEnd();
    rec->addImage(std::string("ending"));
    ticks(5);
    rec->stopRecording();
    const auto timeline = rec->imagePaths();
    EXPECT_TRUE(timeline[4]->hasLayers());
    for (std::size_t i = 5; i < timeline.size(); ++i) {
        EXPECT_FALSE(timeline[i]->hasLayers()) << i;
        EXPECT_EQ(timeline[i]->baseImagePath(), "ending");
    }
}

TEST_F(AnimRecordingTest, AnOverlayWithoutACorrectionTakesTheLastBaseStamp) {
    rec->startRecording();
    ticks(3);
    rec->addImage(std::string("base"));
    ticks(4);
    // Not-a-number stands for "no correction given". The clock is at 0.7 s by now, but the overlay
    // takes the 0.3 s stamp of the last base image, so both appear on the same frame.
    rec->addImageAtLayerAtPositionWithOpacityWithTimestampCorrection(std::string("prop"), 3, {0, 0}, 1.0f,
                                                                     std::numeric_limits<double>::quiet_NaN());
    const auto* layer = rec->getAnimationLayerCreateIfMissing(3, false);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->back()->time(), rec->lastBaseLayerTimestamp());
    EXPECT_NEAR(layer->back()->time(), 0.3, 1e-6);
}

// Null records only mark a hidden layer, so a frame that holds nothing else counts as having no
// layers. One real image among them is enough to change that.
TEST_F(AnimRecordingTest, AnAllNullCompositeFrameHasNoLayers) {
    AnimLayeredImage frame("base");
    frame.addLayeredImage(AnimRecordingImage::animationImageTimestamp(std::nullopt, 0));
    frame.addLayeredImage(AnimRecordingImage::animationImageTimestamp(std::nullopt, 0.5));
    EXPECT_FALSE(frame.hasLayers());
    frame.addLayeredImage(AnimRecordingImage::animationImageTimestamp(std::string("p"), 0.5));
    EXPECT_TRUE(frame.hasLayers());
}

// ---- Listening and pauses ----------------------------------------------------------------------

TEST_F(AnimRecordingTest, AListeningSpanIsCutOutOfTheClock) {
    rec->startRecording();
    ticks(10);
    rec->markListeningStart();
    // One second in, the mark is at sample kRate. This is where an answer is later written into
    // the sound.
    EXPECT_EQ(rec->startListeningAudioFrame(), kRate);
    runFor(4.0);
    rec->markListeningStop();
    rec->addImage(std::string("after"));
    // 5 s have passed, but the 4 s of listening are taken out, so the image is stamped as if it
    // followed directly on the first second.
    EXPECT_NEAR(rec->getAnimationLayerCreateIfMissing(0, false)->back()->time(), 1.0, 1e-6);
    EXPECT_NEAR(rec->recordingTime(), 1.0, 1e-6);

    // A cancelled span leaves the clock alone.
    rec->markListeningStart();
    runFor(2.0);
    rec->markListeningCancelled();
    // The cancel has already closed the span, so this stop has nothing to remove and the 2 s stay
    // in: 1.0 + 2.0 = 3.0.
    rec->markListeningStop();
    EXPECT_NEAR(rec->recordingTime(), 3.0, 1e-6);
}

TEST_F(AnimRecordingTest, APauseRecordsNothingAndIsCutOutOfTheClockEvenWhenTheStopEndsIt) {
    rec->startRecording();
    rec->addImage(std::string("before"));
    ticks(10);
    rec->setRecordingPaused(true);
    rec->addImage(std::string("paused"));
    runFor(3.0);
    rec->stopRecording(); // no markRecordingStop first: the stop itself ends the pause
    EXPECT_FALSE(rec->recordingPaused());
    // The 3 s of the pause are gone from the clock. The stop therefore counts as 1.0 s, which
    // gives 20 frames, and "paused" is in none of them.
    EXPECT_NEAR(rec->recordingTime(), 1.0, 1e-6);
    const auto paths = basePaths();
    EXPECT_EQ(paths.size(), 20u);
    EXPECT_TRUE(std::all_of(paths.begin(), paths.end(), [](auto& p) { return p == "before"; }));
}

TEST_F(AnimRecordingTest, UnlinkedLayersCanKeepTheirOwnTimeAcrossListening) {
    rec->setFfLayersTimeStampsWhenListening(true);
    rec->startRecording();
    rec->addImageAtLayerAtPositionWithOpacity(std::string("p"), 1000, {0, 0}, 1.0f);
    rec->addImageAtLayerAtPositionWithOpacity(std::string("q"), 5, {0, 0}, 1.0f);
    ticks(10);
    rec->markListeningStart();
    runFor(2.0);
    rec->markListeningStop();
    // Only layer 1000 collects the listening time; layer 5 follows the common clock and stays at
    // 0.
    EXPECT_NEAR(rec->getLayerTotalListeningTime("1000"), 2.0, 1e-6);
    EXPECT_EQ(rec->getLayerTotalListeningTime("5"), 0);
    rec->addImageAtLayerAtPositionWithOpacity(std::string("p2"), 1000, {0, 0}, 1.0f);
    // The common clock is back at 1.0 s after the span, and the layer adds its own 2.0 s to that.
    // The null marker below ends the overlay and sets its total back to 0.
    EXPECT_NEAR(rec->getAnimationLayerCreateIfMissing(1000, false)->back()->time(), 3.0, 1e-6);
    rec->addImageAtLayerAtPositionWithOpacity(std::nullopt, 1000, {0, 0}, 1.0f);
    EXPECT_EQ(rec->getLayerTotalListeningTime("1000"), 0);
}

// ---- Sound -------------------------------------------------------------------------------------

TEST_F(AnimRecordingTest, SoundIsRefusedOnceTheEndIsSetOrDuringTheReplayUnlessForced) {
    const auto s = tone(100);
    rec->startRecording();
    EXPECT_EQ(addSound(s), 100);
    // With the end set, late sound from the player is refused, while a forced add still goes in.
    rec->markRecordingStop();
    EXPECT_EQ(addSound(s), 0);
    EXPECT_EQ(addSound(s, true), 100);
    rec->stopRecording();
    EXPECT_TRUE(rec->isAnimationReplay());
    EXPECT_EQ(addSound(s), 0);
    // Clears both reasons for refusal, the replay state and the end time, so the next recording
    // starts fresh.
    rec->reInitForNewRecording();
    EXPECT_FALSE(rec->isAnimationReplay());
    EXPECT_FALSE(rec->isEndTimeSet());
}

TEST_F(AnimRecordingTest, ASoundStartedBeforeTheRecordingKeepsOnlyItsRemainder) {
    const auto s = ramp(3 * kRate);
    EXPECT_EQ(addSound(s), int(s.size())); // while idle, at the start of the sound
    runFor(2.0);
    rec->startRecording();
    EXPECT_EQ(rec->currentAudioFrame(), kRate);
    const auto kept = readSound(0, kRate);
    ASSERT_EQ(kept.size(), std::size_t(kRate));
    // Two of the three seconds were over before the start. The last one moves to the front of the
    // buffer, so sample 0 now holds what was sample 2 x kRate.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), s.begin() + 2 * kRate));
    EXPECT_TRUE(readSound(kRate, 10).empty());
}

// With this setting nothing of the earlier sound is dropped. The clock is moved instead: the
// recording counts as 2.0 s old at its start, so the whole sound fits from sample 0.
TEST_F(AnimRecordingTest, WithTheWholePreRecordingSoundTheRecordingBeginsWhereItBegan) {
    rec->setAddFullPreRecordingSound(true);
    const auto s = ramp(3 * kRate);
    addSound(s);
    runFor(2.0);
    rec->startRecording();
    EXPECT_EQ(rec->currentAudioFrame(), 3 * kRate);
    EXPECT_NEAR(rec->recordingTime(), 2.0, 1e-6);
    EXPECT_EQ(readSound(0, 3 * kRate), s);
}

TEST_F(AnimRecordingTest, EachPlaybackStartAlignsTheSoundToTheClock) {
    rec->startRecording();
    addSound(ramp(kRate + kRate / 2)); // 1.5 s handed over at once: ahead of the clock
    ticks(10);
    // The clock is at 1.0 s while 1.5 s of sound are in, so the half second ahead is cut. The
    // second call finds the sound one second behind and fills the gap with silence.
    rec->clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(rec->currentAudioFrame(), kRate);
    ticks(10);
    rec->clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(rec->currentAudioFrame(), 2 * kRate);
    // What ran ahead was removed; the gap behind the clock is silent.
    const auto all = readSound(0, 2 * kRate);
    EXPECT_NE(all[kRate - 1], 0);
    EXPECT_TRUE(std::all_of(all.begin() + kRate, all.end(), [](auto v) { return v == 0; }));

    // Not recording: each playback start begins the buffer again.
    rec->stopRecording();
    // Leaves the replay state that the stop brought about, so the next call is made by an idle
    // recording and empties the buffer.
    rec->reInitForNewRecording();
    rec->clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(rec->currentAudioFrame(), 0);
}

TEST_F(AnimRecordingTest, SoundIsReadBackOnlyUpToTheValidCount) {
    rec->startRecording();
    addSound(ramp(1000));
    // Only samples 900 to 999 are valid, so a request for 500 gets 100 rather than whatever lies
    // behind them in the buffer.
    EXPECT_EQ(readSound(900, 500).size(), 100u);
    EXPECT_TRUE(readSound(1000, 10).empty());
    EXPECT_TRUE(readSound(0, 0).empty());
}

class AnimRecordingAnswerTest : public AnimRecordingTest {
protected:
    // A voice processor holding the answer to about a second of speech.
    std::unique_ptr<SoundProcessing> answered() {
        auto sp = std::make_unique<SoundProcessing>(15 * kRate, 2048);
        // A fixed seed, so that anything random in the processing comes out the same on each run.
        sp->setRandomSeed(1);
        // The take is two blocks of silence, one second of tone and eight blocks of silence, so
        // that the processor can find both the beginning and the end of the speech.
        std::vector<std::int16_t> take(std::size_t(2 * 2206), 0);
        const auto voice = tone(std::size_t(kRate), 200, 12000);
        take.insert(take.end(), voice.begin(), voice.end());
        take.resize(take.size() + std::size_t(8 * 2206), 0);
        // Feeds whole blocks only and stops once the end of the speech is found. The 44110 samples
        // make 19 blocks, and the 2196 left over are not fed.
        for (std::size_t pos = 0; pos + 2206 <= take.size() && !sp->utteranceFinished(); pos += 2206)
            sp->processInput(take.data() + pos, 2206);
        // Closes the utterance even if the silence was too short for the processor to end it
        // itself.
        sp->finishUtterance();
        return sp;
    }
};

TEST_F(AnimRecordingAnswerTest, TheAnswerIsWrittenAtTheListeningMarkOnlyWhenThereIsOne) {
    auto sp = answered();
    std::vector<std::int16_t> expected(std::size_t(sp->sampleCapacity()));
    // Reads the answer into a buffer of full capacity and then shrinks it to what was really
    // there.
    expected.resize(std::size_t(sp->readOutput(expected.data(), 0, int(expected.size()))));
    ASSERT_GT(expected.size(), std::size_t(kRate / 2));
    // Sets the flag after the test's own read, so that the later check can tell whether the
    // recording's read put it back as it found it.
    sp->setOutputConsumed(true);

    rec->startRecording();
    EXPECT_EQ(rec->addAudioFromSoundProcessingBufferToSoundStartMark(*sp), 0); // no listening start yet
    ticks(10);
    rec->markListeningStart();
    const int k = rec->addAudioFromSoundProcessingBufferToSoundStartMark(*sp);
    EXPECT_EQ(k, int(expected.size()));
    EXPECT_TRUE(sp->outputConsumed()); // the player's flag is given back
    rec->updateAudioBufferFromRecordingTime(true);
    // Lets the clock run a tenth of a second past the end of the answer, so that aligning the
    // sound to the clock has no reason to cut its tail.
    runFor(double(k) / kRate + 0.1);
    rec->markRecordingStop();
    rec->updateAudioBufferFromRecordingTime(true);
    // The mark was set at one second, so the answer begins at sample kRate and must still be
    // intact after both updates.
    EXPECT_EQ(readSound(unsigned(kRate), k), expected);
}

TEST_F(AnimRecordingAnswerTest, AnUpSampledAnswerNearTheEndStaysInsideTheBuffer) {
    auto sp = answered();
    rec->startRecording();
    // The listening mark half a second before the buffer ends.
    rec->seekRecordingForward(double(rec->numberOfFramesMax()) / kRate - 0.5);
    rec->markListeningStart();
    const int index = rec->startListeningAudioFrame();
    ASSERT_EQ(rec->numberOfFramesMax() - index, kRate / 2);
    // Up-sampling by 2 doubles an answer that was already longer than half a second, so it cannot
    // fit in the room left and has to be cut.
    const int written = rec->addAudioFromSoundProcessingBufferToSoundStartMark(*sp, 2);
    EXPECT_GT(written, 0);
    EXPECT_LE(index + written, rec->numberOfFramesMax());
    // Each source sample becomes two, so the cut may not split a pair. The room is 22050 / 2 =
    // 11025 samples, an odd number, so at most 11024 can be used.
    EXPECT_EQ(written % 2, 0);
}

TEST_F(AnimRecordingTest, TheAudioThreadAndTheMainThreadShareTheBufferSafely) {
    std::atomic<bool> stop{false};
    // Plays the part of the audio thread, adding and reading without a pause while the main thread
    // restarts the recording 200 times.
    std::thread player([&] {
        const auto chunk = tone(1024);
        std::vector<std::int16_t> back(1024);
        while (!stop.load()) {
            rec->addAudioNumOfFrames(chunk.data(), int(chunk.size()));
            rec->readAudioFromBufferStartIndexNumOfFrames(back.data(), 0, 1024);
        }
    });
    for (int i = 0; i < 200; ++i) {
        rec->startRecording();
        rec->addImage(std::string("f"));
        // The lengths run from 0 to 0.6 s, so the stops meet both an empty recording and one the
        // clock has moved on.
        runFor(0.1 * (i % 7));
        rec->clearAudioBufferFromRecordingTime(false);
        rec->stopRecording();
        rec->reInitForNewRecording();
        // The player may add sound between any two of these calls, so only the upper bound can be
        // checked here, not an exact count.
        EXPECT_LE(rec->currentAudioFrame(), rec->numberOfFramesMax());
    }
    stop.store(true);
    // The player uses the recording and the stop flag, so it has to finish before either is
    // destroyed.
    player.join();
}

// ---- The app's end -----------------------------------------------------------------------------

// What the last exit hook to run finds; never destroyed, as exit's handlers read them.
auto& g_animRecordingTestAtExit = *new std::weak_ptr<AnimRecording>;
// Kept so that the report can remove the temporary home folder itself.
auto& g_animRecordingTestHome = *new std::string;

// Added before the hook that calls the export off, so run after it: the shared recording must still
// be there, and its export called off.
void animRecordingTestReportAtExit() {
    // The weak pointer does not keep the recording alive. If exit has already destroyed it the
    // lock fails and the status is 2, instead of the report reading a dead object.
    const auto recording = g_animRecordingTestAtExit.lock();
    const int status = !recording ? 2 : recording->cancelVideoConversion() ? 0 : 1;
    pf::removeAll(g_animRecordingTestHome);
    // Ends the process on the spot with this status, which replaces the one passed to exit and
    // skips the handlers that have not run yet.
    std::_Exit(status);
}

// The exit hooks' handler is registered before the shared recording is made, so exit destroys the
// statics made since first: the hook must find the recording there, not a destroyed one (2) or
// none called off (1). A program of its own (threadsafe), so that this test alone sets that order.
TEST(AnimRecordingExitTest, TheExitHookCallsOffTheSharedRecordingsExportAfterLaterStaticsHaveGone) {
    // In this style GoogleTest starts the test program again for the child process and runs only
    // this test there, so no earlier test has built any statics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Hooks run in reverse order, so the report is added first to run last. Only the report can
    // give 0; a status of 7, the one passed to exit, would mean that it never ran.
    EXPECT_EXIT(
        {
            g_animRecordingTestHome = corvo::test::makeTempDir("corvo-home");
            pf::Sandbox::setHome(g_animRecordingTestHome);
            pf::addExitHook(animRecordingTestReportAtExit);
            // Held by the shared slot alone, as the app's shared recording is.
            g_animRecordingTestAtExit = AnimRecording::sharedRecording();
            AnimRecording::callOffExportsAtExit();
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

/*
 * Tests the base animation that turns a folder of images into timed frames with sounds. play()
 * shows the first frame at once, and each later timer tick works out from the clock which frame is
 * due, records the frames in between and shows the last of them. The delegate is asked to play
 * sounds and told when a run ends. The tests drive a controlled clock and run loop, so times can
 * be compared almost exactly. Folder lookup, sound paths and the editing of frame lists are
 * covered as well.
 */
#include <set>
#include <thread>

#include "AnimationTestSupport.h"
#include "Classes/Engine/Audio/AQPlayerBuffer.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Platform/Audio/SystemSound.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "support/CaseName.h"

using namespace animtest;

namespace {

class SoundAnimationTest : public AnimationFixture {
protected:
    // Prepares the animation but does not start it, so that a test can still set options before
    // calling play().
    std::shared_ptr<Recorded<SoundAnimation>> playFolder(int frames, int repeat = 1) {
        makeFolder("run", frames);
        auto a = makeAnimation<Recorded<SoundAnimation>>("run");
        a->setRepeatCount(repeat);
        a->setDelegate(m_probe);
        return a;
    }
    std::shared_ptr<ProbeDelegate> m_probe = std::make_shared<ProbeDelegate>();
};

TEST_F(SoundAnimationTest, FindsFramesOfItsTypeSortedCaseInsensitively) {
    const std::string dir = folderPath("mixed");
    pf::createDirectories(dir);
    for (const char* name : {"b.png", "A.png", "c.png", "d.jpg", "e.PNG"})
        pf::Image::filled(2, 2, pf::Color::white())->writePng(pf::joinPath(dir, name));
    pf::createDirectories(pf::joinPath(dir, "sub.png"));

    // The extension must match in case, which leaves out "e.PNG", and the folder named "sub.png"
    // is not a frame.
    const auto png = SoundAnimation::getImagesFromFolderAndImageType("mixed", "png");
    ASSERT_EQ(png.size(), 3u);
    EXPECT_EQ(pf::lastPathComponent(png[0]), "A.png");
    EXPECT_EQ(pf::lastPathComponent(png[1]), "b.png");
    EXPECT_EQ(pf::lastPathComponent(png[2]), "c.png");
    EXPECT_EQ(png[0], pf::joinPath(dir, "A.png"));
    EXPECT_EQ(SoundAnimation::getImagesFromFolderAndImageType("mixed", "jpg").size(), 1u);

    makeFolder("listen", 4);
    const auto listen = SoundAnimation::getImagesFromFolderAndImageType("listen", "png");
    // A folder of this name is treated specially: only its first image is used, however many it
    // holds.
    ASSERT_EQ(listen.size(), 1u);
    EXPECT_EQ(pf::lastPathComponent(listen[0]), "f00.png");
}

TEST_F(SoundAnimationTest, DeviceFolderFollowsTheDevice) {
    EXPECT_EQ(SoundAnimation::getAnimationsFolder(), "AnimationsCorvoIpad/");
    EXPECT_EQ(SoundAnimation::getAnimationsFolderFullPath(), pf::joinPath(m_bundle, "AnimationsCorvoIpad"));
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(SoundAnimation::getAnimationsFolder(), "AnimationsCorvoLow/");
    EXPECT_FALSE(SoundAnimation::isRetinaAnimationGraphics());
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    EXPECT_EQ(SoundAnimation::getAnimationsFolder(), "AnimationsCorvo/");
    EXPECT_TRUE(SoundAnimation::isRetinaAnimationGraphics());

    // Retina frames and start images carry scale 2.
    const auto paths = makeFolder("retina", 1);
    EXPECT_EQ(SoundAnimation::loadImageFromPathRetina(paths[0])->scale(), 2.0);
    SoundAnimation::setAnimationStartImagePath(paths[0]);
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), paths[0]);
    ASSERT_TRUE(SoundAnimation::animationStartImage());
    EXPECT_EQ(SoundAnimation::animationStartImage()->scale(), 2.0);
}

TEST_F(SoundAnimationTest, SoundPathsLieInTheStorageFolder) {
    EXPECT_EQ(SoundAnimation::getSoundPath("laugh"), pf::joinPath(Y4StorageUtil::storegePath("Sounds"), "laugh.wav"));
    // Without a name the path is that of the sounds folder itself.
    EXPECT_EQ(SoundAnimation::getPathForUncompressedSound(std::nullopt), Y4StorageUtil::storegePath("Sounds"));
    EXPECT_EQ(SoundAnimation::getSoundPath("laugh").rfind(pf::Sandbox::documentsPath(), 0), 0u);
    const SoundList paths = SoundAnimation::getSoundPathsFromNames({"a", std::nullopt, "b"});
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], SoundAnimation::getSoundPath("a"));
    // A null marker keeps its place, so positions in the path list still match positions in the
    // name list.
    EXPECT_FALSE(paths[1].has_value());
    EXPECT_EQ(paths[2], SoundAnimation::getSoundPath("b"));
}

TEST_F(SoundAnimationTest, PlaysFramesRepeatsAndFinishesOnceAfterTheLastFrame) {
    auto a = playFolder(5, 2);
    const double t0 = clock().now();
    a->play(m_view);
    std::vector<int> shown{shownIndex()};
    for (int i = 0; i < 9; ++i)
        shown.push_back(tick());
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
    EXPECT_EQ(m_probe->finished, 0);
    runFor(0.1);
    ASSERT_EQ(m_probe->finished, 1);
    // Ten frames are shown at 0.0 to 0.9 s. The last one keeps its full tenth of a second, so the
    // end comes at 1.0 s.
    EXPECT_NEAR(m_probe->finishTimes[0] - t0, 1.0, 1e-6);
    EXPECT_TRUE(a->animationPaused());
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(a->recorded.size(), 10u);
    runFor(1.0);
    // A further second of run loop time must not report the same run's end again.
    EXPECT_EQ(m_probe->finished, 1);

    // It can be played again.
    a->play(m_view);
    EXPECT_EQ(shownIndex(), 0);
    EXPECT_TRUE(a->isRunning());
}

TEST_F(SoundAnimationTest, AnalyticsHearEachRunStartAndFinishByFolderName) {
    std::vector<std::string> events;
    Y4Analitics::setAnimationEventObserverForTests(
        [&](const std::string& kind, const std::string& name) { events.push_back(kind + " " + name); });
    auto a = playFolder(3);
    a->play(m_view);
    EXPECT_EQ(events, std::vector<std::string>{"start run"});
    runFor(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"start run", "finish run"}));
    // The observer holds a reference to the local list, so it has to be removed before the test
    // returns.
    Y4Analitics::setAnimationEventObserverForTests({});
}

TEST_F(SoundAnimationTest, SystemSoundsPlayPreparedSoundsByName) {
    const auto wav = AQPlayerBuffer::getWAVDataForBufferWithLen(std::vector<std::int16_t>(2205, 3000).data(), 2205);
    // The folder has to exist before the WAV data can be written into it.
    pf::createDirectories(SoundAnimation::getPathForUncompressedSound(std::nullopt));
    ASSERT_TRUE(pf::writeFileAtomically(SoundAnimation::getSoundPath("click"), wav));
    EXPECT_TRUE(SoundAnimation::systemSoundPlayFile("click"));
    EXPECT_EQ(pf::SystemSound::playingCount(), 1);
    EXPECT_FALSE(SoundAnimation::systemSoundPlayFile("no-such-sound"));
    // Long enough for the short sound to end, after which it must no longer be counted as playing.
    runFor(1.0);
    EXPECT_EQ(pf::SystemSound::playingCount(), 0);
}

// Elapsed seconds since play() -> the frame number due.
struct FrameNumberCase {
    double elapsed;
    int due;
};
std::ostream& operator<<(std::ostream& os, const FrameNumberCase& c) {
    return os << "elapsed " << c.elapsed << " s -> frame number " << c.due;
}
class SoundAnimationFrameNumberTest : public SoundAnimationTest,
                                      public ::testing::WithParamInterface<FrameNumberCase> {};

TEST_P(SoundAnimationFrameNumberTest, DueFrameIsRoundedElapsedTenthsPlusOne) {
    auto a = playFolder(3);
    a->play(m_view);
    // The clock moves without the run loop turning, so the number comes from the time alone and no
    // tick interferes.
    clock().advance(GetParam().elapsed);
    EXPECT_EQ(a->animationTimeFrameNumber(), GetParam().due);
}

// Tenths are rounded to the nearest whole: 0.14 s is 1.4, so 1 + 1 = 2, while 0.16 s is 1.6, so 2
// + 1 = 3. The number is not held to the three frames of the folder: 2.549 s gives 26.
INSTANTIATE_TEST_SUITE_P(Table, SoundAnimationFrameNumberTest,
                         ::testing::Values(FrameNumberCase{0, 1}, FrameNumberCase{0.04, 1}, FrameNumberCase{0.06, 2},
                                           FrameNumberCase{0.14, 2}, FrameNumberCase{0.16, 3}, FrameNumberCase{1.0, 11},
                                           FrameNumberCase{2.549, 26}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("at", p.elapsed, "s");
                         });

// One late tick: the clock jumps, the timer fires once.
struct LateTickCase {
    int frames;
    double late;   // seconds since play() when the one tick runs
    int shown;     // frame on screen afterwards
    int recorded;  // frames recorded in all (the first included)
    bool finished; // the run ended in that tick
};
std::ostream& operator<<(std::ostream& os, const LateTickCase& c) {
    return os << c.frames << " frames, one tick " << c.late << " s after play";
}
class SoundAnimationLateTickTest : public SoundAnimationTest, public ::testing::WithParamInterface<LateTickCase> {};

TEST_P(SoundAnimationLateTickTest, CatchesUpWithTheClockInOneTick) {
    const auto c = GetParam();
    auto a = playFolder(c.frames);
    a->play(m_view);
    // Play has already drawn frame 0. Clearing it makes the last case read -1 if the late tick
    // shows nothing.
    m_view->setImage(nullptr);
    clock().advance(c.late);
    // A single turn of the loop: the whole delay has to be made up in one timer call.
    pf::RunLoop::main().runOnce();
    EXPECT_EQ(shownIndex(), c.shown);
    EXPECT_EQ(static_cast<int>(a->recorded.size()), c.recorded);
    EXPECT_EQ(m_probe->finished, c.finished ? 1 : 0);
    // Skipped frames are recorded in order, stamped with the time they belong to.
    for (std::size_t i = 0; i < a->recorded.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%02zu.png", i);
        EXPECT_EQ(pf::lastPathComponent(a->recorded[i]), name);
        // The value is the frame's own time minus the time of the tick. With a tick at 0.4 s,
        // frame 1 gets -0.3 and frame 4 gets 0; at 0.46 s frame 5 gets +0.04, as it was rounded
        // up. The first frame is recorded by play() itself and has no offset.
        const double expected = i == 0 ? 0.0 : (static_cast<double>(i) - c.late * 10) / 10;
        EXPECT_NEAR(a->corrections[i], expected, 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SoundAnimationLateTickTest,
                         ::testing::Values(LateTickCase{6, 0.1, 1, 2, false},  // on time
                                           LateTickCase{6, 0.4, 4, 5, false},  // four frames in one call
                                           LateTickCase{6, 0.44, 4, 5, false}, // rounds down
                                           LateTickCase{6, 0.46, 5, 6, false}, // rounds up
                                           LateTickCase{3, 1.0, -1, 3, true}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p.frames, "frames_late", p.late, "s");
                         }); // ran past the end: nothing shown

TEST_F(SoundAnimationTest, StopAtFrameFinishesWithoutShowingThatFrame) {
    auto a = playFolder(5);
    a->setStopAtFrame(3);
    const double t0 = clock().now();
    a->play(m_view);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 2);
    // The third tick ends the run instead of drawing index 3. The view was not cleared, so frame 2
    // is still on it.
    EXPECT_EQ(tick(), 2);
    ASSERT_EQ(m_probe->finished, 1);
    EXPECT_NEAR(m_probe->finishTimes[0] - t0, 0.3, 1e-6);
}

TEST_F(SoundAnimationTest, EndlessRunsLoopOrHoldTheirLastFrame) {
    // A repeat count of 0 means no end.
    auto loop = playFolder(3, 0);
    loop->play(m_view);
    std::vector<int> shown{shownIndex()};
    for (int i = 0; i < 6; ++i)
        shown.push_back(tick());
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));

    // The same endless animation with this flag set plays through once and then stays on its last
    // frame. The run remains active and never reports an end.
    loop->setIsListeningAnimationMultiframe(true);
    loop->play(m_view);
    shown = {shownIndex()};
    for (int i = 0; i < 6; ++i)
        shown.push_back(tick());
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 2, 2, 2, 2}));
    runFor(5);
    EXPECT_EQ(m_probe->finished, 0);
    EXPECT_TRUE(loop->isRunning());
}

TEST_F(SoundAnimationTest, OneFrameAnimationIsDrawnOnlyOnFirstTick) {
    auto a = playFolder(1, 3);
    a->play(m_view);
    EXPECT_EQ(shownIndex(), 0);
    m_view->setImage(nullptr);
    // With a single image there is nothing new to draw, so repeats leave the cleared view empty
    // and record nothing more, although the frame count still goes up to 3.
    EXPECT_EQ(tick(), -1);
    EXPECT_EQ(tick(), -1);
    EXPECT_EQ(a->recorded.size(), 1u);
    EXPECT_EQ(a->animationFrameCount(), 3);
    runFor(0.1);
    EXPECT_EQ(m_probe->finished, 1);
}

TEST_F(SoundAnimationTest, SoundStartsAtTheSoundFrameOnly) {
    makeFolder("snd", 4);
    // Indices 0 to 3 exist. The values -1, 4 and 99 lie outside the frames and must stay silent
    // rather than be moved to the nearest one.
    for (int soundFrame : {0, 2, 3, -1, 4, 99}) {
        auto probe = std::make_shared<ProbeDelegate>();
        auto a = makeAnimation<SoundAnimation>("snd", {"boing"});
        a->setDelegate(probe);
        a->setSoundFrameStart(soundFrame);
        a->play(m_view);
        // Taken before any tick: only a sound frame of 0 is served inside play() itself.
        const bool atStart = !probe->sounds.empty();
        runFor(1.0);
        const bool inRange = soundFrame >= 0 && soundFrame < 4;
        ASSERT_EQ(probe->sounds.size(), inRange ? 1u : 0u) << soundFrame;
        EXPECT_EQ(atStart, soundFrame == 0);
        if (inRange) {
            EXPECT_EQ(probe->sounds[0], SoundAnimation::getSoundPath("boing"));
        }
    }

    // Not answered, no sound names, or only a null marker: nothing is asked.
    for (const SoundList& sounds : {SoundList{"boing"}, SoundList{}, SoundList{std::nullopt}}) {
        auto probe = std::make_shared<ProbeDelegate>();
        // The delegate refuses sounds only in the case with a real name. In the other two it would
        // accept them, so the silence there comes from the sound list.
        probe->answersSound = sounds.size() == 1 && sounds[0].has_value() ? false : true;
        auto a = makeAnimation<SoundAnimation>("snd", sounds);
        a->setDelegate(probe);
        a->play(m_view);
        runFor(0.5);
        EXPECT_TRUE(probe->sounds.empty());
    }
}

TEST_F(SoundAnimationTest, PermutedSoundsPlayEachOncePerRound) {
    makeFolder("perm", 1);
    auto a = makeAnimation<SoundAnimation>("perm", {"s1", "s2", "s3"});
    a->setDelegate(m_probe);
    a->setUsePermutationForSounds(true);
    // One frame repeated nine times asks for a sound on each pass, giving three full rounds of the
    // three names.
    a->setRepeatCount(9);
    a->play(m_view);
    runFor(1.0);
    ASSERT_EQ(m_probe->sounds.size(), 9u);
    for (int round = 0; round < 3; ++round) {
        // Each block of three requests must hold three different names; a plain random choice
        // could repeat one within a round.
        std::set<std::string> seen(m_probe->sounds.begin() + round * 3, m_probe->sounds.begin() + round * 3 + 3);
        EXPECT_EQ(seen.size(), 3u) << round;
    }
}

TEST_F(SoundAnimationTest, WaitsForItsSoundAndAlignsToThePlayersStart) {
    auto a = playFolder(8);
    a->setWaitForSoundSync(true);
    a->setSoundFrameStart(0);
    a->setSoundFilenames({"voice"});
    a->setNewSounds({SoundAnimation::getSoundPath("voice")});
    const double t0 = clock().now();
    a->play(m_view);
    ASSERT_EQ(m_probe->sounds.size(), 1u);
    EXPECT_TRUE(a->waitingForSoundSync());
    // The request to wait is used up when the waiting begins, so it holds for this run only.
    EXPECT_FALSE(a->waitForSoundSync());
    runTicks(5);
    EXPECT_EQ(shownIndex(), 0);
    // Half a second passes, but neither the frame nor the count moves while the sound has not
    // started.
    EXPECT_EQ(a->animationFrameCount(), 1);

    // The player's start notice arrives on its own thread.
    std::thread audio([&] { a->doSoundSyncWithTimeInterval(t0 + 0.53); });
    // Joining first makes the notice complete before the main thread looks at its effect.
    audio.join();
    EXPECT_FALSE(a->waitingForSoundSync());
    // The fixed correction is the single-precision 0.1.
    EXPECT_DOUBLE_EQ(a->animationStartTime(), t0 + 0.53 - 0.10000000149011612);
    runFor(0.1); // t0 + 0.6: 0.17 s after the aligned start, frame number 3
    EXPECT_EQ(a->animationTimeFrameNumber(), 3);
    EXPECT_EQ(shownIndex(), 2);
    // The start now counts as t0 + 0.43, so 0.17 s rounds to 2 tenths and frame number 3 is due.
    // One tick records indices 1 and 2 after the first frame, three in all.
    EXPECT_EQ(a->recorded.size(), 3u);
}

TEST_F(SoundAnimationTest, PauseEndsTheRunSilentlyAndFreezeHoldsIt) {
    auto a = playFolder(20);
    a->play(m_view);
    EXPECT_EQ(tick(), 1);
    // The pause takes effect on the next tick: the run stops there, the frame stays on screen and
    // the delegate is not told.
    a->setAnimationPaused(true);
    runFor(0.1);
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(shownIndex(), 1);
    EXPECT_EQ(m_probe->finished, 0);

    a->play(m_view);
    // Playing after a pause starts from the beginning, so the first tick shows index 1 again.
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 2);
    // Freezing holds the picture but neither ends the run nor stops the clock. Two ticks, five
    // frozen ones and one more make 0.8 s, so frame number 9 is due on release.
    a->setAnimationFrozen(true);
    runTicks(5);
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_TRUE(a->isRunning());
    a->setAnimationFrozen(false);
    EXPECT_EQ(tick(), 8); // the clock called for frame 9 (index 8)
}

TEST_F(SoundAnimationTest, StartFrameContinueAndHoldControlTheFirstFrame) {
    auto a = playFolder(6);
    a->setAnimationStartFrame(3);
    a->play(m_view);
    EXPECT_EQ(shownIndex(), 3);
    EXPECT_EQ(tick(), 4);
    a->setAnimationPaused(true);
    runFor(0.1);

    a->setContinueFromCurrentFrame(true); // index 5 is next; continuing skips past it
    a->play(m_view);
    EXPECT_FALSE(a->continueFromCurrentFrame());
    // The count starts afresh with the new run, and the flag that asked to continue is cleared, so
    // it has to be set again for another run.
    EXPECT_EQ(a->animationFrameCount(), 1);

    // Shows the chosen current frame and holds it: the next tick stays on 2 instead of moving on.
    a->setPlayCurrentFrame(true);
    a->setCurrentFrame(2);
    a->play(m_view);
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_EQ(tick(), 2);
}

TEST_F(SoundAnimationTest, TellsTheDelegateBeforeTheChosenFrame) {
    auto a = playFolder(6);
    a->setAnimationWillPlayFrameNumber(3);
    a->play(m_view);
    runFor(1.0);
    // The notice comes once in the run and carries the chosen number.
    EXPECT_EQ(m_probe->willPlayFrames, (std::vector<int>{3}));
}

TEST_F(SoundAnimationTest, PlayingAnimationOutlivesItsOwnerUntilTheRunEnds) {
    makeFolder("keep", 3);
    std::weak_ptr<SoundAnimation> weak;
    {
        auto a = makeAnimation<SoundAnimation>("keep");
        a->setDelegate(m_probe);
        a->play(m_view);
        weak = a;
    }
    // The test's own pointer is gone, so the active run itself must be keeping the animation
    // alive. It lets go once the end has been reported, as the last check shows.
    EXPECT_FALSE(weak.expired());
    runFor(0.2);
    EXPECT_EQ(shownIndex(), 2);
    runFor(0.1);
    EXPECT_EQ(m_probe->finished, 1);
    EXPECT_TRUE(weak.expired());
}

// An empty folder is the catalogue's frameless animation: only a missing one is worth a warning.
TEST_F(SoundAnimationTest, MissingOrEmptyFolderEndsTheRunAtOnceAndOnlyAMissingOneIsLogged) {
    pf::createDirectories(folderPath("empty"));
    for (const char* name : {"missing", "empty"}) {
        auto probe = std::make_shared<ProbeDelegate>();
        auto a = makeAnimation<SoundAnimation>(name);
        // A second animation on the same folder shows that a missing one is logged once, not once
        // for each animation.
        auto again = makeAnimation<SoundAnimation>(name);
        EXPECT_TRUE(a->images().empty());
        EXPECT_TRUE(again->images().empty());
        a->setDelegate(probe);
        // Endless by its count, yet with no frames the run has to end inside play() instead of
        // waiting for a frame that cannot come.
        a->setRepeatCount(0);
        a->play(m_view);
        EXPECT_EQ(probe->finished, 1) << name;
        EXPECT_FALSE(a->isRunning());
        EXPECT_EQ(warningsContaining(folderPath(name)), name == std::string("missing") ? 1 : 0) << name;
    }
}

TEST_F(SoundAnimationTest, UnreadableFrameIsSkippedAndLoggedOnce) {
    const auto paths = makeFolder("broken", 3);
    auto bytes = *pf::readFileBytes(paths[1]);
    // Half a PNG cannot be decoded, although the file is still found and listed as a frame.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(pf::writeFileAtomically(paths[1], bytes));

    auto a = makeAnimation<SoundAnimation>("broken");
    a->setDelegate(m_probe);
    a->setRepeatCount(2);
    a->play(m_view);
    std::vector<int> shown{shownIndex()};
    for (int i = 0; i < 5; ++i)
        shown.push_back(tick());
    // The broken frame keeps its time slot: nothing is shown for that tick and frame 2 comes when
    // it would have come anyway. Its second failure is not logged again.
    EXPECT_EQ(shown, (std::vector<int>{0, -1, 2, 0, -1, 2}));
    EXPECT_EQ(warningsContaining(paths[1]), 1);
    runFor(0.1);
    EXPECT_EQ(m_probe->finished, 1);
}

TEST_F(SoundAnimationTest, IndexInitialisersPickFramesAndSkipBadIndices) {
    makeFolder("pick", 5, "jpg");
    auto a = std::make_shared<SoundAnimation>();
    // Order and duplicates are kept, and index 9 is left out with a warning because the folder has
    // five frames. That leaves 4, 0, 0, 2.
    a->initWithFolderWithFrameIndexArrayWithSounds("pick", {4, 0, 0, 9, 2}, {});
    ASSERT_EQ(a->frameCount(), 4);
    EXPECT_EQ(pf::lastPathComponent(a->images()[0]), "f04.jpg");
    EXPECT_EQ(pf::lastPathComponent(a->images()[3]), "f02.jpg");
    EXPECT_EQ(warningsContaining("frame index 9"), 1);

    // Counting from 1, index 5 is the last of the five files, f04.
    a->initWithFolderWith1BasedFrameIndexArrayWithSounds("pick", {1, 5}, {});
    ASSERT_EQ(a->frameCount(), 2);
    EXPECT_EQ(pf::lastPathComponent(a->images()[1]), "f04.jpg");

    // Both ends are included, so 1 to 3 gives three frames. A reversed range gives none, and 3 to
    // 8 is cut at the last frame, leaving 3 and 4.
    a->initWithFolderFromFrameToFrameWithSounds("pick", 1, 3, {});
    EXPECT_EQ(a->frameCount(), 3);
    a->initWithFolderFromFrameToFrameWithSounds("pick", 3, 1, {});
    EXPECT_EQ(a->frameCount(), 0);
    a->initWithFolderFromFrameToFrameWithSounds("pick", 3, 8, {});
    EXPECT_EQ(a->frameCount(), 2);
}

TEST_F(SoundAnimationTest, FrameListEditing) {
    auto own = std::make_shared<SoundAnimation>();
    // Plain names are enough, since editing the list does not open the files.
    own->setImages({"f0", "f1", "f2"});
    auto other = std::make_shared<SoundAnimation>();
    other->setImages({"g0", "g1", "g2", "g3"});
    using V = std::vector<std::string>;

    // Two copies of g0 go in before the last frame, not after it, so f2 still closes the
    // animation.
    own->extendAnimationAtEndWithAnimationAndAnimationFrameCount(*other, 0, 2);
    EXPECT_EQ(own->images(), (V{"f0", "f1", "g0", "g0", "f2"}));

    own->setImages({"f0", "f1"});
    // Inserted before index 1. The end of 9 is cut to the four frames there are, so g2 and g3 are
    // taken.
    own->extendAnimationAtFrameWithAnimationFromFrameToFrame(1, *other, 2, 9);
    EXPECT_EQ(own->images(), (V{"f0", "g2", "g3", "f1"}));
    own->extendAnimationAtBeginningWithAnimationFromFrameToFrame(*other, 2, 2);
    // With equal first and last frame numbers nothing is added here, and the count stays at four.
    EXPECT_EQ(own->frameCount(), 4);

    own->setImages({"f0", "f1", "f2"});
    // Takes the last two frames and appends them twice, so three frames become 3 + 2 * 2 = 7.
    own->extendAnimationAtEndWithLastFramesRepeat(2, 2);
    EXPECT_EQ(own->images(), (V{"f0", "f1", "f2", "f1", "f2", "f1", "f2"}));

    own->setImages({"f0", "f1"});
    own->extendAnimationAtEndWithReverseAnimation(*other);
    EXPECT_EQ(own->images(), (V{"f0", "f1", "g3", "g2", "g1", "g0"}));
    // Cuts from index 3 to the end and returns the removed frames in their order.
    const V removed = own->deleteAnimationFramesFrom(3);
    EXPECT_EQ(own->images(), (V{"f0", "f1", "g3"}));
    EXPECT_EQ(removed, (V{"g2", "g1", "g0"}));

    // The count is of extra copies: two more of f1 make three in a row.
    own->extendFrameAtIndexAndRepeadCount(1, 2);
    EXPECT_EQ(own->images(), (V{"f0", "f1", "f1", "f1", "g3"}));
    own->setImages({"f0"});
    own->extendAnimationAtBeginningWithFrameAndCount("x", 2);
    own->extendAnimationAtEndWithFrameAndCount("y", 1);
    // Each insertion at the beginning goes before what is there, so the g frames end up ahead of
    // the two x frames added earlier.
    own->extendAnimationAtBeginningWithAnimation(*other);
    EXPECT_EQ(own->images(), (V{"g0", "g1", "g2", "g3", "x", "x", "f0", "y"}));
}

// The last two parts of the path remain whatever comes before them; a bare file name is returned
// as it is.
TEST_F(SoundAnimationTest, ShortPathKeepsFolderAndFile) {
    EXPECT_EQ(SoundAnimation::getShortPath("/a/b/c.png"), "b/c.png");
    EXPECT_EQ(SoundAnimation::getShortPath("/b/c.png"), "b/c.png");
    EXPECT_EQ(SoundAnimation::getShortPath("b/c.png"), "b/c.png");
    EXPECT_EQ(SoundAnimation::getShortPath("x/b/c.png"), "b/c.png");
    EXPECT_EQ(SoundAnimation::getShortPath("c.png"), "c.png");
}

TEST_F(SoundAnimationTest, FramesReachTheScreenThroughTheViewTree) {
    makeFolder("screen", 4, "png", 20);
    auto root = pf::View::make<pf::View>(pf::Rect(0, 0, 40, 40));
    root->setBackgroundColor(pf::Color::white());
    auto view = pf::View::make<pf::ImageView>(pf::Rect(10, 10, 20, 20));
    root->addSubview(view);
    auto a = makeAnimation<SoundAnimation>("screen");
    // No delegate is set here: frames have to reach the view without one.
    a->play(view);
    runFor(0.2);

    pf::Canvas canvas(40, 40);
    root->drawHierarchy(canvas);
    auto shot = canvas.makeImage();
    EXPECT_EQ(shot->pixelColor(20, 20), frameColor(2));
    // The view covers 10 to 29 in both directions, so 29, 29 is its last pixel inside. The points
    // at 5, 5 and 31, 20 lie outside and must still show the white background.
    EXPECT_EQ(shot->pixelColor(29, 29), frameColor(2));
    EXPECT_EQ(shot->pixelColor(5, 5), pf::Color::white());
    EXPECT_EQ(shot->pixelColor(31, 20), pf::Color::white());
}

} // namespace

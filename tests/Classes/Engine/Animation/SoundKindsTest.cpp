// The kinds that restart, punch, pick sounds per frame or tell their delegate about a frame.
#include <set>

#include "AnimationTestSupport.h"
#include "Classes/Engine/Animation/DrinkAnimation.h"
#include "Classes/Engine/Animation/GruskPunchAnimation.h"
#include "Classes/Engine/Animation/GruskRoarAnimation.h"
#include "Classes/Engine/Animation/PaperBagAnimation.h"
#include "Classes/Engine/Animation/PillowFightAnimation.h"
#include "Classes/Engine/Animation/PunchAnimation.h"
#include "Classes/Engine/Animation/RepeatedAnimation.h"
#include "Classes/Engine/Animation/RepeatedAnimationUntillSoundEnds.h"
#include "Classes/Engine/Animation/SoundsAnimation.h"
#include "Classes/Engine/Animation/UpgradeSoundAnimation.h"

using namespace animtest;

namespace {

// The suites below are aliases of this one fixture, so gtest reports each under its own kind's
// name while the helpers and the probe are shared. gtest builds a fresh fixture for each test, so
// recorded sounds and counts start again every time.
class KindFixture : public AnimationFixture {
protected:
    // Clears the view before each tick, so a tick that draws nothing gives -1 instead of passing
    // on the index of the frame drawn before it. That is how the tests tell a finished run from a
    // held frame.
    std::vector<int> ticks(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            m_view->setImage(nullptr);
            out.push_back(tick());
        }
        return out;
    }
    // The delegate goes in before play, because play itself already shows a frame and can start a
    // sound, which the probe would otherwise miss.
    template <class T> void start(const std::shared_ptr<T>& a) {
        a->setDelegate(m_probe);
        a->play(m_view);
    }
    // Cuts the folder and the extension from the recorded paths, so tests can compare the short
    // names they passed in, in the order heard.
    std::vector<std::string> heard() const {
        std::vector<std::string> out;
        for (const auto& s : m_probe->sounds)
            out.push_back(pf::deletingPathExtension(pf::lastPathComponent(s)));
        return out;
    }
    std::shared_ptr<ProbeDelegate> m_probe = std::make_shared<ProbeDelegate>();
};

using RepeatedAnimationTest = KindFixture;

// Play while the span is running goes back to the span start, not to frame 0. Frame 1 is therefore
// not shown again and "before" is heard once, while frame 2 is shown twice and gives "rep" twice;
// "after" comes with frame 5.
TEST_F(RepeatedAnimationTest, TriggeredAgainMidSpanRestartsAtTheSpanStart) {
    makeFolder("rep", 8, "jpg");
    auto a = RepeatedAnimation::animationWithFolderWithSounds("rep", {"rep"});
    a->setRepeatStartFrame(2);
    a->setRepeatSoundStartFrame(2);
    a->setBeforeRepeatSoundStart(1);
    a->setBeforeRepeatSoundPath(SoundAnimation::getSoundPath("before"));
    a->setAfterRepeatSoundStart(5);
    a->setAfterRepeatSoundPath(SoundAnimation::getSoundPath("after"));
    start(a);
    EXPECT_EQ(ticks(3), (std::vector<int>{1, 2, 3}));
    a->play(m_view); // index 4 is next: in the span
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_EQ(ticks(3), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(heard(), (std::vector<std::string>{"before", "rep", "rep", "after"}));

    // Frame 5 was shown last, so 6 is due. The end frame belongs to the span: 6 is still shown and
    // the jump to 2 follows it.
    a->setRepeatEndFrame(6);
    a->setRepeatAgainAfterEndFrame(true);
    EXPECT_EQ(ticks(3), (std::vector<int>{6, 2, 3}));
    EXPECT_FALSE(a->isPastRepeatEndingFrame());

    // Another animation starting resets the index, so the next play starts from the beginning.
    a->checkIfBetweenOtherAnimation(*a);
    // currentFrame is the index due next, so it is 4 while frame 3 is on view. Passing the
    // animation itself must leave it alone; a different object sets it to 0.
    EXPECT_EQ(a->currentFrame(), 4);
    a->checkIfBetweenOtherAnimation(*std::make_shared<SoundAnimation>());
    EXPECT_EQ(a->currentFrame(), 0);
}

using PillowFightAnimationTest = KindFixture;

TEST_F(PillowFightAnimationTest, AsksForFeathersAtFrameFive) {
    makeFolder("pillow", 8, "jpg");
    auto a = PillowFightAnimation::animationWithFolderWithSounds("pillow", {});
    start(a);
    // Play shows frame 0, so four ticks end on frame 4 and the fifth reaches frame 5. The five
    // ticks after that run past the last index, 7, without asking a second time.
    runTicks(4);
    EXPECT_EQ(m_probe->feathers, 0);
    runTicks(1);
    EXPECT_EQ(m_probe->feathers, 1);
    runTicks(5);
    EXPECT_EQ(m_probe->feathers, 1);
}

using RepeatedAnimationUntillSoundEndsTest = KindFixture;

// Here the loop end is exclusive: with a start of 2 and an end of 4 the span shows 2 and 3. The
// animation learns about the sound from the delegate, so the test plays the part of the audio
// player by switching audioPlaying.
TEST_F(RepeatedAnimationUntillSoundEndsTest, LoopsWhileTheSoundPlaysThenEndsOrPlaysOn) {
    makeFolder("sing", 8, "jpg");
    for (bool carryOn : {false, true}) {
        // A new probe per pass keeps the finish count and the sounds of the first pass out of the
        // second, and starts it with no audio playing.
        m_probe = std::make_shared<ProbeDelegate>();
        auto a = RepeatedAnimationUntillSoundEnds::animationWithFolderWithSoundsWithEndSounds("sing", {"la"}, {"bye"});
        a->setSoundFrameStart(1);
        a->setLoopStartFrame(2);
        a->setLoopEndFrame(4);
        a->setContinueAnimationWhenSoundEnds(carryOn);
        start(a);
        // Before the sound is heard the span loops too.
        EXPECT_EQ(ticks(5), (std::vector<int>{1, 2, 3, 2, 3}));
        ASSERT_FALSE(m_probe->sounds.empty());
        EXPECT_EQ(heard().front(), "la");
        m_probe->audioPlaying = true;
        EXPECT_EQ(ticks(3), (std::vector<int>{2, 3, 2}));
        // Silence ends the loop once playing audio has been seen. Without that memory the quiet
        // ticks before the sound starts would already count as its end.
        EXPECT_TRUE(a->didStartPlayingAudio());
        m_probe->audioPlaying = false;
        const std::size_t before = m_probe->sounds.size();
        if (!carryOn) {
            // Without carrying on, the run stops on the next tick: nothing is drawn and the finish
            // is reported once, even after a further tick.
            EXPECT_EQ(ticks(2), (std::vector<int>{-1, -1}));
            EXPECT_EQ(m_probe->finished, 1);
        } else {
            // Carrying on goes from where the loop stands: 2 was shown last, so 3 comes next and 4
            // is no longer turned back. The finish comes one tick after the last frame, 7, and
            // exactly one more sound, the end sound, has been added by then.
            EXPECT_EQ(ticks(5), (std::vector<int>{3, 4, 5, 6, 7}));
            runTicks(1);
            EXPECT_EQ(m_probe->finished, 1);
            ASSERT_EQ(m_probe->sounds.size(), before + 1);
            EXPECT_EQ(heard().back(), "bye");
        }
    }
}

using SoundsAnimationTest = KindFixture;

TEST_F(SoundsAnimationTest, PlaysTheSoundsOfEachFrame) {
    makeFolder("frames", 5, "jpg");
    auto a = SoundsAnimation::animationWithFolder("frames");
    a->setSoundsForFrameSoundNamesUsePermutations(1, {"a"}, false);
    a->setSoundsForFrameSoundNamesUsePermutations(3, {"b", "c"}, true);
    a->setSoundsForFrameSoundNamesUsePermutations(4, {"d"}, false);
    // An empty list takes the sounds of a frame away again, so "d" must not be heard in the run
    // below.
    a->setSoundsForFrameSoundNamesUsePermutations(4, {}, false);
    EXPECT_FALSE(a->hasSoundsForFrame(4));
    a->setRepeatCount(2);
    start(a);
    // Two rounds of five frames take play plus nine ticks; the tenth tick goes past the end.
    // Frames 1 and 3 sound once a round, which makes four names.
    runTicks(10);
    const auto names = heard();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[2], "a");
    // The permutation may deal "b" and "c" in either order but must use both before repeating one.
    // Comparing sets accepts both orders and still fails if one name comes twice.
    EXPECT_EQ((std::set<std::string>{names[1], names[3]}), (std::set<std::string>{"b", "c"}));
}

using PunchAnimationTest = KindFixture;

// A tick is 0.1 s, so the number of ticks between plays decides whether a punch counts as quick. A
// quick punch adds one to the count; after a longer pause the count becomes (count + 1) % 4.
TEST_F(PunchAnimationTest, LightPunchesSwingAndTheThirdQuickOneFalls) {
    makeFolder("punch", 25, "jpg");
    auto a = PunchAnimation::animationWithFolderWithSounds("punch", {});
    start(a);
    EXPECT_EQ(a->punchCount(), 1);
    std::vector<int> shown{shownIndex()};
    for (int f : ticks(14))
        shown.push_back(f);
    // A light punch starts on frame 1, swings out to 7, holds it for two ticks and comes back to
    // 0: fifteen pictures, the first drawn by play itself.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(ticks(2), (std::vector<int>{-1, -1}));
    EXPECT_EQ(m_probe->finished, 1);

    a->play(m_view); // 1.6 s after the first: a pause, (1 + 1) % 4
    EXPECT_EQ(a->punchCount(), 2);
    runTicks(5);
    a->play(m_view); // within 1.5 s
    EXPECT_EQ(a->punchCount(), 3);
    // The fall runs straight on instead of turning back at 7: play shows frame 1 and fourteen
    // ticks later 15 is on view. The stars are heard within the next five ticks.
    runTicks(14);
    EXPECT_EQ(shownIndex(), 15);
    EXPECT_TRUE(a->didFall());
    EXPECT_EQ(heard(), (std::vector<std::string>{"fall"}));
    runTicks(5);
    EXPECT_EQ(heard(), (std::vector<std::string>{"fall", "p_stars2s"}));

    // By now 14 + 5 + 20 = 39 ticks, or 3.9 s, have passed since the last punch. That is a pause,
    // so the count goes from 3 to (3 + 1) % 4 = 0 and the fall is cleared.
    runTicks(20);
    a->play(m_view);
    EXPECT_EQ(a->punchCount(), 0); // a light punch again
    EXPECT_FALSE(a->didFall());

    a->addToPunchCount(5);
    EXPECT_EQ(a->punchCount(), 5);
    a->addToPunchCount(-1);
    EXPECT_EQ(a->punchCount(), 1);
    // The count is held between 0 and 100: taking 10 from 1 stops at 0, and adding 500 stops at
    // 100.
    a->addToPunchCount(-10);
    EXPECT_EQ(a->punchCount(), 0);
    a->addToPunchCount(500);
    EXPECT_EQ(a->punchCount(), 100);
}

using GruskPunchAnimationTest = KindFixture;

// Quick calls add one without wrapping, which is how the count gets from 3 to 4. After 2 s it goes
// from 2 to (2 + 1) % 4 = 3, which a quick call would give too; the last step, (4 + 1) % 4 = 1, is
// the one that proves the wrap.
TEST_F(GruskPunchAnimationTest, CountsPunchesByTheSameRule) {
    auto a = std::make_shared<GruskPunchAnimation>();
    EXPECT_EQ(a->nextPunchCount(), 1);
    EXPECT_EQ(a->nextPunchCount(), 2);
    runFor(2);
    EXPECT_EQ(a->nextPunchCount(), 3);
    EXPECT_EQ(a->nextPunchCount(), 4);
    runFor(1.6);
    EXPECT_EQ(a->nextPunchCount(), 1);
}

using GruskRoarAnimationTest = KindFixture;

TEST_F(GruskRoarAnimationTest, RestartShowsTheSoundFrameTwice) {
    makeFolder("roar", 8, "jpg");
    auto a = GruskRoarAnimation::animationWithFolderWithSounds("roar", {"roar"});
    a->setSoundFrameStart(-1);
    start(a);
    EXPECT_EQ(ticks(6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_probe->sounds.size(), 1u);
    // The restart goes to frame 5 although the sound frame was set to -1. Play draws 5 without
    // moving on, so the next tick draws it again. Both showings sound, which takes the count from
    // 1 to 3.
    a->play(m_view);
    EXPECT_EQ(shownIndex(), 5);
    EXPECT_EQ(ticks(3), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(m_probe->sounds.size(), 3u);
}

using DrinkAnimationTest = KindFixture;

TEST_F(DrinkAnimationTest, PoursMilkAtFrameSeventeen) {
    makeFolder("drink", 20, "jpg");
    // With no sound of its own given, the animation can be heard only through the milk. Play shows
    // frame 0, so the seventeenth tick is the first to show frame 17.
    auto a = DrinkAnimation::animationWithFolderWithSound("drink", std::nullopt);
    start(a);
    runTicks(16);
    EXPECT_TRUE(m_probe->sounds.empty());
    runTicks(1);
    ASSERT_EQ(m_probe->sounds.size(), 1u);
    EXPECT_EQ(m_probe->sounds[0], SoundAnimation::getSoundPath("pour_milk"));
}

using UpgradeSoundAnimationTest = KindFixture;

TEST_F(UpgradeSoundAnimationTest, FramesComeFromSeveralFolders) {
    makeFolder("one", 2, "jpg");
    makeFolder("two", 3, "jpg");
    // The frames keep the order given, across folders and without sorting. shownIndex reads the
    // number of the picture itself, so the first entry, f02, gives 2 and the second gives 1.
    auto a = UpgradeSoundAnimation::animationWithFramesWithSounds({"two/f02.jpg", "one/f01.jpg"}, {});
    EXPECT_EQ(a->imagesFolderName(), "upgrade");
    EXPECT_EQ(a->images()[0], folderPath("two") + "/f02.jpg");
    start(a);
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_EQ(tick(), 1);
}

using PaperBagAnimationTest = KindFixture;

TEST_F(PaperBagAnimationTest, JumpsAtFrameNineAndRepeatsOnRequest) {
    makeFolder("bag", 12, "jpg");
    auto a = PaperBagAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds("bag", {}, {}, {});
    // Both repeat frames lie past the last index, 11, so the first run goes straight through to
    // the jump at frame 9.
    a->setRepeatStartFrame(20);
    a->setRepeatEndFrame(30);
    a->setRepeateSoundFrameStart(5);
    a->setVariableRepeatCount(1);
    a->setPaperBagSound(SoundAnimation::getSoundPath("rustle"));
    a->setPaperBagSoundJumpBackUp(SoundAnimation::getSoundPath("hop"));
    start(a);
    runTicks(8);
    EXPECT_EQ(m_probe->jumps, 0);
    runTicks(1);
    EXPECT_EQ(m_probe->jumps, 1);

    a->setCurrentFrame(1);
    a->doPaperBagRepeat(); // well before the repeat sound frame: the sound only
    EXPECT_EQ(a->currentFrame(), 1);
    a->setCurrentFrame(3);
    a->doPaperBagRepeat(); // within three frames of it: nothing
    a->setCurrentFrame(7);
    a->doPaperBagRepeat(); // past it: back to just after it
    EXPECT_EQ(a->currentFrame(), 6);
    // The three calls leave two sounds: the first and the third rustle, the middle one is silent.
    // With the repeat sound at frame 5, the third call moves the index from 7 to 5 + 1 = 6.
    EXPECT_EQ(heard(), (std::vector<std::string>{"rustle", "rustle"}));

    a->setJumpBackUpMode(true);
    a->play(m_view);
    // In this mode play starts on the jump frame, 9, with its own sound, and uses the mode up, so
    // a later play is an ordinary one unless it is set again.
    EXPECT_EQ(shownIndex(), 9);
    EXPECT_FALSE(a->jumpBackUpMode());
    EXPECT_EQ(heard().back(), "hop");
}

} // namespace

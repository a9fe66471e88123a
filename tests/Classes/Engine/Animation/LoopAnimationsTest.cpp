// The looping kinds: random and endless span repeats, swipe loops, petting, and the kinds that
// steer their own frame index.
#include <set>

#include "AnimationTestSupport.h"
#include "Classes/Engine/Animation/DragAnimation.h"
#include "Classes/Engine/Animation/InfiniteAnimation.h"
#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Engine/Animation/NasalSignalListenAnimation.h"
#include "Classes/Engine/Animation/PettingAnimation.h"
#include "Classes/Engine/Animation/RandomRepeatedAnimation.h"
#include "Classes/Engine/Animation/SwipeLoopAnimation.h"

using namespace animtest;

namespace {

// Shared base of the looping tests; the aliases below only give each kind its own suite name.
class LoopFixture : public AnimationFixture {
protected:
    // The frames shown by the next n ticks (-1: nothing new drawn).
    std::vector<int> ticks(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            // Clearing the view first tells a frame drawn again from one merely left on screen: a
            // tick that draws nothing then reads -1 instead of the old index.
            m_view->setImage(nullptr);
            out.push_back(tick());
        }
        return out;
    }
    template <class T> void start(const std::shared_ptr<T>& a) {
        // The delegate must be in place before play(), which shows the first frame at once and may
        // ask for a sound in the same call.
        a->setDelegate(m_probe);
        a->play(m_view);
    }
    // Reduces a full sound path to the bare name the test passed in, dropping folder and
    // extension.
    std::string soundName(const std::string& path) const {
        return pf::deletingPathExtension(pf::lastPathComponent(path));
    }
    std::shared_ptr<ProbeDelegate> m_probe = std::make_shared<ProbeDelegate>();
};

using InfiniteRepeatedAnimationTest = LoopFixture;

TEST_F(InfiniteRepeatedAnimationTest, LoopsItsSpanUntilToldToStopThenEnds) {
    makeFolder("poke", 10, "jpg");
    auto a = std::make_shared<InfiniteRepeatedAnimation>();
    a->initWithFolderWithSounds("poke", {});
    a->setRepeatStartFrame(5);
    a->setRepeatEndFrame(6);
    // Counts far beyond what the test runs, so that leaving the span can only come from the stop
    // request.
    a->setMinRepeatCount(10000);
    a->setVariableRepeatCount(10000);
    start(a);
    std::vector<int> shown{shownIndex()};
    for (int f : ticks(11))
        shown.push_back(f);
    // Twelve values: the frame shown by play() and eleven ticks. The span 5, 6 starts over after
    // each 6.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 5, 6, 5, 6, 5}));

    a->setStopLooping(true);
    // The stop does not cut the pass short. Frame 5 was on screen, so 6 still completes the span
    // before 7, 8 and 9 run out.
    EXPECT_EQ(ticks(4), (std::vector<int>{6, 7, 8, 9}));
    const double last = clock().now();
    runFor(0.1);
    // The end comes two ticks after the last frame here, 0.2 s, so after the first 0.1 s the
    // delegate must not have heard of it yet.
    EXPECT_EQ(m_probe->finished, 0);
    runFor(0.1);
    ASSERT_EQ(m_probe->finished, 1);
    EXPECT_NEAR(m_probe->finishTimes[0] - last, 0.2, 1e-6);

    // A new run clears the stop.
    a->play(m_view);
    EXPECT_FALSE(a->stopLooping());
}

using RandomRepeatedAnimationTest = LoopFixture;

TEST_F(RandomRepeatedAnimationTest, PlaysItsSpanTheChosenNumberOfTimesWithItsSoundSets) {
    makeFolder("bounce", 6, "jpg");
    auto a = RandomRepeatedAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(
        "bounce", {"start"}, {"again"}, {"end"});
    // This kind starts with no sound frame at all, so the start sound needs the explicit frame 0
    // set next.
    EXPECT_EQ(a->soundFrameStart(), -1);
    a->setSoundFrameStart(0);
    a->setRepeatStartFrame(2);
    a->setRepeatEndFrame(3);
    a->setRepeateSoundFrameStart(2);
    a->setEndedSoundFrameStart(4);
    a->setMinRepeatCount(2);
    // A variable count of 1 leaves a single possible random value, which makes the number of
    // passes fixed: the span 2, 3 plays exactly twice.
    a->setVariableRepeatCount(1);
    start(a);
    std::vector<int> shown{shownIndex()};
    for (int f : ticks(8))
        shown.push_back(f);
    // The closing -1 is the tick that ends the run; it draws nothing.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 2, 3, 4, 5, -1}));
    EXPECT_EQ(m_probe->finished, 1);
    std::vector<std::string> names;
    for (const auto& s : m_probe->sounds)
        names.push_back(soundName(s));
    // The repeat sound is asked for on each pass through frame 2, hence twice, while the start and
    // end sounds are heard once each.
    EXPECT_EQ(names, (std::vector<std::string>{"start", "again", "again", "end"}));
}

TEST_F(RandomRepeatedAnimationTest, ZeroVariableCountOrEmptySetsNeverDivideByZero) {
    makeFolder("bounce", 6, "jpg");
    auto a =
        RandomRepeatedAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds("bounce", {}, {}, {});
    a->setSoundFrameStart(0);
    a->setRepeatStartFrame(1);
    a->setRepeatEndFrame(2);
    a->setRepeateSoundFrameStart(1);
    a->setEndedSoundFrameStart(3);
    a->setMinRepeatCount(3);
    a->setVariableRepeatCount(0);
    start(a);
    // With no variable part the value is one below the minimum of 3. The zero is reported by a
    // single warning and the run still ends normally.
    EXPECT_EQ(a->randomRepeatCount(), 2);
    runFor(2.0);
    EXPECT_EQ(m_probe->finished, 1);
    EXPECT_TRUE(m_probe->sounds.empty());
    EXPECT_EQ(warningsContaining("variableRepeatCount"), 1);
}

using SwipeLoopAnimationTest = LoopFixture;

TEST_F(SwipeLoopAnimationTest, SoundsEveryOtherLoopFromTheFirstThenTheSecondHalf) {
    makeFolder("swipe", 7, "jpg");
    // Five sounds split into a first half of two, s0 and s1, and a second half of three, since 5 /
    // 2 rounds down to 2.
    auto a = SwipeLoopAnimation::animationWithFolderWithSounds("swipe", {"s0", "s1", "s2", "s3", "s4"});
    a->setLoopStartFrame(1);
    a->setLoopEndFrame(4);
    a->setRepeatSoundStartFrame(2);
    start(a);
    std::vector<std::pair<int, std::string>> heard;
    for (int i = 0; i < 40 && a->swipeCount() < 7; ++i) {
        // The request to loop has to be renewed during the run, otherwise the animation leaves the
        // span and plays out. The limit of 40 ticks keeps a broken loop count from hanging the
        // test.
        a->setShouldLoop(true);
        const std::size_t before = m_probe->sounds.size();
        runFor(0.1);
        if (m_probe->sounds.size() > before)
            heard.emplace_back(a->swipeCount(), soundName(m_probe->sounds.back()));
    }
    ASSERT_EQ(heard.size(), 4u); // the first pass and loops 2, 4 and 6
    EXPECT_EQ(heard[0].first, 0);
    EXPECT_EQ(heard[3].first, 6);
    const std::set<std::string> first{"s0", "s1"}, second{"s2", "s3", "s4"};
    EXPECT_TRUE(first.count(heard[0].second) && first.count(heard[1].second));
    // Within a half the sounds do not repeat until it is used up, so the two picks from the
    // two-sound half must differ.
    EXPECT_NE(heard[0].second, heard[1].second);
    EXPECT_TRUE(second.count(heard[2].second) && second.count(heard[3].second));

    // Not re-armed: the run goes on through its last frames and ends.
    a->checkIfBetweenOtherAnimation(*std::make_shared<SoundAnimation>());
    EXPECT_FALSE(a->shouldLoop());
    runFor(1.0);
    EXPECT_EQ(m_probe->finished, 1);
}

TEST_F(SwipeLoopAnimationTest, FewerThanTwoSoundsAllGoToTheSecondHalf) {
    makeFolder("swipe", 4, "jpg");
    // One sound split in two gives a first half of 1 / 2 = 0 entries. The single pass made here
    // draws from that empty half, so the delegate is asked for nothing.
    auto a = SwipeLoopAnimation::animationWithFolderWithSound("swipe", "only");
    a->setRepeatSoundStartFrame(1);
    start(a);
    runFor(0.5);
    EXPECT_TRUE(m_probe->sounds.empty()); // the first half is empty: nothing is picked from it
}

using PettingAnimationTest = LoopFixture;

TEST_F(PettingAnimationTest, LoopIsReArmedOnlyAfterTheFirstNineFramesOfTheSpan) {
    makeFolder("stroke", 30, "jpg");
    auto a = PettingAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds(
        "stroke", {std::nullopt}, {"p1", "p2", "p3"}, {std::nullopt});
    a->setLoopStartFrame(2);
    a->setLoopEndFrame(21);
    a->setSoundFrameStart(0);
    a->setRepeateSoundFrameStart(2);
    a->setEndedSoundFrameStart(22);
    start(a);
    ticks(4); // shown 4; index 5 next
    // Too early: index 5 lies within the first nine frames of a span that starts at 2. The next
    // tick plays on and drops the request.
    a->setShouldLoop(true);
    EXPECT_EQ(ticks(1), (std::vector<int>{5}));
    EXPECT_FALSE(a->shouldLoop());
    ticks(8); // shown 13
    // Late enough now, so the request is kept until index 21. The loop end frame itself is not
    // shown when looping: 20 is followed by 2.
    a->setShouldLoop(true);
    EXPECT_EQ(ticks(7), (std::vector<int>{14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(ticks(3), (std::vector<int>{2, 3, 4})); // index 21 goes back to 2
    EXPECT_EQ(a->swipeCount(), 1);
    EXPECT_TRUE(a->smileMode());
    // The repeat sound at frame 2, twice; the start and end sets hold only the null marker.
    ASSERT_EQ(m_probe->sounds.size(), 2u);
    const std::set<std::string> repeat{"p1", "p2", "p3"};
    EXPECT_TRUE(repeat.count(soundName(m_probe->sounds[1])));
    // With no new request the second pass runs past the span to the end, and the end set's null
    // marker adds no sound.
    runFor(3.0);
    EXPECT_EQ(m_probe->sounds.size(), 2u);
    EXPECT_EQ(m_probe->finished, 1);
}

TEST_F(PettingAnimationTest, StopJumpsToAnEndingAndSmileFramesReplaceTheLoop) {
    makeFolder("stroke", 70, "jpg");
    auto a = PettingAnimation::animationWithFolderWithStartSoundsWithRepeatSoundsWithEndSounds("stroke", {}, {}, {});
    a->setLoopStartFrame(2);
    a->setLoopEndFrame(30);
    start(a);
    ticks(5); // shown 5
    // A stop asked for early is held back rather than dropped. Frames go on to 11, and when index
    // 12 is due the run jumps to the loop end frame, 30, and the flag clears.
    a->stopAnimation();
    ticks(6); // index below 12: the stop stays pending
    EXPECT_TRUE(a->shouldStop());
    EXPECT_EQ(ticks(3), (std::vector<int>{30, 31, 32})); // at 12: to the loop end
    EXPECT_FALSE(a->shouldStop());

    a->play(m_view);
    ticks(14);
    // Asked for when index 15 is due, the stop takes the other ending: it jumps at once to frame
    // 64, six frames before the end of the 70.
    a->stopAnimation();
    EXPECT_EQ(ticks(2), (std::vector<int>{64, 65}));

    // In smile mode frames from 25 on come from the smile set where it has them.
    const auto smile = makeFolder("smile", 2, "jpg");
    // The set gets a single image, so it can stand in for index 25 alone; index 26 falls back to
    // the animation's own frame.
    a->setImagesSimileRepeat({smile[1]});
    a->play(m_view);
    ticks(29); // shown 29
    // Frame 29 is on screen, past the early part of the span, so the request survives to index 30
    // and sends the run back to 2.
    a->setShouldLoop(true);
    ticks(1);  // 30 -> back to 2, smile on
    ticks(22); // shown 24
    // The smile set's only frame was written with colour index 1.
    EXPECT_EQ(ticks(2), (std::vector<int>{1, 26}));
}

using NasalSignalListenAnimationTest = LoopFixture;

TEST_F(NasalSignalListenAnimationTest, RestsOnFrameZeroBetweenSignals) {
    makeFolder("nasal", 4, "jpg");
    auto a = makeAnimation<NasalSignalListenAnimation>("nasal", {}, false);
    start(a);
    std::vector<int> shown{shownIndex()};
    for (int f : ticks(80))
        shown.push_back(f);
    // Builds the 81 expected values: 20 rests on frame 0, one signal of frames 1 to 3, 50 more
    // rests and a second signal make 76, and the resize fills the last five with rests.
    auto expected = std::vector<int>(20, 0);
    for (int f : {1, 2, 3})
        expected.push_back(f);
    expected.insert(expected.end(), 50, 0);
    for (int f : {1, 2, 3})
        expected.push_back(f);
    expected.resize(shown.size(), 0);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(m_probe->finished, 0);

    a->setLongerPauseBeforeSignalOnStart(true);
    a->play(m_view);
    // The longer pause is worked into the counter when play() starts, and the flag is used up by
    // it, so a later run needs it set again.
    EXPECT_EQ(a->startFrameCounter(), 49);
    EXPECT_FALSE(a->longerPauseBeforeSignalOnStart());
}

using InfiniteAnimationTest = LoopFixture;

TEST_F(InfiniteAnimationTest, LaterPassesRestartAtTheRestartFrame) {
    makeFolder("idle", 4, "jpg");
    auto a = makeAnimation<InfiniteAnimation>("idle", {}, false);
    a->setRepeatFrameRestart(2);
    start(a);
    std::vector<int> shown{shownIndex()};
    for (int f : ticks(7))
        shown.push_back(f);
    // Only the first pass includes frames 0 and 1; after frame 3 the run returns to 2 each time.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 2, 3, 2, 3}));
}

using DragAnimationTest = LoopFixture;

TEST_F(DragAnimationTest, AdvancesUpToTheAllowedFrameAndHolds) {
    makeFolder("drag", 5, "jpg");
    auto a = makeAnimation<DragAnimation>("drag", {}, false);
    a->setMaxAllowedFrameIndex(2);
    start(a);
    // Since the view is cleared before each tick, the repeated 2 shows that the held frame is
    // drawn again each time.
    EXPECT_EQ(ticks(4), (std::vector<int>{1, 2, 2, 2}));
    a->setMaxAllowedFrameIndex(10);
    // The limit is clamped to the last index, 5 - 1 = 4, so later ticks cannot run past the frame
    // list.
    EXPECT_EQ(a->maxAllowedFrameIndex(), 4);
    EXPECT_EQ(ticks(4), (std::vector<int>{3, 4, 4, 4}));
    // A negative limit is the way out of the hold: the run ends and the delegate hears of it once.
    a->setMaxAllowedFrameIndex(-1);
    runFor(1.0);
    EXPECT_EQ(m_probe->finished, 1);
}

} // namespace

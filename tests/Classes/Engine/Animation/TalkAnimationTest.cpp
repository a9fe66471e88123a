/*
 * Checks how loudness moves a talking mouth. Two tables first pin the plain mapping from a level
 * to a frame; the fixture tests then run whole animations whose levels are set by hand, measured
 * from a WAV file or measured from a player buffer. In those runs the picture folder must exist
 * before init, which loads its frames, and levels or sources must be set before play, which
 * already shows the frame of the first level. After that one level is used per tick of 0.1 s on
 * the test clock, so frames and finish times can be worked out exactly.
 */
#include <set>
#include <thread>

#include "AnimationTestSupport.h"
#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"
#include "Classes/Engine/Animation/TalkAnimationFromBufferChatScript.h"
#include "Classes/Engine/Animation/TalkAnimationFromFile.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "support/CaseName.h"

using namespace animtest;

namespace {

// Level -> frame; lo..hi is the allowed range (a random pick when lo < hi).
struct LevelCase {
    int level;
    int lo, hi;
};
// gtest prints a failing parameter through this operator; without it the struct would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const LevelCase& c) {
    return os << "level " << c.level;
}
class TalkAnimationLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(TalkAnimationLevelTest, LoudnessPicksTheFrame) {
    TalkAnimation talk;
    std::set<int> seen;
    // Many draws are needed because quiet levels pick at random. The distinct frames must number
    // hi - lo + 1, so each frame of the range has to turn up; with four even choices, 200 draws
    // practically cannot miss one. For a fixed level the same sum demands a single frame.
    for (int i = 0; i < 200; ++i) {
        const int f = talk.getTalkAnimIndexFromAudioVal(GetParam().level);
        EXPECT_GE(f, GetParam().lo);
        EXPECT_LE(f, GetParam().hi);
        seen.insert(f);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), GetParam().hi - GetParam().lo + 1);
}

// Levels up to 3999, -1 included, give a random frame from 1 to 4. From 4096 on the frame is the
// level divided by 1024, rounded down: 10023 / 1024 is 9.8 and gives 9, 10240 gives 10. Higher up
// the steps are wider, as 31 * 1024 gives just 14, and 200000 stays at the last frame, 15.
INSTANTIATE_TEST_SUITE_P(Table, TalkAnimationLevelTest,
                         ::testing::Values(LevelCase{-1, 1, 4}, LevelCase{0, 1, 4}, LevelCase{3 * 1024, 1, 4},
                                           LevelCase{3999, 1, 4}, LevelCase{4 * 1024, 4, 4}, LevelCase{10023, 9, 9},
                                           LevelCase{10 * 1024, 10, 10}, LevelCase{31 * 1024, 14, 14},
                                           LevelCase{200000, 15, 15}),
                         [](const auto& info) {
                             // Test names must be unique within the suite, and the level alone
                             // makes the name, so a level can stand in this table once.
                             const auto& p = info.param;
                             return corvo::test::caseName("level", p.level);
                         });

struct ChatCase {
    int mode, level, frame;
};
std::ostream& operator<<(std::ostream& os, const ChatCase& c) {
    return os << "mode " << c.mode << ", level " << c.level;
}
class TalkAnimationFromBufferChatScriptTest : public ::testing::TestWithParam<ChatCase> {};

TEST_P(TalkAnimationFromBufferChatScriptTest, QuietIsFrameZeroAndTheStepFollowsTheMode) {
    TalkAnimationFromBufferChatScript talk;
    // The mode has to be set before the lookup, since it decides how wide a step of loudness is.
    talk.setMaxTalkFrameMode(GetParam().mode);
    EXPECT_EQ(talk.getTalkAnimIndexFromAudioVal(GetParam().level), GetParam().frame);
}

// Sizes below 500 are quiet, whatever the sign. In mode 0 a step is 4000 wide: 500 to 4499 gives 1
// and 4500 gives 2. In mode 6 a size of 6499 still gives 1, where mode 0's step would give 2, so
// the step there is wider. The result stops at 15.
INSTANTIATE_TEST_SUITE_P(Table, TalkAnimationFromBufferChatScriptTest,
                         ::testing::Values(ChatCase{0, 499, 0}, ChatCase{0, -499, 0}, ChatCase{0, 500, 1},
                                           ChatCase{0, 4499, 1}, ChatCase{0, 4500, 2}, ChatCase{3, 6500, 2},
                                           ChatCase{6, -6499, 1}, ChatCase{7, 6500, 2}, ChatCase{0, 999999, 15}),
                         [](const auto& info) {
                             // The name needs the mode as well, because 6500 is tried under modes
                             // 3 and 7 and the names would clash.
                             const auto& p = info.param;
                             return corvo::test::caseName("mode", p.mode, "level", p.level);
                         });

class TalkAnimationTest : public AnimationFixture {
protected:
    // Clearing the picture first proves that a tick really draws: a repeated 0 in a result is a
    // new drawing, not a leftover.
    std::vector<int> ticks(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            m_view->setImage(nullptr);
            out.push_back(tick());
        }
        return out;
    }
    // A WAV file of the sound name in the storage folder: loud (a square wave of 8000) for the
    // first tenths, then silence.
    void writeSound(const std::string& name, double seconds, int loudTenths) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * appSampleRate()), 0);
        const std::size_t loud = static_cast<std::size_t>(loudTenths * appSampleRate() / 10);
        // The sign flips every 20 samples, so the wave swings between -8000 and 8000 and its peak
        // is the same in each loud tenth. The second bound keeps a loud part longer than the sound
        // inside the buffer.
        for (std::size_t i = 0; i < loud && i < samples.size(); ++i)
            samples[i] = (i / 20) % 2 ? 8000 : -8000;
        // A fatal assertion leaves just this helper, which is why it returns void; the calling
        // test would run on and fail at its own checks.
        ASSERT_TRUE(pf::writeFileAtomically(
            SoundAnimation::getSoundPath(name),
            AQPlayerBuffer::getWAVDataForBufferWithLen(samples.data(), static_cast<int>(samples.size()))));
    }
    std::shared_ptr<ProbeDelegate> m_probe = std::make_shared<ProbeDelegate>();
};

TEST_F(TalkAnimationTest, ChunksAreCopiedWithTheRepeatedTail) {
    TalkAnimation talk;
    const int levels[] = {1, 2, 3};
    talk.setAudioChunksCountChunksToRepeatAtEnd(levels, 3, 2);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int>{1, 2, 3, 2, 3}));
    // The tail cannot be longer than the list: asking for 7 of 3 levels repeats all three once.
    talk.setAudioChunksCountChunksToRepeatAtEnd(levels, 3, 7);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    const int unmeasured[] = {-1};
    // A count of 0 still leaves one entry, -1, so the list is not empty.
    talk.setAudioChunksCountChunksToRepeatAtEnd(unmeasured, 0, 0);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int>{-1}));
}

TEST_F(TalkAnimationTest, FollowsTheLevelsThenRestsOnFrameZero) {
    makeFolder("talk", 16, "jpg");
    auto talk = std::make_shared<TalkAnimation>();
    talk->init();
    EXPECT_EQ(talk->imagesFolderName(), "talk");
    EXPECT_EQ(talk->frameCount(), 16);
    EXPECT_EQ(talk->repeatCount(), 0);
    // The processor delivers on its own thread.
    std::thread input([&] {
        const int levels[] = {4 * 1024, 10 * 1024, 31 * 1024};
        talk->setAudioChunksCountChunksToRepeatAtEnd(levels, 3, 0);
    });
    // Joining before play makes sure the levels are in place, so the frames below do not depend on
    // thread timing.
    input.join();
    talk->setDelegate(m_probe);
    talk->play(m_view);
    EXPECT_EQ(shownIndex(), 4);
    // Play used up the first level, so the ticks show the other two and then rest on 0. Running
    // out differs from a quiet level, which would pick a frame from 1 to 4.
    EXPECT_EQ(ticks(5), (std::vector<int>{10, 14, 0, 0, 0}));
    EXPECT_TRUE(talk->isTalkAnimationOutOfSoundBins());
    runFor(3);
    // A repeat count of 0 means no end: three seconds after the levels ran out no finish has been
    // reported.
    EXPECT_EQ(m_probe->finished, 0);

    // A new play starts the levels again.
    talk->play(m_view);
    EXPECT_EQ(shownIndex(), 4);
    talk->resetTalkAnimation();
    EXPECT_EQ(talk->totalFramesPlayed(), 0);
}

TEST_F(TalkAnimationTest, FileLevelsMoveTheMouthThenTheRunEnds) {
    makeFolder("talk", 16, "jpg");
    // The sound is 1.05 s long so that a part of a tenth is left over. It is dropped: ten whole
    // tenths are measured, the first five of them loud.
    writeSound("hello", 1.05, 5);
    auto talk = std::make_shared<TalkAnimationFromFile>();
    talk->init();
    talk->setSoundFilenames({"hello"});
    talk->setNewSounds({SoundAnimation::getSoundPath("hello")});
    talk->setDelegate(m_probe);
    const double t0 = clock().now();
    talk->play(m_view);
    ASSERT_TRUE(talk->audioChunks());
    auto levels = *talk->audioChunks();
    ASSERT_EQ(levels.size(), 13u); // 10 measured tenths and 3 zeros
    // A peak of 8000 falls in bin 7, as 8000 / 1024 is 7.8, and the stored level is the bottom of
    // that bin, 7168.
    EXPECT_EQ(levels[0], 7 * 1024);
    EXPECT_EQ(levels[4], 7 * 1024);
    EXPECT_EQ(levels[5], 0);
    EXPECT_EQ(levels[12], 0);

    std::vector<int> shown{shownIndex()};
    for (int f : ticks(12))
        shown.push_back(f);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 5), std::vector<int>(5, 7));
    // The silent tenths and the added zeros pick among frames 1 to 4 at random, so just the range
    // can be checked.
    for (std::size_t i = 5; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], 1);
        EXPECT_LE(shown[i], 4);
    }
    runTicks(2);
    ASSERT_EQ(m_probe->finished, 1);
    // Thirteen levels are shown from 0 to 1.2 s, and the finish is reported on the fourteenth
    // tick, at 1.4 s. Unlike the plain talk animation, the file kind does end.
    EXPECT_NEAR(m_probe->finishTimes[0] - t0, 1.4, 1e-6);
}

TEST_F(TalkAnimationTest, UnreadableSoundLeavesTheLevelsAndIsLoggedOnce) {
    makeFolder("talk", 4, "jpg");
    auto talk = std::make_shared<TalkAnimationFromFile>();
    talk->init();
    talk->setNewSounds({SoundAnimation::getSoundPath("absent")});
    talk->setDelegate(m_probe);
    talk->play(m_view);
    // The second play meets the same missing file, yet the warning count below must stay at one.
    talk->play(m_view);
    EXPECT_EQ(talk->audioChunks(), nullptr);
    EXPECT_EQ(warningsContaining("absent"), 1);
    runTicks(2);
    // With no levels at all the run must still end, so whoever waits for the finish is not left
    // hanging.
    EXPECT_EQ(m_probe->finished, 1);
    std::vector<std::int16_t> none;
    EXPECT_EQ(TalkAnimationFromFile::readAudioFromFileWithBuffer(SoundAnimation::getSoundPath("absent"), none), 0);
}

// Answers the buffer source message, as the game screen does.
class BufferProbe : public ProbeDelegate {
public:
    // The animation depends on this answer before it hands over a source. It is what sets this
    // probe apart from the plain one used at the end of the test below.
    bool answersAnimationPlayAQPlayerFile() const override { return true; }
    void animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& source) override { sources.push_back(source); }
    std::vector<std::shared_ptr<AQPlayerFile>> sources;
};

TEST_F(TalkAnimationTest, BufferAnimationHandsItsSourceToTheDelegateAndWaitsForIt) {
    makeFolder("talk", 16, "jpg");
    // Half a second of samples makes five tenths, all at 8000.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(appSampleRate() / 2), 8000);
    auto buffer = AQPlayerBuffer::initWithAudioWithLength(samples.data(), static_cast<int>(samples.size()));
    auto probe = std::make_shared<BufferProbe>();
    auto talk = std::make_shared<TalkAnimationFromBuffer>();
    talk->init();
    talk->setPlayerBuffer(buffer);
    talk->setDelegate(probe);
    talk->setWaitForSoundSync(true);
    talk->play(m_view);
    ASSERT_EQ(probe->sources.size(), 1u);
    // Comparing the pointers shows that the delegate receives the same buffer object, not a copy.
    EXPECT_EQ(probe->sources[0], buffer);
    EXPECT_TRUE(talk->waitingForSoundSync());
    ASSERT_TRUE(talk->audioChunks());
    EXPECT_EQ(talk->audioChunks()->size(), 8u); // 5 tenths and 3 zeros
    EXPECT_EQ(shownIndex(), 7);                 // 8000 sits in bin 7
    runTicks(3);
    EXPECT_EQ(talk->totalFramesPlayed(), 1); // held until the player starts
    talk->doSoundSyncWithTimeInterval(clock().now());
    runTicks(1);
    EXPECT_EQ(talk->totalFramesPlayed(), 3); // the frame due while waiting follows at once

    // A delegate that does not take sources gets nothing and the animation does not wait.
    auto silent = std::make_shared<TalkAnimationFromBuffer>();
    silent->init();
    silent->setPlayerBuffer(buffer);
    silent->setDelegate(m_probe);
    silent->setWaitForSoundSync(true);
    silent->play(m_view);
    EXPECT_FALSE(silent->waitingForSoundSync());
}

} // namespace

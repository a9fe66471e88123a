/*
 * Drives the processor that turns a recorded utterance into the spoken answer, using generated
 * signals instead of a microphone. Buffers go in through processInput, which measures the room,
 * notices the start of talk and ends the take after enough silence; finishUtterance then completes
 * the answer and readOutput hands it over as 16-bit samples. Some tests call buildRepetition
 * alone, to compare the output's length before and after it. Random choices are tied to seeds, so
 * a test either repeats one outcome or walks through many seeds to see the possible ones.
 */
#include "Classes/Engine/Audio/SoundProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Platform/Audio/SyntheticSound.h"
#include "support/CaseName.h"

namespace corvo::test {
namespace {

constexpr int kSoundProcessingRate = 22050;
// About a tenth of a second at 22050 Hz, so five silent buffers are roughly half a second.
constexpr int kSoundProcessingBuffer = 2206;

// Keeps its own copy of the levels, so a test can look at them long after the call.
class FakeReceiver : public SoundChunkReceiver {
public:
    void setAudioChunksCountChunksToRepeatAtEnd(const int* levels, int count, int repeat) override {
        ++calls;
        lastCount = count;
        lastRepeat = repeat;
        lastLevels.assign(levels, levels + count);
    }
    int calls = 0;
    int lastCount = -1;
    int lastRepeat = -1;
    std::vector<int> lastLevels;
};

class SoundProcessingTest : public AudioTestEnv {
protected:
    // The capacity is given in samples, so the default 15 s makes room for 330750. The fixed seed
    // keeps a test repeatable unless it sets another one.
    std::unique_ptr<SoundProcessing> make(int seconds = 15) {
        auto sp = std::make_unique<SoundProcessing>(seconds * kSoundProcessingRate, 2048);
        sp->setRandomSeed(1);
        return sp;
    }
    // Hands the samples over in recorder buffers, stopping once the utterance has ended.
    static void feed(SoundProcessing& sp, const Samples& s) {
        // The last piece may be shorter: 5000 samples go over as 2206, 2206 and 588.
        for (std::size_t pos = 0; pos < s.size() && !sp.utteranceFinished(); pos += kSoundProcessingBuffer)
            sp.processInput(s.data() + pos, int(std::min<std::size_t>(kSoundProcessingBuffer, s.size() - pos)));
    }
    static Samples buffer(int value) { return Samples(kSoundProcessingBuffer, std::int16_t(value)); }
    // Offers room for the full capacity, then shrinks to the count readOutput reports, so an empty
    // result means that there was no answer.
    static Samples answer(SoundProcessing& sp) {
        Samples out(std::size_t(sp.sampleCapacity()));
        out.resize(std::size_t(sp.readOutput(out.data(), 0, int(out.size()))));
        return out;
    }
    // Whether the answer's last samples are the phrase in the slot, under the tremolo.
    static bool endsWithPhrase(const SoundProcessing& sp, int slot) {
        // An empty slot, or a phrase longer than the whole answer, cannot be its ending.
        const int len = sp.phraseLength(slot);
        if (len == 0 || len > sp.outputCount())
            return false;
        const float* out = sp.outputSamples();
        const float* p = sp.phrase(slot);
        // Every 97th sample is enough to tell phrases apart. The tremolo's phase follows the
        // position i in the whole answer, not the position j in the phrase, so the gain, between
        // 0.4 and 1.0, must be worked out from i.
        for (int j = 0; j < len; j += 97) {
            const int i = sp.outputCount() - len + j;
            const double tremolo = 0.7 + 0.3 * std::sin(double(i) * 125.0 * M_PI / kSoundProcessingRate); // 62.5 Hz
            if (std::fabs(out[i] - p[j] * tremolo) > 1e-5)
                return false;
        }
        return true;
    }
    // Gives the lowest of the three slots whose phrase matches the ending, or -1 when none does.
    static int appendedSlot(const SoundProcessing& sp) {
        for (int s = 0; s < 3; ++s)
            if (endsWithPhrase(sp, s))
                return s;
        return -1;
    }
    // Two loud parts with a pause between them: the take is split at the pause.
    static Samples twoPartTake(double secondPartHz = 330) {
        // The leading silence lets the room be measured as quiet. The pause of 0.3 s is about
        // three buffers, too short to end the take, while the six silent buffers at the end hold
        // at least five full ones even when the tone stops in the middle of a buffer.
        return concat({silence(kSoundProcessingBuffer * 2), tone(std::size_t(1.2 * kSoundProcessingRate), 220, 12000),
                       silence(std::size_t(0.3 * kSoundProcessingRate)),
                       tone(std::size_t(1.2 * kSoundProcessingRate), secondPartHz, 12000),
                       silence(kSoundProcessingBuffer * 6)});
    }
    static Samples steadyTake(double seconds) {
        return concat({silence(kSoundProcessingBuffer * 2),
                       tone(std::size_t(seconds * kSoundProcessingRate), 200, 12000),
                       silence(kSoundProcessingBuffer * 6)});
    }
};

TEST_F(SoundProcessingTest, NoiseFloorIsTheMeanOfQuietPeaksAndSurvivesAReset) {
    auto sp = make();
    for (int peak : {300, 600, 900})
        sp->processInput(buffer(peak).data(), kSoundProcessingBuffer);
    // (300 + 600 + 900) / 3 = 600. After reset(true) the old peaks still count, so one silent
    // buffer only lowers the mean to 1800 / 4 = 450 instead of replacing it.
    EXPECT_EQ(sp->noiseFloor(), 600);
    EXPECT_FALSE(sp->talkStarted());
    sp->reset(true);
    sp->processInput(buffer(0).data(), kSoundProcessingBuffer);
    EXPECT_EQ(sp->noiseFloor(), (300 + 600 + 900 + 0) / 4);
}

// The first buffer holds the constant value floor. In the second one, loud samples are raised to
// value and the others swing between plus and minus background.
struct TalkCase {
    int floor, loud, value, background;
    bool starts;
};

class SoundProcessingTalkStartTest : public SoundProcessingTest, public ::testing::WithParamInterface<TalkCase> {};

TEST_P(SoundProcessingTalkStartTest, StartsOnlyAboveTheThreshold) {
    const auto c = GetParam();
    auto sp = make();
    sp->processInput(buffer(c.floor).data(), kSoundProcessingBuffer); // the first buffer measures the room
    ASSERT_EQ(sp->noiseFloor(), c.floor);
    Samples x(kSoundProcessingBuffer);
    for (int i = 0; i < kSoundProcessingBuffer; ++i)
        x[std::size_t(i)] = std::int16_t(i % 2 ? c.background : -c.background);
    // Loud samples stand 50 apart, so the largest count, 40, ends at index 1950 and still fits in
    // the buffer.
    for (int i = 0; i < c.loud; ++i)
        x[std::size_t(i * 50)] = std::int16_t(c.value);
    sp->processInput(x.data(), kSoundProcessingBuffer);
    EXPECT_EQ(sp->talkStarted(), c.starts);
}

// The threshold is the larger of floor + 2000 and 1.3 x floor. For a floor of 1000 that is 3000
// and not 1300; for 10000 it is 13000, so 12999 fails although it lies above 12000. For 28000 it
// would be 36400, which no 16-bit sample can reach.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, SoundProcessingTalkStartTest,
    ::testing::Values(TalkCase{0, 20, 2001, 100, false},   // exactly 20 above: no
                      TalkCase{0, 21, 2001, 100, true},    // more than 20
                      TalkCase{0, 21, 2000, 100, false},   // at the threshold is not above
                      TalkCase{0, 21, 2001, 0, false},     // too little sound overall
                      TalkCase{1000, 21, 3001, 100, true}, // floor + 2000
                      TalkCase{1000, 21, 3000, 100, false}, TalkCase{10000, 21, 13001, 100, true}, // 1.3 x floor
                      TalkCase{10000, 21, 12999, 100, false}, TalkCase{28000, 40, 32767, 100, false}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName("floor", p.floor, "loud", p.loud, "value", p.value, "background", p.background);
    }); // above 16 bits: never

// As in the talk cases, floor sets the room, and loud samples of height value are put into
// otherwise silent buffers.
struct SilenceCase {
    int floor, loud, value;
    bool ends;
};

class SoundProcessingSilenceTest : public SoundProcessingTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SoundProcessingSilenceTest, FiveSilentBuffersEndTheTake) {
    const auto c = GetParam();
    auto sp = make();
    sp->processInput(buffer(c.floor).data(), kSoundProcessingBuffer);
    // A peak of 16000 clears even the start threshold of the loudest room in the cases, 13000 for
    // a floor of 10000; a take has to be running before silence can end it.
    const Samples speech = tone(kSoundProcessingBuffer, 300, 16000);
    sp->processInput(speech.data(), kSoundProcessingBuffer);
    ASSERT_TRUE(sp->talkStarted());
    Samples x(kSoundProcessingBuffer, 0);
    for (int i = 0; i < c.loud; ++i)
        x[std::size_t(i * 50)] = std::int16_t(c.value);
    for (int i = 0; i < 5; ++i)
        sp->processInput(x.data(), kSoundProcessingBuffer);
    EXPECT_EQ(sp->utteranceFinished(), c.ends);
}

// The silence threshold is the larger of floor + 1000 and 1.2 x floor: 3000 for a floor of 2000,
// and 12000 for 10000. It lies below the start threshold, so a voice may drop somewhat without
// ending its take.
INSTANTIATE_TEST_SUITE_P(Thresholds, SoundProcessingSilenceTest,
                         ::testing::Values(SilenceCase{0, 19, 1001, true},  // fewer than 20 above
                                           SilenceCase{0, 20, 1001, false}, // 20 above is not silence
                                           SilenceCase{0, 40, 1000, true},  // at the threshold is silence
                                           SilenceCase{2000, 19, 3001, true}, SilenceCase{2000, 20, 3001, false},
                                           SilenceCase{10000, 20, 12001, false}, // 1.2 x floor
                                           SilenceCase{10000, 40, 12000, true}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("floor", p.floor, "loud", p.loud, "value", p.value);
                         });

// The expected tail is in output samples, and fewerChunks is how many of the filled mouth levels
// are held back from the receiver.
struct TrimCase {
    int mode;
    bool longer;
    int tail;
    int fewerChunks;
};

class SoundProcessingTrimTest : public SoundProcessingTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(SoundProcessingTrimTest, TrailingSilenceIsTrimmedAndTheBeakStopsEarlier) {
    const auto c = GetParam();
    auto sp = make();
    FakeReceiver receiver;
    sp->setChunkReceiver(&receiver);
    sp->setSoundMode(c.mode);
    sp->setLongerSilenceListen(c.longer);
    // Forty silent buffers are enough for both settings, as the longer one waits for thirty; feed
    // stops as soon as the take has ended.
    feed(*sp, concat({silence(kSoundProcessingBuffer * 2), tone(kSoundProcessingRate, 200, 12000),
                      silence(kSoundProcessingBuffer * 40)}));
    ASSERT_TRUE(sp->utteranceFinished());
    EXPECT_EQ(sp->trimmedTail(), c.tail);
    // The receiver is told the levels already when the take ends, before finishUtterance is
    // called; the same count must hold again afterwards.
    EXPECT_EQ(receiver.lastCount, sp->filledChunks() - c.fewerChunks);
    EXPECT_EQ(receiver.lastRepeat, 0);

    sp->finishUtterance();
    const Samples out = answer(*sp);
    // The trimmed tail stays in the output buffer and is only left out when the answer is read.
    EXPECT_EQ(int(out.size()), sp->outputCount() - sp->trimmedTail());
    EXPECT_LE(peakOf(out), 25000);
    EXPECT_GE(peakOf(out), 24000);
    EXPECT_EQ(receiver.lastCount, sp->filledChunks() - c.fewerChunks);
    for (int level : receiver.lastLevels) {
        // Levels are steps of 1024 from 0 to 31, so the largest is 31 x 1024 = 31744.
        EXPECT_EQ(level % 1024, 0);
        EXPECT_LE(level, 31744);
    }
}

// The tail is the silence that ended the take, times the share trimmed, divided by the mode's
// speed factor and cut to a whole number: 5 x 2206 x 0.5 / 0.92 = 5994.6 gives 5994.
INSTANTIATE_TEST_SUITE_P(Modes, SoundProcessingTrimTest,
                         ::testing::Values(TrimCase{1, false, 4412, 4},  // 5 x 2206 x 0.5 / 1.25
                                           TrimCase{1, true, 47649, 23}, // 30 x 2206 x 0.9 / 1.25
                                           TrimCase{0, false, 5994, 4},  // / 0.92
                                           TrimCase{0, true, 64741, 23}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("mode", p.mode, p.longer ? "long" : "short");
                         });

// Holds the length of the tone and every repeat count that the random choice may give for it.
struct RepeatCase {
    double seconds;
    std::set<int> repeats;
};

class SoundProcessingRepeatTest : public SoundProcessingTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(SoundProcessingRepeatTest, ShortAnswersAreRepeated) {
    const auto c = GetParam();
    std::set<int> seen;
    // Forty seeds are tried because the set must match exactly: each allowed count has to turn up
    // at least once, and no other may.
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        auto sp = make();
        sp->setRandomSeed(seed);
        feed(*sp, steadyTake(c.seconds));
        const int m = sp->outputCount();
        sp->buildRepetition();
        // The division below only makes sense for an unsplit take with no remembered phrase; then
        // the output is m samples played a whole number of times.
        ASSERT_EQ(sp->splitPoint(), 0);
        ASSERT_EQ(sp->outputCount() % m, 0);
        seen.insert(sp->outputCount() / m);
    }
    EXPECT_EQ(seen, c.repeats);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SoundProcessingRepeatTest,
                         ::testing::Values(RepeatCase{0.3, {1, 2, 3}}, // under 1 s of output
                                           RepeatCase{1.2, {1, 2}},    // 1 to 2 s
                                           RepeatCase{3.0, {1}}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p.seconds, "s");
                         });

TEST_F(SoundProcessingTest, ASpanOfTenSecondsIsPlayedOnceWithoutAPhrase) {
    auto sp = make();
    // A phrase is remembered on purpose, to show that a long take is left without one even when
    // one is available.
    sp->setPhraseAtSlot(0, std::vector<float>(kSoundProcessingRate, 0.5f).data(), kSoundProcessingRate);
    sp->setPhraseCount(1);
    feed(*sp, steadyTake(11.0));
    const int m = sp->outputCount();
    sp->buildRepetition();
    EXPECT_EQ(sp->outputCount(), m);
    EXPECT_FALSE(endsWithPhrase(*sp, 0));
}

TEST_F(SoundProcessingTest, FirstSplitAnswerEndsInItsOwnSecondPart) {
    auto sp = make();
    feed(*sp, twoPartTake());
    sp->finishUtterance();
    // No phrase was known before this take, so its own second part is stored in slot 0 and is also
    // the only one that can close the answer.
    EXPECT_GT(sp->splitPoint(), kSoundProcessingRate);
    EXPECT_EQ(sp->phraseCount(), 1);
    EXPECT_GT(sp->phraseLength(0), kSoundProcessingRate / 2);
    EXPECT_TRUE(endsWithPhrase(*sp, 0));
}

TEST_F(SoundProcessingTest, WithTheLaughterRememberedSplitAnswersEndInAnOlderPart) {
    auto sp = make();
    const std::vector<float> laughter(kSoundProcessingRate / 2, 0.25f);
    // The laugh is a constant 0.25, which no recorded tone resembles, so endsWithPhrase cannot
    // confuse it with a voice part.
    sp->setPhraseAtSlot(0, laughter.data(), int(laughter.size()));
    sp->setPhraseCount(1);

    feed(*sp, twoPartTake());
    sp->finishUtterance();
    ASSERT_NE(sp->splitPoint(), 0);
    EXPECT_EQ(sp->phraseCount(), 2);
    EXPECT_GT(sp->phraseLength(1), 0); // the new second part went to slot 1
    EXPECT_EQ(appendedSlot(*sp), 0);   // and the answer ends in the laugh

    // Each take ends differently, so each remembered part can be told apart.
    for (std::uint32_t take = 0; take < 8; ++take) {
        sp->setRandomSeed(take);
        sp->reset(true);
        feed(*sp, twoPartTake(300 + 17 * take));
        sp->finishUtterance();
        ASSERT_NE(sp->splitPoint(), 0);
        // The three slots are filled in turn: with a phrase count of 4 the newest part sits in
        // slot (4 - 1) % 3 = 0, where it replaces the oldest. The newest part must not be the
        // ending, or the child's last words would simply be said twice.
        const int stored = (sp->phraseCount() - 1) % 3;
        const int appended = appendedSlot(*sp);
        EXPECT_NE(appended, -1);
        EXPECT_NE(appended, stored) << "take " << take;
    }
}

TEST_F(SoundProcessingTest, AnswersWithoutASplitEndInARememberedPart) {
    auto sp = make();
    const std::vector<float> laughter(kSoundProcessingRate / 2, 0.25f);
    sp->setPhraseAtSlot(0, laughter.data(), int(laughter.size()));
    sp->setPhraseCount(1);
    feed(*sp, steadyTake(1.0));
    sp->finishUtterance();
    // A steady tone has no pause to split at, so the ending can only come from the remembered
    // laugh.
    EXPECT_EQ(sp->splitPoint(), 0);
    EXPECT_EQ(appendedSlot(*sp), 0);
}

TEST_F(SoundProcessingTest, TheAnswerNeverOutgrowsItsCapacity) {
    // 3 s of room; a 2 s laugh that often does not fit after the repeats.
    const int capacity = 3 * kSoundProcessingRate;
    const std::vector<float> laughter(2 * kSoundProcessingRate, 0.25f);
    bool dropped = false;
    // Lengths and seeds vary how much room the voice takes. Of 66150 samples the laugh needs
    // 44100, so it fits only while the voice with its repeats stays within 22050.
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        for (double seconds : {0.4, 1.4, 5.0}) {
            auto sp = make(3);
            sp->setRandomSeed(seed);
            sp->setPhraseAtSlot(0, laughter.data(), int(laughter.size()));
            sp->setPhraseCount(1);
            feed(*sp, steadyTake(seconds));
            const int m = sp->outputCount();
            sp->buildRepetition();
            ASSERT_LE(sp->outputCount(), capacity);
            if (!endsWithPhrase(*sp, 0)) {
                // The phrase goes first, then repeats; the voice itself stays whole.
                dropped = true;
                EXPECT_EQ(sp->outputCount() % m, 0);
                // Proves that the phrase was left out for lack of room only: the voice as
                // repeated, plus the laugh, would have exceeded the capacity.
                EXPECT_GT(sp->outputCount() / m * m + int(laughter.size()), capacity);
            }
        }
    }
    // Makes sure that the branch above ran at least once; without it the test could pass and never
    // have met the tight case.
    EXPECT_TRUE(dropped);
}

// make is a plain function pointer, so the lambdas given as cases must not capture anything.
struct BadInput {
    const char* name;
    Samples (*make)();
};

class SoundProcessingBadInputTest : public SoundProcessingTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SoundProcessingBadInputTest, NoCrashAndNoOverflow) {
    auto sp = make();
    FakeReceiver receiver;
    sp->setChunkReceiver(&receiver);
    const Samples input = GetParam().make();
    feed(*sp, input);
    sp->processInput(nullptr, 0);
    // A null pointer must be tolerated even with a count that claims samples.
    sp->processInput(nullptr, 5);
    sp->finishUtterance();
    EXPECT_LE(sp->outputCount(), sp->sampleCapacity());
    // The raw recording may hold twice as many samples as the answer, 661500 for the default 15 s.
    EXPECT_LE(sp->rawCount(), 2 * sp->sampleCapacity());
    EXPECT_LE(sp->filledChunks(), sp->mouthLevelCapacity());
    const Samples out = answer(*sp);
    EXPECT_LE(peakOf(out), 25000);
    // Without any talk there is nothing to answer, so finishUtterance must leave the output empty
    // rather than play back the room.
    if (!sp->talkStarted()) {
        EXPECT_TRUE(out.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SoundProcessingBadInputTest,
    ::testing::Values(
        BadInput{"Silence", [] { return silence(10 * kSoundProcessingBuffer); }},
        BadInput{"Clipping",
                 [] {
                     Samples s = silence(2 * kSoundProcessingBuffer);
                     // A square wave at full scale that changes sign every 40 samples. It includes
                     // -32768, whose magnitude does not fit in 16 bits.
                     for (int i = 0; i < kSoundProcessingRate; ++i)
                         s.push_back(std::int16_t((i / 40) % 2 ? 32767 : -32768));
                     return concat({s, silence(10 * kSoundProcessingBuffer)});
                 }},
        BadInput{"Noise",
                 [] {
                     return concat({noise(kSoundProcessingRate, 30000), silence(10 * kSoundProcessingBuffer)});
                 }},
        BadInput{"LongerThanFifteenSeconds",
                 [] {
                     // 25 s are 551250 samples against a capacity of 330750, and no silence
                     // follows to end the take, so the size limits have to hold by themselves.
                     return concat({silence(kSoundProcessingBuffer), tone(25 * kSoundProcessingRate, 180, 15000)});
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundProcessingTest, AClearRequestStartsAFreshTakeAndKeepsTheRoom) {
    auto sp = make();
    feed(*sp, concat({silence(kSoundProcessingBuffer * 2), tone(kSoundProcessingRate, 200, 12000)}));
    ASSERT_TRUE(sp->talkStarted());
    const int peaks = sp->peakCount();
    // The request is only carried out by the next processInput call, which drops the old take
    // first and then counts its own buffer as the first of the new one.
    sp->setClearRequested(true);
    sp->processInput(silence(kSoundProcessingBuffer).data(), kSoundProcessingBuffer);
    EXPECT_FALSE(sp->clearRequested());
    EXPECT_FALSE(sp->talkStarted());
    EXPECT_EQ(sp->outputCount(), 0);
    EXPECT_EQ(sp->rawCount(), 0);
    EXPECT_EQ(sp->buffersSeen(), 1);
    // The peaks that measure the room outlive the clear, so the new buffer adds one more, up to
    // the five that are kept.
    EXPECT_EQ(sp->peakCount(), std::min(peaks + 1, 5));
}

TEST_F(SoundProcessingTest, TheLaughterIsDecodedSoundScaledToUnitRange) {
    const std::string path = tempPath("corvo_laughter.wav");
    writeWav(path, tone(44100, 500, 20000, 44100), 44100); // one second at another rate
    auto sp = make();
    ASSERT_TRUE(sp->loadFirstPhraseFromSoundFile(path));
    EXPECT_EQ(sp->phraseCount(), 1);
    // 44100 samples at 44100 Hz last one second, which is about 22050 samples after conversion; a
    // few may be lost or gained at the edges.
    EXPECT_NEAR(sp->phraseLength(0), kSoundProcessingRate, 10);
    float peak = 0;
    for (int i = 0; i < sp->phraseLength(0); ++i) {
        ASSERT_TRUE(std::isfinite(sp->phrase(0)[i]));
        peak = std::max(peak, std::fabs(sp->phrase(0)[i]));
    }
    // Sound files are scaled by 32768, so the expected peak is 20000 / 32768, about 0.61.
    EXPECT_NEAR(peak, 20000.0f / 32768.0f, 0.02f);

    const std::string bad = tempPath("broken.m4a");
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("not a sound at all", f);
    std::fclose(f);
    auto other = make();
    EXPECT_FALSE(other->loadFirstPhraseFromSoundFile(bad));
    // A file that cannot be decoded must leave no phrase counted, or answers could end in an empty
    // slot.
    EXPECT_EQ(other->phraseCount(), 0);
    EXPECT_TRUE(logContains("Error:"));
}

// Each tenth's beak level is the loudest bin min(int(|x| x 32), 31) of the answer's samples that holds
// more than rate / 500 of them; a swelling, crackling voice puts the tenths in many bins.
TEST_F(SoundProcessingTest, MouthLevelsAreTheLoudestWellFilledBinOfEachTenth) {
    auto sp = make();
    Samples voice(std::size_t(3 * kSoundProcessingRate));
    // A fixed seed gives the same crackle in each run, so the number of different levels checked
    // at the end does not vary.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> crackle(-1500, 1500);
    for (std::size_t i = 0; i < voice.size(); ++i) {
        const double swell = std::sin(M_PI * double(i) / double(voice.size()));
        const double v = swell * 30000 * std::sin(2 * M_PI * 180 * double(i) / kSoundProcessingRate) + crackle(rng);
        voice[i] = std::int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    feed(*sp, concat({silence(kSoundProcessingBuffer * 2), voice, silence(kSoundProcessingBuffer * 6)}));
    sp->finishUtterance();
    // With integer division a tenth is 2205 samples and the limit is 44, so a bin counts from its
    // 45th sample on.
    const int chunk = kSoundProcessingRate / 10, needed = kSoundProcessingRate / 500;
    ASSERT_GT(sp->filledChunks(), 10);
    std::set<int> levels;
    for (int c = 0; c < sp->filledChunks(); ++c) {
        int histogram[32] = {};
        for (int j = 0; j < chunk; ++j) {
            // A sample of 0.5 falls into bin 16 and gives the level 16384. Full scale would give
            // 32, one past the last bin, and is therefore held at 31.
            const float v = std::fabs(sp->outputSamples()[c * chunk + j]) * 32.0f;
            ++histogram[int(v > 31.0f ? 31.0f : v)];
        }
        int expected = 0;
        // Searches from the loudest bin downwards and stops at the first that is filled enough. A
        // few stray peaks thus do not open the beak, and a tenth with no such bin stays at 0.
        for (int b = 31; b >= 0 && expected == 0; --b)
            if (histogram[b] > needed)
                expected = b;
        EXPECT_EQ(sp->mouthLevels()[c], expected * 1024) << "tenth " << c;
        levels.insert(expected);
    }
    // Guards against a signal so even that constant levels would pass the comparison too.
    EXPECT_GE(levels.size(), 8u);
}

TEST_F(SoundProcessingTest, TheSameSeedGivesTheSameAnswer) {
    Samples first, second;
    for (Samples* out : {&first, &second}) {
        auto sp = make();
        sp->setRandomSeed(42);
        // A take this short is repeated a random number of times, so an answer that ignored the
        // seed could come out differently.
        feed(*sp, steadyTake(0.5));
        sp->finishUtterance();
        *out = answer(*sp);
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST_F(SoundProcessingTest, ToShortScalesThePeakTo25000) {
    float x[] = {0.5f, -0.25f, 0.0f};
    std::int16_t out[3];
    SoundProcessing::toShort(x, out, 3, 0.5f);
    // The factor is 25000 / peak: with a peak of 0.5 it is 50000, so 0.5 becomes 25000 and -0.25
    // becomes -12500.
    EXPECT_EQ(out[0], 25000);
    EXPECT_EQ(out[1], -12500);
    float y[] = {0.001f};
    // A peak of zero cannot be divided by; the samples are then scaled by 25000 alone, so 0.001
    // becomes 25.
    SoundProcessing::toShort(y, out, 1, 0.0f);
    EXPECT_EQ(out[0], 25);
}

} // namespace
} // namespace corvo::test

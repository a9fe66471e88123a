/*
 * Checks the file-backed sound source by reading it in blocks, as a player would, and comparing
 * samples and position with what was written. Most files hold a ramp in which a sample's value is
 * its own index, so a jump or a wrap shows directly in the values read. On top of plain reading
 * come loop regions, loudness shifts, upsampling and the rule for mixing two samples. A source
 * reports its end through a read that returns 0, and a missing file or a closed silence loop
 * answers in the same way.
 */
#include "Classes/Engine/Audio/AQPlayerFile.h"

#include <gtest/gtest.h>

#include <numeric>

#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Platform/Audio/SyntheticSound.h"

namespace corvo::test {
namespace {

class AQPlayerFileTest : public AudioTestEnv {
protected:
    // A file whose sample i is i (so positions can be read back from the sound).
    std::string rampFile(const std::string& name, int frames = 100000) {
        // The modulo keeps values inside the 16-bit range, so value and index agree up to 29999
        // and start over at 0 from there.
        Samples s(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            s[std::size_t(i)] = std::int16_t(i % 30000);
        const std::string p = tempPath(name);
        writeWav(p, s);
        return p;
    }
    // Hands the source a silent buffer, so what comes back is the source's sound alone. The result
    // has n samples even after a short read; those past the count in got stay 0.
    static Samples read(AQPlayerFile& f, int n, int* got = nullptr) {
        Samples out(std::size_t(n), 0);
        const int r = f.readSamplesPacketsToRead(out.data(), n);
        if (got)
            *got = r;
        return out;
    }
};

// One pair of samples and its mix. With full scale taken as 1, equal signs give the sum less the
// product, mirrored for negatives: -0.25 - 0.25 + 0.0625 is -0.4375, or -14336. Opposite signs are
// simply added, since their sum can't leave the range.
struct MixCase {
    const char* name;
    std::int16_t existing, added, mixed;
};
class AQPlayerFileMixTest : public ::testing::TestWithParam<MixCase> {};
TEST_P(AQPlayerFileMixTest, StaysInsideFullScaleOnBothSides) {
    EXPECT_EQ(AQPlayerFile::mixSamples(GetParam().existing, GetParam().added), GetParam().mixed);
}
// The name of a case becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Samples, AQPlayerFileMixTest,
                         ::testing::Values(MixCase{"HalfPositivePair", 16384, 16384, 24576}, // 0.5 + 0.5 - 0.25
                                           MixCase{"HalfNegativePair", -16384, -16384, -24576},
                                           MixCase{"QuarterNegativePair", -8192, -8192, -14336},
                                           MixCase{"OppositeSignsAdd", 16384, -8192, 8192},
                                           MixCase{"OppositeSignsCancel", -12000, 12000, 0},
                                           MixCase{"LonePositiveSource", 0, 1234, 1234},
                                           MixCase{"LoneNegativeSource", 0, -1234, -1234},
                                           MixCase{"FullScalePositivePair", 32767, 32767, 32767},
                                           MixCase{"FullScaleNegativePair", -32768, -32768, -32768},
                                           MixCase{"FullScaleOppositeSigns", 32767, -32768, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AQPlayerFileTest, ReadsAndMixesUntilTheEndThenIsDone) {
    auto f = AQPlayerFile::initWithPath(rampFile("a.wav", 1500));
    ASSERT_TRUE(f->isInitialized());
    int got = 0;
    Samples out = read(*f, 1024, &got);
    EXPECT_EQ(got, 1024);
    EXPECT_EQ(out[1000], 1000);
    out = read(*f, 1024, &got);
    EXPECT_EQ(got, 1500 - 1024);
    // The short read delivered the last 476 samples, yet the source isn't done. It takes one more
    // read, returning 0, to make it so; a caller that drops sources on isDone has by then used the
    // tail.
    EXPECT_FALSE(f->isDone());
    read(*f, 1024, &got);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(f->isDone());
}

TEST_F(AQPlayerFileTest, LoopRegionWrapsInsideABufferWhenOnAndIsSkippedWhenOff) {
    auto f = AQPlayerFile::initWithPath(rampFile("loop.wav"));
    f->setLoopingStartSample(2000);
    f->setLoopingEndSample(3000);
    f->setLoopingStartEndEnabled(true);
    Samples out = read(*f, 1024); // 0..1023
    out = read(*f, 1024);         // 1024..2047
    out = read(*f, 1024);         // 2048..2999, then 2000..2071
    // The end sample is exclusive: 2048 to 2999 fills 952 places, so index 952 already holds the
    // loop start. The other 72 places take 2000 to 2071, which leaves the position at 2072.
    EXPECT_EQ(out[951], 2999);
    EXPECT_EQ(out[952], 2000);
    EXPECT_EQ(f->currentPacket(), 2072);

    auto g = AQPlayerFile::initWithPath(rampFile("skip.wav"));
    // A region is set but looping stays off, so the read leaps over it: 976 samples up to 1999,
    // then 48 from 3000 on.
    g->setLoopingStartSample(2000);
    g->setLoopingEndSample(3000);
    out = read(*g, 1024);
    out = read(*g, 1024); // 1024..1999, then 3000..3047
    EXPECT_EQ(out[975], 1999);
    EXPECT_EQ(out[976], 3000);
    EXPECT_EQ(g->currentPacket(), 3048);
}

TEST_F(AQPlayerFileTest, GoToStartLoopJumpsBackAndCancelsOneMoreLoop) {
    auto f = AQPlayerFile::initWithPath(rampFile("go.wav"));
    f->setLoopingStartSample(1000);
    f->setLoopingEndSample(50000);
    read(*f, 1024);
    read(*f, 1024); // position 2048, past the loop start
    f->setLoopingDoOneMoreLoop(true);
    f->setLoopingGoToStartLoop(true);
    const Samples out = read(*f, 1024);
    EXPECT_EQ(out[0], 1000);
    // The jump is a one-time request. Serving it clears its own flag and the wish for one more
    // loop, so the following reads carry on normally.
    EXPECT_FALSE(f->loopingGoToStartLoop());
    EXPECT_FALSE(f->loopingDoOneMoreLoop());
}

TEST_F(AQPlayerFileTest, KnownSoundsGetTheirLoopRegion) {
    // The region comes from the file's name and not its contents: these files have 1000 frames,
    // far fewer than the loop positions reported for them.
    auto blender = AQPlayerFile::initWithPath(rampFile("blender.wav", 1000));
    EXPECT_EQ(blender->loopingStartSample(), 12943);
    EXPECT_EQ(blender->loopingEndSample(), 82548);
    EXPECT_TRUE(blender->loopingStartEndEnabled());
    auto sprays = AQPlayerFile::initWithPath(rampFile("corvo_sprays.wav", 1000));
    EXPECT_EQ(sprays->loopingStartSample(), 24256);
    EXPECT_EQ(sprays->loopingEndSample(), 37486);
    auto plain = AQPlayerFile::initWithPath(rampFile("other.wav", 1000));
    EXPECT_FALSE(plain->loopingStartEndEnabled());
}

TEST_F(AQPlayerFileTest, DividerQuieterAndUpsampling) {
    const std::string p = tempPath("loud.wav");
    writeWav(p, Samples(4096, 8000));
    auto f = AQPlayerFile::initWithPath(p);
    f->setDivAmplitudeFactor(1);
    f->setReduceLoudness(true);
    // The divider is a shift count, not a divisor: 1 halves 8000 to 4000, and the reduced loudness
    // shifts by two more, down to 1000.
    EXPECT_EQ(read(*f, 16)[5], 8000 >> 1 >> 2);

    auto g = AQPlayerFile::initWithPath(p);
    g->setUpsampleFactor(2);
    int got = 0;
    const Samples out = read(*g, 1024, &got);
    EXPECT_EQ(got, 1024);
    // The count returned is in output samples while the position is in file samples, so a factor
    // of 2 turns 1024 of the one into 512 of the other.
    EXPECT_EQ(g->currentPacket(), 512); // each file sample is written twice
    EXPECT_EQ(out[1023], 8000);
}

TEST_F(AQPlayerFileTest, AMissingFileIsADoneSource) {
    auto f = AQPlayerFile::initWithPath(tempPath("missing.wav"));
    EXPECT_FALSE(f->isInitialized());
    // Done from the start, before any read, so a player can drop the source without special
    // handling.
    EXPECT_TRUE(f->isDone());
    int got = -1;
    read(*f, 1024, &got);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(logContains("Error: can't open file"));
}

// Silence has no length of its own: 100 full blocks, over four seconds at 22050 samples a second,
// don't use it up. Closing is what ends it, and the next read then returns 0.
TEST_F(AQPlayerFileTest, ASilenceLoopRunsUntilClosed) {
    auto s = std::make_shared<AQPlayerSilenceLoop>();
    int got = 0;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(peakOf(read(*s, 1024, &got)), 0);
    EXPECT_EQ(got, 1024);
    s->closeFile();
    read(*s, 1024, &got);
    EXPECT_EQ(got, 0);
}

} // namespace
} // namespace corvo::test

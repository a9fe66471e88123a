/*
 * Runs an in-memory sound source through voice conversion, cancelling, playback reads and WAV
 * packing. A conversion works on a thread of its own that shares ownership of the buffer, so the
 * tests start one, wait until that thread has dropped its reference, and then look at state and
 * samples. The delegate's notice comes through the main run loop, which is why the loop gets one
 * more turn before notices are counted. Expected lengths follow from the input length divided by
 * the voice's speed.
 */
#include "Classes/Engine/Audio/AQPlayerBuffer.h"

#include <gtest/gtest.h>

#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/RunLoop.h"
#include "support/SlowBuild.h"

namespace corvo::test {
namespace {

constexpr int kAQPlayerBufferRate = 22050;

// Copies the buffer's state at the moment of the call, so a test can prove that the processed flag
// was already set when the notice arrived, and not just some time later.
class Finished : public AQPlayerBufferDelegate {
public:
    void AQPlayerBufferConversionFinished(AQPlayerBuffer& b) override {
        ++notices;
        processed = b.isProcessed();
        onMain = pf::RunLoop::main().isMainThread();
    }
    int notices = 0;
    bool processed = false;
    bool onMain = false;
};

class AQPlayerBufferTest : public AudioTestEnv {
protected:
    // Waits until the conversion thread has let go of the buffer.
    static bool waitForThread(const std::shared_ptr<AQPlayerBuffer>& b) {
        // A count of one means the caller's pointer is the last one left. A test that keeps a
        // second copy would wait here until the time limit and fail.
        return pf::RunLoop::main().runUntil([&] { return b.use_count() == 1; }, 20.0 * corvo::test::kSlowBuildFactor);
    }
};

TEST_F(AQPlayerBufferTest, TheQozVoiceIsFasterAndPeaksAt25000) {
    const Samples take = tone(2 * kAQPlayerBufferRate, 300, 10000);
    auto delegate = std::make_shared<Finished>();
    auto b = AQPlayerBuffer::initWithAudioWithLengthAndDelegate(take.data(), int(take.size()), delegate);
    EXPECT_TRUE(b->isReady());
    b->convertAudioToQozsVoice();
    b->convertAudioToQozsVoice(); // asked twice, converted once
    ASSERT_TRUE(waitForThread(b));
    // Gives the main loop a turn, so that a notice still queued there is delivered before the
    // count is checked.
    runFor(0);
    EXPECT_EQ(delegate->notices, 1);
    EXPECT_TRUE(delegate->processed);
    EXPECT_TRUE(delegate->onMain);
    EXPECT_TRUE(b->isProcessed());
    EXPECT_TRUE(b->isReady());
    // 44100 samples played 1.15 times as fast leave about 38348; the margin is 1102 samples either
    // way.
    EXPECT_NEAR(double(b->audioBufferLen()), 2.0 * kAQPlayerBufferRate / 1.15, 0.05 * kAQPlayerBufferRate);
    const Samples out(b->audioBuffer(), b->audioBuffer() + b->audioBufferLen());
    EXPECT_NEAR(peakOf(out), 25000, 1);
    b->convertAudioToHolliksVoice(); // a processed buffer ignores further requests
    EXPECT_FALSE(b->isProcessing());
}

TEST_F(AQPlayerBufferTest, ASlowerVoiceGrowsTheBuffer) {
    const Samples take = tone(kAQPlayerBufferRate, 300, 10000);
    auto b = AQPlayerBuffer::initWithAudioWithLength(take.data(), int(take.size()));
    b->setDefaultThreadPriority(true);
    b->convertAudioToHolliksVoice();
    ASSERT_TRUE(waitForThread(b));
    EXPECT_TRUE(b->isProcessed());
    // 22050 / 0.7 is 31500, more than the 22050 samples put in, so the result can't fit into
    // storage of the original size.
    EXPECT_NEAR(double(b->audioBufferLen()), kAQPlayerBufferRate / 0.7, 0.05 * kAQPlayerBufferRate);
}

TEST_F(AQPlayerBufferTest, ACancelledConversionLeavesTheSamplesAndIsNotProcessed) {
    // A full minute, 1323000 samples, gives the cancel below time to take effect before the
    // conversion could finish.
    const Samples take = tone(60 * kAQPlayerBufferRate, 300, 10000);
    auto delegate = std::make_shared<Finished>();
    auto b = AQPlayerBuffer::initWithAudioWithLengthAndDelegate(take.data(), int(take.size()), delegate);
    b->convertAudioToQozsVoice();
    b->cancelProcessing();
    EXPECT_FALSE(b->isReady());
    ASSERT_TRUE(waitForThread(b));
    runFor(0);
    EXPECT_FALSE(b->isProcessed());
    EXPECT_EQ(b->audioBufferLen(), int(take.size()));
    EXPECT_TRUE(std::equal(take.begin(), take.end(), b->audioBuffer()));
    // Cancelled before it began: no notice; during the work: a notice saying "not processed".
    EXPECT_LE(delegate->notices, 1);
    // The field starts as false, so this holds with no notice at all as well as with one sent for
    // an unfinished conversion.
    EXPECT_FALSE(delegate->processed);
}

TEST_F(AQPlayerBufferTest, PlaysItsSamplesThenIsDone) {
    const Samples take = tone(1500, 300, 10000);
    auto b = AQPlayerBuffer::initWithAudioWithLength(take.data(), int(take.size()));
    Samples out(1024, 0);
    EXPECT_EQ(b->readSamplesPacketsToRead(out.data(), 1024), 1024);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), take.begin()));
    std::fill(out.begin(), out.end(), 0);
    // The second read comes up short, with 476 samples. The end shows in the next read, which
    // returns 0.
    EXPECT_EQ(b->readSamplesPacketsToRead(out.data(), 1024), 1500 - 1024);
    EXPECT_EQ(b->readSamplesPacketsToRead(out.data(), 1024), 0);
    EXPECT_TRUE(b->isDone());

    auto empty = AQPlayerBuffer::initWithAudioWithLength(take.data(), 0);
    EXPECT_EQ(empty->readSamplesPacketsToRead(out.data(), 1024), 0);
    EXPECT_TRUE(empty->isDone());
}

TEST_F(AQPlayerBufferTest, WavDataOfTheSamples) {
    const Samples s = {100, -100};
    const auto data = AQPlayerBuffer::getWAVDataForBufferWithLen(s.data(), int(s.size()));
    // 44 bytes of header and two samples of 2 bytes each.
    ASSERT_EQ(data.size(), 48u);
    EXPECT_EQ(data[24] | data[25] << 8 | data[26] << 16, 22050);
    // The last sample is stored low byte first, as 9C FF. Joined as an int that is 65436, and the
    // cast to 16 bits brings back -100.
    EXPECT_EQ(std::int16_t(data[46] | data[47] << 8), -100);
}

} // namespace
} // namespace corvo::test

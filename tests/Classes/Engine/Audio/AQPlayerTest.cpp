/*
 * Plays sounds through a simulated audio backend and compares what reached its speaker with the
 * samples put in. Sound comes from added sources, from an opened file or from a voice processor,
 * and playing ends by itself once that runs dry. Starts and stops are announced as notifications,
 * and an attached recorder is told to ignore the microphone meanwhile. The backend moves as the
 * tests run time on, so state is checked either right after a call or after enough time for the
 * sound to finish.
 */
#include "Classes/Engine/Audio/AQPlayer.h"

#include <gtest/gtest.h>

#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"

namespace corvo::test {
namespace {

constexpr int kAQPlayerRate = 22050;

class AQPlayerTest : public AudioTestEnv {
protected:
    std::string soundFile(const std::string& name, const Samples& s) {
        const std::string p = tempPath(name);
        writeWav(p, s);
        return p;
    }
};

TEST_F(AQPlayerTest, TheAppFormatIsMono16BitAtTheAppRate) {
    const auto f = getRecordFormat();
    EXPECT_EQ(f.mSampleRate, 22050.0);
    EXPECT_EQ(f.mFormatID, pf::fourCharCode("lpcm"));
    EXPECT_EQ(f.mFormatFlags, 12u);
    // The sizes depend on each other: one channel of 16 bits makes a 2-byte frame, and with one
    // frame to a packet the packet has 2 bytes as well. Changing one field means changing the
    // rest.
    EXPECT_EQ(f.mBytesPerPacket, 2u);
    EXPECT_EQ(f.mFramesPerPacket, 1u);
    EXPECT_EQ(f.mBytesPerFrame, 2u);
    EXPECT_EQ(f.mChannelsPerFrame, 1u);
    EXPECT_EQ(f.mBitsPerChannel, 16u);
    EXPECT_EQ(f.mReserved, 0u);
    EXPECT_EQ(formatAudioError(pf::kAudioFormatUnsupportedDataFormatError), "'fmt?'");
}

TEST_F(AQPlayerTest, ALoneMixedSourcePlaysAndStopsByItselfOnceDry) {
    int stops = 0;
    // A null sender accepts the notice from whichever player posts it.
    auto observer = pf::NotificationCenter::defaultCenter().observe("playbackQueueStopped", nullptr,
                                                                    [&](const pf::Notification&) { ++stops; });
    // Half a second of sound against the full second run below leaves time for the queue to drain
    // and stop.
    const Samples sound = tone(kAQPlayerRate / 2, 440, 9000);
    AQPlayer player;
    player.setStreamFormat(getRecordFormat());
    auto source = AQPlayerFile::initWithPath(soundFile("prop.wav", sound));
    player.addSource(source);
    EXPECT_TRUE(player.isPlaying());
    runFor(1.0);
    EXPECT_EQ(player.mIsRunning(), 0u);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.sourceCount(), 0u);
    EXPECT_TRUE(source->isDone());
    EXPECT_EQ(stops, 1);
    const Samples out = m_backend->speakerSamples();
    // Output may run on in silence after the sound, so just the front part is compared. This check
    // must come first, or the comparison could read past the end of a short output.
    ASSERT_GE(out.size(), sound.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), out.begin()));
}

TEST_F(AQPlayerTest, MixedSourcesAddUpBySumMinusProduct) {
    AQPlayer player;
    player.setStreamFormat(getRecordFormat());
    // A constant level makes the result independent of how the two sources line up in time.
    const std::string half = soundFile("half.wav", Samples(kAQPlayerRate, 16384));
    player.addSource(AQPlayerFile::initWithPath(half));
    player.addSource(AQPlayerFile::initWithPath(half));
    runFor(0.5);
    const Samples out = m_backend->speakerSamples();
    // The second joins after the three buffers already filled for the first.
    ASSERT_GT(out.size(), 5000u);
    // Sample 1500 lies within the buffers filled before the second source joined, and 4000 lies
    // behind them. There the mix is 0.5 + 0.5 - 0.25, or 0.75 of full scale, which is 24576.
    EXPECT_EQ(out[1500], 16384);
    EXPECT_EQ(out[4000], 24576);
}

TEST_F(AQPlayerTest, StartNoticeOncePerStartWithTheTimeOfTheReport) {
    std::vector<double> starts;
    auto observer = pf::NotificationCenter::defaultCenter().observe(
        "playbackQueueStarted", nullptr,
        [&](const pf::Notification& n) { starts.push_back(std::any_cast<pf::Date>(n.payload).secondsSinceReference); });
    AQPlayer player;
    player.openFile(soundFile("tap.wav", tone(kAQPlayerRate / 5, 600, 8000)));
    const double requested = pf::RunLoop::main().now();
    ASSERT_EQ(player.beginPlayback(false), pf::kAudioNoError);
    // The request shows at once, while the start notice follows when time moves on. That is why
    // its time must be later than the one taken before the call.
    EXPECT_TRUE(player.playbackRequested());
    runFor(0.5);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_GT(starts[0], requested);
    EXPECT_LT(starts[0], requested + 0.05);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_EQ(player.beginPlayback(false), pf::kAudioNoError); // the same file again, from the start
    runFor(0.5);
    EXPECT_EQ(starts.size(), 2u);
}

TEST_F(AQPlayerTest, ASilenceLoopKeepsThePlayerRunningUntilRemoved) {
    AQPlayer player;
    player.setStreamFormat(getRecordFormat());
    auto silenceLoop = std::make_shared<AQPlayerSilenceLoop>();
    player.addSource(silenceLoop);
    // The source keeps giving full buffers of silence, so the player doesn't run dry and stop as
    // it would after a sound.
    runFor(5.0);
    EXPECT_EQ(player.mIsRunning(), 1u);
    EXPECT_EQ(peakOf(m_backend->speakerSamples()), 0);
    player.removeSource(silenceLoop);
    // No time passes between removal and this check: taking out the last source stops the queue
    // directly, without letting filled buffers play out.
    EXPECT_EQ(player.mIsRunning(), 0u); // halted at once
    EXPECT_EQ(player.sourceCount(), 0u);
}

TEST_F(AQPlayerTest, TheMicrophoneRestsWhileThePlayerPlays) {
    // Declared before the player, which keeps a pointer to it, so that the recorder is destroyed
    // after the player.
    AQRecorder recorder;
    AQPlayer player;
    player.setRecorder(&recorder);
    player.openFile(soundFile("say.wav", tone(kAQPlayerRate / 4, 500, 8000)));
    player.beginPlayback(false);
    // The microphone is shut off inside beginPlayback itself, before time moves on, so that the
    // first sound played can't be recorded as speech.
    EXPECT_TRUE(recorder.skipInput());
    EXPECT_TRUE(recorder.soundProcessing()->clearRequested());
    runFor(1.0);
    EXPECT_EQ(player.mIsRunning(), 0u);
    EXPECT_EQ(recorder.skipCountdown(), 5);                    // listening resumes with the fifth buffer
    EXPECT_TRUE(recorder.soundProcessing()->outputConsumed()); // and the answer is not played twice
}

TEST_F(AQPlayerTest, FilesThatCannotBeOpenedArePrintedAndLeaveThePlayerIdle) {
    AQRecorder recorder;
    AQPlayer player;
    player.setRecorder(&recorder);
    player.openFile(tempPath("missing.wav"));
    EXPECT_TRUE(logContains("Error: can't open file (-43)")) << logText();
    EXPECT_FALSE(player.isInitialized());
    // A player without an opened file refuses to start, and the error code is the caller's sign of
    // it.
    EXPECT_NE(player.beginPlayback(false), pf::kAudioNoError);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(recorder.skipCountdown(), 5); // a failed start gives the microphone back
    player.openFile("");
    EXPECT_TRUE(logContains("can't parse file path"));
    // The RIFF and WAVE marks are in place but no complete chunk follows, so the file can be
    // opened and still has no format or samples to play.
    const std::string junk = tempPath("junk.wav");
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("RIFF....WAVEjunk", f);
    std::fclose(f);
    player.openFile(junk);
    EXPECT_FALSE(player.isInitialized());
}

TEST_F(AQPlayerTest, PlaysTheVoiceProcessorsAnswer) {
    SoundProcessing processor(15 * kAQPlayerRate, 2048);
    // A fixed seed makes the processor's random choices, and so the peaks checked below, the same
    // in each run.
    processor.setRandomSeed(3);
    const Samples take = concat({silence(2206 * 2), tone(kAQPlayerRate, 250, 12000), silence(2206 * 8)});
    // Feeds the take in blocks of the recorder's size and stops early once the processor has heard
    // the end of speech. Just whole blocks go in: 44110 samples make 19 of them, and the last 2196
    // are dropped.
    for (std::size_t pos = 0; pos + 2206 <= take.size() && !processor.utteranceFinished(); pos += 2206)
        processor.processInput(take.data() + pos, 2206);
    processor.finishUtterance();
    AQPlayer player;
    player.setupWithSoundProcessing(&processor, getRecordFormat());
    ASSERT_EQ(player.beginPlayback(false), pf::kAudioNoError);
    runFor(8.0);
    EXPECT_FALSE(player.isPlaying());
    const Samples out = m_backend->speakerSamples();
    // The trimmed tail isn't played, so it is taken off the length. The loud part must lie before
    // this point, and beyond it, with ten samples of slack, the speaker must be silent.
    const int length = processor.outputCount() - processor.trimmedTail();
    EXPECT_GT(peakOf(out, 0, std::size_t(length)), 24000);
    EXPECT_LE(peakOf(out), 25000);
    EXPECT_EQ(peakOf(out, std::size_t(length) + 10), 0);
}

} // namespace
} // namespace corvo::test

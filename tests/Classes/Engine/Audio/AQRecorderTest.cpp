/*
 * Drives the recorder with a simulated microphone and watches what reaches its sound processor.
 * Buffers come in as time runs on; while listening is paused they are thrown away, and after it
 * resumes a countdown lets several more go by. When speech has ended, the processor builds its
 * answer under the lock shared with the talk animation, and then the take is marked done. A
 * missing microphone must leave the recorder stopped but usable.
 */
#include "Classes/Engine/Audio/AQRecorder.h"

#include <gtest/gtest.h>

#include <thread>

#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/SyntheticSound.h"

namespace corvo::test {
namespace {

constexpr int kAQRecorderRate = 22050;
constexpr int kAQRecorderBuffer = 2206;

class AQRecorderTest : public AudioTestEnv {
protected:
    // Moves time on until the microphone has handed over n more buffers.
    void runBuffers(int n) {
        // The division drops a partly filled buffer, so the target is a buffer boundary: with 7000
        // frames delivered and n = 1, it is (3 + 1) * 2206 = 8824.
        const auto target = (m_backend->microphoneFramesDelivered() / kAQRecorderBuffer + n) * kAQRecorderBuffer;
        while (m_backend->microphoneFramesDelivered() < target)
            runFor(0.01);
    }
};

// A talk animation's stand-in: checks that the recorder holds its lock around the processor.
class LockCheckingReceiver : public SoundChunkReceiver {
public:
    void setAudioChunksCountChunksToRepeatAtEnd(const int*, int count, int) override {
        ++calls;
        lastCount = count;
        bool lockedElsewhere = false;
        // The question has to come from a second thread, because trying a lock the calling thread
        // already holds tells nothing reliable about others. Joining before the return keeps the
        // captured locals alive.
        std::thread([&] {
            lockedElsewhere = !chunkReceiverLock().try_lock();
            if (!lockedElsewhere)
                chunkReceiverLock().unlock();
        }).join();
        // Once false it stays false, so a single call without the lock fails the test at the end.
        heldEveryTime = heldEveryTime && lockedElsewhere;
    }
    int calls = 0;
    int lastCount = -1;
    bool heldEveryTime = true;
};

TEST_F(AQRecorderTest, ATenthOfASecondIs2206Frames) {
    // 0.1f is slightly more than a tenth, so 22050 * 0.1f lies just above 2205 and rounds up to
    // 2206 frames. At 2 bytes each that is 4412 bytes, the unit of the result.
    EXPECT_EQ(AQRecorder::bufferSizeForSeconds(getRecordFormat(), 0.1f), 4412);
    EXPECT_EQ(AQRecorder::bufferSizeForSeconds(pf::AudioStreamDescription::linearPCM16(44100, 1), 0.1f), 8822);
    EXPECT_EQ(AQRecorder::bufferSizeForSeconds(pf::AudioStreamDescription::linearPCM16(22050, 2), 0.1f), 8824);
}

TEST_F(AQRecorderTest, AfterPlaybackFourBuffersPassThenTheFifthClearsAndIsProcessed) {
    AQRecorder recorder;
    recorder.beginRecording("recordedFile.caf");
    ASSERT_TRUE(recorder.mIsRunning());
    runBuffers(3);
    auto* sp = recorder.soundProcessing();
    EXPECT_EQ(sp->buffersSeen(), 3);

    recorder.pauseListening(); // playback started
    runBuffers(3);
    // The microphone goes on delivering during playback, but the processor's count stands still.
    EXPECT_EQ(sp->buffersSeen(), 3);
    recorder.resumeListening(); // playback stopped
    runBuffers(4);
    EXPECT_EQ(sp->buffersSeen(), 3);
    EXPECT_TRUE(sp->clearRequested());
    runBuffers(1);
    EXPECT_FALSE(recorder.skipInput());
    EXPECT_FALSE(sp->clearRequested());
    // Had the fifth buffer been counted before the clear, this would be 0, and without the clear
    // it would be 4.
    EXPECT_EQ(sp->buffersSeen(), 1); // the clear came first
    recorder.endRecording();
    EXPECT_FALSE(recorder.mIsRunning());
    EXPECT_TRUE(recorder.takeDone());
}

TEST_F(AQRecorderTest, TheAnswerIsBuiltUnderTheTalkAnimationsLockBeforeTheTakeIsDone) {
    const std::string mic = tempPath("mic.wav");
    // The two seconds of silence after the tone let the processor notice that speech is over and
    // finish the take without a call to endRecording.
    writeWav(mic,
             concat({silence(kAQRecorderBuffer * 3), tone(kAQRecorderRate, 260, 12000), silence(kAQRecorderRate * 2)}));
    installMicrophone(mic);
    AQRecorder recorder;
    LockCheckingReceiver receiver;
    recorder.soundProcessing()->setChunkReceiver(&receiver);
    recorder.beginRecording("recordedFile.caf");
    // Waits up to six seconds of simulated time, so a take that doesn't end fails the check below
    // and can't hang the test.
    for (int i = 0; i < 60 && !recorder.takeDone(); ++i)
        runFor(0.1);
    ASSERT_TRUE(recorder.takeDone());
    auto* sp = recorder.soundProcessing();
    EXPECT_GT(sp->outputPeak(), 0.5f); // built before takeDone was set
    Samples out(kAQRecorderRate);
    EXPECT_GT(sp->readOutput(out.data(), 0, kAQRecorderRate), 0);
    EXPECT_GE(receiver.calls, 2);
    EXPECT_TRUE(receiver.heldEveryTime);
    recorder.endRecording();
}

TEST_F(AQRecorderTest, WithoutAMicrophoneTheFailureIsPrintedAndTheRecorderStaysStopped) {
    pf::FileAudioBackend::Options options;
    options.hasMicrophone = false;
    // Must come before the recorder starts, since the input queue is made against the backend
    // installed at that time.
    installBackend(options);
    AQRecorder recorder;
    recorder.beginRecording("recordedFile.caf");
    EXPECT_FALSE(recorder.mIsRunning());
    EXPECT_TRUE(logContains("Error: AudioQueueNewInput failed (-66680)")) << logText();
    recorder.endRecording(); // harmless on a stopped recorder
    EXPECT_FALSE(recorder.mIsRunning());
}

} // namespace
} // namespace corvo::test

/*
 * Plays and records sound through audio queues on a file-backed device, letting time pass with
 * runFor, then checks what the device took and what the queues reported. Playback runs through
 * Player: its callback copies the next piece of a sound into the returned buffer and enqueues it
 * again, until the sound runs out and it asks for a stop that lets queued buffers finish.
 * Recording runs through AudioQueueListener, which copies each buffer's samples and hands the
 * buffer back. The fixture installs a backend before a test starts a queue, and tests with other
 * devices install again first.
 */
#include "Platform/Audio/AudioQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/RunLoop.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

constexpr int kAudioQueueRate = 22050;

class AudioQueueTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        install({});
    }
    void TearDown() override {
        // The current backend is shared by the whole process, so a fresh default one takes its
        // place before this test's own is released, and a later test does not begin with this
        // test's device.
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        backend.reset();
        TestEnv::TearDown();
    }
    void install(pf::FileAudioBackend::Options options) {
        backend = pf::FileAudioBackend::create(options);
        // Turned on before the backend becomes current, because tests compare speakerSamples()
        // with the sound from index 0 and need the first frame kept.
        backend->setKeepSpeakerSamples(true);
        pf::AudioBackend::setCurrent(backend);
    }
    std::shared_ptr<pf::FileAudioBackend> backend;
};

// Plays a fixed sound in 1024-frame buffers and records what the callbacks saw.
struct Player {
    Samples sound;
    // Counts samples, not frames or bytes: a second of 44100 Hz stereo ends at 88200. It moves on
    // in the test's thread while buffers are primed and in the callback after that.
    std::size_t position = 0;
    std::atomic<int> callbacks{0};
    // Starts true and is only ever cleared, so a single callback on a wrong thread is remembered
    // to the end of the test.
    std::atomic<bool> onQueueThread{true};
    std::atomic<bool> stopAsked{false};
    std::vector<std::uint32_t> runningSeen; // written on the queue thread only
    // Has one entry for each in runningSeen, at the same index, read from the run loop's clock so
    // that intervals can be compared with the sound's length.
    std::vector<double> runningTimes;
    // Declared after the fields its callbacks use. Members are destroyed in reverse order, so the
    // queue goes while the sound, counters and vectors still exist.
    std::unique_ptr<pf::AudioOutputQueue> queue;
    pf::AudioQueueBuffer* buffers[3] = {};

    // The Player arrives through the user pointer. Tests that pass a null user with this callback
    // never start their queue, as it would be dereferenced here.
    static void fill(void* user, pf::AudioOutputQueue* q, pf::AudioQueueBuffer* b) {
        auto* self = static_cast<Player*>(user);
        ++self->callbacks;
        if (!q->isQueueThread() || pf::RunLoop::main().isMainThread())
            self->onQueueThread = false;
        self->fillOne(b);
    }
    static void listener(void* user, pf::AudioOutputQueue* q) {
        auto* self = static_cast<Player*>(user);
        std::uint32_t running = 0;
        q->getIsRunning(running);
        self->runningSeen.push_back(running);
        self->runningTimes.push_back(pf::RunLoop::main().now());
    }
    void fillOne(pf::AudioQueueBuffer* b) {
        // For 11025 samples this gives ten full buffers and a last one of 785; the next call gets
        // 0 and takes the stop branch, leaving its buffer out of the queue.
        const std::size_t n = std::min<std::size_t>(1024, sound.size() - position);
        if (n == 0) {
            stopAsked = true;
            queue->stop(false);
            return;
        }
        std::memcpy(b->mAudioData, sound.data() + position, n * 2);
        // Must be set before enqueueing: a buffer whose byte size is zero is refused as empty.
        b->mAudioDataByteSize = std::uint32_t(n * 2);
        position += n;
        queue->enqueueBuffer(b);
    }
    // The listener is added before the queue starts so that the first running notice cannot be
    // missed. A failed ASSERT in here returns from start() only; the calling test goes on.
    void start(const pf::AudioStreamDescription& format = pf::AudioStreamDescription::linearPCM16(kAudioQueueRate, 1)) {
        ASSERT_EQ(pf::AudioOutputQueue::create(format, &fill, this, queue), pf::kAudioNoError);
        ASSERT_EQ(queue->addRunningListener(&listener, this), pf::kAudioNoError);
        for (auto& b : buffers) {
            // 2048 bytes hold exactly the 1024 16-bit samples fillOne may copy. The two sizes must
            // change together, or memcpy would write past the buffer.
            ASSERT_EQ(queue->allocateBuffer(2048, &b), pf::kAudioNoError);
            fillOne(b); // primed on the owner's thread, as players do
        }
        ASSERT_EQ(queue->start(), pf::kAudioNoError);
    }
};

TEST_F(AudioQueueTest, PlaysEnqueuedSoundThenStopsAfterPlayingOut) {
    Player p;
    p.sound = tone(kAudioQueueRate / 2, 440, 12000); // 11025 frames: 11 buffers
    const double requested = pf::RunLoop::main().now();
    p.start();
    EXPECT_TRUE(p.runningSeen.empty()); // nothing is reported until the device takes sound
    runFor(1.0);

    const Samples out = backend->speakerSamples();
    ASSERT_GE(out.size(), p.sound.size());
    EXPECT_TRUE(std::equal(p.sound.begin(), p.sound.end(), out.begin()));
    EXPECT_EQ(peakOf(out, p.sound.size()), 0); // silence once the sound has played out
    EXPECT_TRUE(p.onQueueThread);
    EXPECT_TRUE(p.stopAsked);
    // An ASSERT, because the checks below index both entries of the matching times.
    ASSERT_EQ(p.runningSeen, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_GT(p.runningTimes[0], requested);                       // the start is reported when heard
    // 11025 frames at 22050 a second last 0.5 s, so the stop notice has to wait for the queued
    // buffers and not come when stop(false) is called.
    EXPECT_NEAR(p.runningTimes[1] - p.runningTimes[0], 0.5, 0.03); // the stop once played out
    // Starts at 1 so that a getIsRunning which wrote nothing would fail the check.
    std::uint32_t running = 1;
    p.queue->getIsRunning(running);
    EXPECT_EQ(running, 0u);
}

TEST_F(AudioQueueTest, ImmediateStopSilencesAtOnceAndReportsBeforeReturning) {
    Player p;
    // Five seconds of sound cannot run out in the 0.2 s played, so the silence and the second
    // notice can only come from the explicit stop.
    p.sound = tone(5 * kAudioQueueRate, 440, 12000);
    p.start();
    runFor(0.2);
    ASSERT_EQ(p.runningSeen.size(), 1u);
    EXPECT_EQ(p.queue->stop(true), pf::kAudioNoError);
    EXPECT_EQ(p.runningSeen.size(), 2u); // the file device delivers the notice before stop returns
    // The output is mono, so this frame count also serves as the index in speakerSamples() from
    // which everything must be zero.
    const std::size_t heard = backend->speakerFramesWritten();
    runFor(0.5);
    const Samples out = backend->speakerSamples();
    EXPECT_EQ(peakOf(out, heard), 0);
    // A stopped queue starts again from freshly enqueued buffers.
    for (auto* b : p.buffers)
        p.fillOne(b);
    // The refills carry on from p.position, so the second start plays the rest of the sound, not
    // its beginning. As at the first start, buffers are enqueued before the queue runs.
    EXPECT_EQ(p.queue->start(), pf::kAudioNoError);
    runFor(0.2);
    EXPECT_EQ(p.runningSeen.back(), 1u);
}

TEST_F(AudioQueueTest, PauseHoldsTheSoundAndStartResumesIt) {
    Player p;
    p.sound = tone(kAudioQueueRate, 300, 10000);
    p.start();
    runFor(0.1);
    p.queue->pause();
    // Half a second of playing would use up about 11025 more samples, over ten buffers, so an
    // unchanged position shows that no buffer was asked for during the pause.
    const std::size_t before = p.position;
    runFor(0.5);
    EXPECT_EQ(p.position, before);
    std::uint32_t running = 0;
    p.queue->getIsRunning(running);
    EXPECT_EQ(running, 1u); // a paused queue still counts as running
    p.queue->start();
    // About 0.9 s of the sound is left, so 1.5 s is enough to hand over all of it.
    runFor(1.5);
    EXPECT_EQ(p.position, p.sound.size());
}

TEST_F(AudioQueueTest, OtherRatesAndChannelsAreConvertedForTheDevice) {
    Player p;
    // 44100 Hz stereo: a 441 Hz tone in both channels.
    const Samples mono = tone(44100, 441, 12000, 44100);
    for (auto s : mono) {
        p.sound.push_back(s);
        p.sound.push_back(s);
    }
    p.start(pf::AudioStreamDescription::linearPCM16(44100, 2));
    runFor(1.5);
    const Samples out = backend->speakerSamples();
    ASSERT_GT(out.size(), std::size_t(kAudioQueueRate));
    EXPECT_NEAR(dominantFrequency(out, 1000, 12000, kAudioQueueRate, 200, 1000), 441, 10);
    // A sine of peak 12000 has an rms of about 8485. Both channels are alike, so averaging them to
    // mono keeps that level, while adding them would double it.
    EXPECT_NEAR(rms(out, 1000, 12000), 12000 / std::sqrt(2.0), 400);
}

TEST_F(AudioQueueTest, RefusesFormatsItCannotPlay) {
    std::unique_ptr<pf::AudioOutputQueue> q;
    pf::AudioStreamDescription eightBit = pf::AudioStreamDescription::linearPCM16(kAudioQueueRate, 1);
    eightBit.mBitsPerChannel = 8;
    EXPECT_EQ(pf::AudioOutputQueue::create(eightBit, &Player::fill, nullptr, q),
              pf::kAudioFormatUnsupportedDataFormatError);
    pf::AudioStreamDescription aac;
    aac.mFormatID = pf::kAudioFormatMPEG4AAC;
    EXPECT_EQ(pf::AudioOutputQueue::create(aac, &Player::fill, nullptr, q), pf::kAudioFormatUnsupportedDataFormatError);
    EXPECT_EQ(pf::AudioOutputQueue::create(pf::AudioStreamDescription{}, &Player::fill, nullptr, q),
              pf::kAudioFormatUnsupportedDataFormatError);
    // None of the refused calls may leave a queue behind.
    EXPECT_EQ(q, nullptr);
}

TEST_F(AudioQueueTest, ABufferCannotBeEnqueuedTwiceOrEmpty) {
    std::unique_ptr<pf::AudioOutputQueue> q;
    ASSERT_EQ(pf::AudioOutputQueue::create(pf::AudioStreamDescription::linearPCM16(kAudioQueueRate, 1), &Player::fill,
                                           nullptr, q),
              pf::kAudioNoError);
    pf::AudioQueueBuffer* b = nullptr;
    ASSERT_EQ(q->allocateBuffer(2048, &b), pf::kAudioNoError);
    // A newly allocated buffer has a byte size of zero until its owner sets one.
    EXPECT_EQ(q->enqueueBuffer(b), pf::kAudioQueueBufferEmptyError);
    b->mAudioDataByteSize = 2048;
    EXPECT_EQ(q->enqueueBuffer(b), pf::kAudioNoError);
    // The queue still holds the buffer from the call before, since it was never started and so
    // never gave it back.
    EXPECT_EQ(q->enqueueBuffer(b), pf::kAudioQueueInvalidBufferError);
    pf::AudioQueueBuffer foreign;
    EXPECT_EQ(q->enqueueBuffer(&foreign), pf::kAudioQueueInvalidBufferError);
}

// Records the microphone's buffers.
struct AudioQueueListener {
    // Counted in packets, which for mono 16-bit PCM are single samples.
    std::vector<std::uint32_t> sizes;
    Samples heard;
    std::unique_ptr<pf::AudioInputQueue> queue;
    static void input(void* user, pf::AudioInputQueue* q, pf::AudioQueueBuffer* b, std::uint32_t packets) {
        auto* self = static_cast<AudioQueueListener*>(user);
        self->sizes.push_back(packets);
        const auto* s = static_cast<const std::int16_t*>(b->mAudioData);
        self->heard.insert(self->heard.end(), s, s + packets);
        // Handed back only after copying, since the queue may then write to it again. Without
        // this, recording would end once the three buffers were used.
        q->enqueueBuffer(b);
    }
    // Returns the status instead of asserting, so that a test can also expect a refusal.
    pf::AudioStatus start() {
        pf::AudioStatus s = pf::AudioInputQueue::create(pf::AudioStreamDescription::linearPCM16(kAudioQueueRate, 1),
                                                        &input, this, queue);
        if (s != pf::kAudioNoError)
            return s;
        for (int i = 0; i < 3; ++i) {
            pf::AudioQueueBuffer* b = nullptr;
            // 4412 bytes are 2206 samples, just over a tenth of a second at 22050 Hz.
            queue->allocateBuffer(4412, &b);
            queue->enqueueBuffer(b);
        }
        return queue->start();
    }
};

TEST_F(AudioQueueTest, InputDeliversTheMicrophoneFileInTenthSecondBuffers) {
    const std::string mic = home() + "/mic.wav";
    // By the file's time: a 500 Hz tone up to 1 s, silence up to 2 s, then a 700 Hz tone up to 4
    // s.
    const Samples sound =
        concat({tone(kAudioQueueRate, 500, 9000), silence(kAudioQueueRate), tone(2 * kAudioQueueRate, 700, 9000)});
    writeWav(mic, sound);
    pf::FileAudioBackend::Options options;
    options.microphonePath = mic;
    install(options);
    runFor(0.3); // the microphone's time starts when someone listens
    AudioQueueListener l;
    ASSERT_EQ(l.start(), pf::kAudioNoError);
    runFor(1.05);
    // Ten buffers take 22060 samples, or 1.0005 s; an eleventh would need 1.1005 s, more than the
    // 1.05 s that passed.
    ASSERT_EQ(l.sizes.size(), 10u);
    for (auto n : l.sizes)
        EXPECT_EQ(n, 2206u);
    EXPECT_TRUE(std::equal(l.heard.begin(), l.heard.end(), sound.begin()));
    l.queue->stop(true);
    runFor(1.0);
    EXPECT_EQ(l.sizes.size(), 10u);
    // The room went on talking meanwhile: listening again hears the file at the clock's position.
    AudioQueueListener again;
    ASSERT_EQ(again.start(), pf::kAudioNoError);
    runFor(0.2);
    ASSERT_FALSE(again.heard.empty());
    // The file now stands at 1.05 + 1.0 = 2.05 s, in the second tone. Had it waited at 1.05 s
    // while nobody listened, only silence would be heard.
    EXPECT_GT(peakOf(again.heard), 8000);
}

TEST_F(AudioQueueTest, InputNeedsAMicrophone) {
    pf::FileAudioBackend::Options options;
    options.hasMicrophone = false;
    install(options);
    AudioQueueListener l;
    EXPECT_EQ(l.start(), pf::kAudioQueueInvalidDeviceError);
    // A null queue shows that create itself refused, before any buffer was allocated.
    EXPECT_EQ(l.queue, nullptr);
}

TEST_F(AudioQueueTest, AnUnreadableMicrophoneFileIsSilence) {
    const std::string mic = home() + "/mic.wav";
    std::FILE* f = std::fopen(mic.c_str(), "wb");
    std::fputs("RIFF and nothing more", f);
    std::fclose(f);
    pf::FileAudioBackend::Options options;
    options.microphonePath = mic;
    install(options);
    // The bad file is already noticed when the backend is installed, before any queue listens.
    EXPECT_TRUE(backend->microphoneFailed());
    AudioQueueListener l;
    ASSERT_EQ(l.start(), pf::kAudioNoError);
    runFor(0.5);
    // Buffers must still arrive; otherwise the zero peak below would hold for an empty recording
    // too.
    EXPECT_FALSE(l.heard.empty());
    EXPECT_EQ(peakOf(l.heard), 0);
}

TEST_F(AudioQueueTest, TheSpeakerFileHoldsEverythingHeard) {
    const std::string speaker = home() + "/speaker.wav";
    pf::FileAudioBackend::Options options;
    options.speakerPath = speaker;
    install(options);
    Player p;
    p.sound = tone(kAudioQueueRate / 4, 440, 8000);
    p.start();
    runFor(1.0);
    // Comes before the file is read back, so that the reader sees a finished recording.
    backend->finishSpeaker();
    pf::WavInfo info;
    auto written = pf::readWavSamples(speaker, &info);
    ASSERT_TRUE(written);
    EXPECT_EQ(info.sampleRate, 22050u);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(std::int64_t(written->size()), backend->speakerFramesWritten());
    EXPECT_TRUE(std::equal(p.sound.begin(), p.sound.end(), written->begin()));
}

TEST_F(AudioQueueTest, DestroyingARunningQueueWaitsForItsCallbackAndStopsTheSound) {
    Player p;
    p.sound = tone(3 * kAudioQueueRate, 440, 12000);
    p.start();
    runFor(0.3);
    const int callbacks = p.callbacks;
    p.queue.reset();
    const std::size_t heard = backend->speakerFramesWritten();
    runFor(0.3);
    // 0.3 s is 6615 frames, more than six buffers, so a queue still alive would have called back
    // by now.
    EXPECT_EQ(p.callbacks, callbacks);
    EXPECT_EQ(peakOf(backend->speakerSamples(), heard), 0);
}

} // namespace
} // namespace corvo::test

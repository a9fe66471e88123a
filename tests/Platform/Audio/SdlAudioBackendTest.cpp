/*
 * Runs the SDL audio backend in two settings: on whatever sound card the machine has, to check how
 * a refusal is reported, and on SDL's dummy driver, to check that a queue plays, refills through
 * its callback and reports its stop. The fixture makes its backend the current one before a queue
 * is created, and clears it before dropping its own reference. The callbacks count in atomics,
 * which the test reads while it runs the main loop.
 */
#include "Platform/Audio/SdlAudioBackend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/Audio/AudioQueue.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace corvo::test {
namespace {

// SDL's dummy driver stands in for the speaker and microphone: real device threads, no hardware.
class SdlAudioBackendTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // SDL picks its driver when its audio starts, so the variable has to be set before
        // create().
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        backend = pf::SdlAudioBackend::create({}, &error);
        if (!backend)
            GTEST_SKIP() << "SDL audio unavailable: " << error;
        pf::AudioBackend::setCurrent(backend);
    }
    void TearDown() override {
        pf::AudioBackend::setCurrent(nullptr);
        backend.reset();
        unsetenv("SDL_AUDIODRIVER");
        TestEnv::TearDown();
    }
    std::shared_ptr<pf::SdlAudioBackend> backend;
};

// Where there is no sound card the backend is refused once, with the reason, and the sound library's
// own complaints stay off the console.
TEST(SdlAudioBackendNoCardTest, IsRefusedQuietlyWhereThereIsNoSoundCard) {
    const std::string captured = pf::joinPath(makeTempDir("corvo-stderr"), "stderr.txt");
    std::fflush(stderr);
    // Descriptor 2 itself is redirected, so text that C code writes to stderr is caught too. The
    // duplicate keeps the console for the way back.
    const int saved = ::dup(2);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    std::string error;
    auto backend = pf::SdlAudioBackend::create({}, &error);
    // Buffered text must go out while descriptor 2 is still the file, or it would reach the
    // console and be missed.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    const std::string said = pf::readFileText(captured).value_or("");
    pf::removeAll(pf::deletingLastPathComponent(captured));
    if (backend)
        GTEST_SKIP() << "this machine has a sound device";
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(said, "") << "the sound library spoke for itself";
}

struct Feeder {
    std::atomic<int> filled{0};
    std::atomic<int> stops{0};
    // Declared last, so it is destroyed before the counters its callbacks write to.
    std::unique_ptr<pf::AudioOutputQueue> queue;
    static void fill(void* user, pf::AudioOutputQueue* q, pf::AudioQueueBuffer* b) {
        auto* self = static_cast<Feeder*>(user);
        // Calls 1 to 8 fill and enqueue a buffer; the ninth asks for a stop and hands nothing
        // back. The test makes the first three calls itself, so six more have to come from
        // playback.
        if (++self->filled > 8) {
            q->stop(false);
            return;
        }
        std::memset(b->mAudioData, 0, b->mAudioDataBytesCapacity);
        b->mAudioDataByteSize = b->mAudioDataBytesCapacity;
        q->enqueueBuffer(b);
    }
    static void listener(void* user, pf::AudioOutputQueue* q) {
        // Preset to running, so a query that leaves it untouched is not counted as a stop.
        std::uint32_t running = 1;
        q->getIsRunning(running);
        if (!running)
            ++static_cast<Feeder*>(user)->stops;
    }
};

TEST_F(SdlAudioBackendTest, PlaysThroughTheDeviceThreadAndStopsWhenDrained) {
    Feeder f;
    ASSERT_EQ(
        pf::AudioOutputQueue::create(pf::AudioStreamDescription::linearPCM16(22050, 1), &Feeder::fill, &f, f.queue),
        pf::kAudioNoError);
    f.queue->addRunningListener(&Feeder::listener, &f);
    for (int i = 0; i < 3; ++i) {
        pf::AudioQueueBuffer* b = nullptr;
        ASSERT_EQ(f.queue->allocateBuffer(2048, &b), pf::kAudioNoError);
        Feeder::fill(&f, f.queue.get(), b);
    }
    ASSERT_EQ(f.queue->start(), pf::kAudioNoError);
    EXPECT_TRUE(
        pf::RunLoop::main().runUntil([&] { return f.stops.load() == 1; }, 10.0 * corvo::test::kSlowBuildFactor));
    EXPECT_GT(f.filled.load(), 8);
    f.queue.reset();
}

} // namespace
} // namespace corvo::test

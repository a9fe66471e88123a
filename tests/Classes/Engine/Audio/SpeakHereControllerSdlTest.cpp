#include "Classes/Engine/Audio/SpeakHereController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AudioTestEnv.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/SdlAudioBackend.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/RunLoop.h"
#include "support/SlowBuild.h"

namespace corvo::test {
namespace {

// The listen-and-answer cycle on SDL's device threads: the disk driver reads the microphone from a
// raw file and writes the speaker to another, a few times faster than real time. Results are
// awaited on the main loop (real time, bounded), as the game screen's polling would see them.
class SpeakHereControllerSdlTest : public AudioTestEnv {
protected:
    void SetUp() override {
        AudioTestEnv::SetUp();
        micRaw = tempPath("mic.raw");
        speakerRaw = tempPath("speaker.raw");
        const Samples mic = concat({silence(22050 / 2), voice(1.2, 200, 14000, 22050, 3), silence(22050 * 6)});
        std::FILE* f = std::fopen(micRaw.c_str(), "wb");
        std::fwrite(mic.data(), 2, mic.size(), f);
        std::fclose(f);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", micRaw.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", speakerRaw.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        std::string error;
        sdl = pf::SdlAudioBackend::create({}, &error);
        if (!sdl)
            GTEST_SKIP() << "SDL audio unavailable: " << error;
        pf::AudioBackend::setCurrent(sdl);
    }
    void TearDown() override {
        pf::AudioBackend::setCurrent(nullptr);
        sdl.reset();
        for (const char* v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
            unsetenv(v);
        AudioTestEnv::TearDown();
    }
    std::string micRaw, speakerRaw;
    std::shared_ptr<pf::SdlAudioBackend> sdl;
};

TEST_F(SpeakHereControllerSdlTest, ListensAndAnswersOnDeviceThreads) {
    auto& loop = pf::RunLoop::main();
    SpeakHereController controller;
    auto* recorder = controller.recorder();
    auto* sp = recorder->soundProcessing();
    sp->setClearRequested(true);
    controller.record();
    ASSERT_TRUE(recorder->mIsRunning()) << logText();
    ASSERT_TRUE(loop.runUntil([&] { return recorder->takeDone(); }, 20.0 * corvo::test::kSlowBuildFactor)) << logText();
    EXPECT_GT(sp->outputPeak(), 0.5f);

    controller.stopPlayQueue();
    controller.record();
    controller.setupPlayerWithRecordBuffer();
    controller.play();
    ASSERT_TRUE(
        loop.runUntil([&] { return controller.player()->mIsRunning() == 1; }, 10.0 * corvo::test::kSlowBuildFactor));
    ASSERT_TRUE(loop.runUntil(
        [&] { return controller.player()->mIsRunning() == 0 && !controller.player()->playbackRequested(); },
        30.0 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(recorder->skipCountdown(), 5); // the stop gave the microphone back

    // The answer reached the speaker.
    std::FILE* f = std::fopen(speakerRaw.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Samples out(std::filesystem::file_size(speakerRaw) / 2);
    ASSERT_EQ(std::fread(out.data(), 2, out.size(), f), out.size());
    std::fclose(f);
    EXPECT_GT(peakOf(out), 20000);
    EXPECT_LE(peakOf(out), 25000);
}

} // namespace
} // namespace corvo::test

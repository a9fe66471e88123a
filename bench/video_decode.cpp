// Decoding a 30 s 768x432 H.264 clip to pictures with pf::VideoPlayer (on a manual clock, so the
// run is as fast as the decoder lets it be), beside the ffmpeg tool decoding the same file to
// nothing (`ffmpeg -i F -f null -`). The player runs in this process, so the tool's own start-up
// (starting the program and loading its libraries, measured on `ffmpeg -version`) is taken off each
// of its runs; opening the file and setting up the decoder stay in both times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchBundle.h"
#include "Platform/Audio/AudioBackend.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/VideoPlayer.h"
#include "ToolStartUp.h"

namespace {

const std::string& clip() {
    static const std::string path = [] {
        std::filesystem::create_directories(corvo::bench::benchRoot("video"));
        const std::string p = (corvo::bench::benchRoot("video") / "768x432.mp4").string();
        if (!std::filesystem::exists(p)) {
            const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=768x432:rate=30:duration=30 "
                                    "-f lavfi -i sine=frequency=440:duration=30 -c:v libx264 -pix_fmt yuv420p "
                                    "-c:a aac -shortest " +
                                    p;
            if (std::system(cmd.c_str()) != 0)
                std::filesystem::remove(p);
        }
        return p;
    }();
    return path;
}

void BM_VideoPlayerDecode(benchmark::State& state) {
    if (!std::filesystem::exists(clip())) {
        state.SkipWithError("the clip could not be made (ffmpeg with libx264 is needed)");
        return;
    }
    pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
    int frames = 0;
    for (auto _ : state) {
        pf::RunLoop::resetMainForTests();
        auto player = pf::VideoPlayer::create(clip());
        pf::RunLoop::main().runUntil([&] { return player->status() != pf::VideoPlayerStatus::Unknown; }, 60);
        bool ended = false;
        player->addObserver([&](pf::VideoPlayer&, pf::VideoPlayerEvent e) {
            if (e == pf::VideoPlayerEvent::PictureChanged)
                ++frames;
            ended |= e == pf::VideoPlayerEvent::PlayedToEnd;
        });
        player->play();
        while (!ended)
            pf::RunLoop::main().runFor(1.0);
    }
    state.counters["pictures"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VideoPlayerDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegToolDecode(benchmark::State& state) {
    if (!std::filesystem::exists(clip())) {
        state.SkipWithError("the clip could not be made");
        return;
    }
    const std::string cmd = "ffmpeg -loglevel error -i " + clip() + " -f null -";
    const double startUp = corvo::bench::ffmpegStartUpSeconds();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(std::max(seconds - startUp, 0.0));
    }
    state.counters["startup_ms"] = startUp * 1e3;
}
BENCHMARK(BM_FfmpegToolDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

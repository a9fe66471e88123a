// Decoding a 30 s 768x432 H.264 clip to pictures with pf::VideoPlayer (on a manual clock, so the
// run is as fast as the decoder lets it be), beside the ffmpeg tool decoding the same file and
// converting each picture to BGRA as the player does (`ffmpeg -i F -pix_fmt bgra -f null -`). The
// figure to compare is `cpu_ms`, every thread's CPU time: the two sides choose their decoder
// threads differently, which moves wall time but not the work. The player runs in this process, so
// the tool's own start-up (starting the program and loading its libraries, measured on
// `ffmpeg -version`) is taken off each of its runs, wall and CPU; opening the file and setting up
// the decoder stay in both.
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
    const double cpuBefore = corvo::bench::processCpuSeconds();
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
    // Every thread's CPU (decoders, conversion, sound): the figure to set beside ffmpeg's.
    state.counters["cpu_ms"] = 1e3 * (corvo::bench::processCpuSeconds() - cpuBefore) / double(state.iterations());
}
BENCHMARK(BM_VideoPlayerDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegToolDecode(benchmark::State& state) {
    if (!std::filesystem::exists(clip())) {
        state.SkipWithError("the clip could not be made");
        return;
    }
    // The player turns every picture into BGRA for the screen: ffmpeg does the same conversion.
    const std::string cmd = "ffmpeg -loglevel error -i " + clip() + " -pix_fmt bgra -f null -";
    const double startUp = corvo::bench::ffmpegStartUpSeconds();
    const double startUpCpu = corvo::bench::ffmpegStartUpCpuSeconds();
    double cpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double cpuBefore = corvo::bench::childrenCpuSeconds();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += std::max(corvo::bench::childrenCpuSeconds() - cpuBefore - startUpCpu, 0.0);
        state.SetIterationTime(std::max(seconds - startUp, 0.0));
    }
    state.counters["startup_ms"] = startUp * 1e3;
    state.counters["cpu_ms"] = 1e3 * cpu / double(state.iterations());
}
BENCHMARK(BM_FfmpegToolDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

// Decoding a whole sound file to 16-bit samples in memory, as the app does with every sound it plays or
// takes as the microphone (pf::AudioFile::open, at the file's rate or converted), beside the ffmpeg tool
// decoding the same file to the same samples (`ffmpeg -i F [-ar R -ac C] -f s16le -`, into /dev/null).
// The tool's own start-up (`ffmpeg -version`) is taken off its runs. The files are small ones that
// become long sounds, where what a decoded sound costs to keep is most of the work, and a usual one:
//   0  30 minutes of silence in FLAC at 8 kHz (11 KB), at its own rate
//   1  the same at 22050 Hz mono, the app's rate
//   2  a minute of silence in FLAC, 8 channels at 192 kHz (14 KB), at its own rate
//   3  a minute of voice-like sound in AAC at 22050 Hz mono, at its own rate
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchBundle.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Core/Log.h"
#include "ToolStartUp.h"

namespace {

struct DecodeCase {
    const char* name;
    const char* source; // an ffmpeg filter graph
    const char* codec;  // ffmpeg's options for the file
    int rate, channels; // what it is read at, 0 for its own
};

const DecodeCase kCases[] = {
    {"silence8k.flac", "anullsrc=r=8000:cl=mono:d=1800", "-c:a flac -frame_size 65535", 0, 0},
    {"silence8k.flac", "anullsrc=r=8000:cl=mono:d=1800", "-c:a flac -frame_size 65535", 22050, 1},
    {"silence192k8ch.flac", "anullsrc=r=192000:cl=7.1:d=60", "-c:a flac -frame_size 65535", 0, 0},
    {"voice22k.m4a", "aevalsrc=0.4*sin(300*2*PI*t+3*sin(6*2*PI*t))+0.05*(random(0)-0.5):s=22050:d=60",
     "-ac 1 -c:a aac -b:a 48k", 0, 0},
};

// The case's file, made once per run.
std::string caseFile(const DecodeCase& c) {
    const std::filesystem::path folder = corvo::bench::benchRoot("audio_decode");
    std::filesystem::create_directories(folder);
    const std::string path = (folder / c.name).string();
    if (!std::filesystem::exists(path)) {
        const std::string cmd =
            std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i '") + c.source + "' " + c.codec + " " + path;
        if (std::system(cmd.c_str()) != 0)
            std::filesystem::remove(path);
    }
    return path;
}

void BM_AudioFileDecode(benchmark::State& state) {
    pf::Log::setSink([](pf::LogLevel, const std::string&) {});
    const DecodeCase& c = kCases[state.range(0)];
    const std::string path = caseFile(c);
    std::int64_t frames = 0;
    for (auto _ : state) {
        std::unique_ptr<pf::AudioFile> file;
        if (pf::AudioFile::open(path, file, c.rate, c.channels) != pf::kAudioNoError) {
            state.SkipWithError("the sound could not be decoded");
            return;
        }
        frames = file->numFrames();
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_AudioFileDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_FfmpegToolAudioDecode(benchmark::State& state) {
    const DecodeCase& c = kCases[state.range(0)];
    const std::string path = caseFile(c);
    std::string cmd = "ffmpeg -nostdin -loglevel error -i " + path;
    if (c.rate)
        cmd += " -ar " + std::to_string(c.rate);
    if (c.channels)
        cmd += " -ac " + std::to_string(c.channels);
    cmd += " -f s16le -y /dev/null";
    const double startUp = corvo::bench::ffmpegStartUpSeconds();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(std::max(seconds - startUp, 0.0));
    }
    state.counters["startup_ms"] = startUp * 1e3;
}
BENCHMARK(BM_FfmpegToolAudioDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

} // namespace

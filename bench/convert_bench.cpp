// Converting the bundle's compressed sounds ("SoundsM4A/*.m4a") to WAV at first start: our conversion
// (ConvertAudioUtils, the call the first-start sound task makes for each file) against the ffmpeg
// command line converting the same files, once as one process for the whole set and once as one
// process per file (the way a shell loop would). Set 0 is the build's generated bundle when it is
// there (or CORVO_BUNDLE's), else a generated set of the same kind: short mono AAC clips at 22050 Hz.
// Set 1 is a few minute-long clips, where decoding and writing outweigh starting the tool.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchBundle.h"
#include "Classes/Engine/Audio/ConvertAudioUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGeneratedSounds = 120;
constexpr int kLongSounds = 6;
constexpr double kLongSeconds = 60;

fs::path benchRoot() {
    return corvo::bench::benchRoot("convert");
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> m4aFilesIn(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".m4a")
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Voice-like sound (a tone with a vibrato over noise), mono AAC at 22050 Hz: count clips of the given
// lengths, made once and kept between runs.
std::vector<std::string> generatedSet(const std::string& name, int count, double (*seconds)(int)) {
    const fs::path folder = benchRoot() / name;
    auto files = m4aFilesIn(folder);
    if (files.size() == static_cast<std::size_t>(count))
        return files;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const double length = seconds(i);
        const int pitch = 180 + (i * 37) % 500;
        char graph[256];
        std::snprintf(graph, sizeof graph,
                      "aevalsrc=0.4*sin(%d*2*PI*t+3*sin(6*2*PI*t))+0.05*(random(0)-0.5):s=22050:d=%.1f", pitch, length);
        const fs::path out = folder / ("sound" + std::to_string(i) + ".m4a");
        const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + quoted(graph) +
                                " -ac 1 -ar 22050 -c:a aac -b:a 48k " + quoted(out.string());
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", out.string().c_str());
            std::exit(1);
        }
    }
    return m4aFilesIn(folder);
}

// Like the bundle's: 0.3 to 2.7 s each.
std::vector<std::string> bundleLikeSet() {
    return generatedSet("SoundsM4A", kGeneratedSounds, [](int i) { return 0.3 + (i % 9) * 0.3; });
}

const std::vector<std::string>& longSet() {
    static const std::vector<std::string> files =
        generatedSet("LongM4A", kLongSounds, [](int) { return kLongSeconds; });
    return files;
}

const std::vector<std::string>& bundleSet() {
    static const std::vector<std::string> files = [] {
        std::vector<fs::path> bundles;
        if (const char* bundle = std::getenv("CORVO_BUNDLE"); bundle && *bundle)
            bundles.emplace_back(bundle);
        bundles.emplace_back(pf::Sandbox::buildBundlePath());
        for (const auto& b : bundles) {
            auto found = m4aFilesIn(b / "SoundsM4A");
            if (!found.empty()) {
                std::fprintf(stderr, "converting the bundle's %zu sounds in %s\n", found.size(), b.c_str());
                return found;
            }
        }
        auto made = bundleLikeSet();
        std::fprintf(stderr, "converting %zu generated sounds\n", made.size());
        return made;
    }();
    return files;
}

const std::vector<std::string>& sourceFiles(const benchmark::State& state) {
    return state.range(0) == 0 ? bundleSet() : longSet();
}

std::string wavName(const std::string& source) {
    return fs::path(source).stem().string() + ".wav";
}

void reportSet(benchmark::State& state) {
    std::uintmax_t bytes = 0;
    for (const auto& f : sourceFiles(state))
        bytes += fs::file_size(f);
    state.counters["files"] = static_cast<double>(sourceFiles(state).size());
    state.counters["m4a_KB"] = static_cast<double>(bytes) / 1024.0;
}

void freshFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

void BM_ConvertAudioUtilsToWAV(benchmark::State& state) {
    pf::Log::setSink([](pf::LogLevel, const std::string&) {});
    const auto& files = sourceFiles(state);
    const fs::path out = benchRoot() / "out-ours";
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(out);
        state.ResumeTiming();
        for (const auto& f : files)
            if (!ConvertAudioUtils::ConvertToWAVOutputPath(f, (out / wavName(f)).string())) {
                state.SkipWithError("conversion failed");
                return;
            }
    }
    reportSet(state);
    fs::remove_all(out);
}

// One ffmpeg process reading every file and writing one WAV for each.
void BM_FfmpegOneProcess(benchmark::State& state) {
    const auto& files = sourceFiles(state);
    const fs::path out = benchRoot() / "out-ffmpeg";
    std::string cmd = "ffmpeg -nostdin -loglevel error -y";
    for (const auto& f : files)
        cmd += " -i " + quoted(f);
    for (std::size_t i = 0; i < files.size(); ++i)
        cmd += " -map " + std::to_string(i) + ":a -c:a pcm_s16le " + quoted((out / wavName(files[i])).string());
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(out);
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    reportSet(state);
    fs::remove_all(out);
}

// One ffmpeg process per file.
void BM_FfmpegPerFile(benchmark::State& state) {
    const auto& files = sourceFiles(state);
    const fs::path out = benchRoot() / "out-ffmpeg-each";
    std::vector<std::string> cmds;
    for (const auto& f : files)
        cmds.push_back("ffmpeg -nostdin -loglevel error -y -i " + quoted(f) + " -c:a pcm_s16le " +
                       quoted((out / wavName(f)).string()));
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(out);
        state.ResumeTiming();
        for (const auto& cmd : cmds)
            if (std::system(cmd.c_str()) != 0) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
    }
    reportSet(state);
    fs::remove_all(out);
}

} // namespace

BENCHMARK(BM_ConvertAudioUtilsToWAV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegOneProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegPerFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

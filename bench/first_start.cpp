// The first start on a tablet: the first-start operations on the build's bundle, as the
// preparation runs them (the sound conversion and the frame extraction at the same time, each on a
// thread of its own) into a fresh sandbox, until both have finished.
// - Bundle/N: the bundle as built (frames in several LZMA2 blocks), the extraction on N threads
//   (0: every core). Run under `taskset -c 0-3` for the four-core figure.
// - SingleBlockGeneralReader: the reference before the change: the same frames as one solid block,
//   unpacked front to back by the general 7z reader (libarchive).
// - SoundsOnly / ExtractionOnly: each operation alone, to see which one bounds the start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchBundle.h"
#include "Classes/Engine/FirstStart/Y4AnimationExtractOperation.h"
#include "Classes/Engine/FirstStart/Y4SoundsConvertOperation.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"

namespace fs = std::filesystem;

namespace {

enum Tasks { kBoth = 3, kSounds = 1, kExtraction = 2 };

// A bundle folder whose frame archive is the single-block reference and whose sounds are the build's.
std::string referenceBundle() {
    const fs::path bundle = corvo::bench::benchRoot("first-start") / "reference-bundle";
    if (!fs::exists(bundle)) {
        fs::create_directories(bundle);
        fs::create_directory_symlink(fs::path(pf::Sandbox::buildBundlePath()) / "SoundsM4A", bundle / "SoundsM4A");
        fs::create_symlink(corvo::bench::singleBlockTabletArchive(), bundle / "AnimationsCorvoIpad.7z");
    }
    return bundle.string();
}

void runFirstStart(benchmark::State& state, const std::string& bundle, int tasks, unsigned threads, bool general) {
    pf::RunLoop::resetMainWithSystemClock();
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    pf::Sandbox::setBundlePath(bundle);
    const fs::path home = corvo::bench::benchRoot("first-start") / "home";
    do7z_set_max_threads(threads);
    do7z_use_general_reader(general);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(home);
        pf::Sandbox::setHome(home.string());
        pf::RunLoop::main().runOnce();
        std::vector<std::shared_ptr<Y4Operation>> operations;
        if (tasks & kSounds)
            operations.push_back(std::make_shared<Y4SoundsConvertOperation>("Sound conversion aac to wav task", 0.3f));
        if (tasks & kExtraction)
            operations.push_back(std::make_shared<Y4AnimationExtractOperation>("Animation extract task", 1.0f));
        state.ResumeTiming();
        for (auto& operation : operations)
            operation->start();
        pf::RunLoop::main().runUntil(
            [&] {
                for (auto& operation : operations)
                    if (!operation->isFinished())
                        return false;
                return true;
            },
            120.0);
        for (auto& operation : operations)
            if (!operation->succeded())
                state.SkipWithError((operation->opName() + " failed").c_str());
    }
    do7z_set_max_threads(0);
    do7z_use_general_reader(false);
    fs::remove_all(home);
}

void BM_FirstStart_Bundle(benchmark::State& state) {
    runFirstStart(state, pf::Sandbox::buildBundlePath(), kBoth, static_cast<unsigned>(state.range(0)), false);
}

void BM_FirstStart_SingleBlockGeneralReader(benchmark::State& state) {
    runFirstStart(state, referenceBundle(), kBoth, 1, true);
}

void BM_FirstStart_SoundsOnly(benchmark::State& state) {
    runFirstStart(state, pf::Sandbox::buildBundlePath(), kSounds, 0, false);
}

void BM_FirstStart_ExtractionOnly(benchmark::State& state) {
    runFirstStart(state, pf::Sandbox::buildBundlePath(), kExtraction, 0, false);
}

} // namespace

BENCHMARK(BM_FirstStart_Bundle)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_SingleBlockGeneralReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_SoundsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_ExtractionOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

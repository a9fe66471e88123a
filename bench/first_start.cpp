// The first start: the first-start operations on the build's bundle, as the preparation runs them
// (the sound conversion and the frame extraction at the same time, each on a thread of its own; on a
// phone without a retina display the half-size frames after the extraction) into a fresh sandbox,
// until all have finished.
// - Bundle/N: the tablet's first start with the bundle as built (frames in several LZMA2 blocks), the
//   extraction on N threads (0: every core). Run under `taskset -c 0-3` for the four-core figure.
// - PhoneBundle/N: the same for a phone without a retina display, beside the tablet's: its frames
//   unpacked, then made half size, on N threads (0: every core).
// - SoundsWithSevenZip: the reference for Bundle/0: the same sound conversion, with the frames
//   unpacked from the same archive by `7zz x -mmt` at the same time. 7zz's start-up (unpacking a
//   one-file archive of 4 bytes, best of five) is taken off its part, since our extraction runs in
//   this process: a run lasts until the later of the conversion's end and 7zz's end less its start-up.
// - SingleBlockGeneralReader: how the first start was before the bundle changed (the same frames as
//   one solid block, unpacked front to back by the general 7z reader, libarchive); history, not the
//   reference.
// Each of our own runs also gives peak_MB: the process's resident peak during the first start (its
// high-water mark reset before each run, so the run's own peak, the benchmark's own few MB included),
// the largest over the runs, beside the time: a first start is to be both fast and within its memory;
// and cpu_s, the processor time a run takes (all threads), which the wall time hides on many cores.
// The phone's runs also split its time: unpack_ms, from the start to the extraction's end (the
// sounds run beside it), and half_ms with half_cpu_s, the half-size task's wall and processor time
// (from the extraction's end to its own: its decoding, scaling, encoding and writing, then the
// removal of the full-size frames), each a mean over the runs; and x_tablet, its best run over the
// best of the tablet's run just before with the same threads (the two side by side, as a user compares
// them).
// - SoundsOnly / ExtractionOnly: each operation alone, to see which one bounds the start;
//   SevenZipOnly is ExtractionOnly's reference (7zz x -mmt, its start-up taken off).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchBundle.h"
#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/FirstStart/Y4AnimationConvertToLowResOperation.h"
#include "Classes/Engine/FirstStart/Y4AnimationExtractOperation.h"
#include "Classes/Engine/FirstStart/Y4ConvertOnStartViewController.h"
#include "Classes/Engine/FirstStart/Y4OperationQueue.h"
#include "Classes/Engine/FirstStart/Y4SoundsConvertOperation.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "ToolStartUp.h"

namespace fs = std::filesystem;

namespace {

enum Tasks { kBoth = 3, kSounds = 1, kExtraction = 2 };

// The frames go where a first start puts them, the sandbox's "Animations" folder (as the start screen
// sets it), a folder new with each run's sandbox: never into the bundle.
void useSandboxAnimationsFolder() {
    const std::string folder =
        pf::joinPath(pf::Sandbox::documentsPath(), Y4ConvertOnStartViewController::getAnimationResourcesFolderName());
    pf::createDirectories(folder);
    SoundAnimation::setAnimationsBasePathOverride(folder);
}

// The resident high-water mark starts again from what is resident now (Linux: 5 to clear_refs).
bool resetFirstStartPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The resident high-water mark (VmHWM), in MB; 0 when it cannot be read.
double firstStartPeakMB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            std::size_t used = 0;
            kb = pf::doubleFromText(line + 6, &used).value_or(0);
            break;
        }
    std::fclose(f);
    return kb / 1024.0;
}

// The process's processor time (all its threads), in seconds.
double firstStartCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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

// The tablet's best run by threads, for the phone's run after it.
std::map<unsigned, double> s_firstStartTabletBest;

// Answers the best run's wall time, in seconds.
double runFirstStart(benchmark::State& state, const std::string& bundle, int tasks, unsigned threads, bool general,
                     pf::DeviceProfile device = pf::DeviceProfile::Tablet) {
    pf::RunLoop::resetMainWithSystemClock();
    pf::Device::setProfile(device);
    const bool halfSize = Y4ConvertOnStartViewController::hasNative480Res();
    pf::Sandbox::setBundlePath(bundle);
    const fs::path home = corvo::bench::benchRoot("first-start") / "home";
    do7z_set_max_threads(threads);
    Y4AnimationConvertToLowResOperation::setMaxThreads(threads);
    do7z_use_general_reader(general);
    double peak = 0;
    double cpu = 0;
    using Clock = std::chrono::steady_clock;
    double unpackSeconds = 0, halfSeconds = 0, halfCpu = 0;
    double best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(home);
        pf::Sandbox::setHome(home.string());
        useSandboxAnimationsFolder();
        pf::RunLoop::main().runOnce();
        std::vector<std::shared_ptr<Y4Operation>> operations;
        if (tasks & kSounds)
            operations.push_back(std::make_shared<Y4SoundsConvertOperation>("Sound conversion aac to wav task", 0.3f));
        if (tasks & kExtraction) {
            auto extract =
                std::make_shared<Y4AnimationExtractOperation>("Animation extract task", halfSize ? 3.2f : 1.0f);
            operations.push_back(extract);
            if (halfSize) {
                auto lowRes =
                    std::make_shared<Y4AnimationConvertToLowResOperation>("Convert anim to low res task", 12.0f);
                lowRes->addDependency(extract);
                operations.push_back(lowRes);
            }
        }
        // The queue starts the half-size task once the extraction has finished, as the preparation's does.
        auto queue = std::make_shared<Y4OperationQueue>("Startup operations queue");
        // When each frame task ends, on its own thread: the phone's time split at the extraction's end.
        struct End {
            Clock::time_point at;
            double cpu = 0;
        };
        std::mutex endsLock;
        End extractionEnd, halfSizeEnd;
        queue->setFinishedHandler([&](Y4Operation& op) {
            const End end{Clock::now(), firstStartCpuSeconds()};
            std::lock_guard<std::mutex> lock(endsLock);
            if (dynamic_cast<Y4AnimationExtractOperation*>(&op))
                extractionEnd = end;
            else if (dynamic_cast<Y4AnimationConvertToLowResOperation*>(&op))
                halfSizeEnd = end;
        });
        const bool peakKept = resetFirstStartPeak();
        const double cpuBefore = firstStartCpuSeconds();
        const auto startedAt = Clock::now();
        state.ResumeTiming();
        queue->addOperationsWaitUntilFinished(operations);
        pf::RunLoop::main().runUntil(
            [&] {
                for (auto& operation : operations)
                    if (!operation->isFinished())
                        return false;
                return true;
            },
            120.0);
        state.PauseTiming();
        const double run = std::chrono::duration<double>(Clock::now() - startedAt).count();
        best = best > 0 ? std::min(best, run) : run;
        cpu += firstStartCpuSeconds() - cpuBefore;
        if (halfSize) {
            std::lock_guard<std::mutex> lock(endsLock);
            unpackSeconds += std::chrono::duration<double>(extractionEnd.at - startedAt).count();
            halfSeconds += std::chrono::duration<double>(halfSizeEnd.at - extractionEnd.at).count();
            halfCpu += halfSizeEnd.cpu - extractionEnd.cpu;
        }
        if (peakKept)
            peak = std::max(peak, firstStartPeakMB());
        state.ResumeTiming();
        for (auto& operation : operations)
            if (!operation->succeded())
                state.SkipWithError((operation->opName() + " failed").c_str());
    }
    if (peak > 0)
        state.counters["peak_MB"] = peak;
    if (state.iterations() > 0)
        state.counters["cpu_s"] = cpu / double(state.iterations());
    if (halfSize && state.iterations() > 0) {
        const double runs = double(state.iterations());
        state.counters["unpack_ms"] = unpackSeconds / runs * 1e3;
        state.counters["half_ms"] = halfSeconds / runs * 1e3;
        state.counters["half_cpu_s"] = halfCpu / runs;
    }
    do7z_set_max_threads(0);
    Y4AnimationConvertToLowResOperation::setMaxThreads(0);
    do7z_use_general_reader(false);
    fs::remove_all(home);
    return best;
}

void BM_FirstStart_Bundle(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    s_firstStartTabletBest[threads] = runFirstStart(state, pf::Sandbox::buildBundlePath(), kBoth, threads, false);
}

void BM_FirstStart_PhoneBundle(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const double best =
        runFirstStart(state, pf::Sandbox::buildBundlePath(), kBoth, threads, false, pf::DeviceProfile::Phone);
    if (const auto tablet = s_firstStartTabletBest.find(threads);
        tablet != s_firstStartTabletBest.end() && tablet->second > 0 && best > 0)
        state.counters["x_tablet"] = best / tablet->second;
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

// The frames by the 7-Zip command line, into the sandbox folder the extraction fills, beside the sound
// conversion (withSounds) or alone.
void runSevenZipFirstStart(benchmark::State& state, bool withSounds) {
    const std::string tool = corvo::bench::sevenZipTool();
    if (tool.empty()) {
        state.SkipWithError("no 7-Zip command line (7zz or 7z)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const double startUp = corvo::bench::sevenZipStartUpSeconds(corvo::bench::benchRoot("first-start") / "tiny");
    pf::RunLoop::resetMainWithSystemClock();
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    pf::Sandbox::setBundlePath(pf::Sandbox::buildBundlePath());
    const fs::path home = corvo::bench::benchRoot("first-start") / "home";
    for (auto _ : state) {
        fs::remove_all(home);
        pf::Sandbox::setHome(home.string());
        useSandboxAnimationsFolder();
        pf::RunLoop::main().runOnce();
        std::shared_ptr<Y4Operation> sounds;
        if (withSounds)
            sounds = std::make_shared<Y4SoundsConvertOperation>("Sound conversion aac to wav task", 0.3f);
        const std::string cmd =
            tool + " x -mmt -bd -y -bso0 -bsp0 -o" + Y4AnimationExtractOperation::getExtractDestinationPath() + " " +
            pf::joinPath(pf::Sandbox::bundlePath(), Y4AnimationExtractOperation::getAnimationsFileName());
        const auto t0 = Clock::now();
        if (sounds)
            sounds->start();
        Clock::time_point sevenZipEnd;
        bool sevenZipOk = false;
        std::thread sevenZip([&] {
            sevenZipOk = std::system(cmd.c_str()) == 0;
            sevenZipEnd = Clock::now();
        });
        if (sounds)
            pf::RunLoop::main().runUntil([&] { return sounds->isFinished(); }, 120.0);
        const auto soundsEnd = Clock::now();
        sevenZip.join();
        const double sevenZipSeconds = std::chrono::duration<double>(sevenZipEnd - t0).count() - startUp;
        const double soundsSeconds = sounds ? std::chrono::duration<double>(soundsEnd - t0).count() : 0.0;
        state.SetIterationTime(std::max({sevenZipSeconds, soundsSeconds, 0.0}));
        if (!sevenZipOk || (sounds && !sounds->succeded()))
            state.SkipWithError("the reference first start failed");
    }
    state.counters["startup_ms"] = startUp * 1e3;
    fs::remove_all(home);
}

void BM_FirstStart_SoundsWithSevenZip(benchmark::State& state) {
    runSevenZipFirstStart(state, true);
}

void BM_FirstStart_SevenZipOnly(benchmark::State& state) {
    runSevenZipFirstStart(state, false);
}

} // namespace

BENCHMARK(BM_FirstStart_Bundle)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_PhoneBundle)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_SoundsWithSevenZip)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(BM_FirstStart_SingleBlockGeneralReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_SoundsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_ExtractionOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FirstStart_SevenZipOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

int main(int argc, char** argv) {
    // The whole run takes about a minute: each result shows as its benchmark ends, through a pipe too.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    std::fprintf(stderr, "first_start: each benchmark runs 3 s or more (about a minute in all); a line as each ends\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

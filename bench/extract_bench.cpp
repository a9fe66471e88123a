// Unpacking the frame archive at first start, on the bundle's own tablet archive
// ("AnimationsCorvoIpad.7z", several LZMA2 blocks):
// - LZMAExtractor (work folder, then moved into place) with its blocks on 1, 2, 4 and all cores;
// - the same frames packed as one solid LZMA2 block (how the bundle was packed before: libarchive's
//   7z writer, level 3), unpacked by LZMAExtractor (one block: one thread) and by the general 7z
//   reader the extractor used before (libarchive);
// - the 7-Zip command line: `7zz x` of the single-block archive, `7zz x -mmt1` (one thread) and
//   `7zz x -mmt` of the bundle's, each beside our extractor on the same archive. Our
//   extractor runs in this process, so the program's start-up (7zz unpacking a one-file archive of
//   4 bytes, best of five) is taken off each of its runs.
// Build the bundle first (the corvo_bundle target).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchBundle.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zDatabase.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/RunLoop.h"
#include "ToolStartUp.h"

namespace fs = std::filesystem;

namespace {

fs::path benchRoot() {
    return corvo::bench::benchRoot("extract");
}

const std::string& bundleArchive() {
    return corvo::bench::bundleTabletArchive();
}

const std::string& singleBlockArchive() {
    return corvo::bench::singleBlockTabletArchive();
}

void reportArchive(benchmark::State& state, const std::string& archive) {
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
    const int fd = ::open(archive.c_str(), O_RDONLY);
    SevenZipDatabase db;
    if (fd >= 0 && db.open(fd)) {
        state.counters["entries"] = static_cast<double>(db.entries().size());
        state.counters["blocks"] = static_cast<double>(db.blocks().size());
    }
    if (fd >= 0)
        ::close(fd);
}

void runExtractor(benchmark::State& state, const std::string& archive, unsigned threads, bool generalReader) {
    pf::RunLoop::resetMainWithSystemClock();
    const fs::path out = benchRoot() / "out-extractor";
    do7z_set_max_threads(threads);
    do7z_use_general_reader(generalReader);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        pf::RunLoop::main().runOnce(); // deliver the last round's notices
        state.ResumeTiming();
        const int r = LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPath(archive, (out / "tmp").string(),
                                                                            (out / "Animations").string());
        if (r != 0)
            state.SkipWithError("extraction failed");
    }
    do7z_set_max_threads(0);
    do7z_use_general_reader(false);
    state.counters["threads"] = threads ? threads : std::thread::hardware_concurrency();
    reportArchive(state, archive);
    fs::remove_all(out);
}

void BM_LZMAExtractor_Bundle(benchmark::State& state) {
    runExtractor(state, bundleArchive(), static_cast<unsigned>(state.range(0)), false);
}

void BM_LZMAExtractor_SingleBlock(benchmark::State& state) {
    runExtractor(state, singleBlockArchive(), 1, false);
}

void BM_GeneralReader_SingleBlock(benchmark::State& state) {
    runExtractor(state, singleBlockArchive(), 1, true);
}

void runSevenZip(benchmark::State& state, const std::string& archive, const std::string& options) {
    const std::string tool = corvo::bench::sevenZipTool();
    if (tool.empty()) {
        state.SkipWithError("no 7-Zip command line (7zz or 7z)");
        return;
    }
    const fs::path out = benchRoot() / "out-7z";
    const std::string cmd = tool + " x " + options + " -bd -y -bso0 -bsp0 -o" + out.string() + " " + archive;
    const double startUp = corvo::bench::sevenZipStartUpSeconds(benchRoot() / "tiny");
    for (auto _ : state) {
        fs::remove_all(out);
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("7-Zip failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(std::max(seconds - startUp, 0.0));
    }
    state.counters["startup_ms"] = startUp * 1e3;
    reportArchive(state, archive);
    fs::remove_all(out);
}

void BM_SevenZip_SingleBlock(benchmark::State& state) {
    runSevenZip(state, singleBlockArchive(), "");
}

// Beside LZMAExtractor_Bundle/1: the same archive on one thread.
void BM_SevenZipOneThread_Bundle(benchmark::State& state) {
    runSevenZip(state, bundleArchive(), "-mmt1");
}

void BM_SevenZipMultithreaded_Bundle(benchmark::State& state) {
    runSevenZip(state, bundleArchive(), "-mmt");
}

} // namespace

BENCHMARK(BM_LZMAExtractor_Bundle)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(BM_LZMAExtractor_SingleBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GeneralReader_SingleBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SevenZip_SingleBlock)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(BM_SevenZipOneThread_Bundle)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(BM_SevenZipMultithreaded_Bundle)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

// Unpacking the frame archive at first start: a 7z archive of 300 JPEG frames at 768x1024 in ten
// animation folders, packed by the 7-Zip command line with its default settings (solid LZMA2),
// unpacked by LZMAExtractor (work folder, then moved into place) against `7z x` of the same archive.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 768, kHeight = 1024;
constexpr int kAnimations = 10, kFramesPerAnimation = 30;

std::string sevenZipTool() {
    for (const char *path : {"/usr/bin/7zz", "/usr/bin/7z", "/usr/local/bin/7zz", "/usr/local/bin/7z"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

fs::path benchRoot() {
    return fs::temp_directory_path() / "corvo-bench-extract";
}

// One scene-like frame: gradients, soft shapes that move from frame to frame and fine detail,
// saved the way frames are shipped (JPEG, quality 0.8).
void writeFrame(const std::string &path, int animation, int frame) {
    pf::Canvas canvas(kWidth, kHeight);
    for (int y = 0; y < kHeight; y += 8)
        canvas.fillRect(pf::Rect(0, y, kWidth, 8),
                        pf::Color{0.9 - y / 2048.0, 0.8 - animation / 40.0, 0.5 + y / 4096.0, 1});
    for (int i = 0; i < 60; ++i) {
        const double x = std::fmod(i * 137.5 + frame * 9.0 + animation * 31.0, kWidth);
        const double y = std::fmod(i * 211.3 + frame * 5.0, kHeight), r = 20 + (i * 7 + animation) % 90;
        canvas.fillEllipse(pf::Rect(x - r, y - r, 2 * r, 2 * r),
                           pf::Color{(i % 5) / 5.0, (i % 3) / 3.0, (i % 7) / 7.0, 0.7});
    }
    for (int x = frame % 3; x < kWidth; x += 3)
        canvas.fillRect(pf::Rect(x, 600, 1, 200), pf::Color::black(0.3));
    if (!canvas.makeImage()->writeJpeg(path, 0.8)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The archive, made once and kept between runs.
const std::string &archivePath() {
    static const std::string path = [] {
        const fs::path root = benchRoot();
        const fs::path archive = root / "AnimationsBench.7z";
        if (fs::exists(archive))
            return archive.string();
        const std::string tool = sevenZipTool();
        if (tool.empty()) {
            std::fprintf(stderr, "the 7-Zip command line (7zz or 7z) is needed\n");
            std::exit(1);
        }
        const fs::path frames = root / "frames" / "AnimationsBench";
        for (int a = 0; a < kAnimations; ++a) {
            const fs::path folder = frames / ("anim" + std::to_string(a));
            fs::create_directories(folder);
            for (int f = 0; f < kFramesPerAnimation; ++f) {
                char name[32];
                std::snprintf(name, sizeof name, "frame%04d.jpg", f);
                writeFrame((folder / name).string(), a, f);
            }
        }
        const std::string cmd =
            tool + " a -bd -y " + (root / "partial.7z").string() + " " + frames.string() + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "7-Zip failed\n");
            std::exit(1);
        }
        fs::rename(root / "partial.7z", archive);
        fs::remove_all(root / "frames");
        return archive.string();
    }();
    return path;
}

void reportSize(benchmark::State &state) {
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archivePath())) / 1e6;
    state.counters["frames"] = kAnimations * kFramesPerAnimation;
}

void BM_LZMAExtractor(benchmark::State &state) {
    pf::RunLoop::resetMainWithSystemClock();
    const std::string archive = archivePath();
    const fs::path out = benchRoot() / "out-extractor";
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
    reportSize(state);
    fs::remove_all(out);
}

void BM_SevenZipCommandLine(benchmark::State &state) {
    const std::string archive = archivePath();
    const fs::path out = benchRoot() / "out-7z";
    const std::string cmd = sevenZipTool() + " x -bd -y -bso0 -bsp0 -o" + out.string() + " " + archive;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("7-Zip failed");
    }
    reportSize(state);
    fs::remove_all(out);
}

} // namespace

BENCHMARK(BM_LZMAExtractor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_SevenZipCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

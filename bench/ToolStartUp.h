#pragma once
// What starting a command-line tool costs before it does any work, for benchmarks whose reference
// runs a program while our side runs in-process: the command is run on trivial work (through the
// shell, as the timed runs are) and the best of five runs is taken off the reference's times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace corvo::bench {

inline double bestRunSeconds(const std::string& command, int runs = 5) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return 0;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// CPU seconds (user and system) of this process, all its threads, or of its ended children.
inline double cpuSeconds(int who) {
    struct rusage usage = {};
    ::getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}
inline double processCpuSeconds() {
    return cpuSeconds(RUSAGE_SELF);
}
inline double childrenCpuSeconds() {
    return cpuSeconds(RUSAGE_CHILDREN);
}

// The least CPU time of `runs` runs of the command.
inline double bestRunCpuSeconds(const std::string& command, int runs = 5) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double before = childrenCpuSeconds();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return 0;
        }
        best = std::min(best, childrenCpuSeconds() - before);
    }
    return best;
}

// Starting ffmpeg and loading its libraries, and nothing else: it prints its version and exits.
// Opening the input and setting up the codecs stay in its time, as our side does them inside its own.
inline const char* const kFfmpegStartUp = "ffmpeg -hide_banner -version > /dev/null";
inline double ffmpegStartUpSeconds() {
    static const double seconds = bestRunSeconds(kFfmpegStartUp);
    return seconds;
}
inline double ffmpegStartUpCpuSeconds() {
    static const double seconds = bestRunCpuSeconds(kFfmpegStartUp);
    return seconds;
}

// The 7-Zip command line, or empty when there is none.
inline std::string sevenZipTool() {
    for (const char* path : {"/usr/bin/7zz", "/usr/bin/7z", "/usr/local/bin/7zz", "/usr/local/bin/7z"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

// Starting 7-Zip on an archive of one 4-byte file unpacked into `work` (made there once).
inline double sevenZipStartUpSeconds(const std::filesystem::path& work) {
    static const double seconds = [&] {
        const std::string tool = sevenZipTool();
        if (tool.empty())
            return 0.0;
        std::filesystem::create_directories(work);
        const auto tiny = work / "tiny.7z";
        if (!std::filesystem::exists(tiny)) {
            if (FILE* f = std::fopen((work / "tiny.txt").c_str(), "w")) {
                std::fputs("tiny", f);
                std::fclose(f);
            }
            const std::string pack = tool + " a -bd -bso0 -bsp0 " + tiny.string() + " " + (work / "tiny.txt").string();
            if (std::system(pack.c_str()) != 0)
                return 0.0;
        }
        return bestRunSeconds(tool + " x -bd -y -bso0 -bsp0 -o" + (work / "tiny-out").string() + " " + tiny.string());
    }();
    return seconds;
}

} // namespace corvo::bench

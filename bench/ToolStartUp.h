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

// Starting ffmpeg and loading its libraries, and nothing else: it prints its version and exits.
// Opening the input and setting up the codecs stay in its time, as our side does them inside its own.
inline double ffmpegStartUpSeconds() {
    static const double seconds = bestRunSeconds("ffmpeg -hide_banner -version > /dev/null");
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

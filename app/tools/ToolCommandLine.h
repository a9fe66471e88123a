#pragma once
// The command-line manners every tool shares: --help prints the usage on stdout and succeeds, and
// a command line the tool cannot use gets one line on stderr and status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"

namespace corvo::tools {

// What a tool writes (its sandbox, caches, logs, screenshots) is for its user alone, as the app's is.
inline void keepFilesPrivate() {
    ::umask(077);
}

// Each line reaches a pipe or a log as it is printed, not when the tool ends: a user watching the
// tool through `| tee` or `| grep` sees it work, and its lines keep their order with stderr's.
inline void flushEachLine() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

inline bool commandLineAsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

inline int printToolHelp(const char* text) {
    std::fputs(text, stdout);
    return 0;
}

inline int refuseCommandLine(const char* tool, const std::string& why) {
    std::fprintf(stderr, "%s: %s (try --help)\n", tool, why.c_str());
    return 2;
}

// The most a file named on a command line may hold: an ad, a page, a template or a configuration,
// none near the 16 MB an XML document may hold.
constexpr std::size_t kNamedFileMaxBytes = 16u * 1024 * 1024;

// A file the command line names, read whole before the tool makes anything, as the app reads its
// own (a regular file only, never waiting on a pipe, under a bound); when it cannot be read, one
// line says why ("TOOL: cannot read PATH: No such file or directory").
inline std::optional<std::string> readNamedFile(const char* tool, const std::string& path,
                                                std::size_t maxBytes = kNamedFileMaxBytes) {
    std::string why;
    if (auto text = pf::readFileText(path, maxBytes, &why))
        return text;
    std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path.c_str(), why.c_str());
    return std::nullopt;
}

// A folder the command line names for the tool's output, checked before the tool starts anything:
// made when it alone is missing (its parent is a folder), never a chain of folders up from the root,
// so a mistyped path is refused rather than built. When it cannot be written into, one line says why
// and the caller exits 2.
inline bool prepareOutputFolder(const char* tool, const std::string& path) {
    const std::string why = pf::makeOwnFolder(path);
    if (why.empty())
        return true;
    std::fprintf(stderr, "%s: cannot write into %s: %s\n", tool, path.empty() ? "." : path.c_str(), why.c_str());
    return false;
}

// A file the command line names for the tool's output: its folder is prepared as above, and a path
// that names a folder or anything but a regular file is refused at once, not after the tool's work.
inline bool prepareOutputFile(const char* tool, const std::string& path) {
    // Judged as the write judges it: a link in the file's place is refused there, so here too.
    if (!pf::isReplaceableFile(path)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.c_str(),
                     errno == EISDIR ? "it is a folder" : "it is not a regular file");
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return prepareOutputFolder(tool, folder.empty() ? "." : folder.string());
}

// An option's number: the whole value a plain decimal number (no unit, nothing after it), finite and
// at least `minimum`; empty otherwise.
inline std::optional<double> numberOption(const std::string& text, double minimum) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back())))
        return std::nullopt;
    const auto value = pf::doubleFromText(text);
    if (!value || *value < minimum)
        return std::nullopt;
    return value;
}

// An option's whole count, at least `minimum`; empty otherwise.
inline std::optional<int> countOption(const std::string& text, int minimum) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back())))
        return std::nullopt;
    const auto value = pf::integerFromText<int>(text);
    if (!value || *value < minimum)
        return std::nullopt;
    return value;
}

} // namespace corvo::tools

#pragma once
// The command-line manners every tool shares: --help prints the usage on stdout and succeeds, and
// a command line the tool cannot use gets one line on stderr and status 2.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace corvo::tools {

// What a tool writes (its sandbox, caches, logs, screenshots) is for its user alone, as the app's is.
inline void keepFilesPrivate() {
    ::umask(077);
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

// An option's number: the whole value a plain decimal number (no unit, nothing after it), finite and
// at least `minimum`; empty otherwise.
inline std::optional<double> numberOption(const std::string& text, double minimum) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < minimum)
        return std::nullopt;
    return value;
}

// An option's whole count, at least `minimum`; empty otherwise.
inline std::optional<int> countOption(const std::string& text, int minimum) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < minimum || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace corvo::tools

#pragma once
// The command-line manners every tool shares: --help prints the usage on stdout and succeeds, and
// a command line the tool cannot use gets one line on stderr and status 2.
#include <cstdio>
#include <string>

namespace corvo::tools {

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

} // namespace corvo::tools

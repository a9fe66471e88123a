/*
 * Resolves the running executable through /proc and copies the environment, for starting the
 * program again.
 */
#include "support/SelfProgram.h"

#include <filesystem>
#include <string_view>

extern char** environ;

namespace corvo::test {

std::string selfProgram() {
    std::error_code ec;
    // A failed read gives an empty string, not an exception.
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::vector<std::string> selfEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("GTEST_", 0) != 0)
            environment.emplace_back(*e);
    // Added after the filter, so GTEST_ settings in `extra` stay.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

} // namespace corvo::test

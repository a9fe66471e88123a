#pragma once
// The corvo program's command line: window or headless run, the headless run's microphone,
// speaker and script files, its length in app seconds, the device profile, the random seed, the URL
// the app is launched with, --check, --help and --version.
// Parsed once by main on the main thread; files are checked here so a bad path is refused before
// anything starts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"

namespace corvo {

struct CorvoOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool checkOnly = false;        // check the command line and the script, run nothing
    std::string microphonePath;    // headless: the microphone's sound; empty: silence
    std::string speakerPath;       // headless: where the speaker's sound goes; empty: dropped
    std::string scriptPath;        // headless: timed touches and events
    std::optional<double> seconds; // the run ends after this much app time
    pf::DeviceProfile device = pf::DeviceProfile::Tablet;
    std::optional<std::uint64_t> seed; // the app's random source; headless runs with an end use kDefaultSeed
    std::string launchUrl;             // the URL that opens the app (a sign-on return, a link); empty: none
};

// The launch options the app is started with: the launch URL when one is given.
nlohmann::json launchOptions(const CorvoOptions& options);

// The seed of a run with an end when none is given, so the same run gives the same files.
inline constexpr std::uint64_t kDefaultSeed = 1;

// The seed of a run's random choices, in a window as headless: --seed, else kDefaultSeed for a run
// that ends by itself (--seconds, or a script ending in quit); empty: a random start.
inline std::optional<std::uint64_t> seedForRun(const CorvoOptions& options, bool endsByItself) {
    if (options.seed)
        return options.seed;
    if (endsByItself || options.seconds)
        return kDefaultSeed;
    return std::nullopt;
}

struct OptionsResult {
    CorvoOptions options;
    std::string error; // empty when the command line is good
    bool ok() const { return error.empty(); }
};

// args: the arguments after the program's name.
OptionsResult parseOptions(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

} // namespace corvo

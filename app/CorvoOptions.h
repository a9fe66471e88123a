#pragma once
// The corvo program's command line: window or headless run, the headless run's microphone,
// speaker and script files, its length in app seconds, the device profile, --help and --version.
// Parsed once by main on the main thread; files are checked here so a bad path is refused before
// anything starts.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Device.h"

namespace corvo {

struct CorvoOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string microphonePath;    // headless: the microphone's sound; empty: silence
    std::string speakerPath;       // headless: where the speaker's sound goes; empty: dropped
    std::string scriptPath;        // headless: timed touches and events
    std::optional<double> seconds; // the run ends after this much app time
    pf::DeviceProfile device = pf::DeviceProfile::Tablet;
};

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

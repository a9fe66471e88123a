/*
 * Turns the program's arguments into a CorvoOptions or a one-line error. parseOptions walks the
 * arguments once from left to right, then checks what depends on several of them or on the disk,
 * since an option may come before the one it needs. The helpers that judge a URL or a path answer
 * with the problem in words, and an empty string means there is none. launchOptions later turns
 * the parsed URL into the form the app is started with.
 */
#include "app/CorvoOptions.h"

#include "Platform/UI/LaunchOptions.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Platform/Core/FileUtils.h"
#include "app/CorvoScript.h"

namespace corvo {

namespace {

// Empty when the file can be read; otherwise why not.
// Why `url` cannot be what another app opens this one with (a link of the app's schemes or a sign-on
// return, both scheme://...), in words that say what was given; empty when it can.
std::string corvoOptionsLaunchUrlProblem(const std::string& url) {
    // A URL with :// is accepted here; the rest only chooses the words of the refusal.
    if (url.find("://") != std::string::npos)
        return {};
    const auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
    const bool hasScheme =
        !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) &&
        scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
            std::string::npos;
    if (!hasScheme)
        return "--url needs a URL with a scheme (scheme://...), not '" + url + "'";
    // Lower case so that JavaScript: or DATA: meets the comparisons below; the message still shows
    // the URL as it was typed.
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string opening = "--url takes a URL another app opens this one with (scheme://...); ";
    if (scheme == "javascript")
        return opening + "a javascript: address is a script to run, not such a URL";
    if (scheme == "data")
        return opening + "a data: address is content, not such a URL";
    return opening + "'" + url + "' has no // after its scheme";
}

// A folder is tested first because access() with R_OK succeeds on a readable folder. A missing
// path is no folder, so it falls through to access(), whose errno gives the reason.
std::string readableFileProblem(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "it is a folder";
    if (::access(path.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return {};
}

std::string writableFileProblem(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "it is a folder";
    // The file is written aside and renamed into place: only a regular file can be replaced.
    if (!pf::isReplaceableFile(path))
        return "it is not a regular file";
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as out.wav has an empty parent, which stands for the working folder.
    if (folder.empty())
        folder = ".";
    if (!std::filesystem::is_directory(folder, ec))
        return "the folder " + folder.string() + " does not exist";
    // The rename changes the folder, not the old file, so it is the folder's write permission that
    // counts.
    if (::access(folder.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return {};
}

} // namespace

// Stops at the first problem. The options then hold whatever was read before it, so look at ok()
// before using them. A repeated option overwrites the earlier value: --seed 1 --seed 2 leaves 2.
OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    CorvoOptions& o = result.options;
    const auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.rfind("--", 0) == 0) {
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // An option whose branch below reads `value` must be listed here too; otherwise its value
        // stays empty and the next argument is taken for an option.
        const bool takesValue = name == "--mic" || name == "--speaker" || name == "--script" || name == "--seconds" ||
                                name == "--device" || name == "--seed" || name == "--url";
        if (inlineValue && !takesValue)
            return fail("option " + name + " takes no value");
        std::string value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like: --mic --headless names a file
                // called --headless. The increment keeps the loop from reading it again.
                value = args[++i];
            } else {
                return fail("option " + name + " needs a value");
            }
            // Catches --mic= as well as an empty argument, so an empty path or URL in the options
            // can mean that none was given.
            if (value.empty())
                return fail("option " + name + " needs a value");
        }

        if (name == "--help" || name == "-h") {
            // Returns before the later arguments and the file checks, but an error earlier on the
            // line has already been reported: --bogus --help still fails.
            o.help = true;
            return result; // the rest does not matter
        } else if (name == "--version") {
            o.version = true;
            return result;
        } else if (name == "--headless") {
            o.headless = true;
        } else if (name == "--check") {
            o.checkOnly = true;
        } else if (name == "--mic") {
            o.microphonePath = value;
        } else if (name == "--speaker") {
            o.speakerPath = value;
        } else if (name == "--script") {
            o.scriptPath = value;
        } else if (name == "--seconds") {
            const auto seconds = parseFiniteNumber(value);
            // 86400 itself is accepted, 0 is not; infinity and NaN were already turned away by
            // parseFiniteNumber.
            if (!seconds || *seconds <= 0 || *seconds > kLongestRunSeconds)
                return fail("--seconds needs a positive number of seconds up to " +
                            std::to_string(int(kLongestRunSeconds)) + " (a day), not '" + value + "'");
            o.seconds = *seconds;
        } else if (name == "--seed") {
            std::uint64_t seed = 0;
            // from_chars takes no sign or leading space for an unsigned number and reports
            // overflow in ec. It stops at the first character that does not fit, so 12x is caught
            // by comparing `end`.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (ec != std::errc() || end != value.data() + value.size())
                return fail("--seed needs a whole number from 0 to 18446744073709551615, not '" + value + "'");
            o.seed = seed;
        } else if (name == "--url") {
            if (const std::string problem = corvoOptionsLaunchUrlProblem(value); !problem.empty())
                return fail(problem);
            o.launchUrl = value;
        } else if (name == "--device") {
            if (!pf::Device::parseProfile(value, o.device))
                return fail("unknown device '" + value + "' (use tablet, phone, retina-phone or tall-phone)");
        } else if (name.rfind("-", 0) == 0) {
            return fail("unknown option '" + name + "' (see --help)");
        } else {
            return fail("unexpected argument '" + name + "' (see --help)");
        }
    }

    // Waits until the loop is done because --headless may follow --mic or --speaker. A script is
    // allowed in a window too, so it is not in this list.
    if (!o.headless) {
        for (const auto& [given, option] :
             {std::pair{!o.microphonePath.empty(), "--mic"}, std::pair{!o.speakerPath.empty(), "--speaker"}})
            if (given)
                return fail(std::string(option) + " works only with --headless");
    }
    // The files are looked at after the loop, so only the last path given for an option has to be
    // usable.
    if (!o.microphonePath.empty())
        if (const auto problem = readableFileProblem(o.microphonePath); !problem.empty())
            return fail("cannot read the microphone file " + o.microphonePath + ": " + problem);
    if (!o.scriptPath.empty())
        if (const auto problem = readableFileProblem(o.scriptPath); !problem.empty())
            return fail("cannot read the script " + o.scriptPath + ": " + problem);
    if (!o.speakerPath.empty())
        if (const auto problem = writableFileProblem(o.speakerPath); !problem.empty())
            return fail("cannot write the speaker file " + o.speakerPath + ": " + problem);
    return result;
}

// Without a URL the answer is an empty JSON object, not null.
nlohmann::json launchOptions(const CorvoOptions& options) {
    nlohmann::json launch = nlohmann::json::object();
    if (!options.launchUrl.empty())
        launch[pf::LaunchOptions::kURL] = options.launchUrl;
    return launch;
}

// A raw string: its spaces and line breaks are printed as they stand. It repeats the options,
// device names and limits that parseOptions enforces, so a change there needs one here.
std::string usageText() {
    return R"(Usage: corvo [options]

Runs Corvo, the talking parrot. With a display (X11 or Wayland) the app opens a window at the
tablet's size with the real microphone and speaker.

Options:
  --headless          run without a display, on app time (see docs/running.md)
  --mic FILE          headless: the microphone hears this sound file (silence without it)
  --speaker FILE.wav  headless: write what the speaker plays to this WAV file
  --script FILE       timed taps, drags, holds, screenshots and quit (see docs/running.md)
  --seconds N         stop after N seconds, a day at most (of app time when headless; in a window
                      the script's clock, which waits while background work is busy)
  --device NAME       tablet (default), phone, retina-phone or tall-phone
  --seed N            seed of the app's random choices (animations, answers); a headless run
                      with an end uses 1 unless told, so it repeats exactly
  --url URL           launch the app with this URL, as when another app opens it (a link of the
                      app's schemes, or the social network's sign-on return)
  --check             check the command line, the script and the settings, then exit without
                      running or writing anything (status 0 when the run could start)
  --help              show this text
  --version           show the version

The app's folders live under CORVO_HOME (default $XDG_DATA_HOME/corvo, else
~/.local/share/corvo); the bundle is the build's Resources unless CORVO_BUNDLE names another.

Exit status, of a run and of --check alike: 0 when all went well; 2 for a command line, script or
microphone file that cannot be used; 1 for a setting the app cannot run with (CORVO_HOME,
CORVO_BUNDLE), a missing display, or a run that failed; 130 for a headless run stopped by Ctrl-C
(128 + the signal for another), which then leaves no speaker file if it had an end still to come.
The reason comes first, in one line.
)";
}

std::string versionText() {
    return std::string("corvo ") + CORVO_VERSION + "\n";
}

} // namespace corvo

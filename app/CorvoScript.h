#pragma once
// The headless run's script: one timed event a line, read and checked whole before the run starts
// so a bad line is refused with its number. Times are seconds of app time since launch, points are
// screen points of the device's portrait screen. The format is described in docs/running.md
// ("Scripts"). Plain data; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Geometry.h"

namespace corvo {

// The longest run, in seconds of app time: a day (the speaker file of such a run at 22050 Hz still fits
// a WAV file). A script's time or a run's --seconds past it is refused when it is read: app time never
// gets there, and the run would spin for ever.
constexpr double kLongestRunSeconds = 24 * 60 * 60;

struct ScriptAction {
    enum class Kind { Tap, Hold, Drag, Screenshot, Background, Foreground, Tilt, Wait, Quit };
    static constexpr double kTapSeconds = 0.05;
    static constexpr double kDefaultDragSeconds = 0.3;

    Kind kind = Kind::Tap;
    int line = 0;
    double time = 0;     // when it starts
    pf::Point from, to;  // tap and hold: from
    double duration = 0; // how long the finger stays down
    std::string path;    // screenshot
    double rate = 0;     // tilt: the gyroscope's rotation rate about the device's y axis, radians/s
    std::string text;    // wait: what must show on the screen
    double within = 0;   // wait: the longest it holds the script, seconds

    double endTime() const { return time + duration; }
};

struct ScriptResult {
    std::vector<ScriptAction> actions;
    std::string error; // "line N: ..." (with the file's name when read from a file)
    int errorLine = 0;
    bool ok() const { return error.empty(); }
    bool quits() const { return !actions.empty() && actions.back().kind == ScriptAction::Kind::Quit; }
};

// screen: the device's screen in points; every point must lie on it.
// The whole text as a finite decimal number, or none.
std::optional<double> parseFiniteNumber(const std::string& text);

ScriptResult parseScript(const std::string& text, pf::Size screen);

// A script's text as a message shows it: a control byte, or a byte that is no part of UTF-8, as \xNN (so
// nothing of a line reaches a terminal as a command), and a text of more than kShownScriptChars
// characters cut there, followed by its size in bytes.
constexpr std::size_t kShownScriptChars = 200;
std::string shownScriptText(std::string_view text);
// Reads and parses the file, and refuses a screenshot whose folder could not be made (its parent is
// missing), relative paths taken from the working folder as the run takes them.
ScriptResult loadScript(const std::string& path, pf::Size screen);

} // namespace corvo

/*
 * Turns a script's text into a list of ScriptAction, or into one error that names the line.
 * loadScript reads the file and passes its text to parseScript, which strips each line, has
 * parseLine fill an action from it and then checks that action against the one before. Both empty
 * the list on a problem, so a caller gets the whole script or no actions. Pieces of the script
 * quoted in messages go through shownScriptText first.
 */
#include "app/CorvoScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "Platform/Core/FileUtils.h"

namespace corvo {

namespace {

using Kind = ScriptAction::Kind;

// For messages only, points and screen sizes included: the stream keeps six significant digits, so
// 1.50 shows as 1.5 and 0.1234567 as 0.123457.
std::string formatSeconds(double s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

// The line without its comment: '#' at the start of a word begins one.
std::string stripComment(const std::string& line) {
    // A # inside a word stays, so the file name shot#2.png survives, while shot #2.png is cut
    // after the space.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
            return line.substr(0, i);
    return line;
}

// Also drops the carriage return that getline leaves on a line ending in CR LF. A line of nothing
// but spaces becomes empty.
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// How many bytes of UTF-8 make the character at `at`: 0 for a byte that starts none (a lone
// continuation, an overlong form, a surrogate, past U+10FFFF, a sequence cut short).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    // Past the end this gives 0, which lies in no continuation range, so a sequence cut short
    // fails without a length check of its own.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const auto continues = [&](std::size_t i, unsigned low, unsigned high) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so the two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would be a surrogate.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continues(at + 1, low, high) && continues(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(at + 1, low, high) && continues(at + 2, 0x80, 0xBF) && continues(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

struct Command {
    const char* name;
    Kind kind;
    const char* usage;
};

// A new command needs more than a row here: parseLine names the commands again in its
// unknown-command message and sets their argument counts in a switch, where the default is none.
constexpr Command kCommands[] = {
    {"tap", Kind::Tap, "tap X Y"},
    {"hold", Kind::Hold, "hold X Y SECONDS"},
    {"drag", Kind::Drag, "drag X1 Y1 X2 Y2 [SECONDS]"},
    {"screenshot", Kind::Screenshot, "screenshot FILE.png"},
    {"background", Kind::Background, "background"},
    {"foreground", Kind::Foreground, "foreground"},
    {"tilt", Kind::Tilt, "tilt RADIANS_PER_SECOND"},
    {"wait", Kind::Wait, "wait SECONDS TEXT"},
    {"quit", Kind::Quit, "quit"},
};

// Reads one line into action; answers the problem, empty when it is good.
std::string parseLine(const std::string& text, pf::Size screen, ScriptAction& action) {
    // Expects a trimmed line that is not empty, its comment removed. On a problem the action may
    // be partly filled, and parseScript then drops it.
    std::istringstream in(text);
    std::string timeWord, name;
    in >> timeWord >> name;
    const auto time = parseFiniteNumber(timeWord);
    if (!time)
        return "'" + shownScriptText(timeWord) + "' is not a time in seconds";
    if (*time < 0)
        return "the time " + shownScriptText(timeWord) + " lies before the launch";
    if (*time > kLongestRunSeconds)
        return "the time " + shownScriptText(timeWord) + " lies past the end of any run (" +
               formatSeconds(kLongestRunSeconds) + " s, a day)";
    if (name.empty())
        return "a command must follow the time";
    const Command* command = nullptr;
    for (const auto& c : kCommands)
        if (name == c.name)
            command = &c;
    if (!command)
        return "unknown command '" + shownScriptText(name) +
               "' (tap, hold, drag, screenshot, background, foreground, tilt, wait, quit)";
    action.kind = command->kind;
    action.time = *time;

    if (action.kind == Kind::Screenshot) {
        // Cut from the line itself, not read word by word, so a path keeps its inner spaces: "2
        // screenshot my shot.png" gives "my shot.png".
        const std::string rest = trim(text.substr(text.find(name, timeWord.size()) + name.size()));
        if (rest.empty())
            return "usage: TIME " + std::string(command->usage);
        action.path = rest;
        return {};
    }
    if (action.kind == Kind::Wait) {
        std::string boundWord;
        in >> boundWord;
        // The text is the rest of the line: "3 wait 5 Hello there" gives a bound of 5 and the text
        // "Hello there".
        std::getline(in, action.text);
        action.text = trim(action.text);
        if (boundWord.empty() || action.text.empty())
            return "usage: TIME " + std::string(command->usage);
        const auto bound = parseFiniteNumber(boundWord);
        if (!bound)
            return "'" + shownScriptText(boundWord) + "' is not a number of seconds (usage: TIME " + command->usage +
                   ")";
        if (*bound <= 0 || *bound > kLongestRunSeconds)
            return "a wait lasts more than 0 seconds and at most " + formatSeconds(kLongestRunSeconds) +
                   " (a day), not " + shownScriptText(boundWord);
        // The bound stays out of `duration`, so endTime() of a wait is its start and the next line
        // may carry the same time.
        action.within = *bound;
        return {};
    }

    if (action.kind == Kind::Quit || action.kind == Kind::Background || action.kind == Kind::Foreground) {
        if (std::string extra; in >> extra)
            return std::string(command->name) + " takes nothing after it, not '" + shownScriptText(extra) + "'";
        return {};
    }
    std::vector<double> args;
    for (std::string word; in >> word;) {
        const auto v = parseFiniteNumber(word);
        if (!v)
            return "'" + shownScriptText(word) + "' is not a number (usage: TIME " + command->usage + ")";
        args.push_back(*v);
    }
    std::size_t wanted = 0, optional = 0;
    switch (action.kind) {
    case Kind::Tap:
        wanted = 2;
        break;
    case Kind::Hold:
        wanted = 3;
        break;
    case Kind::Drag:
        wanted = 4;
        optional = 1;
        break;
    case Kind::Tilt:
        wanted = 1;
        break;
    default:
        break;
    }
    // Must come before the args are indexed below: it ensures two for a tap, three for a hold and
    // four or five for a drag.
    if (args.size() < wanted || args.size() > wanted + optional)
        return "usage: TIME " + std::string(command->usage);

    // The far edges count as on the screen: x may equal the width. The point is written only when
    // it is accepted.
    const auto onScreen = [&](double x, double y, pf::Point& p) {
        if (x < 0 || y < 0 || x > screen.width || y > screen.height)
            return false;
        p = {x, y};
        return true;
    };
    const std::string screenText = formatSeconds(screen.width) + "x" + formatSeconds(screen.height);
    // Tilt leaves before the screen checks because its one number is a rate, not a coordinate; a
    // negative one is accepted.
    if (action.kind == Kind::Tilt) {
        action.rate = args[0];
        return {};
    }
    if (wanted >= 2 && !onScreen(args[0], args[1], action.from))
        return "the point (" + formatSeconds(args[0]) + ", " + formatSeconds(args[1]) + ") is off the " + screenText +
               " screen";
    if (action.kind == Kind::Drag && !onScreen(args[2], args[3], action.to))
        return "the point (" + formatSeconds(args[2]) + ", " + formatSeconds(args[3]) + ") is off the " + screenText +
               " screen";
    switch (action.kind) {
    case Kind::Tap:
        action.to = action.from;
        action.duration = ScriptAction::kTapSeconds;
        break;
    case Kind::Hold:
        action.to = action.from;
        action.duration = args[2];
        break;
    case Kind::Drag:
        action.duration = args.size() > 4 ? args[4] : ScriptAction::kDefaultDragSeconds;
        break;
    default:
        break;
    }
    // A tap is left out because its length is a fixed constant.
    if ((action.kind == Kind::Hold || action.kind == Kind::Drag) && action.duration <= 0)
        return "the finger must stay down for more than 0 seconds";
    // A start within the limit is not enough: a hold at 86399 for 5 seconds would end at 86404.
    if (action.endTime() > kLongestRunSeconds)
        return "the finger would stay down past the end of any run (" + formatSeconds(kLongestRunSeconds) +
               " s, a day)";
    return {};
}

} // namespace

// from_chars ignores the locale and skips no leading space. It stops early on 12s, which the `ptr`
// test refuses, and reports 1e999 as out of range. It does read inf and nan, hence the isfinite
// test.
std::optional<double> parseFiniteNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string shownScriptText(std::string_view text) {
    std::string shown;
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size() && characters < kShownScriptChars; ++characters) {
        // A byte that starts no character still counts as one of length 1, so the loop moves on
        // through broken text.
        const std::size_t valid = utf8Length(text, at), length = std::max<std::size_t>(valid, 1);
        const unsigned lead = static_cast<unsigned char>(text[at]);
        // C0 controls, DEL, and the C1 controls U+0080-U+009F, which some terminals act on too.
        const bool control = lead < 0x20 || lead == 0x7F ||
                             (valid == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
        if (!valid || control) {
            // Each byte is escaped by itself: an escape byte shows as \x1B, and the two-byte
            // control U+0085 as \xC2\x85.
            for (std::size_t i = 0; i < length; ++i) {
                static const char kHex[] = "0123456789ABCDEF";
                const unsigned b = static_cast<unsigned char>(text[at + i]);
                shown += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
            }
        } else {
            shown.append(text.substr(at, length));
        }
        at += length;
    }
    // The size is that of the whole text, not of the part left out.
    if (at < text.size())
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

ScriptResult parseScript(const std::string& text, pf::Size screen) {
    ScriptResult result;
    std::istringstream in(text);
    int lineNumber = 0;
    const ScriptAction* previous = nullptr;
    for (std::string raw; std::getline(in, raw);) {
        // Counted before blank and comment lines are skipped, so the number matches the file as an
        // editor shows it.
        ++lineNumber;
        const std::string line = trim(stripComment(raw));
        if (line.empty())
            continue;
        ScriptAction action;
        action.line = lineNumber;
        std::string problem = parseLine(line, screen, action);
        if (problem.empty() && previous) {
            // The small slack absorbs rounding: a hold at 0.1 for 0.2 ends at 0.30000000000000004,
            // and a next line at 0.3 must still pass.
            if (previous->kind == Kind::Quit)
                problem = "nothing can follow the quit of line " + std::to_string(previous->line);
            else if (action.time < previous->endTime() - 1e-9)
                problem = "starts at " + formatSeconds(action.time) + " s, before line " +
                          std::to_string(previous->line) + " is over (" + formatSeconds(previous->endTime()) +
                          " s); events come in time order, one finger at a time";
        }
        if (!problem.empty()) {
            result.actions.clear();
            result.errorLine = lineNumber;
            result.error = "line " + std::to_string(lineNumber) + ": " + problem;
            return result;
        }
        result.actions.push_back(std::move(action));
        // Taken afresh after each push_back, since a growing vector may move its elements and
        // leave an older pointer dangling.
        previous = &result.actions.back();
    }
    return result;
}

ScriptResult loadScript(const std::string& path, pf::Size screen) {
    std::string problem;
    const auto text = pf::readFileText(path, pf::kDefaultReadLimit, &problem);
    if (!text) {
        ScriptResult result;
        result.error = "cannot read the script " + path + ": " + problem;
        return result;
    }
    ScriptResult result = parseScript(*text, screen);
    // A screenshot's own folder is made at the run, never a chain of them: a mistyped path is refused
    // here, in the words the run would use, rather than met part way through the run.
    for (const ScriptAction& action : result.actions) {
        if (action.kind != ScriptAction::Kind::Screenshot)
            continue;
        // The path handed over is the screenshot's folder, so for shots/day/a.png it is shots/day,
        // and a missing parent of that is what refuses the line.
        if (const std::string missing =
                pf::missingParentFolder(std::filesystem::path(action.path).parent_path().string());
            !missing.empty()) {
            result.errorLine = action.line;
            result.error = "line " + std::to_string(action.line) + ": cannot write the screenshot " +
                           shownScriptText(action.path) + ": its folder " + shownScriptText(missing) +
                           " does not exist";
            // `action` refers into this list, so the message is built before the clear, and the
            // loop has to end right after it.
            result.actions.clear();
            break;
        }
    }
    // Puts the file's name before the line number for parse and screenshot errors alike; a failed
    // read returned earlier with the path already in its message.
    if (!result.ok())
        result.error = path + ": " + result.error;
    return result;
}

} // namespace corvo

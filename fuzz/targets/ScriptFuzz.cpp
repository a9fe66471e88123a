// A script file handed to `corvo --script`: read from its file as the program reads it, for the tablet's
// screen and a phone's (the screen decides which points are good), then the texts a message shows of it.
// What the run later relies on is checked here, since the player trusts a script the reader passed: events
// in time order and within a day, points on the screen, a finger down for a while, nothing after quit; and
// a message names a line's text without a control byte or a byte that is no UTF-8, and stays short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/Device.h"
#include "app/CorvoScript.h"

namespace {

using corvo::ScriptAction;
using Kind = ScriptAction::Kind;

// Whether a terminal would show the text as it is: UTF-8 throughout, no C0 or C1 control, no DEL.
bool showsPlainly(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size() || lead < 0x20 || lead == 0x7F || lead > 0xF4)
            return false;
        unsigned code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code < 0xA0))
            return false;
        i += length;
    }
    return true;
}

// A shown text is cut at kShownScriptChars characters of at most four bytes each, \xNN included.
constexpr std::size_t kLongestShown = corvo::kShownScriptChars * 4 + 40;

void checkShown(std::string_view text) {
    const std::string shown = corvo::shownScriptText(text);
    if (!showsPlainly(shown) || shown.size() > kLongestShown)
        __builtin_trap();
}

bool onScreen(pf::Point p, pf::Size screen) {
    return p.x >= 0 && p.y >= 0 && p.x <= screen.width && p.y <= screen.height;
}

void checkScript(const std::string& path, const std::string& text, pf::Size screen) {
    const corvo::ScriptResult loaded = corvo::loadScript(path, screen);
    const corvo::ScriptResult parsed = corvo::parseScript(text, screen);
    // Reading the file adds only the screenshot folders' check to the text's own.
    if (loaded.ok() != loaded.error.empty() || (!loaded.ok() && !loaded.actions.empty()) ||
        (!parsed.ok() && (loaded.ok() || loaded.errorLine != parsed.errorLine)) ||
        (loaded.ok() && loaded.actions.size() != parsed.actions.size()))
        __builtin_trap();
    if (!loaded.ok()) {
        // Two shown texts at most (a screenshot's path and its missing folder), the path and the words.
        if (!showsPlainly(loaded.error) || loaded.error.size() > path.size() + 2 * kLongestShown + 400)
            __builtin_trap();
        return;
    }
    const ScriptAction* previous = nullptr;
    for (const ScriptAction& action : loaded.actions) {
        const bool ordered = !previous || (previous->kind != Kind::Quit && action.time >= previous->endTime() - 1e-9 &&
                                           action.line > previous->line);
        const bool inRun = action.time >= 0 && action.duration >= 0 && action.endTime() <= corvo::kLongestRunSeconds;
        bool sound = true;
        switch (action.kind) {
        case Kind::Tap:
        case Kind::Hold:
        case Kind::Drag:
            sound = action.duration > 0 && onScreen(action.from, screen) && onScreen(action.to, screen);
            break;
        case Kind::Wait:
            sound = !action.text.empty() && action.within > 0 && action.within <= corvo::kLongestRunSeconds;
            checkShown(action.text); // a wait that runs out names its text
            break;
        case Kind::Screenshot:
            sound = !action.path.empty();
            checkShown(action.path); // a screenshot that cannot be written names its path
            break;
        default:
            break;
        }
        if (!ordered || !inRun || !sound)
            __builtin_trap();
        previous = &action;
    }
}

} // namespace

int corvoFuzzScript(const std::uint8_t* data, std::size_t size) {
    const std::string path = corvo::fuzz::freshInputFolder("script") + "/run.txt";
    if (!corvo::fuzz::writeInputFile(path, data, size))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const pf::DeviceProfile device : {pf::DeviceProfile::Tablet, pf::DeviceProfile::TallPhone}) {
        const pf::DeviceFacts facts = pf::Device::factsFor(device);
        checkScript(path, text, {facts.screenWidth, facts.screenHeight});
    }
    return 0;
}

// corvo_assets: makes the app bundle's generated resources in one folder:
//   AnimationsCorvoIpad.7z, AnimationsCorvo.7z   frame folders for tablets and retina phones
//   SoundsM4A/<name>.m4a                         the scene's sounds (AAC, mono, 22050 Hz)
//   <button>.png                                 the prop and store-ad buttons
//   Samples/hello.wav                            a spoken phrase for headless runs
// Usage: corvo_assets --out DIR [--jobs N] [--level 0-9]
//        corvo_assets --sheet FILE.png [--phone] [--sheet-scale S] folder:index...   (frames to look at)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Buttons.h"
#include "Layout.h"
#include "Output.h"
#include "Render.h"
#include "Sounds.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so setting the system time during a run does not distort the figures.
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Buf is already a vector of float, so this is a plain copy.
std::vector<float> toFloat(const synth::Buf& b) {
    return b;
}

// Encodes one file per catalogue entry, then sweeps the folder. The sweep must come last:
// writeM4a's temporary names also end in .m4a and are not in the set, so it would delete files
// still being encoded. For the same reason it clears leftovers of an interrupted run.
void writeSounds(const fs::path& dir, int threads) {
    fs::create_directories(dir);
    const auto& sounds = soundCatalogue();
    parallelFor(sounds.size(), threads, [&](std::size_t i) {
        writeM4a((dir / (sounds[i].name + ".m4a")).string(), toFloat(sounds[i].make()), synth::kRate);
    });
    // Every .m4a in the folder is converted at first start: drop names this tool no longer makes.
    std::set<std::string> names;
    for (const auto& s : sounds)
        names.insert(s.name + ".m4a");
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".m4a" && !names.count(entry.path().filename().string()))
            fs::remove(entry.path());
}

// Runs the stages in turn: sounds, speech sample, images, frames, archives. Failures leave as
// exceptions for main to report, so the only return value is 0. The timer t restarts for each
// printed stage, while start covers the whole run.
int generate(const fs::path& out, int threads, int level) {
    const auto start = Clock::now();
    quietMediaLogs();
    // An existing folder is accepted, so a run can go over an earlier bundle and replace its files
    // by name.
    fs::create_directories(out);

    auto t = Clock::now();
    writeSounds(out / "SoundsM4A", threads);
    fs::create_directories(out / "Samples");
    const bool spoken = makeSpeechSample((out / "Samples" / "hello.wav").string());
    std::printf("corvo_assets: %zu sounds and the %s sample in %.1f s\n", soundCatalogue().size(),
                spoken ? "espeak-ng" : "synthesised", since(t));

    t = Clock::now();
    for (const NamedImage& image : renderButtons())
        writeFileAtomically((out / image.name).string(), image.png);
    for (const NamedImage& image : renderControls())
        writeFileAtomically((out / image.name).string(), image.png);
    for (const NamedImage& image : renderStartScreen())
        writeFileAtomically((out / image.name).string(), image.png);
    for (const NamedImage& image : renderLaunchImages())
        writeFileAtomically((out / image.name).string(), image.png);
    for (const NamedImage& image : renderSharing())
        writeFileAtomically((out / image.name).string(), image.png);
    for (const NamedImage& image : renderHouseAds())
        writeFileAtomically((out / image.name).string(), image.png);
    for (const NamedImage& image : renderClipControls()) {
        // These names may include a subfolder, and writeFileAtomically creates none, so the parent
        // has to exist first.
        fs::create_directories((out / image.name).parent_path());
        writeFileAtomically((out / image.name).string(), image.png);
    }

    // The order matters: archives[i] is written under names[i] below, so the tablet layout must
    // stay first and the phone layout second.
    const std::vector<const Layout*> layouts = {&tabletLayout(), &phoneLayout()};
    RenderStats stats;
    const auto archives = renderArchives(layouts, threads, stats);
    // The timer was restarted before the buttons, so this time covers the still images as well as
    // the frames.
    std::printf("corvo_assets: %d frames (%d drawn) in %.1f s\n", stats.frames, stats.uniqueFrames, since(t));

    t = Clock::now();
    const std::string names[] = {"AnimationsCorvoIpad.7z", "AnimationsCorvo.7z"};
    // The archives are written one after the other, each with the full thread count.
    for (std::size_t i = 0; i < 2; ++i)
        write7z((out / names[i]).string(), archives[i], level, unsigned(threads));
    // Sizes are read back from the finished files and shown in millions of bytes.
    std::printf("corvo_assets: archives %s (%.1f MB), %s (%.1f MB) in %.1f s\n", names[0].c_str(),
                double(fs::file_size(out / names[0])) / 1e6, names[1].c_str(),
                double(fs::file_size(out / names[1])) / 1e6, since(t));
    std::printf("corvo_assets: bundle made in %.1f s\n", since(start));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::string out, sheet;
        bool phone = false;
        double sheetScale = 0.25;
        // hardware_concurrency may return 0 when the count is unknown, hence the lower bound. The
        // limit of 4 applies to this default only; --jobs can go higher.
        int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        int level = 3;
        std::vector<std::string> picks;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // Advances the loop's own i, so the value is not parsed again as an option. It takes
            // the next word whatever it looks like: "--out --phone" sets out to "--phone".
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            // Numbers out of range are pulled in, not refused: --jobs 0 becomes 1, --level 12
            // becomes 9 and --sheet-scale 3 becomes 1. Text that is not a number makes std::stoi
            // or std::stod throw, which ends in the handler below.
            if (a == "--out")
                out = value();
            else if (a == "--jobs")
                threads = std::max(1, std::stoi(value()));
            else if (a == "--level")
                level = std::clamp(std::stoi(value()), 0, 9);
            else if (a == "--sheet")
                sheet = value();
            else if (a == "--phone")
                phone = true;
            else if (a == "--sheet-scale")
                sheetScale = std::clamp(std::stod(value()), 0.1, 1.0);
            else if (!a.empty() && a[0] != '-')
                picks.push_back(a);
            else
                throw std::invalid_argument("unknown option " + a);
        }
        // The sheet takes precedence: when both --sheet and --out are given, only the sheet is
        // written. Without --sheet the collected picks have no effect.
        if (!sheet.empty()) {
            writeContactSheet(sheet, phone ? phoneLayout() : tabletLayout(), picks, sheetScale);
            return 0;
        }
        if (out.empty())
            throw std::invalid_argument("usage: corvo_assets --out DIR [--jobs N] [--level 0-9]");
        return generate(out, threads, level);
    } catch (const std::exception& e) {
        // Bad arguments and failed stages both end here, as one line on stderr and exit code 1, so
        // a calling build step can stop.
        std::fprintf(stderr, "corvo_assets: %s\n", e.what());
        return 1;
    }
}

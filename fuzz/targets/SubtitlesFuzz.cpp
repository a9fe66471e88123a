// A subtitle file through the player's reader: its cues, and each cue's times read again as the player
// reads a time field; then the track opened on a player's view and each cue shown as playback reaches
// it and drawn once (the label's layout, its text and its blurred shadow), as the app does with the
// bytes. A label keeps its layout while its cue stays, so the frames after a cue's first cost no
// layout: their cost is measured by bench/text_measure, not here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"

namespace {

struct SubtitlesFuzzOwner : Y4VastMoviePlayerDelegate {};

// The device a phone for one input (its player's view and its subtitle font go together), then what it
// was: the regular suite replays every target in one process.
struct SubtitlesFuzzPhone {
    const pf::DeviceFacts before = pf::Device::current();
    SubtitlesFuzzPhone() { pf::Device::setProfile(pf::DeviceProfile::Phone); }
    ~SubtitlesFuzzPhone() { pf::Device::setFacts(before); }
};

} // namespace

int corvoFuzzSubtitles(const std::uint8_t* data, std::size_t size) {
    const std::string srt(reinterpret_cast<const char*>(data), size);
    const SubtitlesFuzzPhone phone;
    auto owner = std::make_shared<SubtitlesFuzzOwner>();
    auto player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    // The phone's player, full screen.
    auto view = pf::View::make<pf::View>(pf::Rect(0, 0, 480, 320));
    player->setPlayerView(view);
    player->openWithSRTStringCompletionFailure(srt, [](bool) {}, {});
    std::vector<double> starts;
    for (const auto& [key, cue] : player->subtitlesParts()) {
        (void)Y4VastMoviePlayer::timeFromString(key + cue.index);
        starts.push_back(cue.start);
    }
    (void)Y4VastMoviePlayer::timeFromString(srt);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (auto label = player->subtitleLabel(); label && !starts.empty()) {
        // One screen for every input, as the app draws each frame into the same one.
        static pf::Canvas canvas(480, 320);
        for (const double start : starts) {
            player->showSubtitleAt(start);
            label->drawHierarchy(canvas);
        }
    }
    player->close();
    player.reset();
    // What the player left to the main run loop.
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    return 0;
}

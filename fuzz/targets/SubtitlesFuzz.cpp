// A subtitle file through the player's reader: its cues, and each cue's times read again as the player
// reads a time field; then the track opened on a player's view and its first cues shown as playback
// reaches them (the label's layout and drawing, with its shadow), the longest of them over the frames of
// a second of play, so a cue that costs tens of milliseconds a frame costs its input a second: the
// target's time-out (fuzz/subtitles.options).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzEntries.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"

namespace {

struct SubtitlesFuzzOwner : Y4VastMoviePlayerDelegate {};

// The cues shown an input, and the frames the longest is drawn over (a video's second at 20 frames).
constexpr std::size_t kSubtitlesFuzzCuesShown = 8;
constexpr int kSubtitlesFuzzFrames = 20;

} // namespace

int corvoFuzzSubtitles(const std::uint8_t* data, std::size_t size) {
    const std::string srt(reinterpret_cast<const char*>(data), size);
    auto owner = std::make_shared<SubtitlesFuzzOwner>();
    auto player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    // A phone's player, full screen.
    auto view = pf::View::make<pf::View>(pf::Rect(0, 0, 480, 320));
    player->setPlayerView(view);
    player->openWithSRTStringCompletionFailure(srt, [](bool) {}, {});
    std::vector<std::pair<double, std::size_t>> cues; // start, text length
    for (const auto& [key, cue] : player->subtitlesParts()) {
        (void)Y4VastMoviePlayer::timeFromString(key + cue.index);
        cues.emplace_back(cue.start, cue.text.size());
    }
    (void)Y4VastMoviePlayer::timeFromString(srt);
    std::sort(cues.begin(), cues.end());
    cues.resize(std::min(cues.size(), kSubtitlesFuzzCuesShown));
    if (auto label = player->subtitleLabel(); label && !cues.empty()) {
        pf::Canvas canvas(480, 320);
        for (const auto& [start, length] : cues) {
            player->showSubtitleAt(start);
            label->drawHierarchy(canvas);
        }
        player->showSubtitleAt(std::max_element(cues.begin(), cues.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first);
        for (int frame = 0; frame < kSubtitlesFuzzFrames; ++frame)
            label->drawHierarchy(canvas);
    }
    player->close();
    player.reset();
    // What the player left to the main run loop.
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    return 0;
}

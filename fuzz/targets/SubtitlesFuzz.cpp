// A subtitle file through the player's reader: its cues, and each cue's times read again as the player
// reads a time field.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzEntries.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"

namespace {

struct SubtitlesFuzzOwner : Y4VastMoviePlayerDelegate {};

} // namespace

int corvoFuzzSubtitles(const std::uint8_t* data, std::size_t size) {
    const std::string srt(reinterpret_cast<const char*>(data), size);
    auto owner = std::make_shared<SubtitlesFuzzOwner>();
    auto player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(owner, nullptr, std::nullopt);
    player->parseStringParsed(srt, [](bool, const std::optional<pf::Error>&) {});
    for (const auto& [key, cue] : player->subtitlesParts())
        (void)Y4VastMoviePlayer::timeFromString(key + cue.index);
    (void)Y4VastMoviePlayer::timeFromString(srt);
    player->close();
    player.reset();
    // What the player left to the main run loop.
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    return 0;
}

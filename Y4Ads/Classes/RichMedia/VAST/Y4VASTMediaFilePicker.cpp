/*
 * Picks the media file to play from an ad's list. pickForSize gives up without a network, keeps
 * the files whose type isMIMETypeCompatible accepts, sorts them by picture area and walks up from
 * the smallest, comparing each area with the requested one. It keeps no state between calls.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "Platform/Net/Reachability.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kVASTMediaFilePickerTag = "VAST - Mediafile Picker";
}

int Y4VASTMediaFilePicker::networkType() {
    switch (pf::Reachability::internet().currentStatus()) {
    case pf::NetworkStatus::ReachableViaWiFi:
        return kNetworkWiFi;
    case pf::NetworkStatus::ReachableViaWWAN:
        return kNetworkCellular;
    default:
        return kNetworkNone;
    }
}

bool Y4VASTMediaFilePicker::isMIMETypeCompatible(const Y4QXVASTMediaFile& file) {
    if (!file.type())
        return false;
    std::string type = *file.type();
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A substring is enough, so "video/mp4; codecs=avc1" and "video/3gpp2" pass as well.
    for (const char* known : {"mp4", "m4v", "quicktime", "3gpp"})
        if (type.find(known) != std::string::npos)
            return true;
    return false;
}

bool Y4VASTMediaFilePicker::hasPlayableMediaFile(const std::vector<Y4QXVASTMediaFile>& mediaFiles) {
    return std::any_of(mediaFiles.begin(), mediaFiles.end(), [](const auto& f) { return isMIMETypeCompatible(f); });
}

std::optional<Y4QXVASTMediaFile> Y4VASTMediaFilePicker::pickForSize(const std::vector<Y4QXVASTMediaFile>& mediaFiles,
                                                                    double width, double height) {
    const int type = networkType();
    Y4QXLogger::debugWithMessage(kVASTMediaFilePickerTag, "NetworkType: " + std::to_string(type));
    if (type == kNetworkNone)
        return std::nullopt;
    // Points into the caller's list, so the chosen file is copied on return.
    std::vector<const Y4QXVASTMediaFile*> playable;
    for (const auto& file : mediaFiles)
        if (isMIMETypeCompatible(file))
            playable.push_back(&file);
    if (playable.empty())
        return std::nullopt;
    // Widened before multiplying, so large sizes cannot overflow an int.
    auto area = [](const Y4QXVASTMediaFile* f) { return static_cast<std::int64_t>(f->width()) * f->height(); };
    std::stable_sort(playable.begin(), playable.end(), [&](auto a, auto b) { return area(a) < area(b); });
    // A request of 320 by 180 gives 57600. Areas 14400 and 230400 are then 43200 and 172800 away,
    // so the walk stops at the second and the first is chosen.
    const auto target = static_cast<std::int64_t>(width * height);
    std::int64_t best = INT_MAX;
    const Y4QXVASTMediaFile* chosen = nullptr;
    for (const auto* file : playable) {
        const std::int64_t distance = std::llabs(target - area(file));
        if (distance >= best)
            break;
        best = distance;
        chosen = file;
    }
    if (!chosen) // every area is farther than the largest integer: the first is as good as any
        chosen = playable.front();
    Y4QXLogger::debugWithMessage(kVASTMediaFilePickerTag, "Selected Media File: " + chosen->url().value_or(""));
    return *chosen;
}

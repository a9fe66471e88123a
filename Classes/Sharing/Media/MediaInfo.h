#pragma once
// One shared video of the list screens: what the backend's list document says of it, and its
// archived form in the user's list file. A record the lists share; main thread.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/PropertyList.h"

class MediaInfo {
public:
    std::string videoId, title, description, thumbnailUrl, mediaUrl, author;
    std::int32_t viewCount = 0, duration = 0, thumbsUp = 0, thumbsDown = 0;
    std::string promoUrl, promoText, clickUrl, impressUrl;

    // From an item of the list document (integers may come as numeric strings; a missing or
    // foreign value gives 0 or an empty string).
    static std::shared_ptr<MediaInfo> fromListItem(const nlohmann::json& item);
    pf::Plist archive() const;
    static std::shared_ptr<MediaInfo> unarchive(const pf::Plist& archived);
};

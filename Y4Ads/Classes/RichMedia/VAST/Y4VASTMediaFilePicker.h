#pragma once
// Chooses the media file the player plays: a file of a playable type whose picture area is closest
// to the requested size (the smaller of two equally close ones), and none when the device has no
// network. Class operations; main thread.
#include <optional>
#include <vector>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTMediaFile.h"

class Y4VASTMediaFilePicker {
public:
    enum NetworkType { kNetworkCellular = 0, kNetworkNone = 1, kNetworkWiFi = 2 };

    static std::optional<Y4QXVASTMediaFile> pickForSize(const std::vector<Y4QXVASTMediaFile>& mediaFiles, double width,
                                                        double height);
    static int networkType();
    static bool isMIMETypeCompatible(const Y4QXVASTMediaFile& file);
    // Whether any file has a type the player can play, whatever the network.
    static bool hasPlayableMediaFile(const std::vector<Y4QXVASTMediaFile>& mediaFiles);
};

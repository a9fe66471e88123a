#pragma once
// The kit player screen's media-file pick: the playable file whose picture area is closest to the
// main screen's, none without network. Class operations; main thread.
#include <optional>
#include <vector>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTMediaFile.h"

class Y4QXVASTMediaFilePicker {
public:
    static std::optional<Y4QXVASTMediaFile> pick(const std::vector<Y4QXVASTMediaFile>& mediaFiles);
    static int networkType();
    static bool isMIMETypeCompatible(const Y4QXVASTMediaFile& file);
};

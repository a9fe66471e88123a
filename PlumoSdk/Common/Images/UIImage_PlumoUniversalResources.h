#pragma once
// The SDK's image category: picks the tablet or high-resolution variant of a bundle image, so one
// art set serves phones and tablets. Class operations; main thread.
#include <memory>
#include <string>

#include "Platform/Graphics/Image.h"

class UIImage_PlumoUniversalResources {
public:
    static std::shared_ptr<pf::Image> plumoUniversalImageNamed(const std::string& path);
    // On a phone the named image; on a tablet "<base>_ipad.<ext>" first (on retina screens, or
    // always when skipRetinaCheck), then "<base>@2x.<ext>" read at scale 1. None when nothing is found.
    static std::shared_ptr<pf::Image> plumoUniversalImageNamedSkipRetinaCheck(const std::string& path,
                                                                              bool skipRetinaCheck);
};

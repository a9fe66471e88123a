#pragma once
// Bundle images that one art set serves on phones and tablets: off a tablet the plain named
// image; on a retina tablet the "<base>_ipad" image when the bundle has one; otherwise the
// phone's double-size "<base>@2x" file taken at scale 1 (so a tablet shows the phone art at
// twice its point size). Class operations; main thread.
#include <memory>
#include <string>

#include "Platform/Graphics/Image.h"

class UIImage_Y4UniversalResources {
public:
    // name: a file name with extension ("general_popup.png"). Null when nothing matches.
    static std::shared_ptr<pf::Image> universalImageNamed(const std::string& name);
};

#pragma once
// The scene's button images: "pipeIpad.png" and "pipe.png"/"pipe@2x.png", and the same for the
// broken cup, tomato, blender, guitar and store-ad buttons.
#include <string>
#include <vector>

#include "Output.h"

namespace assets {

struct NamedImage {
    std::string name;
    Bytes png;
};

std::vector<NamedImage> renderButtons();

} // namespace assets

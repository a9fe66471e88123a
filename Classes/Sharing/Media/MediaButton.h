#pragma once
// The buttons of a video cell's promotion: a custom button on the "OK" background image, black
// title. Class operations; main thread.
#include <memory>

#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/Button.h"

class MediaButton {
public:
    // At the point in the image's size; without the image a button of a usable size with no picture.
    static std::shared_ptr<pf::Button> customMediaButtonAtPosition(pf::Point position);
};

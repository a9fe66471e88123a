#pragma once
// The app's image operations: tinting an image with a colour (the sharing buttons, the info screen)
// and turning an image of any of the eight orientations upright. The tablet image variant lives in
// UIImage_Y4UniversalResources. Class operations only; no state; main thread (they read the main
// screen's scale).
#include <memory>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

class UIImage_Utils {
public:
    // The orientations of a stored image, as the platform numbers them.
    enum Orientation {
        Up = 0,
        Down = 1,          // turned half round
        Left = 2,          // shown after a three-quarter turn (clockwise)
        Right = 3,         // shown after a quarter turn (clockwise)
        UpMirrored = 4,    // mirrored left to right
        DownMirrored = 5,  // mirrored top to bottom
        LeftMirrored = 6,  // mirrored left to right, then a three-quarter turn
        RightMirrored = 7, // mirrored left to right, then a quarter turn
    };

    // A copy of the same point size at the main screen's scale, not opaque, whose painted pixels
    // take the colour and keep their coverage. Null for no image.
    static std::shared_ptr<pf::Image> tintImageWithcColor(const std::shared_ptr<pf::Image>& image, pf::Color color);

    // The image drawn upright: Up answers the image itself; 1 to 7 a new bitmap (width and height
    // swapped for the turned orientations) at the main screen's scale; null for no image. Any other
    // value throws InternalInconsistencyException "Invalid image orientation".
    static std::shared_ptr<pf::Image> y4imageByRotatingImage(const std::shared_ptr<pf::Image>& image, int orientation);
};

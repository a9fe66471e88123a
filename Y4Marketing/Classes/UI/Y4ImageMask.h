#pragma once
// Clipping an image by a grey mask image, as the progress bar and the microphone guide do: where
// the mask is dark the image shows, where it is light it is hidden, shades in between show it in
// part (a transparent mask pixel counts as white). The mask is stretched to the image's size.
// Class operations; any thread.
#include <memory>

#include "Platform/Graphics/Image.h"

class Y4ImageMask {
public:
    // Null when either image is missing. The result has the image's pixel size and scale.
    static std::shared_ptr<pf::Image> maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                        const std::shared_ptr<pf::Image>& mask);
};

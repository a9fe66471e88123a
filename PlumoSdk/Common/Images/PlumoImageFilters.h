#pragma once
// The SDK's own image filters on 32-bit pixel buffers: a Gaussian blur (cropped inside the input
// by its radius, as the SDK's blurred creatives are shown) and an image mask (white parts of the
// mask cut the image away, black parts keep it, greys in between). Pure functions, any thread.
#include <memory>

#include "Platform/Graphics/Image.h"

namespace PlumoImageFilters {

// The image blurred with a Gaussian of the given radius (standard deviation radius / 2), cropped to
// the input inset by the radius on every side; none when nothing would be left.
std::shared_ptr<pf::Image> gaussianBlur(const pf::Image& image, double radius);
// The image cut by the mask, scaled to the image's pixel size; none for an empty image.
std::shared_ptr<pf::Image> applyMask(const pf::Image& image, const pf::Image& mask);

} // namespace PlumoImageFilters

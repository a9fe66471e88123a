/*
 * Converts the mask's grey levels into an inverted coverage image, then draws the source through
 * it onto a canvas with the source's pixel size and scale.
 */
#include "Y4Marketing/Classes/UI/Y4ImageMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Graphics/Canvas.h"

std::shared_ptr<pf::Image> Y4ImageMask::maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                          const std::shared_ptr<pf::Image>& mask) {
    if (!image || !mask || mask->pixelWidth() <= 0 || mask->pixelHeight() <= 0)
        return nullptr;
    // The grey levels become coverage: premultiplied white at coverage c has every byte equal
    // to c, so the channel order does not matter.
    const int mw = mask->pixelWidth(), mh = mask->pixelHeight();
    std::vector<std::uint8_t> coverage(std::size_t(mw) * mh * 4);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
            const pf::Color c = mask->pixelColor(x, y);
            // The colour is laid over white by its alpha, then inverted: a fully transparent pixel
            // gives grey 1 and coverage 0, opaque black gives grey 0 and coverage 255. The clamp
            // keeps rounding errors from wrapping in the byte.
            const double grey = (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) * c.a + (1 - c.a);
            const auto v = std::uint8_t(std::lround(std::clamp(1 - grey, 0.0, 1.0) * 255));
            std::fill_n(&coverage[(std::size_t(y) * mw + x) * 4], 4, v);
        }
    auto alpha = pf::Image::fromPixels(mw, mh, std::move(coverage));
    if (!alpha)
        return nullptr;
    // The canvas is sized in pixels but the drawing rectangle in points; the scale passed along
    // ties the two together.
    pf::Canvas canvas(image->pixelWidth(), image->pixelHeight(), image->scale());
    canvas.drawImageMasked(*image, *alpha, pf::Rect(0, 0, image->size().width, image->size().height));
    return canvas.makeImage();
}

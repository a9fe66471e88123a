/*
 * Makes new images from existing ones: one function redraws at the screen's scale and tints the
 * result, the other rearranges stored pixels so that they stand upright. Both give null for a
 * missing or empty image, but the rotation checks its orientation first and throws if that is out
 * of range.
 */
#include "Classes/Game/Utils/UIImage_Utils.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Classes/Game/Utils/NSThread_Utils.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Screen.h"

std::shared_ptr<pf::Image> UIImage_Utils::tintImageWithcColor(const std::shared_ptr<pf::Image>& image,
                                                              pf::Color color) {
    if (!image)
        return nullptr;
    const double scale = pf::Screen::main().scale();
    const pf::Size size = image->size();
    // Rounding up keeps a partly covered last pixel: 10.3 points at scale 2 is 20.6, so 21 pixels.
    const int w = static_cast<int>(std::ceil(size.width * scale));
    const int h = static_cast<int>(std::ceil(size.height * scale));
    if (w <= 0 || h <= 0)
        return nullptr;
    pf::Canvas canvas(w, h, scale);
    canvas.drawImage(*image, pf::Rect(0, 0, size.width, size.height));
    auto drawn = canvas.makeImage();
    return drawn ? drawn->tinted(color) : nullptr;
}

std::shared_ptr<pf::Image> UIImage_Utils::y4imageByRotatingImage(const std::shared_ptr<pf::Image>& image,
                                                                 int orientation) {
    if (orientation < Up || orientation > RightMirrored)
        throw InternalInconsistencyException("Invalid image orientation");
    // No copy is made here: the caller gets the same shared image, with its own scale.
    if (orientation == Up)
        return image;
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0)
        return nullptr;
    const int W = image->pixelWidth();
    const int H = image->pixelHeight();
    // Quarter turns exchange width and height, with or without mirroring.
    const bool swapped =
        orientation == Left || orientation == Right || orientation == LeftMirrored || orientation == RightMirrored;
    const int outW = swapped ? H : W;
    const int outH = swapped ? W : H;
    // For each upright pixel (x, y), the stored pixel it comes from.
    auto source = [&](int x, int y) -> std::pair<int, int> {
        switch (orientation) {
        case Down:
            return {W - 1 - x, H - 1 - y};
        case Left:
            return {W - 1 - y, x};
        case Right:
            return {y, H - 1 - x};
        case UpMirrored:
            return {W - 1 - x, y};
        case DownMirrored:
            return {x, H - 1 - y};
        case LeftMirrored:
            return {y, x};
        default: // RightMirrored
            return {W - 1 - y, H - 1 - x};
        }
    };
    const std::uint8_t* in = image->pixels();
    const int inStride = image->stride();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outW) * outH * 4);
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            const auto [sx, sy] = source(x, y);
            // Source rows are stepped by their stride, which may exceed four bytes per pixel times
            // the width; output rows are packed without padding.
            std::memcpy(&out[(static_cast<std::size_t>(y) * outW + x) * 4],
                        in + static_cast<std::size_t>(sy) * inStride + static_cast<std::size_t>(sx) * 4, 4);
        }
    }
    // The scale is the screen's, not the source's, so 100 pixels measure 50 points on a screen of
    // scale 2.
    return pf::Image::fromPixels(outW, outH, std::move(out), pf::Screen::main().scale());
}

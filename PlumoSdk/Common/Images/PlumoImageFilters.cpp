/*
 * Blurs and masks four-channel, 8-bit pixel buffers and returns the result as a new image, leaving
 * the inputs unchanged. The blur is separable: gaussianBlur copies the bytes to floats, runs
 * blurPass along the rows and then along the columns with one kernel, and rounds back to bytes
 * only at the end. The mask needs no neighbours and scales each pixel by one sampled mask pixel.
 * Nothing is kept between calls.
 */
#include "PlumoSdk/Common/Images/PlumoImageFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PlumoImageFilters {

namespace {

// The weights reach three sigma to each side of the centre. Radius 8 gives sigma 4, half 12 and 25
// weights; radius 0 gives the floor of 0.5, which keeps the exponent from dividing by zero, and 5
// weights.
std::vector<float> kernelFor(double radius) {
    const double sigma = std::max(radius / 2.0, 0.5);
    const int half = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> k(static_cast<size_t>(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double v = std::exp(-(i * i) / (2 * sigma * sigma));
        k[static_cast<size_t>(i + half)] = static_cast<float>(v);
        sum += v;
    }
    // Dividing by the sum makes the weights add up to 1, so an area of one colour keeps its
    // brightness.
    for (auto& v : k)
        v = static_cast<float>(v / sum);
    return k;
}

// One pass along rows (horizontal) or columns, edges clamped. Works on premultiplied channels, so
// transparent pixels do not darken their neighbours.
void blurPass(const std::vector<float>& in, std::vector<float>& out, int w, int h, const std::vector<float>& k,
              bool horizontal) {
    // The kernel length is odd, so the integer division finds the centre: 25 / 2 is 12.
    const int half = static_cast<int>(k.size() / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int i = -half; i <= half; ++i) {
                const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                const float weight = k[static_cast<size_t>(i + half)];
                // The cast comes first so that the index is computed in size_t and not in int. The
                // in and out buffers must differ, since later pixels still read the unblurred
                // neighbours.
                const float* p = &in[(static_cast<size_t>(sy) * w + sx) * 4];
                for (int c = 0; c < 4; ++c)
                    acc[c] += p[c] * weight;
            }
            float* o = &out[(static_cast<size_t>(y) * w + x) * 4];
            for (int c = 0; c < 4; ++c)
                o[c] = acc[c];
        }
}

} // namespace

std::shared_ptr<pf::Image> gaussianBlur(const pf::Image& image, double radius) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    // The crop uses the rounded radius, the kernel the exact one. A 100 by 60 image with radius 8
    // comes out as 84 by 44.
    const int r = static_cast<int>(std::lround(radius));
    const int ow = w - 2 * r, oh = h - 2 * r;
    if (ow <= 0 || oh <= 0)
        return nullptr;
    std::vector<float> a(static_cast<size_t>(w) * h * 4), b(a.size());
    const std::uint8_t* px = image.pixels();
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = px[i];
    const auto k = kernelFor(radius);
    // The second pass writes back into a, so a holds the finished blur and b only the half-done
    // one.
    blurPass(a, b, w, h, k, true);
    blurPass(b, a, w, h, k, false);
    std::vector<std::uint8_t> out(static_cast<size_t>(ow) * oh * 4);
    // Output pixel (0, 0) is taken from (r, r) of the blurred buffer, which drops r pixels on
    // every side.
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * ow + x) * 4 + c] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(a[(static_cast<size_t>(y + r) * w + (x + r)) * 4 + c]), 0L, 255L));
    return pf::Image::fromPixels(ow, oh, std::move(out), image.scale());
}

std::shared_ptr<pf::Image> applyMask(const pf::Image& image, const pf::Image& mask) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    if (w <= 0 || h <= 0 || mask.pixelWidth() <= 0 || mask.pixelHeight() <= 0)
        return nullptr;
    std::vector<std::uint8_t> out(image.pixels(), image.pixels() + static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Nearest-pixel sampling in integers: for a mask 50 wide over an image 100 wide, x =
            // 99 reads mask column 49.
            const int mx = std::min(mask.pixelWidth() - 1, x * mask.pixelWidth() / w);
            const int my = std::min(mask.pixelHeight() - 1, y * mask.pixelHeight() / h);
            const pf::Color m = mask.pixelColor(mx, my);
            // Only the mask's colour counts; its alpha is not read. A luminance of 0.25 keeps
            // 0.75, so a channel of 200 becomes 150.
            const double luminance = 0.299 * m.r + 0.587 * m.g + 0.114 * m.b;
            const double keep = 1.0 - std::clamp(luminance, 0.0, 1.0);
            std::uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            for (int c = 0; c < 4; ++c) // premultiplied: every channel scales with the alpha
                p[c] = static_cast<std::uint8_t>(std::lround(p[c] * keep));
        }
    return pf::Image::fromPixels(w, h, std::move(out), image.scale());
}

} // namespace PlumoImageFilters

#pragma once
// Small helpers shared by the graphics tests: colour comparison and synthetic bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Graphics/Image.h"

namespace corvo::test {

inline ::testing::AssertionResult colorNear(const pf::Color& actual, const pf::Color& expected, double tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << "), expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ", " << expected.a << ") within " << tolerance;
}

// One premultiplied ARGB32 pixel in memory order, from straight 0..255 components.
inline void putPixel(std::vector<std::uint8_t>& px, std::size_t index, int r, int g, int b, int a) {
    auto pm = [a](int c) { return std::uint8_t((c * a + 127) / 255); };
    const std::uint32_t v = std::uint32_t(a) << 24 | std::uint32_t(pm(r)) << 16 | std::uint32_t(pm(g)) << 8 | pm(b);
    std::memcpy(&px[index * 4], &v, 4);
}

// A width x height image whose pixel (x, y) is colour(x, y) given as straight {r, g, b, a} in 0..255.
template <class F> std::shared_ptr<pf::Image> makeImage(int width, int height, F colour, double scale = 1.0) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            putPixel(px, std::size_t(y) * width + x, c[0], c[1], c[2], c[3]);
        }
    return pf::Image::fromPixels(width, height, std::move(px), scale);
}

} // namespace corvo::test

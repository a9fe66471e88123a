#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <cairo.h>

#include "Platform/Graphics/PixelBlend.h"

namespace {

// Premultiplied ARGB32 pixels: each colour byte at most the alpha, a quarter of them clear.
std::vector<std::uint32_t> premultipliedPixels(std::size_t count, std::mt19937& random) {
    std::vector<std::uint32_t> pixels(count);
    for (auto& p : pixels) {
        const std::uint32_t a = random() % 4 == 0 ? 0 : random() % 256;
        p = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
            p |= (a == 0 ? 0 : std::uint32_t(random() % (a + 1))) << shift;
    }
    return pixels;
}

// The vector rows (four, two and one pixel at a time) give what the one-pixel loop gives, for
// every row length's remainder and both roundings.
TEST(PixelBlendTest, TheVectorRowsGiveWhatThePortableLoopGives) {
    std::mt19937 random(7);
    const int height = 3, stride = 20 * 4;
    for (int width : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 20})
        for (std::uint32_t bias : {0x80u, 0x7fu}) {
            const auto src = premultipliedPixels(20 * height, random);
            auto fast = premultipliedPixels(20 * height, random);
            auto portable = fast;
            pf::blendOverBox(reinterpret_cast<std::uint8_t*>(fast.data()), stride,
                             reinterpret_cast<const std::uint8_t*>(src.data()), stride, width, height, bias);
            pf::blendOverBoxPortable(reinterpret_cast<std::uint8_t*>(portable.data()), stride,
                                     reinterpret_cast<const std::uint8_t*>(src.data()), stride, width, height, bias);
            EXPECT_EQ(fast, portable) << "width " << width << ", bias " << bias;
        }
}

// With the pixel library's rounding the blend is Cairo's own source-over of one picture on another.
TEST(PixelBlendTest, ThePortableLoopMatchesCairosSourceOver) {
    std::mt19937 random(11);
    const int width = 16, height = 16, stride = width * 4;
    auto src = premultipliedPixels(width * height, random);
    auto dst = premultipliedPixels(width * height, random);
    auto viaCairo = dst;
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(viaCairo.data()),
                                                                  CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(src.data()),
                                                                  CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
    pf::blendOverBoxPortable(reinterpret_cast<std::uint8_t*>(dst.data()), stride,
                             reinterpret_cast<const std::uint8_t*>(src.data()), stride, width, height, 0x80);
    EXPECT_EQ(dst, viaCairo);
}

} // namespace

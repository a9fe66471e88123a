#pragma once

#include <cstdint>

namespace pf {

// Source-over of premultiplied ARGB32 pixels: s + d * (255 - alpha of s) / 255 per byte, the
// product rounded as Cairo rounds it (its pixel library adds 0x80 before dividing, its own
// blends of solid colours 0x7f), the sum saturating, so a blend made here matches Cairo's.
// The canvas blends kept shadows and corners this way, box by box, where they land on whole
// pixels: Cairo's per-call and clip set-up cost more than the few pixels each box holds.
std::uint32_t blendOverPixel(std::uint32_t s, std::uint32_t d, std::uint32_t bias);

// Blends a box of `width` x `height` source pixels over as many target pixels (strides in bytes),
// several pixels at a time where the processor has vector registers.
void blendOverBox(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width, int height,
                  std::uint32_t bias);

// The same, one pixel at a time: what processors without vector registers run.
void blendOverBoxPortable(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width,
                          int height, std::uint32_t bias);

} // namespace pf

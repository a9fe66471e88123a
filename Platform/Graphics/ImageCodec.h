#pragma once
// PNG and JPEG decoding into Cairo's premultiplied ARGB32 layout and encoding back, for Image.
// Internal to the graphics module. Every function is reentrant; hostile input fails cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"

namespace pf::detail {

// Byte offsets of the channels inside one native-endian ARGB32 pixel.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline constexpr int kAlphaByte = 0, kRedByte = 1, kGreenByte = 2, kBlueByte = 3;
#else
inline constexpr int kBlueByte = 0, kGreenByte = 1, kRedByte = 2, kAlphaByte = 3;
#endif

// A buffer for `bytes` of pixels that the caller fills entirely; throws std::bad_alloc when out of memory.
PixelBuffer allocatePixels(std::size_t bytes);

struct DecodedImage {
    int width = 0, height = 0;
    bool opaque = false; // no pixel has alpha below 255 by construction (JPEG, PNG without alpha)
    // width * height * 4 bytes. Not zeroed before the decoder fills it (a frame is megabytes, and a
    // launch decodes several): a decode that fails part way leaves no image behind.
    PixelBuffer pixels;

    std::uint8_t* allocate(int w, int h) {
        width = w;
        height = h;
        pixels = allocatePixels(std::size_t(w) * h * 4);
        return pixels.get();
    }
};

// Bounds on what a decoder accepts, so a forged header cannot make us allocate gigabytes.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::size_t kMaxImagePixels = std::size_t(64) << 20;

bool isPngData(const std::uint8_t* data, std::size_t size);
bool isJpegData(const std::uint8_t* data, std::size_t size);

// What a PNG's or JPEG's header tells before its pixels are decoded: the size the decoders give and
// whether every pixel is opaque by construction. Only the header is read, so a body damaged further
// on still fails to decode. NeedsMore: the data ends before the header does (a file's first bytes
// only, or a file cut short); TooLarge: a sound header whose size the decoders refuse (claimed
// holds it); Invalid: other data or a damaged header.
struct ImageHeader {
    int width = 0, height = 0;
    bool opaque = false;
    std::uint32_t claimedWidth = 0, claimedHeight = 0;
};
enum class HeaderRead { Read, NeedsMore, Invalid, TooLarge };
// The log's words for a picture too large to show ("30000 x 30000 pixels, past ...").
std::string tooLargeDescription(const ImageHeader& header);
HeaderRead readImageHeader(const std::uint8_t* data, std::size_t size, ImageHeader& out);

bool decodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error);
// With a minimum size, a JPEG is decoded at the smallest of its 1/8, 1/4 and 1/2 sizes whose sides
// are both at least that large (the decoder's own reduction, cheaper than decoding it whole), or
// whole when none is; reduction tells by how much (1, 2, 4 or 8).
bool decodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error, int minWidth = 0,
                int minHeight = 0, int* reduction = nullptr);

bool encodePng(const std::uint8_t* argb, int width, int height, std::vector<std::uint8_t>& out);
bool encodeJpeg(const std::uint8_t* argb, int width, int height, int quality, std::vector<std::uint8_t>& out);

// In-place conversions between straight and premultiplied ARGB32.
void premultiply(std::uint8_t* argb, std::size_t pixelCount);

} // namespace pf::detail

#pragma once
// An immutable bitmap: premultiplied 32-bit pixels in Cairo's ARGB32 layout (B, G, R, A bytes on
// little-endian machines), a pixel size and a scale (1.0, or 2.0 for "@2x" images). Its size in
// points is the pixel size divided by the scale. Shared freely between threads once made; an image
// made by `fromFileDeferred` or `named` decodes its pixels on first use, on the thread that asks.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {

namespace detail {
struct DecodedImage;
// Decoded pixels: from std::malloc or std::posix_memalign (see allocatePixels), so freed with std::free.
struct FreePixels {
    void operator()(std::uint8_t* pixels) const noexcept;
};
using PixelBuffer = std::unique_ptr<std::uint8_t[], FreePixels>;
} // namespace detail

enum class InterpolationQuality { None, Low, Medium, High };

class Image {
public:
    // Decoding answers null for a missing, unreadable or truncated file (logged once per path).
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 0); // 0: "@2x" in name -> 2
    // For a picture to be drawn no larger than `pixels`: a JPEG is decoded at a half, quarter or
    // eighth of its pixels where that still covers them (much cheaper than decoding it whole), other
    // pictures whole. The size in points is the file's either way (the scale drops with the pixels).
    static std::shared_ptr<Image> fromFileReducedFor(const std::string& path, Size pixels, double scale = 0);
    static std::shared_ptr<Image> fromData(const std::vector<std::uint8_t>& data, double scale = 1.0);
    static std::shared_ptr<Image> fromData(const std::uint8_t* data, std::size_t size, double scale = 1.0);
    // Reads the file's header now and the rest with the pixels when they are first needed (drawn,
    // copied, encoded), so a picture replaced or never shown before then costs no decoding: an
    // animation's frames, a dialog's artwork made ready at launch. Null for a missing or unreadable
    // file or a damaged header, as `fromFile`; a body damaged further on leaves a clear picture of
    // the header's size (logged once per path).
    static std::shared_ptr<Image> fromFileDeferred(const std::string& path, double scale = 0);
    // A bundle image by name ("button.png", "button"): the "@2x" variant on retina screens, else the
    // plain one, decoded when first needed (see `fromFileDeferred`).
    static std::shared_ptr<Image> named(const std::string& name);
    // Takes premultiplied ARGB32 pixels; stride is width * 4.
    static std::shared_ptr<Image> fromPixels(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> argb32,
                                             double scale = 1.0);
    static std::shared_ptr<Image> filled(int pixelWidth, int pixelHeight, Color color, double scale = 1.0);

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    double scale() const { return m_scale; }
    Size size() const { return {m_width / m_scale, m_height / m_scale}; }
    const std::uint8_t* pixels() const {
        decodeIfDeferred();
        return m_data;
    }
    int stride() const { return m_width * 4; }
    std::size_t byteCost() const { return std::size_t(m_width) * m_height * 4; }
    // True when every pixel is known to be fully opaque (JPEGs, PNGs without alpha); drawing
    // such an image copies instead of blending.
    bool isOpaque() const {
        decodeIfDeferred();
        return m_opaque;
    }
    // Straight (not premultiplied) RGBA of one pixel.
    Color pixelColor(int x, int y) const;

    std::vector<std::uint8_t> pngData() const;
    std::vector<std::uint8_t> jpegData(double quality) const; // quality 0..1
    bool writePng(const std::string& path) const;
    bool writeJpeg(const std::string& path, double quality) const;

    std::shared_ptr<Image> resized(Size points, InterpolationQuality quality, double scale = 1.0) const;
    std::shared_ptr<Image> cropped(const Rect& pixelRect) const;
    // Opaque pixels filled with the colour, alpha kept.
    std::shared_ptr<Image> tinted(Color color) const;

private:
    Image() = default;
    static std::shared_ptr<Image> make(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> argb32, double scale,
                                       bool opaque);
    static std::shared_ptr<Image> make(detail::DecodedImage decoded, double scale);
    // The file, and its bytes where they were all read with its header, until the first use decodes
    // them; set once when made.
    struct Deferred {
        std::string path;
        std::vector<std::uint8_t> bytes;
        std::once_flag decoded;
    };
    void decodeIfDeferred() const {
        if (m_deferred)
            decodeDeferred();
    }
    void decodeDeferred() const;
    int m_width = 0, m_height = 0;
    double m_scale = 1.0;
    // The pixels live in a vector handed in, or in a decoder's buffer (filled on first use for a
    // deferred image, hence mutable).
    std::vector<std::uint8_t> m_pixels;
    mutable detail::PixelBuffer m_decodedPixels;
    mutable const std::uint8_t* m_data = nullptr;
    mutable bool m_opaque = false;
    std::unique_ptr<Deferred> m_deferred;

    friend class Canvas;
};

// A missing picture measures 0 x 0, so layouts built on an image that failed to load still stand.
inline Size sizeOf(const std::shared_ptr<Image>& image) {
    return image ? image->size() : Size{};
}

} // namespace pf

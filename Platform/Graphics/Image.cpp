/*
 * Makes bitmaps from files, memory, bundle names or raw pixels, and derives new bitmaps or encoded
 * data from them. Eager loaders run through decode and end in one of the two make functions, which
 * set the pixel pointer. fromFileDeferred only records what the header says and leaves
 * decodeDeferred to supply the pixels on the first call of pixels() or isOpaque(). The resizing,
 * cropping and tinting code writes to a fresh buffer and leaves its source alone. Failure shows as
 * a null pointer, or as an empty vector from the encoders.
 */
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/CairoSupport.h"
#include "Platform/Graphics/ImageCodec.h"

namespace pf {

namespace detail {

// The surface borrows the image's pixels, so the image must outlive it, and the caller destroys
// it. The cast only satisfies Cairo's signature; the surface is for use as a source. RGB24 makes
// Cairo ignore the alpha byte and treat the picture as solid. pixels() and isOpaque() both decode
// a deferred image, so the order in which the arguments are evaluated does not matter.
cairo_surface_t* surfaceForImage(const Image& image) {
    return cairo_image_surface_create_for_data(const_cast<unsigned char*>(image.pixels()),
                                               image.isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                               image.pixelWidth(), image.pixelHeight(), image.stride());
}

cairo_filter_t filterFor(InterpolationQuality quality) {
    switch (quality) {
    case InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
        return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::Medium:
        return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High:
        return CAIRO_FILTER_BEST;
    }
    // Reached only by a value outside the enumerators, which is treated as Medium.
    return CAIRO_FILTER_GOOD;
}

} // namespace detail

namespace {

// "name@2x.png" is drawn at twice the pixel density.
double scaleFromFileName(const std::string& path) {
    // The marker counts anywhere in the base name, not just at its end: "icon@2x-dark.png" also
    // gives 2.
    const std::string base = deletingPathExtension(lastPathComponent(path));
    if (base.find("@3x") != std::string::npos)
        return 3.0;
    if (base.find("@2x") != std::string::npos)
        return 2.0;
    return 1.0;
}

// A picture of the bundle or the caches: a frame is well under a megabyte, a screen-sized photo a few.
constexpr std::size_t kMaxImageFileBytes = 64u * 1024 * 1024;

// Whole-file read sized from fstat: frames are read on every animation step, so this avoids the
// byte-at-a-time stream copy. With a limit, the file's first bytes only; `whole` tells whether the
// answer holds the entire file.
std::optional<std::vector<std::uint8_t>> readImageFile(const std::string& path, std::size_t limit = SIZE_MAX,
                                                       bool* whole = nullptr) {
    // Regular files only, never a pipe that would hold the caller; a picture read whole has a bound.
    std::uint64_t size = 0;
    // The size bound applies only to a whole read. With a limit the file may be of any size,
    // because no more than `limit` bytes are taken from it.
    const int fd = openFileForReading(path, limit == SIZE_MAX ? kMaxImageFileBytes : SIZE_MAX, nullptr, &size);
    if (fd < 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(std::min(std::size_t(size), limit));
    std::size_t got = 0;
    while (got < bytes.size()) {
        // One read may return less than asked, so the loop goes on from `got`. An interrupted call
        // is repeated; the end of the file or another error stops with the bytes so far.
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    // With a limit of 4096, a 3000-byte file gives 3000 == 3000 and is whole; a 10000-byte file
    // gives 4096 and is not.
    if (whole)
        *whole = got == std::size_t(size);
    bytes.resize(got); // a file that shrank meanwhile decodes as truncated
    return bytes;
}

// Chooses the decoder by the leading bytes, never by a file name. `reduction` is written on the
// JPEG path only, so a caller must set it to 1 beforehand.
bool decode(const std::uint8_t* data, std::size_t size, detail::DecodedImage& out, std::string& error,
            Size reducedFor = {}, int* reduction = nullptr) {
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    if (detail::isPngData(data, size))
        return detail::decodePng(data, size, out, error);
    // Rounded up so that a fractional target such as 100.2 asks for at least 101 pixels; the
    // default empty size passes 0, which means no reduction.
    if (detail::isJpegData(data, size))
        return detail::decodeJpeg(data, size, out, error, int(std::ceil(reducedFor.width)),
                                  int(std::ceil(reducedFor.height)), reduction);
    error = "not a PNG or JPEG image";
    return false;
}

} // namespace

// Does not check that the buffer holds width * height * 4 bytes; callers guarantee it, since later
// reads rely on the stride alone.
std::shared_ptr<Image> Image::make(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> argb32, double scale,
                                   bool opaque) {
    auto image = std::shared_ptr<Image>(new Image());
    image->m_width = pixelWidth;
    image->m_height = pixelHeight;
    image->m_scale = scale > 0 ? scale : 1.0;
    image->m_pixels = std::move(argb32);
    // Taken after the move, so that it points into the vector the image now owns.
    image->m_data = image->m_pixels.data();
    image->m_opaque = opaque;
    return image;
}

// Takes over the decoder's buffer without copying it; m_pixels stays empty for such an image.
std::shared_ptr<Image> Image::make(detail::DecodedImage decoded, double scale) {
    auto image = std::shared_ptr<Image>(new Image());
    image->m_width = decoded.width;
    image->m_height = decoded.height;
    image->m_scale = scale > 0 ? scale : 1.0;
    image->m_decodedPixels = std::move(decoded.pixels);
    image->m_data = image->m_decodedPixels.get();
    image->m_opaque = decoded.opaque;
    return image;
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
    // An empty target size asks for the full picture.
    return fromFileReducedFor(path, {}, scale);
}

std::shared_ptr<Image> Image::fromFileReducedFor(const std::string& path, Size pixels, double scale) {
    // The file loaders and decodeDeferred build the same key, so a bad path is logged once
    // whichever of them meets it first.
    const std::string key = "image:" + path;
    auto bytes = readImageFile(path);
    if (!bytes) {
        Log::warningOnce(key, "Image: cannot read " + path);
        return nullptr;
    }
    detail::DecodedImage decoded;
    std::string error;
    int reduction = 1;
    if (!decode(bytes->data(), bytes->size(), decoded, error, pixels, &reduction)) {
        // The header is read again only to explain the failure: a picture past the size bounds
        // gets its dimensions in the log instead of the decoder's message.
        detail::ImageHeader header;
        if (detail::readImageHeader(bytes->data(), bytes->size(), header) == detail::HeaderRead::TooLarge)
            error = "it is " + detail::tooLargeDescription(header);
        Log::warningOnce(key, "Image: cannot decode " + path + ": " + error);
        return nullptr;
    }
    // Dividing the scale keeps the size in points: a JPEG 4000 pixels wide at scale 2 is 2000
    // points; decoded at a quarter it has 1000 pixels at scale 0.5, again 2000 points. A width
    // that does not divide evenly is rounded up by the decoder, so its point size grows slightly.
    return make(std::move(decoded), (scale > 0 ? scale : scaleFromFileName(path)) / reduction);
}

// Answers from the header alone where it can, so a damaged body is not noticed here but in
// decodeDeferred.
std::shared_ptr<Image> Image::fromFileDeferred(const std::string& path, double scale) {
    // The header sits in a file's first bytes; the rest is read when the pixels are decoded.
    constexpr std::size_t kHeaderBytes = 4096;
    const std::string key = "image:" + path;
    bool whole = false;
    auto bytes = readImageFile(path, kHeaderBytes, &whole);
    detail::ImageHeader header;
    auto read = detail::HeaderRead::Invalid;
    if (bytes) {
        read = detail::readImageHeader(bytes->data(), bytes->size(), header);
        // Long metadata can push the needed part past the first 4096 bytes; then the whole file is
        // read and the header tried once more. If the file was already whole, more reading cannot
        // help and NeedsMore ends as a failure below.
        if (read == detail::HeaderRead::NeedsMore && !whole) {
            bytes = readImageFile(path, SIZE_MAX, &whole);
            read = bytes ? detail::readImageHeader(bytes->data(), bytes->size(), header) : detail::HeaderRead::Invalid;
        }
    }
    if (!bytes) {
        Log::warningOnce(key, "Image: cannot read " + path);
        return nullptr;
    }
    if (read == detail::HeaderRead::TooLarge) {
        Log::warningOnce(key, "Image: not shown: " + path + " is " + detail::tooLargeDescription(header));
        return nullptr;
    }
    if (read != detail::HeaderRead::Read) {
        Log::warningOnce(key, "Image: cannot decode " + path + ": not a PNG or JPEG image with a readable header");
        return nullptr;
    }
    auto image = std::shared_ptr<Image>(new Image());
    image->m_width = header.width;
    image->m_height = header.height;
    image->m_scale = scale > 0 ? scale : scaleFromFileName(path);
    // Provisional: decodeDeferred replaces it with the decoder's own answer before isOpaque()
    // returns it.
    image->m_opaque = header.opaque;
    image->m_deferred = std::make_unique<Deferred>();
    image->m_deferred->path = path;
    // A file already read completely is kept, so decoding needs no second read. For a larger one
    // the partial bytes are dropped and the path is read again.
    if (whole)
        image->m_deferred->bytes = std::move(*bytes);
    return image;
}

void Image::decodeDeferred() const {
    // Threads that arrive together wait here until one has decoded, then all see the finished
    // pixels. If an exception leaves the lambda, the flag stays unset and the next caller tries
    // again; any kept bytes have been moved out by then, so that attempt reads the file.
    std::call_once(m_deferred->decoded, [this] {
        Deferred& d = *m_deferred;
        detail::DecodedImage decoded;
        std::string error = "cannot read the file";
        std::optional<std::vector<std::uint8_t>> bytes;
        if (d.bytes.empty())
            bytes = readImageFile(d.path);
        else
            bytes = std::move(d.bytes);
        const bool ok = bytes && decode(bytes->data(), bytes->size(), decoded, error);
        bytes.reset();
        // The size was fixed when the image was made, and callers may have used it already.
        // stride() and byteCost() follow from it, so pixels of another size would be read with the
        // wrong row length.
        if (ok && decoded.width == m_width && decoded.height == m_height) {
            m_decodedPixels = std::move(decoded.pixels);
            m_opaque = decoded.opaque;
        } else {
            // The file was damaged, or changed since its header was read.
            Log::warningOnce("image:" + d.path, "Image: cannot decode " + d.path + ": " +
                                                    (ok ? "its size differs from its header" : error));
            // Drawn as nothing, as a picture that failed to load would be.
            m_decodedPixels = detail::allocatePixels(byteCost());
            // allocatePixels does not promise zeroed memory, and all zeros is transparent in
            // premultiplied pixels.
            std::memset(m_decodedPixels.get(), 0, byteCost());
            m_opaque = false;
        }
        // Set last and for both outcomes, so pixels() has a full-size buffer to return even after
        // a failed decode.
        m_data = m_decodedPixels.get();
    });
}

std::shared_ptr<Image> Image::fromData(const std::vector<std::uint8_t>& data, double scale) {
    return fromData(data.data(), data.size(), scale);
}

std::shared_ptr<Image> Image::fromData(const std::uint8_t* data, std::size_t size, double scale) {
    detail::DecodedImage decoded;
    std::string error;
    if (!decode(data, size, decoded, error)) {
        // Pictures from the network that simply are not pictures fail quietly for their callers to
        // handle; one too large to show is worth a line, since nothing else would tell.
        detail::ImageHeader header;
        // Null or very short data gives NeedsMore here, so it stays quiet too.
        if (detail::readImageHeader(data, size, header) == detail::HeaderRead::TooLarge)
            Log::warning("Image: not shown: a picture of " + detail::tooLargeDescription(header));
        return nullptr;
    }
    return make(std::move(decoded), scale);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty())
        return nullptr;
    std::string ext = pathExtension(name);
    const std::string base = ext.empty() ? name : deletingPathExtension(name);
    if (ext.empty())
        ext = "png";
    const std::string plain = base + "." + ext;
    std::vector<std::pair<std::string, double>> candidates;
    // A name that already ends in "@2x" is looked up only as that file, at scale 2. The length
    // test keeps the subtraction from wrapping on short names.
    if (base.size() >= 3 && base.compare(base.size() - 3, 3, "@2x") == 0) {
        candidates.push_back({plain, 2.0});
    } else {
        const std::string doubled = base + "@2x." + ext;
        // Like the tablet OS: the screen's own density first, the other one as a fallback.
        if (Device::isRetina())
            candidates = {{doubled, 2.0}, {plain, 1.0}};
        else
            candidates = {{plain, 1.0}, {doubled, 2.0}};
    }
    for (const auto& [file, scale] : candidates) {
        const std::string path = Sandbox::pathForResource(file);
        if (!path.empty())
            return fromFileDeferred(path, scale);
    }
    Log::warningOnce("image-named:" + name, "Image: no bundle image named " + name);
    return nullptr;
}

std::shared_ptr<Image> Image::fromPixels(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> argb32,
                                         double scale) {
    // The exact byte count matters because later code walks the rows by stride without further
    // checks.
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > detail::kMaxImageSide ||
        pixelHeight > detail::kMaxImageSide || argb32.size() != std::size_t(pixelWidth) * pixelHeight * 4)
        return nullptr;
    bool opaque = true;
    // Visits one alpha byte per pixel and stops at the first that is not 255.
    for (std::size_t i = detail::kAlphaByte; i < argb32.size() && opaque; i += 4)
        opaque = argb32[i] == 255;
    return make(pixelWidth, pixelHeight, std::move(argb32), scale, opaque);
}

std::shared_ptr<Image> Image::filled(int pixelWidth, int pixelHeight, Color color, double scale) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > detail::kMaxImageSide ||
        pixelHeight > detail::kMaxImageSide)
        return nullptr;
    auto channel = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    // Channels are multiplied by the clamped alpha before rounding: red 1 at alpha 0.5 is stored
    // as 128 with alpha 128.
    const double a = std::clamp(color.a, 0.0, 1.0);
    std::uint8_t px[4];
    px[detail::kAlphaByte] = channel(a);
    px[detail::kRedByte] = channel(color.r * a);
    px[detail::kGreenByte] = channel(color.g * a);
    px[detail::kBlueByte] = channel(color.b * a);
    // Row by row into reserved memory: each byte is written once, never zeroed first (a launch
    // fills a whole screen's background this way).
    std::vector<std::uint8_t> row(std::size_t(pixelWidth) * 4);
    for (std::size_t i = 0; i < row.size(); i += 4)
        std::memcpy(&row[i], px, 4);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(row.size() * pixelHeight);
    for (int y = 0; y < pixelHeight; ++y)
        pixels.insert(pixels.end(), row.begin(), row.end());
    // Judged by the stored byte, so an alpha of 0.999, which rounds to 255, counts as opaque.
    return make(pixelWidth, pixelHeight, std::move(pixels), scale, px[detail::kAlphaByte] == 255);
}

// Undoes the premultiplication: a channel of 64 under alpha 128 gives 0.5. Alpha 0 has no colour
// to recover and would divide by zero, so it answers clear, as does a position outside the
// picture. The cap at 1 covers a channel stored larger than its alpha.
Color Image::pixelColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Color::clear();
    const std::uint8_t* p = pixels() + (std::size_t(y) * m_width + x) * 4;
    const double a = p[detail::kAlphaByte];
    if (a == 0)
        return Color::clear();
    auto straight = [a](std::uint8_t v) { return std::min(1.0, v / a); };
    return {straight(p[detail::kRedByte]), straight(p[detail::kGreenByte]), straight(p[detail::kBlueByte]), a / 255.0};
}

// An empty vector means failure, which writePng relies on to leave the target file untouched.
std::vector<std::uint8_t> Image::pngData() const {
    std::vector<std::uint8_t> out;
    if (!detail::encodePng(pixels(), m_width, m_height, out))
        out.clear();
    return out;
}

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    std::vector<std::uint8_t> out;
    // Maps 0..1 to 0..100. JPEG has no alpha and the encoder ignores that byte, so translucent
    // pixels come out as if drawn over black.
    const int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    if (!detail::encodeJpeg(pixels(), m_width, m_height, q, out))
        out.clear();
    return out;
}

bool Image::writePng(const std::string& path) const {
    const auto data = pngData();
    return !data.empty() && writeFileAtomically(path, data);
}

bool Image::writeJpeg(const std::string& path, double quality) const {
    const auto data = jpegData(quality);
    return !data.empty() && writeFileAtomically(path, data);
}

std::shared_ptr<Image> Image::resized(Size points, InterpolationQuality quality, double scale) const {
    if (points.isEmpty() || byteCost() == 0)
        return nullptr;
    if (scale <= 0)
        scale = 1.0;
    // At least one pixel each way, so a tiny but non-empty size such as 0.3 points still gives a
    // picture.
    const long w = std::max(1L, std::lround(points.width * scale));
    const long h = std::max(1L, std::lround(points.height * scale));
    if (w > detail::kMaxImageSide || h > detail::kMaxImageSide)
        return nullptr;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
    // Cairo draws straight into the vector, which must therefore stay in place until the surface
    // is destroyed.
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, int(w), int(h), int(w) * 4);
    cairo_surface_t* source = detail::surfaceForImage(*this);
    cairo_t* cr = cairo_create(target);
    // Must precede setting the source, because Cairo fixes the pattern to the transformation in
    // force at that moment. A 200-pixel image resized to 50 points at scale 2 becomes 100 pixels
    // wide, a factor of 0.5.
    cairo_scale(cr, double(w) / m_width, double(h) / m_height);
    cairo_set_source_surface(cr, source, 0, 0);
    // Borrowed from the context, so it is not destroyed here.
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Padding keeps the edges from fading towards transparent when scaling.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, detail::filterFor(quality));
    // Copies colour and alpha instead of blending with the empty target. Together with the padding
    // this keeps an opaque source opaque, so its flag can be passed on.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    // Finishes pending drawing before the bytes are used directly.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return make(int(w), int(h), std::move(pixels), scale, isOpaque());
}

std::shared_ptr<Image> Image::cropped(const Rect& pixelRect) const {
    // Widened to whole pixels, then clipped to the picture: on an image 10 pixels wide, x 7.5 with
    // width 5 becomes 7 to 13 and then 7 to 10, so 3 columns. A rectangle wholly outside gives
    // null.
    const Rect r = pixelRect.integral().intersection(Rect(0, 0, m_width, m_height));
    if (r.isEmpty())
        return nullptr;
    const int x0 = int(r.x()), y0 = int(r.y()), w = int(r.width()), h = int(r.height());
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
    const std::uint8_t* source = this->pixels();
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[std::size_t(y) * w * 4], source + (std::size_t(y0 + y) * m_width + x0) * 4,
                    std::size_t(w) * 4);
    return make(w, h, std::move(pixels), m_scale, isOpaque());
}

std::shared_ptr<Image> Image::tinted(Color color) const {
    if (byteCost() == 0)
        return nullptr;
    // Works on a copy, since the image itself may be shared.
    std::vector<std::uint8_t> pixels(this->pixels(), this->pixels() + byteCost());
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, m_width, m_height, stride());
    cairo_t* cr = cairo_create(target);
    // Source-atop paints the colour only where the image already has coverage.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    detail::setSourceColor(cr, color);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return make(m_width, m_height, std::move(pixels), m_scale, isOpaque());
}

} // namespace pf

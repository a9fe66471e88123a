/*
 * Reads the size and opacity of PNG and JPEG data from the header alone, decodes either format to
 * premultiplied 32-bit pixels, and encodes such pixels again. The header readers and the decoders
 * apply the same size bounds and must agree on size and opacity, because a deferred image is laid
 * out from the header before its pixels exist. libpng and libjpeg report errors by a long jump:
 * the callbacks store a message and jump back to the setjmp in the running function, which frees
 * the library's structures and returns false.
 */
#include "Platform/Graphics/ImageCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace pf::detail {

namespace {

// Both sides are bounded before they are multiplied, and the product has its own limit, so a
// picture may pass on each side and still be refused for its area.
bool dimensionsAcceptable(long width, long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           std::size_t(width) * std::size_t(height) <= kMaxImagePixels;
}

// Invalid for a size no picture has, TooLarge for one past the decoders' bounds.
HeaderRead refusedSize(long width, long height, ImageHeader& out) {
    if (width <= 0 || height <= 0)
        return HeaderRead::Invalid;
    out.claimedWidth = std::uint32_t(width);
    out.claimedHeight = std::uint32_t(height);
    return HeaderRead::TooLarge;
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngReadCursor {
    // Borrowed input. `offset` never passes `size`, so the remaining length can be computed
    // without wrapping.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

struct PngErrorState {
    // A plain array, because a string's destructor could be skipped by the jump.
    char message[256];
};

// libpng's own jmp_buf carries the unwinding; these callbacks must hold no C++ objects with
// destructors, since the longjmp skips their frames.
void pngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state)
        std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<PngReadCursor*>(png_get_io_ptr(png));
    // Compares with what remains rather than adding to the offset, so a huge length cannot
    // overflow. png_error does not return, so the copy below runs only when the bytes are there.
    if (length > cursor->size - cursor->offset)
        png_error(png, "truncated PNG data");
    std::memcpy(out, cursor->data + cursor->offset, length);
    cursor->offset += length;
}

// Appends to the caller's vector, which was registered as the I/O pointer in encodePng.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The vector holds everything at once, so there is nothing to flush. It is supplied because
// libpng's default would treat the I/O pointer as a FILE.
void pngFlush(png_structp) {}

// ---- JPEG ---------------------------------------------------------------------------------

struct JpegErrorState {
    // Must stay the first member: libjpeg knows only this part, and the callbacks cast its address
    // back to the whole structure.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

// Like pngError it must not return; it formats the message, then jumps to the setjmp of the codec
// function that owns the state.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// libjpeg treats a stream that ends early as a warning and pads the picture with grey; we
// want a cut-off file to fail like any other unreadable one.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    // Negative levels are warnings, others are trace output. Only the early end of data is
    // recorded; decodeJpeg looks at the flag, since this callback returns and decoding carries on.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        state->truncated = true;
}

// Keeps libjpeg from printing to stderr.
void jpegOutputMessage(j_common_ptr) {}

void installJpegErrors(JpegErrorState& state) {
    // Fills in the default handlers and so has to run before the three replacements. The flag and
    // message lie outside its structure and are cleared separately.
    jpeg_std_error(&state.mgr);
    state.mgr.error_exit = jpegErrorExit;
    state.mgr.emit_message = jpegEmitMessage;
    state.mgr.output_message = jpegOutputMessage;
    state.truncated = false;
    state.message[0] = 0;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE kJpegOutSpace = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kJpegInSpace = JCS_EXT_XRGB;
#else
// Cairo's pixels are native 32-bit words, so the byte order follows the machine. For output the
// variant with A is used, because it makes the fourth byte 255; for input the X variant ignores
// that byte.
constexpr J_COLOR_SPACE kJpegOutSpace = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kJpegInSpace = JCS_EXT_BGRX;
#endif

} // namespace

void FreePixels::operator()(std::uint8_t* pixels) const noexcept {
    std::free(pixels);
}

// Never returns null: it throws std::bad_alloc instead. The contents are unspecified, so a caller
// writes all the pixels or clears them.
PixelBuffer allocatePixels(std::size_t bytes) {
    // A frame is megabytes of fresh memory, and the first write to each of its 4 KiB pages is a
    // page fault: hundreds per frame, the largest single cost of a launch's decoding. A frame that
    // starts on a 2 MiB boundary can take whole huge pages where the system allows them, and the
    // pages are then made present in one call rather than one fault at a time. The tail that fills
    // no whole huge page keeps small pages, so no memory is wasted. Both calls are advice: a
    // system that refuses them faults the pages in as the decoder writes.
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    constexpr std::size_t kPrefaultFrom = std::size_t(256) << 10;
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14
#endif
    void* p = nullptr;
    if (bytes >= kHugePage) {
        // The result is an error code, and on failure the pointer is not to be relied on, so it is
        // reset. Of 5 MiB, the advice that follows covers the first 4 MiB, the whole huge pages.
        if (::posix_memalign(&p, kHugePage, bytes) != 0)
            p = nullptr;
        else
            ::madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    } else {
        // malloc(0) may return null, which would look like a lack of memory below.
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    if (bytes >= kPrefaultFrom) {
        static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        // madvise needs a page-aligned start, and malloc's block seldom has one. Start is rounded
        // up and end down, so only pages wholly inside the block are touched: with 4 KiB pages,
        // 0x1010 plus 0x40000 bytes gives 0x2000 to 0x41000.
        const std::uintptr_t from = (std::uintptr_t(p) + page - 1) & ~(page - 1);
        const std::uintptr_t to = (std::uintptr_t(p) + bytes) & ~(page - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    }
    return PixelBuffer(static_cast<std::uint8_t*>(p));
}

// The length test comes first because the comparison reads all 8 signature bytes.
bool isPngData(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

bool isJpegData(const std::uint8_t* data, std::size_t size) {
    // The start-of-image marker and the 0xFF that opens the next marker.
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

namespace {

std::uint32_t imageCodecBigEndian32(const std::uint8_t* p) {
    // Widened before shifting: a byte promotes to a signed int, which a shift by 24 could
    // overflow.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The IHDR chunk, whose checksum must hold as the decoder demands, then the chunks before the first
// IDAT for a transparency chunk (which gives even a colour-only PNG an alpha channel).
HeaderRead imageCodecPngHeader(const std::uint8_t* data, std::size_t size, ImageHeader& out) {
    // Signature 8, chunk length and type 8, IHDR data 13, checksum 4: 33 bytes, the offset of the
    // second chunk.
    constexpr std::size_t kIhdrEnd = 8 + 8 + 13 + 4;
    if (size < kIhdrEnd)
        return HeaderRead::NeedsMore;
    if (imageCodecBigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return HeaderRead::Invalid;
    // The checksum covers the type and the data but not the length: 17 bytes from offset 12, with
    // the stored value at 29.
    if (crc32(crc32(0, nullptr, 0), data + 12, 4 + 13) != imageCodecBigEndian32(data + 29))
        return HeaderRead::Invalid;
    const std::uint32_t width = imageCodecBigEndian32(data + 16), height = imageCodecBigEndian32(data + 20);
    const int depth = data[24], colorType = data[25];
    const bool validType = colorType == 0 || colorType == 2 || colorType == 3 || colorType == 4 || colorType == 6;
    if (!validType || depth == 0 || depth > 16)
        return HeaderRead::Invalid;
    if (!dimensionsAcceptable(long(width), long(height)))
        return refusedSize(long(width), long(height), out);
    // Set for colour types 4 and 6, whose alpha is part of each pixel; the others need the search
    // for tRNS.
    bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // `at` stays within `size` because it advances past a chunk only after the chunk is known to
    // fit, so `size - at` cannot wrap. A 9-byte chunk at 33 moves it by 8 + 9 + 4 to 54.
    for (std::size_t at = kIhdrEnd; !transparent;) {
        if (size - at < 8)
            return HeaderRead::NeedsMore;
        // tRNS has to come before the image data, so reaching IDAT settles that there is none.
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            break;
        transparent = std::memcmp(data + at + 4, "tRNS", 4) == 0;
        const std::uint32_t length = imageCodecBigEndian32(data + at);
        // Split into two comparisons so that a huge length is never added to anything. A tRNS
        // chunk need not be complete: its presence is the answer, and the loop ends.
        if (!transparent && (length > size - at - 8 || size - at - 8 - length < 4))
            return HeaderRead::NeedsMore;
        at += 8 + std::size_t(length) + 4;
    }
    out.width = int(width);
    out.height = int(height);
    out.opaque = !transparent;
    return HeaderRead::Read;
}

// The markers up to the first start-of-frame, which holds the size.
HeaderRead imageCodecJpegHeader(const std::uint8_t* data, std::size_t size, ImageHeader& out) {
    // Starts just after the two-byte start-of-image marker.
    std::size_t at = 2;
    for (;;) {
        if (at >= size)
            return HeaderRead::NeedsMore;
        if (data[at] != 0xFF)
            return HeaderRead::Invalid;
        // A marker may be preceded by any number of 0xFF fill bytes.
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return HeaderRead::NeedsMore;
        const std::uint8_t marker = data[at++];
        // These markers stand alone, with no length field to skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // The end of the image or the start of scan data before a frame header leaves no size to
        // read.
        if (marker == 0xD9 || marker == 0xDA)
            return HeaderRead::Invalid;
        if (size - at < 2)
            return HeaderRead::NeedsMore;
        // The length counts its own two bytes, so adding it to `at` lands on the next marker: with
        // `at` at 4 and a length of 16, the next one is at 20. Below 2 it is malformed and could
        // leave the loop standing still.
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        if (length < 2)
            return HeaderRead::Invalid;
        // C4, C8 and CC lie in the same range but do not start a frame.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 8)
                return HeaderRead::Invalid;
            // Seven bytes reach the end of the width; the component count behind it is not needed.
            if (size - at < 7)
                return HeaderRead::NeedsMore;
            // Height is stored before width.
            const long height = long(data[at + 3]) << 8 | data[at + 4];
            const long width = long(data[at + 5]) << 8 | data[at + 6];
            if (!dimensionsAcceptable(width, height))
                return refusedSize(width, height, out);
            out.width = int(width);
            out.height = int(height);
            out.opaque = true;
            return HeaderRead::Read;
        }
        if (length > size - at)
            return HeaderRead::NeedsMore;
        at += length;
    }
}

} // namespace

// Below 8 bytes a PNG signature cannot be told, so the answer is NeedsMore rather than Invalid.
// Success says nothing about the body of the file.
HeaderRead readImageHeader(const std::uint8_t* data, std::size_t size, ImageHeader& out) {
    if (!data || size < 8)
        return HeaderRead::NeedsMore;
    if (isPngData(data, size))
        return imageCodecPngHeader(data, size, out);
    if (isJpegData(data, size))
        return imageCodecJpegHeader(data, size, out);
    return HeaderRead::Invalid;
}

// Works in place and expects straight alpha, so it must run once per picture. Opaque pixels are
// unchanged by it and skipped; fully transparent ones lose their hidden colour.
void premultiply(std::uint8_t* p, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, p += 4) {
        const unsigned a = p[kAlphaByte];
        if (a == 255)
            continue;
        if (a == 0) {
            std::memset(p, 0, 4);
            continue;
        }
        for (int c : {kRedByte, kGreenByte, kBlueByte}) {
            // For a channel of 200 under alpha 128: 25600 + 128 = 25728, adding its own 100 gives
            // 25828, and the shift yields 100.
            const unsigned v = p[c] * a + 128;
            p[c] = std::uint8_t((v + (v >> 8)) >> 8); // exact rounding of v / 255
        }
    }
}

// Asks libpng to turn whatever the file holds into four 8-bit channels, reads the rows, then
// premultiplies. On failure `out` may already have its flag and a partly filled buffer, so go by
// the return value.
bool decodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error) {
    PngReadCursor cursor{data, size, 0};
    PngErrorState state{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        // The jump target is not set yet, so this failure cleans up by hand.
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Errors raised by libpng, or by png_error below, return here. `png` and `info` are not
    // modified between this point and a jump, so their values are still good for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = state.message[0] ? state.message : "PNG error";
        return false;
    }
    png_set_read_fn(png, &cursor, pngRead);
    // Makes png_read_info refuse an oversized side; the check below adds the limit on the total
    // pixel count.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!dimensionsAcceptable(long(width), long(height)))
        png_error(png, "image too large");

    // These requests only register conversions, and must all come before png_read_update_info,
    // which works out the resulting row layout.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Must match the header reader's idea of opacity. It decides whether a filler byte of 255 is
    // added and whether the pixels are premultiplied at the end.
    const bool hasAlpha = hasTrns || (colorType & PNG_COLOR_MASK_ALPHA) != 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if (hasAlpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#else
    png_set_bgr(png);
    if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#endif
    // One pass for a plain file, seven for an interlaced one. It too has to precede
    // png_read_update_info.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are about to be written at width * 4 apart; a longer row would run past its place,
    // so any other layout is refused before allocation.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        png_error(png, "unsupported PNG layout");

    out.opaque = !hasAlpha;
    std::uint8_t* pixels = out.allocate(int(width), int(height));
    // Each pass goes over the same rows and adds to what earlier passes left there, which is why
    // the picture is kept whole rather than row by row.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, pixels + std::size_t(y) * width * 4, nullptr);
    // Reads on to the end of the file, so data cut off after the last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    // Only after the last pass: premultiplying between passes would apply alpha repeatedly to
    // pixels already in place.
    if (hasAlpha)
        premultiply(pixels, std::size_t(width) * height);
    return true;
}

// A minimum of 0 on either side means full size. When `reduction` is given, it receives the
// divisor used.
bool decodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error, int minWidth,
                int minHeight, int* reduction) {
    jpeg_decompress_struct cinfo;
    JpegErrorState state;
    installJpegErrors(state);
    cinfo.err = &state.mgr;
    jpeg_create_decompress(&cinfo);
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = state.message[0] ? state.message : "JPEG error";
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!dimensionsAcceptable(long(cinfo.image_width), long(cinfo.image_height))) {
        // Takes the same way out as a libjpeg error, so cleanup and reporting stay in one place.
        std::snprintf(state.message, sizeof state.message, "image too large");
        std::longjmp(state.jump, 1);
    }
    cinfo.out_color_space = kJpegOutSpace;
    unsigned denominator = 1;
    if (minWidth > 0 && minHeight > 0)
        for (unsigned d : {8u, 4u, 2u})
            if ((cinfo.image_width + d - 1) / d >= unsigned(minWidth) &&
                (cinfo.image_height + d - 1) / d >= unsigned(minHeight)) {
                denominator = d;
                break;
            }
    cinfo.scale_num = 1;
    cinfo.scale_denom = denominator;
    if (reduction)
        *reduction = int(denominator);
    jpeg_start_decompress(&cinfo);

    // The output size is final only after jpeg_start_decompress, and is the reduced one.
    const std::size_t stride = std::size_t(cinfo.output_width) * 4;
    out.opaque = true;
    std::uint8_t* pixels = out.allocate(int(cinfo.output_width), int(cinfo.output_height));
    JSAMPROW rows[16];
    // libjpeg may deliver fewer rows than asked, so each turn starts from its own counter. The
    // flag stops the loop as soon as the data runs out, instead of filling the rest with padding.
    while (cinfo.output_scanline < cinfo.output_height && !state.truncated) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + (first + i) * stride;
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    if (state.truncated) {
        // Destroyed without finishing, because jpeg_finish_decompress raises an error while rows
        // are still unread.
        jpeg_destroy_decompress(&cinfo);
        error = "truncated JPEG data";
        return false;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Finishing reads on to the end marker and can be the first to meet the end of the data, hence
    // the second test.
    if (state.truncated) {
        error = "truncated JPEG data";
        return false;
    }
    return true;
}

bool encodePng(const std::uint8_t* argb, int width, int height, std::vector<std::uint8_t>& out) {
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t pixelCount = std::size_t(width) * height;
    // Looks at the pixels rather than trusting a flag, so a solid picture is written as RGB
    // without an alpha channel.
    bool opaque = true;
    for (std::size_t i = 0; i < pixelCount && opaque; ++i)
        opaque = argb[i * 4 + kAlphaByte] == 255;

    // Created before setjmp, so a jump back does not skip its destruction. Each row is converted
    // here, leaving the input as it was.
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    out.clear();
    PngErrorState state{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Drops whatever pngWrite had appended before the error.
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    else
        png_set_swap_alpha(png);
#else
    // When writing, the filler call means that the fourth input byte is dropped, not added.
    png_set_bgr(png);
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#endif
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = argb + std::size_t(y) * width * 4;
        std::uint8_t* dst = row.data();
        std::memcpy(dst, src, row.size());
        if (!opaque) {
            // PNG stores straight alpha.
            for (int x = 0; x < width; ++x, dst += 4) {
                const unsigned a = dst[kAlphaByte];
                // Alpha 0 would divide by zero, and alpha 255 needs no change.
                if (a == 0 || a == 255)
                    continue;
                // Division rounded to nearest: 100 under alpha 200 becomes (25500 + 100) / 200 =
                // 128. The cap holds a channel that was larger than its alpha.
                for (int c : {kRedByte, kGreenByte, kBlueByte})
                    dst[c] = std::uint8_t(std::min(255u, (dst[c] * 255u + a / 2) / a));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encodeJpeg(const std::uint8_t* argb, int width, int height, int quality, std::vector<std::uint8_t>& out) {
    if (width <= 0 || height <= 0)
        return false;
    out.clear();
    jpeg_compress_struct cinfo;
    JpegErrorState state;
    installJpegErrors(state);
    cinfo.err = &state.mgr;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    jpeg_create_compress(&cinfo);
    if (setjmp(state.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed, which is
    // why it is released with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = kJpegInSpace;
    // Depends on the input colour space set above, and resets the quality, so it has to stand
    // between the two.
    jpeg_set_defaults(&cinfo);
    // Raises a quality of 0 to 1; TRUE keeps the quantisation tables within baseline JPEG.
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const, but the compressor only reads it. next_scanline is
        // advanced by the library.
        JSAMPROW row = const_cast<JSAMPROW>(argb + std::size_t(cinfo.next_scanline) * width * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only once jpeg_finish_compress has run.
    out.assign(buffer, buffer + bufferSize);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

// Meaningful only after a TooLarge answer, when refusedSize has filled in the claimed size. The
// total is given in units of 1,048,576 pixels.
std::string tooLargeDescription(const ImageHeader& header) {
    return std::to_string(header.claimedWidth) + " x " + std::to_string(header.claimedHeight) +
           " pixels, past the largest picture shown (" + std::to_string(kMaxImageSide) + " a side, " +
           std::to_string(kMaxImagePixels >> 20) + " M pixels in all)";
}

} // namespace pf::detail

// JPEG and PNG encoding of Cairo surfaces, straight through libjpeg and libpng.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>

#include "Output.h"

namespace assets {

namespace {

// Encodes Cairo image surfaces into byte vectors, as JPEG or PNG. Both encoders flush the surface,
// step through its rows by the stride, convert each pixel with unpack and hand the library one row
// at a time. JPEG output gathers in a buffer that libjpeg allocates and is copied out at the end,
// while PNG output is appended to the result by a write callback. Both expect 32-bit pixels, and
// only a PNG of an ARGB32 surface keeps its alpha.
struct PngSink {
    Bytes* out;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

// Nothing to flush, as the bytes are already in the vector.
void pngFlush(png_structp) {}

// Cairo keeps pixels as premultiplied native-endian 32-bit words.
inline void unpack(std::uint32_t px, bool alpha, std::uint8_t* rgba) {
    const unsigned a = alpha ? (px >> 24) : 255;
    unsigned r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
    // Divides the alpha back out, rounding to nearest: alpha 128 with red 64 gives (64 * 255 + 64)
    // / 128 = 128. Alpha 0 must be skipped to avoid dividing by zero, and 255 would change
    // nothing.
    if (a != 0 && a != 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
    }
    // A colour larger than its alpha comes out above 255 and would wrap in the cast: 120 at alpha
    // 100 gives 306, held to 255.
    rgba[0] = std::uint8_t(r > 255 ? 255 : r);
    rgba[1] = std::uint8_t(g > 255 ? 255 : g);
    rgba[2] = std::uint8_t(b > 255 ? 255 : b);
    rgba[3] = std::uint8_t(a);
}

} // namespace

Bytes encodeJpeg(cairo_surface_t* surface, int quality) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // A null buffer of size zero tells libjpeg to allocate its own and enlarge it as needed; it is
    // ours to free.
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads the input colour space, so that is set first. Quality and Huffman optimisation come
    // after, because this call resets them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + std::size_t(cinfo.next_scanline) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint8_t rgba[4];
            unpack(src[x], false, rgba);
            row[std::size_t(x) * 3] = rgba[0];
            row[std::size_t(x) * 3 + 1] = rgba[1];
            row[std::size_t(x) * 3 + 2] = rgba[2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // The final pointer and size are stored in mem and memSize here, so they may be read only
    // afterwards.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(mem, mem + memSize);
    std::free(mem);
    return out;
}

Bytes encodePng(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png: out of memory");
    }
    Bytes out;
    PngSink sink{&out};
    std::vector<std::uint8_t> row(std::size_t(w) * 4);
    // Libpng reports errors by jumping back to this point. The vectors are built before it, so a
    // jump skips none of their destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png: encoding failed");
    }
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        // Packs 3 or 4 bytes per pixel; the row has room for 4 either way.
        std::size_t o = 0;
        for (int x = 0; x < w; ++x) {
            std::uint8_t rgba[4];
            unpack(src[x], alpha, rgba);
            row[o++] = rgba[0];
            row[o++] = rgba[1];
            row[o++] = rgba[2];
            if (alpha)
                row[o++] = rgba[3];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace assets

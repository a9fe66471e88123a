#include "Classes/Engine/Recording/RecordingFrameDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {} // counted in num_warnings; the fallback decoder logs

// The scaled IDCT's output size for M/8, as the decoder rounds it (up).
unsigned scaledSide(unsigned side, unsigned m) {
    return (side * m + 7) / 8;
}

// Plain C state only between setjmp and the jumps, so the jump skips no destructor.
bool decode(const std::uint8_t* data, std::size_t size, int width, int height, std::uint8_t* pixels) {
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = onError;
    error.base.output_message = onMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    unsigned scale = 0;
    for (unsigned m = 1; m <= 16 && !scale; ++m)
        if (scaledSide(info.image_width, m) == unsigned(width) && scaledSide(info.image_height, m) == unsigned(height))
            scale = m;
    if (!scale || (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE &&
                   info.jpeg_color_space != JCS_RGB)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = scale;
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRA; // Cairo's ARGB32 on little-endian machines, alpha 255
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    if (info.output_width != unsigned(width) || info.output_height != unsigned(height) || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + std::size_t(info.output_scanline) * std::size_t(width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // A cut or damaged file decodes with filler; the full decoder then gets to judge it.
    const bool clean = error.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

} // namespace

std::shared_ptr<pf::Image> RecordingFrameDecoder::decodeJpegAtSize(const std::string& path, int width, int height) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA bytes are ARGB32 only on little-endian machines");
    if (width <= 0 || height <= 0)
        return nullptr;
    const auto bytes = pf::readFileBytes(path);
    if (!bytes || bytes->size() < 4 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xD8)
        return nullptr;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    if (!decode(bytes->data(), bytes->size(), width, height, pixels.data()))
        return nullptr;
    return pf::Image::fromPixels(width, height, std::move(pixels));
}

/*
 * Blends premultiplied 32-bit pixels over others in integer arithmetic, through a vector path and
 * a scalar one. A box is walked row by row by its byte strides; with SSE2 each row is widened to
 * 16-bit lanes, otherwise it goes pixel by pixel. Both paths replace the division by 255 with the
 * same shift and add, so a change to the rounding in one has to be made in the other.
 */
#include "Platform/Graphics/PixelBlend.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pf {

namespace {

#if defined(__SSE2__)
// Two or four pixels at a time, each channel widened to 16 bits.
inline __m128i overWide(__m128i s, __m128i d, __m128i bias) {
    // Copies each pixel's alpha, its fourth lane, into all four of its lanes; the xor with 0xff
    // then gives 255 - alpha.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i t = _mm_mullo_epi16(d, _mm_xor_si128(alpha, _mm_set1_epi16(0xff)));
    // The product is at most 255 * 255 = 65025, so a bias of 0x80 still fits in 16 unsigned bits.
    // The high half of t * 0x101 equals ((t >> 8) + t) >> 8, the scalar form.
    t = _mm_mulhi_epu16(_mm_add_epi16(t, bias), _mm_set1_epi16(0x101));
    return _mm_adds_epu8(s, t);
}

// Four, then two, then one pixel at a time.
[[gnu::always_inline]] inline void overRowSse2(std::uint32_t* dst, const std::uint32_t* src, int n, __m128i bias) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // All 16 bytes must be zero, not just the alphas: a pixel with alpha 0 but colour in it
        // still adds that colour.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xffff)
            continue; // nothing to add
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo = overWide(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), bias);
        const __m128i hi = overWide(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), bias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    // At most three pixels are left (7 = 4 + 2 + 1). The 8-byte load and store cover exactly two,
    // so nothing past the row is touched.
    if (i + 2 <= n) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i r = overWide(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), bias);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(r, zero));
        i += 2;
    }
    if (i < n) {
        const __m128i r = overWide(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src[i])), zero),
                                   _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst[i])), zero), bias);
        dst[i] = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero)));
    }
}
#endif

} // namespace

std::uint32_t blendOverPixel(std::uint32_t s, std::uint32_t d, std::uint32_t bias) {
    const std::uint32_t inverse = 255 - (s >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The bias decides close cases: d = 1 with inverse 128 gives 1 for a bias of 0x80 (t =
        // 256) but 0 for 0x7f (t = 255).
        std::uint32_t t = ((d >> shift) & 0xff) * inverse + bias;
        t = ((t >> 8) + t) >> 8;
        // Without the cap, a sum above 255 would spill into the next channel's bits.
        out |= std::min<std::uint32_t>(((s >> shift) & 0xff) + t, 255) << shift;
    }
    return out;
}

void blendOverBox(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width, int height,
                  std::uint32_t bias) {
#if defined(__SSE2__)
    const __m128i wideBias = _mm_set1_epi16(short(bias));
    for (int row = 0; row < height; ++row)
        overRowSse2(reinterpret_cast<std::uint32_t*>(dst + std::size_t(row) * dstStride),
                    reinterpret_cast<const std::uint32_t*>(src + std::size_t(row) * srcStride), width, wideBias);
#else
    blendOverBoxPortable(dst, dstStride, src, srcStride, width, height, bias);
#endif
}

void blendOverBoxPortable(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width,
                          int height, std::uint32_t bias) {
    for (int row = 0; row < height; ++row) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst + std::size_t(row) * dstStride);
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + std::size_t(row) * srcStride);
        for (int i = 0; i < width; ++i)
            d[i] = blendOverPixel(s[i], d[i], bias);
    }
}

} // namespace pf

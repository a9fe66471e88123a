#include "Platform/Graphics/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Graphics/Canvas.h"

namespace pf {

namespace {

// A pixel's four bytes spread into four 16-bit lanes of one word, so a running sum adds and takes away
// a whole pixel at once: a window of up to 257 pixels keeps each lane's sum below 65,536.
inline std::uint64_t boxBlurLanes(const std::uint8_t* pixel) {
    std::uint32_t bytes;
    std::memcpy(&bytes, pixel, 4);
    std::uint64_t lanes = bytes;
    lanes = (lanes | (lanes << 16)) & 0x0000FFFF0000FFFFull;
    return (lanes | (lanes << 8)) & 0x00FF00FF00FF00FFull;
}

// Each lane's sum divided by the window (a multiplication by its inverse, exact for these sums).
inline void boxBlurStore(std::uint8_t* pixel, std::uint64_t sums, std::uint64_t inverse) {
    std::uint32_t bytes = 0;
    for (int lane = 0; lane < 4; ++lane)
        bytes |= std::uint32_t((((sums >> (16 * lane)) & 0xFFFF) * inverse) >> 40) << (8 * lane);
    std::memcpy(pixel, &bytes, 4);
}

constexpr int kBoxBlurLaneRadius = 128;
constexpr std::size_t kBoxBlurKeptScratch = 4 * 1024 * 1024;

} // namespace

void boxBlur(std::vector<std::uint8_t>& px, int w, int h, int radius) {
    if (radius <= 0 || w <= 0 || h <= 0)
        return;
    // Running sums along each row, then down the columns a row at a time (memory read in its order,
    // not a column's stride at a time), a whole pixel at once: a label's blurred shadow is most of what
    // a new subtitle cue costs to draw.
    const std::size_t stride = std::size_t(w) * 4;
    const std::uint64_t window = 2 * std::uint64_t(radius) + 1;
    const std::uint64_t inverse = ((std::uint64_t(1) << 40) + window - 1) / window;
    // The passes' scratch is the thread's, kept between blurs up to a few megabytes: a shadow blurred
    // again and again (each new cue's) then neither maps nor clears fresh memory each time.
    thread_local std::vector<std::uint8_t> t_boxBlurScratch;
    std::vector<std::uint8_t>& tmp = t_boxBlurScratch;
    tmp.resize(px.size());
    struct Release {
        std::vector<std::uint8_t>& scratch;
        ~Release() {
            if (scratch.capacity() > kBoxBlurKeptScratch)
                std::vector<std::uint8_t>().swap(scratch);
        }
    } release{tmp};
    if (radius > kBoxBlurLaneRadius) {
        // Too wide for the lanes: a byte at a time.
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < 4; ++c) {
                    const std::uint8_t* in = px.data() + std::size_t(y) * stride + std::size_t(c);
                    std::uint8_t* out = tmp.data() + std::size_t(y) * stride + std::size_t(c);
                    std::uint64_t sum = 0;
                    for (int x = -radius; x <= radius; ++x)
                        sum += in[std::size_t(std::clamp(x, 0, w - 1)) * 4];
                    for (int x = 0; x < w; ++x) {
                        out[std::size_t(x) * 4] = std::uint8_t(sum / window);
                        sum += in[std::size_t(std::min(x + radius + 1, w - 1)) * 4];
                        sum -= in[std::size_t(std::max(x - radius, 0)) * 4];
                    }
                }
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const auto at = [&](int y) {
                        return tmp[std::size_t(y) * stride + std::size_t(x) * 4 + std::size_t(c)];
                    };
                    std::uint64_t sum = 0;
                    for (int y = -radius; y <= radius; ++y)
                        sum += at(std::clamp(y, 0, h - 1));
                    for (int y = 0; y < h; ++y) {
                        px[std::size_t(y) * stride + std::size_t(x) * 4 + std::size_t(c)] = std::uint8_t(sum / window);
                        sum += at(std::min(y + radius + 1, h - 1));
                        sum -= at(std::max(y - radius, 0));
                    }
                }
        }
        return;
    }
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(w));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) { // horizontal: px -> tmp
            const std::uint8_t* in = px.data() + std::size_t(y) * stride;
            std::uint8_t* out = tmp.data() + std::size_t(y) * stride;
            std::uint64_t sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += boxBlurLanes(in + std::size_t(std::clamp(x, 0, w - 1)) * 4);
            for (int x = 0; x < w; ++x) {
                boxBlurStore(out + std::size_t(x) * 4, sum, inverse);
                sum += boxBlurLanes(in + std::size_t(std::min(x + radius + 1, w - 1)) * 4);
                sum -= boxBlurLanes(in + std::size_t(std::max(x - radius, 0)) * 4);
            }
        }
        // vertical: tmp -> px, a row at a time
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = -radius; y <= radius; ++y) {
            const std::uint8_t* row = tmp.data() + std::size_t(std::clamp(y, 0, h - 1)) * stride;
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] += boxBlurLanes(row + std::size_t(x) * 4);
        }
        for (int y = 0; y < h; ++y) {
            std::uint8_t* out = px.data() + std::size_t(y) * stride;
            const std::uint8_t* add = tmp.data() + std::size_t(std::min(y + radius + 1, h - 1)) * stride;
            const std::uint8_t* drop = tmp.data() + std::size_t(std::max(y - radius, 0)) * stride;
            for (int x = 0; x < w; ++x) {
                std::uint64_t& sum = sums[std::size_t(x)];
                boxBlurStore(out + std::size_t(x) * 4, sum, inverse);
                sum += boxBlurLanes(add + std::size_t(x) * 4);
                sum -= boxBlurLanes(drop + std::size_t(x) * 4);
            }
        }
    }
}

void BlurredShape::draw(Canvas& canvas, const Rect& box, double alpha, InterpolationQuality quality) const {
    if (!image)
        return;
    canvas.drawImage(*image, {box.x() - margin, box.y() - margin, box.width() + 2 * margin, box.height() + 2 * margin},
                     alpha, quality);
}

void BlurredShape::drawExcept(Canvas& canvas, const Rect& box, double alpha, const std::vector<Rect>& covered) const {
    if (!image)
        return;
    canvas.drawImageExcept(*image,
                           {box.x() - margin, box.y() - margin, box.width() + 2 * margin, box.height() + 2 * margin},
                           covered, alpha, inked);
}

namespace {
// The smallest pixel box holding every pixel with any ink within `within` (whole pixels of a picture
// `w` wide), empty for none.
Rect blurInkedBox(const std::vector<std::uint8_t>& px, int w, const Rect& within) {
    const int wx0 = int(within.x()), wy0 = int(within.y()), wx1 = int(within.maxX()), wy1 = int(within.maxY());
    int x0 = wx1, y0 = wy1, x1 = -1, y1 = -1;
    for (int y = wy0; y < wy1; ++y) {
        const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(px.data() + std::size_t(y) * w * 4);
        for (int x = wx0; x < wx1; ++x)
            if (row[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0)
        return Rect(0, 0, 0, 0);
    return Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
// Blurs only the drawn ink and the three radii the passes reach around it: what lies further out is
// clear before and after, so a short cue in a subtitle's wide box costs its own size, not the box's.
// The part's edges are clear through every pass, so repeating them outwards gives the whole picture's
// pixels exactly. Returns the part, outside which the picture stays clear.
Rect blurAroundInk(std::vector<std::uint8_t>& px, int w, int h, int radius) {
    const Rect ink = blurInkedBox(px, w, Rect(0, 0, w, h));
    if (radius <= 0 || ink.width() <= 0)
        return ink;
    const int reach = 3 * radius;
    const int x0 = std::max(0, int(ink.x()) - reach), y0 = std::max(0, int(ink.y()) - reach);
    const int x1 = std::min(w, int(ink.maxX()) + reach), y1 = std::min(h, int(ink.maxY()) + reach);
    if (x0 == 0 && y0 == 0 && x1 == w && y1 == h) {
        boxBlur(px, w, h, radius);
        return Rect(0, 0, w, h);
    }
    const std::size_t rowBytes = std::size_t(w) * 4, partRowBytes = std::size_t(x1 - x0) * 4;
    std::vector<std::uint8_t> part(partRowBytes * std::size_t(y1 - y0));
    for (int y = y0; y < y1; ++y)
        std::memcpy(part.data() + std::size_t(y - y0) * partRowBytes,
                    px.data() + std::size_t(y) * rowBytes + std::size_t(x0) * 4, partRowBytes);
    boxBlur(part, x1 - x0, y1 - y0, radius);
    for (int y = y0; y < y1; ++y)
        std::memcpy(px.data() + std::size_t(y) * rowBytes + std::size_t(x0) * 4,
                    part.data() + std::size_t(y - y0) * partRowBytes, partRowBytes);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}
} // namespace

BlurredShape blurShape(Size size, double blur, double scale, Color color,
                       const std::function<void(Canvas&, Color)>& shape, double opacity) {
    BlurredShape result;
    blur = std::max(0.0, blur);
    // Three box passes reach three box radii out: the margin holds that and no more (every
    // pixel of the picture is blended on each draw).
    const int boxRadius = int(std::lround(blur / 2 * scale));
    result.margin = 3.0 * boxRadius / scale;
    const int pw = int(std::ceil((size.width + 2 * result.margin) * scale));
    const int ph = int(std::ceil((size.height + 2 * result.margin) * scale));
    if (pw <= 0 || ph <= 0 || pw >= 8192 || ph >= 8192)
        return result;
    Canvas off(pw, ph, scale);
    off.translate(result.margin, result.margin);
    shape(off, color.withAlpha(1));
    // The canvas's pixels read once, straight into the picture's own; rows are copied (not moved
    // or inserted: a sanitizer build moves memory a byte at a time).
    const std::uint8_t* drawn = off.pixels();
    if (!drawn)
        return result;
    const std::size_t rowBytes = std::size_t(pw) * 4;
    std::vector<std::uint8_t> px(rowBytes * std::size_t(ph));
    for (int y = 0; y < ph; ++y)
        std::memcpy(px.data() + std::size_t(y) * rowBytes, drawn + std::size_t(y) * std::size_t(off.stride()),
                    rowBytes);
    const Rect blurred = blurAroundInk(px, pw, ph, boxRadius);
    if (opacity < 1) {
        const int factor = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
        for (auto& byte : px) // premultiplied: every byte scales alike
            byte = std::uint8_t((byte * factor + 127) / 255);
    }
    result.inked = blurInkedBox(px, pw, blurred);
    result.image = Image::fromPixels(pw, ph, std::move(px), scale);
    return result;
}

double blurScaleFor(const Canvas& canvas) {
    const Transform t = canvas.currentTransform();
    return std::max(0.25, std::sqrt(std::abs(t.a * t.d - t.b * t.c)));
}

const BlurredShape& BlurCache::get(const std::string& key, const std::function<BlurredShape()>& make) {
    if (!m_valid || key != m_key) {
        m_shape = make();
        m_key = key;
        m_valid = true;
    }
    return m_shape;
}

std::string blurKeyOf(Color c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.6g,%.6g,%.6g", c.r, c.g, c.b);
    return buf;
}

} // namespace pf

#include "Platform/Graphics/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Graphics/Canvas.h"

namespace pf {

void boxBlur(std::vector<std::uint8_t>& px, int w, int h, int radius) {
    if (radius <= 0 || w <= 0 || h <= 0)
        return;
    std::vector<std::uint8_t> tmp(px.size());
    const int window = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) // horizontal
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int x = -radius; x <= radius; ++x)
                    sum += px[(std::size_t(y) * w + std::clamp(x, 0, w - 1)) * 4 + c];
                for (int x = 0; x < w; ++x) {
                    tmp[(std::size_t(y) * w + x) * 4 + c] = std::uint8_t(sum / window);
                    sum += px[(std::size_t(y) * w + std::min(x + radius + 1, w - 1)) * 4 + c];
                    sum -= px[(std::size_t(y) * w + std::max(x - radius, 0)) * 4 + c];
                }
            }
        for (int x = 0; x < w; ++x) // vertical
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int y = -radius; y <= radius; ++y)
                    sum += tmp[(std::size_t(std::clamp(y, 0, h - 1)) * w + x) * 4 + c];
                for (int y = 0; y < h; ++y) {
                    px[(std::size_t(y) * w + x) * 4 + c] = std::uint8_t(sum / window);
                    sum += tmp[(std::size_t(std::min(y + radius + 1, h - 1)) * w + x) * 4 + c];
                    sum -= tmp[(std::size_t(std::max(y - radius, 0)) * w + x) * 4 + c];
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
// The smallest pixel box holding every pixel with any ink (empty for a picture with none).
std::optional<Rect> blurInkedBox(const std::vector<std::uint8_t>& px, int w, int h) {
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(px.data() + std::size_t(y) * w * 4);
        for (int x = 0; x < w; ++x)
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
    auto snapshot = off.makeImage();
    if (!snapshot)
        return result;
    std::vector<std::uint8_t> px(snapshot->pixels(), snapshot->pixels() + std::size_t(pw) * ph * 4);
    boxBlur(px, pw, ph, boxRadius);
    if (opacity < 1) {
        const int factor = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
        for (auto& byte : px) // premultiplied: every byte scales alike
            byte = std::uint8_t((byte * factor + 127) / 255);
    }
    result.inked = blurInkedBox(px, pw, ph);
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

#include "Y4Marketing/Classes/UI/Widgets/Y4ShadowLabel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Graphics/Canvas.h"

namespace {
// Three box passes approximate a Gaussian; every byte of a premultiplied pixel blurs alike.
void boxBlur(std::vector<std::uint8_t>& px, int w, int h, int radius) {
    if (radius <= 0)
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
} // namespace

Y4ShadowLabel::Y4ShadowLabel(const pf::Rect& frame, int fontSize) : pf::Label(frame) {
    setTextColor(pf::Color::white());
    setBackgroundColor(pf::Color::clear());
    setFont(pf::Font::boldSystemFont(fontSize));
    setAdjustsFontSizeToFitWidth(true);
}

void Y4ShadowLabel::drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) {
    pf::TextStyle style = textStyle();
    style.shadow.reset();
    // The shadow: the text in black, drawn off screen at the canvas's pixel density and blurred.
    const pf::Transform t = canvas.currentTransform();
    const double scale = std::max(0.25, std::sqrt(std::abs(t.a * t.d - t.b * t.c)));
    const double margin = kShadowBlur * 2;
    const int pw = int(std::ceil((rect.width() + 2 * margin) * scale));
    const int ph = int(std::ceil((rect.height() + 2 * margin) * scale));
    if (pw > 0 && ph > 0 && pw < 8192 && ph < 8192) {
        pf::Canvas off(pw, ph, scale);
        pf::TextStyle dark = style;
        dark.color = pf::Color::black();
        dark.outline.reset();
        drawStyledText(off, {margin, margin, rect.width(), rect.height()}, dark);
        auto snapshot = off.makeImage();
        if (snapshot) {
            std::vector<std::uint8_t> px(snapshot->pixels(), snapshot->pixels() + std::size_t(pw) * ph * 4);
            boxBlur(px, pw, ph, int(std::lround(kShadowBlur / 2 * scale)));
            if (auto blurred = pf::Image::fromPixels(pw, ph, std::move(px), scale))
                canvas.drawImage(
                    *blurred,
                    {rect.x() - margin, rect.y() - margin + 1, rect.width() + 2 * margin, rect.height() + 2 * margin},
                    kShadowAlpha);
        }
    }
    drawStyledText(canvas, rect, style);
}

/*
 * Shows progress with three images per style: a frame, a fill and a mask, plus a text label that
 * sits above the bar in styles 1 to 4. The constructor chooses the images and takes the view's
 * size from them. After that setProgress cuts a piece from the fill image, clips it by the mask
 * and places it in the progress view, which lies beneath the frame image. A value that yields no
 * new picture leaves the former one on screen.
 */
#include "Y4Marketing/Classes/UI/Y4ProgressBar.h"

#include <cmath>
#include <optional>

#include "Platform/Core/Device.h"
#include "Y4Marketing/Classes/UI/Y4ImageMask.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
struct StyleArt {
    const char* frame = nullptr;
    const char* fill = nullptr;
    const char* mask = nullptr;
    std::optional<pf::Color> text;   // none: the label's default
    std::optional<pf::Color> shadow; // none: no shadow
};

StyleArt artFor(unsigned style, bool pad) {
    const pf::Color slate = pf::Color::rgb(47, 60, 70);
    switch (style) {
    case 0:
        return {pad ? "pb-layer1Ipad.png" : "pb-layer1.png", pad ? "pb-layer2Ipad.png" : "pb-layer2.png",
                pad ? "pb-maskIpad.png" : "pb-mask.png", std::nullopt, std::nullopt};
    case 1:
        return {"addons-pb-layer1-list.png", "addons-pb-layer2-list.png", "addons-pb-mask.png", slate,
                pf::Color::white()};
    case 2:
        return {"addons-pb-layer1-list.png", "addons-pb-layer2-list.png", "addons-pb-mask.png", pf::Color::white(),
                pf::Color::rgb(128, 128, 128)};
    case 3:
        return {pad ? "addons-pb-layer1-detail_iPad.png" : "addons-pb-layer1-detail.png",
                pad ? "addons-pb-layer2-detail_iPad.png" : "addons-pb-layer2-detail.png",
                pad ? "addons-pb-mask_iPad.png" : "addons-pb-mask.png", pf::Color::white(), slate};
    case 4:
        return {pad ? "pb-layer1-tovik_iPad.png" : "pb-layer1-tovik.png",
                pad ? "pb-layer2-tovik_iPad.png" : "pb-layer2-tovik.png",
                pad ? "addons-pb-mask_iPad.png" : "addons-pb-mask.png", pf::Color::white(), slate};
    // An unknown style has no images: the view keeps the frame it was given, and setProgress
    // stores the value without drawing.
    default:
        return {};
    }
}

std::shared_ptr<pf::Image> named(const char* name) {
    return name ? pf::Image::named(name) : nullptr;
}

using pf::sizeOf;
} // namespace

Y4ProgressBar::Y4ProgressBar(const pf::Rect& frame, unsigned style)
    : pf::View(frame), m_layerProgress(pf::View::make<pf::ImageView>()), m_isIpad(pf::Device::isPad()),
      m_progressStyle(style), m_label(pf::View::make<pf::Label>()) {
    const StyleArt art = artFor(style, m_isIpad);
    m_layerBackground = pf::View::make<pf::ImageView>(named(art.frame));
    m_barImage = named(art.fill);
    m_imgMask = named(art.mask);
    if (art.text)
        m_label->setTextColor(*art.text);
    if (art.shadow)
        m_label->setShadowColor(art.shadow);

    double fontSize = 12;
    // This height is also the distance by which the frame image and the fill are moved down, so
    // the three stay aligned when it changes.
    m_labelHeight = 18;
    if (m_isIpad && style == 3) {
        m_labelHeight = 28;
        fontSize = 24;
    } else if (m_isIpad && style == 2) {
        m_labelHeight = 19;
        fontSize = 17;
    }
    const pf::Size mask = sizeOf(m_imgMask);
    m_label->setFont(pf::Font::systemFont(fontSize));
    m_label->setTextAlignment(pf::TextAlignment::Center);
    m_label->setBackgroundColor(pf::Color::clear());
    m_label->setFrame({0, 0, mask.width, double(m_labelHeight)});

    // Styles 1 to 4 keep just the origin of the given frame and take their size from the mask plus
    // the label strip. Style 0 ignores the given frame altogether.
    if (style >= 1 && style <= 4) {
        setFrame({frame.x(), frame.y(), mask.width, mask.height + m_labelHeight});
    } else if (style == 0) {
        // Style 0 reserves no strip, so its images start at the top. The label was framed above,
        // before this reset, and keeps its height.
        m_labelHeight = 0;
        const pf::Size f = sizeOf(m_layerBackground->image());
        // Cuts off the fraction, then raises odd values by one: 101.7 becomes 102, 100.9 becomes
        // 100. Even sides put the centre on a whole point.
        const auto even = [](double v) {
            const long n = std::lround(std::trunc(v));
            return double(n % 2 ? n + 1 : n);
        };
        setFrame({0, 0, even(f.width), even(f.height)});
    }
    m_layerBackground->setFrame(m_layerBackground->frame().offsetBy(0, m_labelHeight));
    // The order is the stacking: the frame image goes in last and covers the edges of the fill.
    addSubview(m_label);
    addSubview(m_layerProgress);
    addSubview(m_layerBackground);
}

void Y4ProgressBar::setText(const std::string& text) {
    m_label->setText(text);
}

std::shared_ptr<pf::Image> Y4ProgressBar::maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                            const std::shared_ptr<pf::Image>& mask) {
    return Y4ImageMask::maskImageWithMask(image, mask);
}

void Y4ProgressBar::setProgress(float p) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(p >= 0 && p <= 1))
        return;
    m_currentProgress = p;
    if (!m_barImage || !m_imgMask)
        return;
    const bool retina = Y4Utils::isRetinaImage(m_barImage.get());
    // Turns points into pixels of the fill image, because the crops below are given in pixels.
    const double k = retina ? 2 : 1;
    const double w = m_imgMask->size().width, h = m_imgMask->size().height;
    const int fill = int(p * w);
    // A mask 200 wide at 0.004 gives 0.8, cut to 0, and the old picture stays although the value
    // is stored. An exact 0 goes on, so that the bar can be emptied.
    if (p > 0 && fill == 0)
        return; // nothing visible changes yet
    // The window cut from the fill image is as wide as the mask and slides left as progress grows.
    // With w = 200, k = 1 and fill = 50 it starts at x = 150, so image columns 150 to 199 become
    // the leftmost 50 of the bar; at full progress it starts at 0.
    auto piece = m_barImage->cropped({(w - fill) * k, 0, w * k, h * k});
    if (piece)
        piece = piece->cropped({0, 0, w * k, h * k});
    if (!piece)
        return;
    auto clipped = maskImageWithMask(piece, m_imgMask);
    if (!clipped)
        return;
    // Wraps the same pixels again at scale 2. Otherwise a piece 400 pixels wide at scale 1 would
    // measure 400 points instead of 200 and be shown at twice its size.
    if (retina && clipped->scale() != 2)
        clipped = pf::Image::fromPixels(
            clipped->pixelWidth(), clipped->pixelHeight(),
            std::vector<std::uint8_t>(clipped->pixels(), clipped->pixels() + clipped->byteCost()), 2);
    pf::Point origin{0, double(m_labelHeight)};
    // Style 0 places the fill at fixed offsets inside its frame image; the label height added to
    // them is 0 for this style.
    if (m_progressStyle == 0) {
        origin.x = m_isIpad ? 26 : 13;
        origin.y = m_isIpad ? 25 : (retina ? 12.5 : 12);
        origin.y += m_labelHeight;
    }
    // The frame takes the clipped image's own size, so the image view does not stretch it.
    m_layerProgress->setFrame({origin, clipped->size()});
    m_layerProgress->setImage(clipped);
}

/*
 * Builds and inspects the layered frames of a recording: the static helpers compose or create
 * bitmaps, while the members collect overlay records. Records keep the order in which they are
 * added, so the caller has to add them from the lowest layer to the highest.
 */
#include "Classes/Engine/Recording/AnimLayeredImage.h"

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

std::shared_ptr<pf::Image> AnimLayeredImage::mergeImageWithImageAtPositionAlpha(const pf::Image& base,
                                                                                const pf::Image& overlay,
                                                                                pf::Point position, float alpha) {
    // One canvas unit is one base pixel, so the position counts in base pixels. The overlay is
    // drawn at its size in points: 200 pixels at scale 2 cover 100 base pixels.
    pf::Canvas canvas(base.pixelWidth(), base.pixelHeight(), 1.0);
    canvas.drawImage(base, pf::Rect(0, 0, base.pixelWidth(), base.pixelHeight()));
    canvas.drawImage(overlay, pf::Rect(position, overlay.size()), alpha);
    return canvas.makeImage();
}

std::shared_ptr<pf::Image> AnimLayeredImage::makeBlankImageWithSize(pf::Color colour, pf::Size size) {
    // Fractions are cut off, so a width of 10.9 gives 10 pixels.
    return pf::Image::filled(static_cast<int>(size.width), static_cast<int>(size.height), colour);
}

void AnimLayeredImage::addLayeredImage(std::shared_ptr<AnimRecordingImage> record) {
    // Room for a few overlays is taken with the first record, so frames without any allocate
    // nothing.
    if (m_layeredImages.empty())
        m_layeredImages.reserve(5);
    m_layeredImages.push_back(std::move(record));
}

bool AnimLayeredImage::hasLayers() const {
    for (const auto& record : m_layeredImages)
        if (record && !record->isNullImage())
            return true;
    return false;
}

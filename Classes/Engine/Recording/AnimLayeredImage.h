#pragma once
// One composite frame of a stopped recording's timeline (ten a second): the base (character) image
// of the frame and the overlay records visible in it, in ascending layer order. Built by the
// recording when it stops; afterwards read-only, shared by the replay (main thread) and the export
// (its background thread).
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/Recording/AnimRecordingImage.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {
class Image;
}

class AnimLayeredImage {
public:
    using RecordList = std::vector<std::shared_ptr<AnimRecordingImage>>;

    AnimLayeredImage() = default;
    explicit AnimLayeredImage(std::string baseImagePath) : m_baseImagePath(std::move(baseImagePath)) {}

    // The base image drawn into a new bitmap of its pixel size (scale 1, not opaque) with the
    // overlay at the point, normal blending, the given alpha.
    static std::shared_ptr<pf::Image> mergeImageWithImageAtPositionAlpha(const pf::Image& base,
                                                                         const pf::Image& overlay, pf::Point position,
                                                                         float alpha);
    // A new image of the size filled with the colour.
    static std::shared_ptr<pf::Image> makeBlankImageWithSize(pf::Color colour, pf::Size size);

    void addLayeredImage(std::shared_ptr<AnimRecordingImage> record);
    // At least one overlay record that is not the null marker.
    bool hasLayers() const;

    const std::string& baseImagePath() const { return m_baseImagePath; }
    void setBaseImagePath(std::string path) { m_baseImagePath = std::move(path); }
    // Empty when the frame has no overlay records.
    const RecordList& layeredImages() const { return m_layeredImages; }

private:
    std::string m_baseImagePath;
    RecordList m_layeredImages;
};

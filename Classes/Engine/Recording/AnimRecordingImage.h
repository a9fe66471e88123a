#pragma once
// One frame record of the scene recording: the image a layer shows from a time on (or nothing, the
// null marker), where, how opaque and how large. Made by the recording on the main thread; once the
// recording has stopped, the records are only read (by the replay on the main thread and by the
// export on its background thread), so they carry no lock.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"

class AnimRecordingImage {
public:
    // A record with the path and time, opacity 1.0, everything else zero.
    static std::shared_ptr<AnimRecordingImage> animationImageTimestamp(const std::optional<std::string>& path,
                                                                       double time);

    // The null marker (no path): the layer shows nothing from this time on.
    bool isNullImage() const { return !m_imagePath.has_value(); }
    // Zero means: draw at the image's own size.
    bool hasSize() const { return m_imageSize.width != 0 || m_imageSize.height != 0; }
    // floor(fps x time).
    int frameForFPS(int fps) const;
    // The layer index as "%d", the layer's key everywhere in the recording.
    std::string layerIndexKey() const { return std::to_string(m_layerIndex); }

    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    void setImagePath(std::optional<std::string> path) { m_imagePath = std::move(path); }
    double time() const { return m_time; }
    void setTime(double t) { m_time = t; }
    int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int index) { m_layerIndex = index; }
    pf::Point imagePosition() const { return m_imagePosition; }
    void setImagePosition(pf::Point p) { m_imagePosition = p; }
    float imageOpacity() const { return m_imageOpacity; }
    void setImageOpacity(float opacity) { m_imageOpacity = opacity; }
    pf::Size imageSize() const { return m_imageSize; }
    void setImageSize(pf::Size size) { m_imageSize = size; }

private:
    std::optional<std::string> m_imagePath;
    double m_time = 0;
    int m_layerIndex = 0;
    pf::Point m_imagePosition;
    float m_imageOpacity = 1.0f;
    pf::Size m_imageSize;
};

/*
 * Builds a frame record from a path and a time, and turns that time into a frame number.
 */
#include "Classes/Engine/Recording/AnimRecordingImage.h"

#include <cmath>

std::shared_ptr<AnimRecordingImage> AnimRecordingImage::animationImageTimestamp(const std::optional<std::string>& path,
                                                                                double time) {
    auto record = std::make_shared<AnimRecordingImage>();
    record->m_imagePath = path;
    record->m_time = time;
    return record;
}

int AnimRecordingImage::frameForFPS(int fps) const {
    // At 30 fps, 0.05 s gives 1.5, so frame 1.
    return static_cast<int>(std::floor(fps * m_time));
}

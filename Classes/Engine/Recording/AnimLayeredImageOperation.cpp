/*
 * Runs one frame's conversion to a file and publishes its result to other threads. The mutex
 * guards the frame and the path, while the state flags are atomic.
 */
#include "Classes/Engine/Recording/AnimLayeredImageOperation.h"

#include "Classes/Engine/Recording/AnimRecording.h"

AnimLayeredImageOperation::AnimLayeredImageOperation(std::shared_ptr<AnimLayeredImage> image, pf::Size videoSize,
                                                     int frameNumber)
    : m_lImage(std::move(image)), m_videoSize(videoSize), m_frameNumber(frameNumber) {}

void AnimLayeredImageOperation::start() {
    // Cancelling counts only before the work begins; a run already past this check goes on to its
    // end. A cancelled run leaves the path as it was.
    if (isCancelled()) {
        didFinishBackgroundWork();
        return;
    }
    didStartExecutingBackgroundWork();
    std::optional<std::string> path;
    // Holds its own reference, so the frame stays alive and the mutex is free during the slow
    // work.
    if (const auto image = lImage())
        path = AnimRecording::sharedRecording()->getJpgDataForLayeredImageSizeFrameNumberOutData(
            *image, m_videoSize, m_frameNumber, nullptr);
    // Stored before the finished flag is raised, so a thread that sees isFinished also finds the
    // path.
    setImgPath(std::move(path));
    didFinishBackgroundWork();
}

void AnimLayeredImageOperation::didFinishBackgroundWork() {
    // Raised before executing is lowered, so a running operation never looks as if it were neither
    // executing nor finished.
    m_done.store(true);
    m_executing.store(false);
}

std::optional<std::string> AnimLayeredImageOperation::imgPath() const {
    std::lock_guard lock(m_mutex);
    return m_imgPath;
}

void AnimLayeredImageOperation::setImgPath(std::optional<std::string> path) {
    std::lock_guard lock(m_mutex);
    m_imgPath = std::move(path);
}

std::shared_ptr<AnimLayeredImage> AnimLayeredImageOperation::lImage() const {
    std::lock_guard lock(m_mutex);
    return m_lImage;
}

void AnimLayeredImageOperation::setLImage(std::shared_ptr<AnimLayeredImage> image) {
    std::lock_guard lock(m_mutex);
    m_lImage = std::move(image);
}

#pragma once
// A unit of background work that turns one composite frame into its JPEG file in "y4arl" through
// the shared recording. Made on any thread; start() runs the work on the calling thread (a worker
// of whatever queue runs it); the state flags and the result may be read from any thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Classes/Engine/Recording/AnimLayeredImage.h"
#include "Platform/Graphics/Geometry.h"

class AnimLayeredImageOperation {
public:
    AnimLayeredImageOperation(std::shared_ptr<AnimLayeredImage> image, pf::Size videoSize, int frameNumber);

    // Writes the frame's file unless cancelled; finished either way.
    void start();
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isConcurrent() const { return false; }
    bool isExecuting() const { return m_executing.load(); }
    bool isFinished() const { return m_done.load(); }
    void didStartExecutingBackgroundWork() { m_executing.store(true); }
    void didFinishBackgroundWork();

    // The frame's file, once finished; none when it could not be made.
    std::optional<std::string> imgPath() const;
    void setImgPath(std::optional<std::string> path);
    std::shared_ptr<AnimLayeredImage> lImage() const;
    void setLImage(std::shared_ptr<AnimLayeredImage> image);
    pf::Size videoSize() const { return m_videoSize; }
    int frameNumber() const { return m_frameNumber; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex;
    std::shared_ptr<AnimLayeredImage> m_lImage;
    const pf::Size m_videoSize;
    const int m_frameNumber;
    std::optional<std::string> m_imgPath;
};

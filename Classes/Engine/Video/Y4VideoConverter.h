#pragma once
// The MP4 writer of the scene recording: H.264 video (Constrained Baseline, level 3.0) at ten
// frames a second from the recording's composite frames, and the recording's sound as mono AAC,
// through pf::VideoWriter. Class operations only, no state. The recording export calls it on its
// own background thread, which it blocks until the file is finished; the frame records and the
// recording it reports to reach it through a Y4VideoConverterSource.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

// The frame records the writer takes (the export's copy of the timeline, AnimLayeredImage records)
// and the shared recording it calls back. Called on the writer's thread only.
class Y4VideoConverterSource {
public:
    virtual ~Y4VideoConverterSource() = default;

    virtual std::size_t frameCount() const = 0;
    // The record's base (character) image.
    virtual std::string baseImagePathAtIndex(std::size_t index) const = 0;
    // Whether overlay layers must be merged onto the base image.
    virtual bool hasLayersAtIndex(std::size_t index) const = 0;
    // The recording's composition of the record (mergeLayers:); null when it cannot be made.
    virtual std::shared_ptr<pf::Image> mergeLayersAtIndex(std::size_t index) = 0;
    // The recording's cancel flag, polled before every frame; it may be set from another thread.
    virtual bool cancelVideoConversion() const = 0;
    // Called after frame frameNumber (from 0) is written.
    virtual void updateProgress(int frameNumber) = 0;
};

class Y4VideoConverter {
public:
    static constexpr const char* kErrorDomain = "Y4VideoConverter";
    static constexpr int kFramesPerSecond = 10;
    static constexpr int kDefaultBitrate = 1024000;

    // Whether the platform's video writer exists on this machine.
    static bool softwareAvailable();
    // The largest frame size the writer is offered for; 0 x 0 without a writer.
    static pf::Size maximumFrameSize();
    // The recording picks MP4 over AVI with this.
    static bool Y4deviceSupportsVideoEncoding();

    // A picture of newSize pixels (transparent where nothing is drawn) with the transform applied
    // and the image drawn into newRect (y grows downward, as everywhere on this platform).
    static std::shared_ptr<pf::Image>
    resizedImageNewSizeNewRectTransformInterpolationQuality(const pf::Image& image, pf::Size newSize,
                                                            const pf::Rect& newRect, const pf::Transform& transform,
                                                            pf::InterpolationQuality quality);
    // The frame the encoder takes: size pixels, the image drawn at the origin in its own pixel size,
    // black where it does not reach.
    static std::shared_ptr<pf::Image> pixelBufferFromCGImageSize(const pf::Image& image, pf::Size size);

    // Writes the MP4 file at storePath: the source's frames at i / 10 s, and the sound of audioPath up
    // to the end of the last frame. recTransform 1 to 4 places a frame of another aspect (1 top,
    // 2 centred, 3 bottom, each at the video's width; 4 centred at the video's height). The back
    // image has no effect. A set cancel flag stops the frames and finishes the file at the last
    // frame written. True when the file is complete; false (error set, no file at storePath) when
    // anything failed, or when the cancel came before the first frame.
    static bool
    Y4CompressVideoWithLayeredImagesAndAudioPathAndStorePathAndVideoSizeAndAudiSampleRateAndSaveFirstImagePathAndBitrateAndBackImageAndRecTransform(
        Y4VideoConverterSource& layeredImages, const std::string& audioPath, const std::string& storePath,
        pf::Size videoSize, int audiSampleRate, const std::optional<std::string>& saveFirstImagePath,
        std::optional<int> bitrate, const std::shared_ptr<pf::Image>& backImage, int recTransform,
        pf::Error* error = nullptr);
};

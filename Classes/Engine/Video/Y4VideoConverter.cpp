/*
 * Turns a source of still frames and one sound file into a video, one picture at a time. For each
 * frame the main method first feeds the writer sound through appendSoundUntil, then loads or
 * merges the picture, places it, brings it to the exact video size and appends it. Nearly every
 * error goes through one local helper that deletes the output and reports the cause. The small
 * static methods answer whether encoding is possible and do the drawing.
 */
#include "Classes/Engine/Video/Y4VideoConverter.h"

#include <cerrno>
#include <cmath>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Media/MediaAudioReader.h"
#include "Platform/Media/VideoWriter.h"

namespace {

// Removes a file left at the output path; never a folder or a device.
void videoConverterRemoveOutput(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
}

// Fits a frame of another aspect into the w x h picture as the placement asks (identity transform,
// medium quality); other frames pass unchanged.
std::shared_ptr<pf::Image> placeFrame(const std::shared_ptr<pf::Image>& image, int w, int h, int placement) {
    // Other values skip placement; the caller then resizes the frame to the video size without
    // regard to its aspect.
    if (placement < 1 || placement > 4)
        return image;
    const double iw = image->pixelWidth(), ih = image->pixelHeight();
    const double aspect = static_cast<double>(h) / w;
    pf::Rect rect;
    if (placement <= 3) {
        // Compared in whole pixels, so rounding noise does not cause a redraw. For a 480 x 640
        // video, a 768 x 1024 frame passes unchanged.
        if (std::lround(aspect * iw) == std::lround(ih))
            return image;
        // Fills the width. In a 480 x 640 video a 1024 x 768 frame becomes 360 high, at y 0, 140
        // or 280. A frame too tall for the picture gets a zero or negative y and loses its bottom,
        // both ends or its top.
        const double scaledHeight = ih * (w / iw);
        // Top, middle or bottom of the picture (y grows downward here).
        const double y = placement == 1 ? 0 : placement == 2 ? (h - scaledHeight) / 2 : h - scaledHeight;
        rect = pf::Rect(0, y, w, scaledHeight);
    } else {
        if (std::lround(ih / aspect) == std::lround(iw))
            return image;
        // Fills the height and centres: the same 1024 x 768 frame becomes about 853 wide and loses
        // about 187 pixels on each side. A narrow frame leaves both sides uncovered.
        const double scaledWidth = iw * (h / ih);
        rect = pf::Rect((w - scaledWidth) / 2, 0, scaledWidth, h);
    }
    return Y4VideoConverter::resizedImageNewSizeNewRectTransformInterpolationQuality(
        *image, pf::Size{double(w), double(h)}, rect, pf::Transform::identity(), pf::InterpolationQuality::Medium);
}

// Hands the writer the sound up to the given sample; false on a failure of either side.
bool appendSoundUntil(pf::MediaAudioReader& reader, bool& readerDone, pf::VideoWriter& writer, std::int64_t untilSample,
                      std::vector<std::int16_t>& buffer, pf::Error& error) {
    // The writer's own count is the position in the sound, so repeated calls carry on where the
    // last one stopped. readerDone outlives the call, which keeps an exhausted reader from being
    // read again.
    while (!readerDone && writer.audioFramesWritten() < untilSample) {
        // The sound is mono, so one buffer element is one sample; with more channels this limit
        // would have to change.
        const std::int64_t want =
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), untilSample - writer.audioFramesWritten());
        const std::int64_t got = reader.read(buffer.data(), want);
        if (got < 0) {
            error = *reader.error();
            return false;
        }
        if (got == 0) {
            readerDone = true;
            break;
        }
        if (!writer.appendAudio(buffer.data(), static_cast<std::size_t>(got))) {
            error = *writer.error();
            return false;
        }
    }
    return true;
}

} // namespace

bool Y4VideoConverter::softwareAvailable() {
    return pf::VideoWriter::isAvailable();
}

pf::Size Y4VideoConverter::maximumFrameSize() {
    // Compares widths only, and the first of equal widths wins. An empty list leaves 0 x 0, which
    // Y4deviceSupportsVideoEncoding takes as no support.
    pf::Size largest{0, 0};
    for (const pf::Size& size : pf::VideoWriter::supportedFrameSizes())
        if (size.width > largest.width)
            largest = size;
    return largest;
}

bool Y4VideoConverter::Y4deviceSupportsVideoEncoding() {
    return softwareAvailable() && maximumFrameSize() != pf::Size{0, 0};
}

std::shared_ptr<pf::Image> Y4VideoConverter::resizedImageNewSizeNewRectTransformInterpolationQuality(
    const pf::Image& image, pf::Size newSize, const pf::Rect& newRect, const pf::Transform& transform,
    pf::InterpolationQuality quality) {
    pf::Canvas canvas(static_cast<int>(newSize.width), static_cast<int>(newSize.height));
    canvas.concat(transform);
    canvas.drawImage(image, newRect, 1.0, quality);
    return canvas.makeImage();
}

// Draws at the image's own pixel size without scaling, so the caller must resize first: a larger
// image is cut and a smaller one leaves black. The opaque black ground also shows through
// transparent parts.
std::shared_ptr<pf::Image> Y4VideoConverter::pixelBufferFromCGImageSize(const pf::Image& image, pf::Size size) {
    pf::Canvas canvas(static_cast<int>(size.width), static_cast<int>(size.height));
    canvas.clear(pf::Color{0, 0, 0, 1});
    canvas.drawImage(image, pf::Rect(0, 0, image.pixelWidth(), image.pixelHeight()), 1.0,
                     pf::InterpolationQuality::None);
    return canvas.makeImage();
}

// Cancelling after at least one frame is not a failure: the loop stops, the shorter video is
// finished and the answer is true.
bool Y4VideoConverter::
    Y4CompressVideoWithLayeredImagesAndAudioPathAndStorePathAndVideoSizeAndAudiSampleRateAndSaveFirstImagePathAndBitrateAndBackImageAndRecTransform(
        Y4VideoConverterSource& layeredImages, const std::string& audioPath, const std::string& storePath,
        pf::Size videoSize, int audiSampleRate, const std::optional<std::string>& saveFirstImagePath,
        std::optional<int> bitrate, const std::shared_ptr<pf::Image>& /*backImage: no effect*/, int recTransform,
        pf::Error* error) {
    pf::Error failure;
    const auto fail = [&](pf::Error e) {
        videoConverterRemoveOutput(storePath);
        if (error)
            *error = std::move(e);
        return false;
    };
    const int w = static_cast<int>(videoSize.width), h = static_cast<int>(videoSize.height);

    // A file from an earlier run must not pass for this one's.
    videoConverterRemoveOutput(storePath);

    // Opened with the same rate and single channel as the writer's settings below, because samples
    // pass between the two unconverted.
    pf::MediaAudioReader reader;
    if (!reader.open(audioPath, audiSampleRate, 1))
        return fail(*reader.error());

    pf::VideoWriterSettings settings;
    settings.width = w;
    settings.height = h;
    settings.framesPerSecond = kFramesPerSecond;
    settings.videoBitRate = bitrate.value_or(kDefaultBitrate);
    settings.audioSampleRate = audiSampleRate;
    settings.audioChannels = 1;
    // A rate of 22050 gets 32000 bits per second, 44100 gets 128000.
    settings.audioBitRate = audiSampleRate < 40000 ? 32000 : 128000;
    settings.optimizeForNetworkUse = true;
    pf::VideoWriter writer;
    if (!writer.open(storePath, settings))
        return fail(*writer.error());

    std::vector<std::int16_t> soundBuffer(4096);
    bool soundDone = false;
    // Computed from the start of the video each time, so rounding down to a whole sample does not
    // add up over many frames.
    const auto samplesAt = [&](std::int64_t frames) { return frames * audiSampleRate / kFramesPerSecond; };
    const std::size_t count = layeredImages.frameCount();
    // Counts the frames written; after the loop it tells whether there is a video at all and how
    // much sound belongs to it.
    std::int64_t i = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (layeredImages.cancelVideoConversion())
            break;
        // The sound runs one frame ahead of the pictures, so the muxer can interleave the two.
        if (!appendSoundUntil(reader, soundDone, writer, samplesAt(i + 1), soundBuffer, failure))
            return fail(failure);

        std::shared_ptr<pf::Image> image;
        if (layeredImages.hasLayersAtIndex(index))
            image = layeredImages.mergeLayersAtIndex(index);
        else
            image = pf::Image::fromFile(layeredImages.baseImagePathAtIndex(index));
        // Zero sizes must stop here, since placeFrame divides by the image's width or height.
        if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) {
            writer.cancel();
            return fail({kErrorDomain, ENOENT,
                         "frame " + std::to_string(index) + " has no image (" +
                             layeredImages.baseImagePathAtIndex(index) + ")"});
        }
        image = placeFrame(image, w, h, recTransform);
        // Covers the frames placeFrame returned unchanged; the next step needs the exact size
        // because it does not scale.
        if (image && (image->pixelWidth() != w || image->pixelHeight() != h))
            image = image->resized(pf::Size{double(w), double(h)}, pf::InterpolationQuality::Medium, 1.0);
        const auto buffer = image ? pixelBufferFromCGImageSize(*image, pf::Size{double(w), double(h)}) : nullptr;
        if (!buffer) {
            writer.cancel();
            return fail({kErrorDomain, ENOMEM, "frame " + std::to_string(index) + " could not be scaled to the video"});
        }
        // Saves the finished video picture, placed and scaled, rather than the source image.
        // Failing to write it fails the whole conversion.
        if (i == 0 && saveFirstImagePath && !buffer->writeJpeg(*saveFirstImagePath, 0.8)) {
            writer.cancel();
            return fail({kErrorDomain, EIO, "could not write the first frame to " + *saveFirstImagePath});
        }
        if (!writer.appendFrame(*buffer, i))
            return fail(*writer.error());
        // Reported after the frame is appended and counted from 0, so 100 frames report 0 to 99.
        layeredImages.updateProgress(static_cast<int>(i));
        ++i;
    }
    // An empty source and an early cancel both end here without a file, told apart by EINVAL and
    // ECANCELED.
    if (i == 0) {
        writer.cancel();
        return fail({kErrorDomain, count == 0 ? EINVAL : ECANCELED,
                     count == 0 ? "there are no frames to write" : "cancelled before the first frame"});
    }
    // The file ends with the last frame: sound beyond it is left out.
    if (!appendSoundUntil(reader, soundDone, writer, samplesAt(i), soundBuffer, failure))
        return fail(failure);
    if (!writer.finish())
        return fail(*writer.error());
    return true;
}

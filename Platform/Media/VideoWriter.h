#pragma once
// Writes an MPEG-4 file with one H.264 video track (Constrained Baseline, level 3.0) and an
// optional AAC sound track, from 32-bit pixel frames and 16-bit PCM. The caller owns the writer and
// drives it from one thread: open, append frames and sound in any mix, then finish. The muxer does
// the interleaving. Every failure is kept as error() and makes later calls fail; a file that was not
// finished successfully is removed, so a file at the path is always a whole one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {

class Image;

enum class PixelFormat {
    ARGB32Premultiplied, // pf::Image / Cairo: B, G, R, A bytes on little-endian machines
    RGBA,                // R, G, B, A bytes
};

struct VideoWriterSettings {
    int width = 0;  // pixels, even
    int height = 0; // pixels, even
    int framesPerSecond = 10;
    int videoBitRate = 1024000; // average, bits per second
    int audioSampleRate = 0;    // 0: no sound track
    int audioChannels = 1;
    int audioBitRate = 64000; // whole track, bits per second
    // Moves the index to the front of the file so it can play while it downloads.
    bool optimizeForNetworkUse = true;
};

class VideoWriter {
public:
    static constexpr const char* kErrorDomain = "pf.VideoWriter";

    VideoWriter();
    ~VideoWriter(); // an unfinished file is removed
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Whether this machine has the H.264 and AAC encoders and the MPEG-4 muxer.
    static bool isAvailable();
    // The frame sizes the encoder is offered for (largest last); empty when it is not available.
    static std::vector<Size> supportedFrameSizes();
    // Lets tests stand in for a machine without (false) or with (true) an encoder; nullopt: the truth.
    static void setAvailabilityForTests(std::optional<bool> available);

    // Creates (or truncates) the file and sets up the encoders.
    bool open(const std::string& path, const VideoWriterSettings& settings);
    // One frame shown from frameIndex / framesPerSecond seconds on; indices must increase.
    // The pixels are width x height; alpha is ignored (premultiplied colours are taken as they are).
    bool appendFrame(const std::uint8_t* pixels, int stride, PixelFormat format, std::int64_t frameIndex);
    bool appendFrame(const Image& image, std::int64_t frameIndex);
    // Interleaved samples, audioChannels per frame, at audioSampleRate.
    bool appendAudio(const std::int16_t* samples, std::size_t frameCount);
    // Flushes the encoders and completes the file. False (and no file) on any failure.
    bool finish();
    // Stops without completing: the file is removed.
    void cancel();

    bool isOpen() const;
    const std::optional<Error>& error() const { return m_error; }
    std::int64_t framesWritten() const;
    std::int64_t audioFramesWritten() const;

private:
    template <class Operation> bool forward(Operation operation, bool closes);

    struct Impl; // the media module's writer
    std::unique_ptr<Impl> m_impl;
    std::optional<Error> m_error;
};

} // namespace pf

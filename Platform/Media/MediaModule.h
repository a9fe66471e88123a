#pragma once
// The media libraries (FFmpeg) live behind a module of ours, "corvo_media", opened on first use
// (pf::Module): launches that decode, convert and export nothing never load them. These are the
// objects the module makes; MediaAudioReader, VideoWriter, VideoPlayer and convertAudioFile hold them and are
// what the rest of the app uses. An engine belongs to its holder and is used from one thread at a
// time; the module itself may be asked from any thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Core/Error.h"

namespace pf {

struct VideoWriterSettings;
enum class PixelFormat;

// See MediaAudioReader: the same operations, the same errors.
class MediaAudioReaderEngine {
public:
    virtual ~MediaAudioReaderEngine() = default;
    virtual bool open(const std::string& path, int sampleRate, int channels) = 0;
    virtual std::int64_t read(std::int16_t* out, std::int64_t maxFrames) = 0;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual double headerSeconds() const = 0;
    virtual const std::optional<Error>& error() const = 0;
};

// See VideoWriter: the same operations, the same errors.
class VideoWriterEngine {
public:
    virtual ~VideoWriterEngine() = default;
    virtual bool open(const std::string& path, const VideoWriterSettings& settings) = 0;
    virtual bool appendFrame(const std::uint8_t* pixels, int stride, PixelFormat format, std::int64_t frameIndex) = 0;
    virtual bool appendAudio(const std::int16_t* samples, std::size_t frameCount) = 0;
    virtual bool finish() = 0;
    virtual void cancel() = 0;
    virtual bool isOpen() const = 0;
    virtual std::int64_t framesWritten() const = 0;
    virtual std::int64_t audioFramesWritten() const = 0;
    virtual const std::optional<Error>& error() const = 0;
};

// See VideoPlayer: a file's or URL's best video and sound streams, read and decoded one packet at a
// time on the player's worker thread. Pictures come as BGRA rows of width*4 bytes, sound as
// interleaved 16-bit samples at the stream's rate, stereo at most.
class VideoDecoderEngine {
public:
    class Sink {
    public:
        virtual void picture(double seconds, int width, int height, std::vector<std::uint8_t> bgra) = 0;
        // seconds < 0: the sound carries no time.
        virtual void sound(double seconds, const std::int16_t* samples, std::size_t frames) = 0;

    protected:
        ~Sink() = default;
    };
    enum class Step { More, End, Failed };

    virtual ~VideoDecoderEngine() = default;
    // False (errorText()) when it cannot be read or holds nothing playable. Only the protocols
    // named (comma-separated, as FFmpeg names them) are used, also by what the media refers to. An
    // https peer must show a certificate trustFile (PEM) vouches for, the system's when "".
    virtual bool open(const std::string& url, const std::string& protocols, const std::string& trustFile) = 0;
    // Reading gives up (open() false, a step Failed) once the steady clock passes `deadline`; the
    // time-point's maximum lifts it. Media longer than maxBytes fails at open() when its length is
    // known, else at the step that reads past it. Both may be set before open().
    virtual void setDeadline(std::chrono::steady_clock::time_point deadline) = 0;
    virtual void setMaxBytes(std::int64_t maxBytes) = 0;
    virtual double duration() const = 0; // 0 when unknown
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool hasVideo() const = 0;
    virtual int channels() const = 0; // 0: no sound
    virtual int sampleRate() const = 0;
    // Reads one packet and hands what it decodes to sink. At the end, or when reading breaks off
    // (Failed, errorText()), what the decoders still held is handed over first.
    virtual Step step(Sink& sink) = 0;
    // The next step goes on from the key frame at or before `seconds`.
    virtual void seek(double seconds) = 0;
    virtual const std::string& errorText() const = 0;
};

class MediaModule {
public:
    static constexpr const char* kName = "corvo_media";
    static constexpr const char* kEntry = "corvo_media_module";

    // Opens the module on first use. Null when it, or a media library it needs, is missing; the
    // reason (with the module's name) in *error.
    static MediaModule* shared(std::optional<Error>* error = nullptr);
    // Whether this process has opened the module (tests and benchmarks).
    static bool isLoaded();

    virtual std::unique_ptr<MediaAudioReaderEngine> newAudioReader() = 0;
    virtual std::unique_ptr<VideoWriterEngine> newVideoWriter() = 0;
    virtual std::unique_ptr<VideoDecoderEngine> newVideoDecoder() = 0;
    // The H.264 and AAC encoders and the MPEG-4 muxer are all there.
    virtual bool videoEncodingAvailable() = 0;
    // The sound of source as AAC in an MPEG-4 audio file or a CAF file (see convertAudioFile).
    virtual AudioConversionResult convertToAac(const std::string& source, const std::string& destination,
                                               AudioFileType container, int bitRate) = 0;
    virtual bool audioEncoderAvailable(std::uint32_t formatId, AudioStatus* status) = 0;
    // See audioFileFormatList: false when the file cannot be read as media.
    virtual bool audioFormatList(const std::string& path, std::vector<AudioFormatListItem>& out) = 0;

protected:
    ~MediaModule() = default;
};

} // namespace pf

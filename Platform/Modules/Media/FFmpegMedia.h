#pragma once
// Inside the media module: the FFmpeg implementations of the engines the Platform's media classes
// hold (Platform/Media/MediaModule.h), and their shared helpers. Nothing here is seen outside the
// module but through the module's entry.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/MediaModule.h"

namespace pf {

// The library's text for an error code ("No space left on device", "Invalid argument" ...).
std::string ffmpegErrorText(int averror);
// Keeps the libraries' own log to fatal errors: their notices are not the app's business, and a failure
// is reported in our own words.
void ffmpegQuietLogs();
// The libraries open files by name. The module makes (or empties) the file at path as the user's own,
// as pf::openFileInPlace does (no link followed, no file of a second name), and hands them the name of
// that very file, which no one can swap: "file:/proc/self/fd/<n>", valid while fd is open. -1 with errno
// set (EEXIST for what is refused).
int ffmpegOpenOwnFile(const std::string& path);
std::string ffmpegFileUrl(int fd);

class FFmpegAudioReader final : public MediaAudioReaderEngine {
public:
    FFmpegAudioReader();
    ~FFmpegAudioReader() override;
    bool open(const std::string& path, int sampleRate, int channels) override;
    std::int64_t read(std::int16_t* out, std::int64_t maxFrames) override;
    int sampleRate() const override;
    int channels() const override;
    double headerSeconds() const override;
    const std::optional<Error>& error() const override { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::optional<Error> m_error;
};

class FFmpegVideoWriter final : public VideoWriterEngine {
public:
    FFmpegVideoWriter();
    ~FFmpegVideoWriter() override;
    bool open(const std::string& path, const VideoWriterSettings& settings) override;
    bool appendFrame(const std::uint8_t* pixels, int stride, PixelFormat format, std::int64_t frameIndex) override;
    bool appendAudio(const std::int16_t* samples, std::size_t frameCount) override;
    bool finish() override;
    void cancel() override;
    bool isOpen() const override;
    std::int64_t framesWritten() const override;
    std::int64_t audioFramesWritten() const override;
    const std::optional<Error>& error() const override { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::optional<Error> m_error;
};

class FFmpegVideoDecoder final : public VideoDecoderEngine {
public:
    FFmpegVideoDecoder();
    ~FFmpegVideoDecoder() override;
    bool open(const std::string& url, const std::string& protocols, const std::string& trustFile) override;
    void setDeadline(std::chrono::steady_clock::time_point deadline) override;
    void setMaxBytes(std::int64_t maxBytes) override;
    double duration() const override;
    int width() const override;
    int height() const override;
    bool hasVideo() const override;
    int channels() const override;
    int sampleRate() const override;
    Step step(Sink& sink) override;
    void seek(double seconds) override;
    const std::string& errorText() const override { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_error;
};

bool ffmpegVideoEncodingAvailable();
// container: MPEG4Audio or CAF.
AudioConversionResult ffmpegConvertToAac(const std::string& source, const std::string& destination,
                                         AudioFileType container, int bitRate);
bool ffmpegAudioEncoderAvailable(std::uint32_t formatId, AudioStatus* status);
bool ffmpegAudioFormatList(const std::string& path, std::vector<AudioFormatListItem>& out);

} // namespace pf

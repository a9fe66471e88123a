#pragma once
// Helpers for tests of the media writers: reading a file back the way a player would, through the
// ffprobe and ffmpeg command lines (Debian's ffmpeg package), so written files are judged by a
// decoder that is not ours; and a stand-in for a disk that fills up.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {
class Image;
}

namespace corvo::test {

struct ProbedStream {
    std::string codecType; // "video", "audio"
    std::string codecName; // "h264", "aac", "mjpeg", "pcm_s16le"
    std::string codecTag;  // "MJPG", "[1][0][0][0]" ...
    std::string profile;   // "Constrained Baseline", "LC"
    int level = 0;
    int width = 0, height = 0;
    double frameRate = 0; // r_frame_rate
    int channels = 0;
    int sampleRate = 0;
    double duration = 0;
    std::int64_t packets = 0;
    std::int64_t frames = 0; // nb_frames as the container declares it
    std::int64_t bitRate = 0;
};

struct ProbedMedia {
    bool ok = false;
    std::string formatName;
    double duration = 0;
    std::vector<ProbedStream> streams;

    const ProbedStream* stream(const std::string& codecType) const;
};

ProbedMedia probeMedia(const std::string& path);
// Presentation times in seconds of the packets of the first stream of a type ("v" or "a").
std::vector<double> packetTimes(const std::string& path, const std::string& streamType);
// The first video frame decoded to packed RGB (3 bytes a pixel); empty when it cannot be decoded.
std::vector<std::uint8_t> decodeFirstFrameRgb(const std::string& path);
// Runs a command line and gives its standard output; exitCode gets the status.
std::string runCommand(const std::string& command, int* exitCode = nullptr);
// Quotes a path for the shell.
std::string shellQuote(const std::string& text);

// Writes a 640x480 H.264/AAC clip (10 frames a second unless told) whose frame i is a flat colour
// with red 8 * (i % 32) and blue 51 + 32 * (i / 32) (testClipFrameOf reads it back, up to frame 191)
// over a 440 Hz tone; false when it cannot be written.
bool writeTestClip(const std::string& path, int frames, int sampleRate = 22050, int framesPerSecond = 10);
int testClipFrameOf(const pf::Image& picture);

// A FLAC file of 16-bit sound that holds one value throughout, in blocks of 65535 frames that take a
// few bytes each whatever the rate (`frames` is rounded down to whole blocks): minutes of sound at
// hundreds of kHz in kilobytes. Its header states `statedFrames` (0: no length).
std::string constantFlac(int sampleRate, int channels, std::uint64_t frames, std::uint64_t statedFrames,
                         std::int16_t value = 1000);

// While it lives, files of this process cannot grow past the given size: a write beyond it fails
// with "File too large", as on a full disk (the signal that would end the process is ignored).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace corvo::test

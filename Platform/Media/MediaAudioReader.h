#pragma once
// Reads the first sound track of a media file (WAV, M4A, MP4, CAF ...) as interleaved 16-bit
// samples at a chosen rate and channel count, in pieces. The caller owns the reader and uses it
// from one thread at a time. A failure is kept as error() and ends the reading.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

namespace pf {

class MediaAudioReader {
public:
    static constexpr const char* kErrorDomain = "pf.MediaAudioReader";
    // The highest rate sound is recorded at: a file that claims more is damaged (converting from such a
    // rate would take gigabytes of filter).
    static constexpr int kMaxSampleRate = 768000;
    // The most of a file's own samples (all channels counted) a reader decodes: 30 minutes of 48 kHz
    // stereo. Decoding costs by the source's samples, whatever rate they are read at: a few megabytes
    // of 384 kHz 8-channel sound are tens of seconds of work before a bound in minutes is reached. A
    // header that states more is refused at open, a sound that holds more when read past them; either
    // fails with -EFBIG.
    static constexpr std::int64_t kMaxSourceSamples = std::int64_t(30 * 60) * 48000 * 2;

    MediaAudioReader();
    ~MediaAudioReader();
    MediaAudioReader(const MediaAudioReader&) = delete;
    MediaAudioReader& operator=(const MediaAudioReader&) = delete;

    // sampleRate or channels 0: the file's own.
    bool open(const std::string& path, int sampleRate = 0, int channels = 0);
    // Up to maxFrames frames (channels() samples each) into out: the number read, 0 at the end,
    // -1 on a failure.
    std::int64_t read(std::int16_t* out, std::int64_t maxFrames);

    int sampleRate() const;
    int channels() const;
    // How long the sound is by what the file's header says, before anything is decoded; -1 when the
    // header does not say (a length guessed from the bit rate is not said).
    double headerSeconds() const;
    const std::optional<Error>& error() const { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::optional<Error> m_error;
};

} // namespace pf

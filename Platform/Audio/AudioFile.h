#pragma once
// A sound file opened for reading, as 16-bit PCM packets (one packet = one frame): WAV files of
// 16-bit PCM directly, any other sound file the media libraries decode (M4A/AAC, MP3, CAF ...).
// The whole sound is read at open, so readPackets() only copies and may run on an audio thread.
// Immutable once open: any thread may read it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/AudioFormat.h"

namespace pf {

class AudioFile {
public:
    // The longest sound a file may hold, as it is decoded whole into memory: one longer is refused by
    // its header before anything is decoded, and a decoding that passes it stops there.
    static constexpr double kMaxSeconds = 30 * 60;

    // sampleRate / channels 0: the file's own. Answers kAudioFileNotFoundError for a missing file,
    // kAudioFileInvalidFileError for an empty or damaged one, kAudioFileUnsupportedFileTypeError
    // for one that holds no sound the libraries can decode, kAudioFileTooLongError for one that holds
    // more than kMaxSeconds of sound.
    static AudioStatus open(const std::string& path, std::unique_ptr<AudioFile>& out, int sampleRate = 0,
                            int channels = 0);

    const AudioStreamDescription& dataFormat() const { return m_format; }
    std::int64_t numFrames() const;
    const std::string& path() const { return m_path; }
    // Up to ioNumPackets frames from startPacket into destination; ioNumPackets becomes the number
    // copied (0 at or past the end, or for a negative start).
    AudioStatus readPackets(std::int64_t startPacket, std::uint32_t& ioNumPackets, void* destination) const;
    const std::vector<std::int16_t>& samples() const { return m_samples; }

private:
    AudioFile() = default;
    std::string m_path;
    AudioStreamDescription m_format;
    std::vector<std::int16_t> m_samples; // interleaved
};

// Decodes a whole sound file (see AudioFile::open for the statuses).
AudioStatus decodeAudioFile(const std::string& path, int sampleRate, int channels, std::vector<std::int16_t>& samples,
                            int& outRate, int& outChannels);

} // namespace pf

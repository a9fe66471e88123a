#pragma once
// WAV files of 16-bit little-endian PCM with the standard 44-byte header. The writer is used by
// one thread at a time; it keeps the header's sizes right after every write, so the file on disk
// is always whole, and can write under a temporary name that is renamed into place on finish().
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pf {

// The 44-byte header for dataBytes bytes of 16-bit PCM.
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels);
// A whole WAV file in memory.
std::vector<std::uint8_t> makeWavData(const std::int16_t* samples, std::size_t count, std::uint32_t sampleRate,
                                      std::uint16_t channels = 1);

struct WavInfo {
    std::uint16_t formatTag = 0; // 1 = PCM
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataOffset = 0; // of the first sample byte
    std::uint64_t dataBytes = 0;  // limited to what the file holds
};
// Reads the RIFF chunks of a WAV file; nullopt when it is not one.
std::optional<WavInfo> readWavInfo(const std::string& path);
// The samples of a 16-bit PCM WAV file (interleaved); nullopt when it is not one.
std::optional<std::vector<std::int16_t>> readWavSamples(const std::string& path, WavInfo* info = nullptr);

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter(); // an unfinished atomic file is removed; a plain one is closed as it is
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // atomic: write a temporary beside path (pf::temporaryPathFor) and rename it to path on finish();
    // the temporaries a killed run left for path go first.
    bool open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels, bool atomic = false);
    bool write(const std::int16_t* samples, std::size_t frames);
    bool finish();
    void cancel();

    bool isOpen() const { return m_file != nullptr; }
    std::uint64_t framesWritten() const { return m_frames; }
    const std::string& path() const { return m_path; }

private:
    bool updateHeader();
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_writePath;
    bool m_atomic = false;
    std::uint32_t m_rate = 0;
    std::uint16_t m_channels = 1;
    std::uint64_t m_frames = 0;
};

} // namespace pf

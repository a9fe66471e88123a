#pragma once
// Reads a sound file as 16-bit (or float) samples at a chosen rate and channel count, in
// consecutive blocks, one channel per destination buffer. For the talk animations that compute
// their mouth levels from a file. Used by one thread at a time, except fileNumFrames().
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Audio/AudioFormat.h"

namespace pf {
class MediaAudioReader;
}

class EAFRead {
public:
    EAFRead();
    ~EAFRead();
    EAFRead(const EAFRead&) = delete;
    EAFRead& operator=(const EAFRead&) = delete;

    // 0 on success, else the platform's status.
    pf::AudioStatus openFileForReadSrChannels(const std::string& path, double sampleRate, int channels);
    // Frames read into each non-null channel buffer (zeros after them up to numFrames), or a negative
    // status: -1 when no file is open.
    std::int64_t readShortsConsecutiveIntoArray(std::int64_t numFrames, std::int16_t* const* channelBuffers);
    std::int64_t readFloatsConsecutiveIntoArray(std::int64_t numFrames, float* const* channelBuffers);
    // The file's length in its own frames (0 without a file).
    std::int64_t fileNumFrames();
    int closeFile();

    bool reachedEOF() const { return m_extAFReachedEOF; }
    int numChannels() const { return m_extAFNumChannels; }
    double rateRatio() const { return m_extAFRateRatio; }

private:
    std::int64_t readInterleaved(std::int64_t numFrames);

    std::unique_ptr<pf::MediaAudioReader> m_extAFRef;
    std::string m_path;
    int m_extAFNumChannels = 0;
    double m_extAFRateRatio = 1.0;
    bool m_extAFReachedEOF = false;
    std::vector<std::int16_t> m_scratch;
    std::mutex m_lock;
    std::int64_t m_fileFrames = -1;
};

/*
 * Opens a sound file through a MediaAudioReader that delivers a chosen rate and channel count, and
 * splits its interleaved samples into one buffer per channel. Both public read methods share
 * readInterleaved, which fills m_scratch and sets the end-of-file flag. The frame count is worked
 * out separately by decoding the whole file on first request, and is kept until the file is
 * closed.
 */
#include "Classes/Engine/Audio/EAFRead.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Platform/Audio/AudioFile.h"
#include "Platform/Media/MediaAudioReader.h"

EAFRead::EAFRead() = default;
EAFRead::~EAFRead() = default;

pf::AudioStatus EAFRead::openFileForReadSrChannels(const std::string& path, double sampleRate, int channels) {
    m_extAFReachedEOF = false;
    // The old file is closed before the arguments are checked, so a failed open leaves no file
    // open.
    closeFile();
    if (sampleRate <= 0 || channels < 1 || channels > 8)
        return pf::kAudioParamError;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return pf::kAudioFileNotFoundError;
    // The file's own rate, for the ratio.
    pf::MediaAudioReader probe;
    if (!probe.open(path)) {
        // The full decode serves to get a more telling status than the reader gives; even if it
        // succeeds, the open fails as an invalid file.
        std::vector<std::int16_t> none;
        int rate = 0, ch = 0;
        const pf::AudioStatus status = pf::decodeAudioFile(path, 0, 0, none, rate, ch);
        return status != pf::kAudioNoError ? status : pf::kAudioFileInvalidFileError;
    }
    const int fileRate = probe.sampleRate();
    auto reader = std::make_unique<pf::MediaAudioReader>();
    if (!reader->open(path, int(sampleRate + 0.5), channels))
        return pf::kAudioFileInvalidFileError;
    // Output rate over file rate: 22050 from a 44100 file gives 0.5. An unknown file rate counts
    // as 1.
    m_extAFRateRatio = fileRate > 0 ? sampleRate / fileRate : 1.0;
    m_extAFRef = std::move(reader);
    m_extAFNumChannels = channels;
    m_path = path;
    return pf::kAudioNoError;
}

std::int64_t EAFRead::readInterleaved(std::int64_t numFrames) {
    const std::size_t wanted = std::size_t(numFrames) * std::size_t(m_extAFNumChannels);
    // The scratch buffer grows to the largest request and is never shrunk here, so steady block
    // sizes allocate once.
    if (m_scratch.size() < wanted)
        m_scratch.resize(wanted);
    std::int64_t got = 0;
    // One read may return fewer frames than asked, so reading goes on until the block is full, the
    // file ends or an error comes. An error after some frames returns those frames without marking
    // the end.
    while (got < numFrames) {
        const std::int64_t n = m_extAFRef->read(m_scratch.data() + got * m_extAFNumChannels, numFrames - got);
        if (n < 0)
            return got > 0 ? got : -1;
        if (n == 0)
            break;
        got += n;
    }
    // A short block marks the end: 600 of 1000 frames sets it. A file ending exactly on a block
    // boundary is noticed by the next read.
    if (got < numFrames)
        m_extAFReachedEOF = true;
    return got;
}

std::int64_t EAFRead::readShortsConsecutiveIntoArray(std::int64_t numFrames, std::int16_t* const* channelBuffers) {
    if (!m_extAFRef)
        return -1;
    if (numFrames <= 0 || !channelBuffers)
        return 0;
    const std::int64_t got = readInterleaved(numFrames);
    if (got < 0)
        return pf::kAudioFileInvalidFileError;
    for (int c = 0; c < m_extAFNumChannels; ++c) {
        std::int16_t* out = channelBuffers[c];
        if (!out)
            continue;
        for (std::int64_t i = 0; i < got; ++i)
            out[i] = m_scratch[std::size_t(i * m_extAFNumChannels + c)];
        std::fill(out + got, out + numFrames, std::int16_t(0));
    }
    return got;
}

std::int64_t EAFRead::readFloatsConsecutiveIntoArray(std::int64_t numFrames, float* const* channelBuffers) {
    if (!m_extAFRef)
        return -1;
    if (numFrames <= 0 || !channelBuffers)
        return 0;
    const std::int64_t got = readInterleaved(numFrames);
    if (got < 0)
        return pf::kAudioFileInvalidFileError;
    for (int c = 0; c < m_extAFNumChannels; ++c) {
        float* out = channelBuffers[c];
        if (!out)
            continue;
        // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
        for (std::int64_t i = 0; i < got; ++i)
            out[i] = float(m_scratch[std::size_t(i * m_extAFNumChannels + c)]) / 32768.0f;
        std::fill(out + got, out + numFrames, 0.0f);
    }
    return got;
}

std::int64_t EAFRead::fileNumFrames() {
    std::lock_guard lock(m_lock);
    if (!m_extAFRef)
        return 0;
    // A negative count means not yet counted. A failed decode is stored as 0, so it is not tried
    // again until the file is closed.
    if (m_fileFrames < 0) {
        std::vector<std::int16_t> samples;
        int rate = 0, channels = 0;
        m_fileFrames = pf::decodeAudioFile(m_path, 0, 0, samples, rate, channels) == pf::kAudioNoError && channels > 0
                           ? std::int64_t(samples.size()) / channels
                           : 0;
    }
    return m_fileFrames;
}

int EAFRead::closeFile() {
    std::lock_guard lock(m_lock);
    m_extAFRef.reset();
    m_path.clear();
    m_fileFrames = -1;
    return 0;
}

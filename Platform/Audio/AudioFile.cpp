#include "Platform/Audio/AudioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavutil/error.h>
}

#include "Platform/Audio/WavFile.h"
#include "Platform/Media/MediaAudioReader.h"

namespace pf {

namespace {

// A decoded sound is kept in memory: past this it is refused rather than exhausting memory.
constexpr std::size_t kMaxSamples = std::size_t(1) << 30;

AudioStatus statusForReaderError(const MediaAudioReader& reader) {
    if (!reader.error())
        return kAudioFileUnspecifiedError;
    const int code = reader.error()->code;
    if (code == -ENOENT)
        return kAudioFileNotFoundError;
    if (code == -EACCES)
        return kAudioFilePermissionsError;
    if (code == -ENOMEM)
        return kAudioFileUnspecifiedError;
    if (code == AVERROR_INVALIDDATA || code == AVERROR_EOF)
        return kAudioFileInvalidFileError;
    return kAudioFileUnsupportedFileTypeError;
}

} // namespace

AudioStatus decodeAudioFile(const std::string& path, int sampleRate, int channels, std::vector<std::int16_t>& samples,
                            int& outRate, int& outChannels) {
    samples.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return kAudioFileNotFoundError;
    if (std::filesystem::is_directory(path, ec))
        return kAudioFileInvalidFileError;
    if (std::filesystem::file_size(path, ec) == 0 || ec)
        return kAudioFileInvalidFileError;

    WavInfo info;
    if (auto wav = readWavSamples(path, &info)) {
        if (info.sampleRate > std::uint32_t(MediaAudioReader::kMaxSampleRate))
            return kAudioFileInvalidFileError;
        if ((sampleRate == 0 || std::uint32_t(sampleRate) == info.sampleRate) &&
            (channels == 0 || channels == info.channels)) {
            samples = std::move(*wav);
            outRate = int(info.sampleRate);
            outChannels = info.channels;
            return outRate > 0 ? kAudioNoError : kAudioFileInvalidFileError;
        }
    }

    MediaAudioReader reader;
    if (!reader.open(path, sampleRate, channels))
        return statusForReaderError(reader);
    outRate = reader.sampleRate();
    outChannels = reader.channels();
    // Read straight onto the end of the samples: no block to copy them from.
    const std::int64_t framesPerBlock = 8192 / outChannels;
    const std::size_t blockSamples = std::size_t(framesPerBlock) * outChannels;
    for (;;) {
        const std::size_t kept = samples.size();
        samples.resize(kept + blockSamples);
        const std::int64_t got = reader.read(samples.data() + kept, framesPerBlock);
        samples.resize(kept + std::size_t(std::max<std::int64_t>(got, 0)) * outChannels);
        if (got < 0) {
            // A damaged tail: keep what was decoded, refuse a file that gave nothing.
            if (samples.empty())
                return statusForReaderError(reader);
            break;
        }
        if (got == 0)
            break;
        if (samples.size() > kMaxSamples)
            return kAudioFileUnspecifiedError;
    }
    return kAudioNoError;
}

AudioStatus AudioFile::open(const std::string& path, std::unique_ptr<AudioFile>& out, int sampleRate, int channels) {
    out.reset();
    std::unique_ptr<AudioFile> file(new AudioFile());
    int rate = 0, ch = 0;
    const AudioStatus status = decodeAudioFile(path, sampleRate, channels, file->m_samples, rate, ch);
    if (status != kAudioNoError)
        return status;
    file->m_path = path;
    file->m_format = AudioStreamDescription::linearPCM16(rate, std::uint32_t(ch));
    out = std::move(file);
    return kAudioNoError;
}

std::int64_t AudioFile::numFrames() const {
    return m_format.mChannelsPerFrame ? std::int64_t(m_samples.size() / m_format.mChannelsPerFrame) : 0;
}

AudioStatus AudioFile::readPackets(std::int64_t startPacket, std::uint32_t& ioNumPackets, void* destination) const {
    if (!destination && ioNumPackets)
        return kAudioParamError;
    const std::int64_t total = numFrames();
    if (startPacket < 0 || startPacket >= total) {
        ioNumPackets = 0;
        return kAudioNoError;
    }
    const std::int64_t n = std::min<std::int64_t>(ioNumPackets, total - startPacket);
    const std::size_t channels = m_format.mChannelsPerFrame;
    std::memcpy(destination, m_samples.data() + startPacket * channels, std::size_t(n) * channels * 2);
    ioNumPackets = std::uint32_t(n);
    return kAudioNoError;
}

} // namespace pf

#include "Platform/Audio/AudioFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <sys/mman.h>

extern "C" {
#include <libavutil/error.h>
}

#include "Platform/Audio/WavFile.h"
#include "Platform/Media/MediaAudioReader.h"

namespace pf {

namespace {

// Past this even a sound shorter than AudioFile::kMaxSeconds is refused (a rate of hundreds of kHz,
// many channels) rather than exhausting memory.
constexpr std::size_t kMaxSamples = std::size_t(1) << 30;

// A decoded sound's blocks: the first when the header says no length, and the longest one, whatever the
// header says (a header is the file's word, not its sound: a reservation of gigabytes would fail).
constexpr std::size_t kFirstBlockSamples = std::size_t(1) << 18;
constexpr std::size_t kMostBlockSamples = std::size_t(1) << 27;

// A long sound's block in pages of 2 MB where the system gives them: touching each 4 KB page for the first
// time is most of what decoding a long quiet sound costs.
void adviseLargePages(const std::vector<std::int16_t>& block) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(block.data()) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(block.data() + block.capacity()) & ~(kLargePage - 1);
    if (to > from)
        (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// The samples the longest sound may become at this rate and these channels: whole frames.
std::size_t audioFileMaxSamples(int rate, int channels) {
    const double frames = std::min(std::floor(AudioFile::kMaxSeconds * rate), double(kMaxSamples / channels));
    return std::size_t(frames) * std::size_t(channels);
}

AudioStatus statusForReaderError(const MediaAudioReader& reader) {
    if (!reader.error())
        return kAudioFileUnspecifiedError;
    const int code = reader.error()->code;
    if (code == -ENOENT)
        return kAudioFileNotFoundError;
    if (code == -EACCES)
        return kAudioFilePermissionsError;
    if (code == -EFBIG)
        return kAudioFileTooLongError;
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

    // What a file becomes is bounded by its header before anything is read or decoded: a few kilobytes
    // at a rate of 1 Hz are hours of sound at the app's rate.
    if (const auto info = readWavInfo(path);
        info && info->formatTag == 1 && info->bitsPerSample == 16 && info->channels > 0) {
        if (info->sampleRate > std::uint32_t(MediaAudioReader::kMaxSampleRate))
            return kAudioFileInvalidFileError;
        if ((sampleRate == 0 || std::uint32_t(sampleRate) == info->sampleRate) &&
            (channels == 0 || channels == info->channels)) {
            if (info->sampleRate == 0)
                return kAudioFileInvalidFileError;
            if (info->dataBytes / 2 > audioFileMaxSamples(int(info->sampleRate), info->channels))
                return kAudioFileTooLongError;
            WavInfo read;
            if (auto wav = readWavSamples(path, &read)) {
                samples = std::move(*wav);
                outRate = int(read.sampleRate);
                outChannels = read.channels;
                return kAudioNoError;
            }
        }
    }

    MediaAudioReader reader;
    if (!reader.open(path, sampleRate, channels))
        return statusForReaderError(reader);
    outRate = reader.sampleRate();
    outChannels = reader.channels();
    const std::size_t maxSamples = audioFileMaxSamples(outRate, outChannels);
    if (reader.headerSeconds() > AudioFile::kMaxSeconds ||
        reader.headerSeconds() * outRate * outChannels > double(maxSamples))
        return kAudioFileTooLongError;
    // The samples are read in blocks joined once at the end, or kept as they are when one block held them
    // all: the first block is as long as the header says and a step more, to learn the end within it.
    // A header may say less than the file holds, or nothing: then each block holds as much as the ones
    // before it, and the samples never grow past the bound and one frame more, which tells a longer sound.
    const std::size_t frameSamples = std::size_t(outChannels);
    const std::size_t stepSamples = std::size_t(8192 / outChannels) * frameSamples;
    const std::size_t limit = maxSamples + frameSamples;
    const double stated = std::ceil(reader.headerSeconds() * outRate) * outChannels;
    const std::size_t blockSamples =
        reader.headerSeconds() > 0 ? std::size_t(stated) + stepSamples : kFirstBlockSamples;
    std::vector<std::vector<std::int16_t>> blocks;
    std::vector<std::int16_t> block;
    std::vector<std::int16_t> step(stepSamples);
    std::size_t total = 0;
    for (;;) {
        if (total > maxSamples) {
            samples = {};
            return kAudioFileTooLongError;
        }
        if (block.capacity() - block.size() < frameSamples) {
            if (!block.empty())
                blocks.push_back(std::move(block));
            block = {};
            const std::size_t size = std::min({std::max(blockSamples, total), kMostBlockSamples, limit - total});
            block.reserve(size / frameSamples * frameSamples);
            adviseLargePages(block);
        }
        // Each step goes through a small buffer that stays in the cache: read straight onto the block, the
        // block's room would be zeroed first, a pass over the whole sound for nothing.
        const std::size_t room =
            std::min({stepSamples, block.capacity() - block.size(), limit - total}) / frameSamples * frameSamples;
        const std::int64_t got = reader.read(step.data(), std::int64_t(room / frameSamples));
        const std::size_t gotSamples = std::size_t(std::max<std::int64_t>(got, 0)) * frameSamples;
        block.insert(block.end(), step.begin(), step.begin() + std::ptrdiff_t(gotSamples));
        total += gotSamples;
        if (got < 0) {
            // A damaged tail: keep what was decoded, refuse a file that gave nothing or went past the bound.
            const AudioStatus status = statusForReaderError(reader);
            if (total == 0 || status == kAudioFileTooLongError) {
                samples = {};
                return status;
            }
            break;
        }
        if (got == 0)
            break;
    }
    if (blocks.empty()) {
        samples = std::move(block);
        // A header that said much more than the file held leaves no reservation behind.
        if (samples.capacity() - samples.size() > samples.size())
            samples.shrink_to_fit();
        return kAudioNoError;
    }
    samples.reserve(total);
    for (auto& b : blocks) {
        samples.insert(samples.end(), b.begin(), b.end());
        b = {};
    }
    samples.insert(samples.end(), block.begin(), block.end());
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

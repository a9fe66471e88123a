/*
 * Builds WAV headers, walks the chunks of existing WAV files and writes new ones piece by piece.
 * wavHeader() lays out the 44 bytes that both makeWavData() and WavWriter::open() start from. The
 * writer begins with a data size of zero, and every write() appends samples and then has
 * updateHeader() patch the size fields from m_frames. Reading goes the other way: readWavInfo()
 * finds where the samples lie and readWavSamples() opens the file again to load them. A WavWriter
 * must be opened first, and finish() or cancel() ends it.
 */
#include "Platform/Audio/WavFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Platform/Core/FileUtils.h"

namespace pf {

namespace {

void put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
}
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = std::uint8_t(x >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// A sound file is read in pieces, so of any size; but a regular file only, never a pipe that would
// hold the reader for ever.
std::FILE* openWavForReading(const std::string& path) {
    const int fd = openFileForReading(path, SIZE_MAX);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor and fclose() closes it; on failure it is still
    // ours to close.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

// The largest data size a 32-bit RIFF header can describe.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

} // namespace

std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels) {
    std::vector<std::uint8_t> h(44);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 more than the data:
    // 1000 bytes of samples give 1036.
    put32(h, 4, dataBytes + 36);
    std::memcpy(h.data() + 8, "WAVE", 4);
    std::memcpy(h.data() + 12, "fmt ", 4);
    put32(h, 16, 16);
    put16(h, 20, 1);
    put16(h, 22, channels);
    put32(h, 24, sampleRate);
    // Bytes per second, then bytes per frame below: 44100 Hz stereo gives 176400 and 4.
    put32(h, 28, sampleRate * 2u * channels);
    put16(h, 32, std::uint16_t(2 * channels));
    put16(h, 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h, 40, dataBytes);
    return h;
}

std::vector<std::uint8_t> makeWavData(const std::int16_t* samples, std::size_t count, std::uint32_t sampleRate,
                                      std::uint16_t channels) {
    // count is in samples of all channels together, not frames. The cap keeps the header's
    // dataBytes + 36 within 32 bits.
    const std::uint32_t bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(count * 2, kMaxDataBytes));
    auto data = wavHeader(bytes, sampleRate, channels);
    // With no samples the result is the bare header, and the samples pointer is not touched.
    if (bytes) {
        data.resize(44 + bytes);
        std::memcpy(data.data() + 44, samples, bytes); // little-endian host
    }
    return data;
}

std::optional<WavInfo> readWavInfo(const std::string& path) {
    std::FILE* f = openWavForReading(path);
    if (!f)
        return std::nullopt;
    std::optional<WavInfo> result;
    std::uint8_t head[12];
    WavInfo info;
    bool haveFormat = false;
    if (std::fread(head, 1, 12, f) == 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) {
        std::error_code ec;
        const auto fileSize = std::filesystem::file_size(path, ec);
        std::uint64_t pos = 12;
        std::uint8_t chunk[8];
        // pos follows the read position by hand. In a plain file it goes 12, 20 (the fmt body), 36
        // (the next chunk), 44 (the first sample). A failed file_size() ends the walk before the
        // first chunk, so the answer is nullopt.
        while (!ec && std::fread(chunk, 1, 8, f) == 8) {
            const std::uint32_t size = get32(chunk + 4);
            pos += 8;
            if (!std::memcmp(chunk, "fmt ", 4) && size >= 16) {
                std::uint8_t fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16)
                    break;
                info.formatTag = get16(fmt);
                info.channels = get16(fmt + 2);
                info.sampleRate = get32(fmt + 4);
                info.bitsPerSample = get16(fmt + 14);
                haveFormat = true;
                // Skips what a longer fmt chunk adds, and the pad byte that follows a chunk of odd
                // size: size 18 skips 2 bytes, size 16 none.
                if (std::fseek(f, long(size - 16 + (size & 1)), SEEK_CUR) != 0)
                    break;
            } else if (!std::memcmp(chunk, "data", 4)) {
                info.dataOffset = pos;
                // A header may claim more than is there: in a 1044-byte file with data at 44, a
                // claimed 5000 becomes 1000.
                info.dataBytes = std::min<std::uint64_t>(size, fileSize > pos ? fileSize - pos : 0);
                // The fmt chunk has to come before the data; otherwise the samples cannot be
                // interpreted and the result stays empty.
                if (haveFormat)
                    result = info;
                break;
            } else if (std::fseek(f, long(size + (size & 1)), SEEK_CUR) != 0) {
                break;
            }
            pos += size + (size & 1);
        }
    }
    std::fclose(f);
    return result;
}

std::optional<std::vector<std::int16_t>> readWavSamples(const std::string& path, WavInfo* infoOut) {
    auto info = readWavInfo(path);
    // Other format tags are refused even at 16 bits. Refusing zero channels lets a caller divide
    // the sample count by the channels.
    if (!info || info->formatTag != 1 || info->bitsPerSample != 16 || info->channels == 0)
        return std::nullopt;
    std::FILE* f = openWavForReading(path);
    if (!f)
        return std::nullopt;
    // An odd last byte is dropped by the division.
    std::vector<std::int16_t> samples(info->dataBytes / 2);
    // The bytes go straight into the integers, which relies on a little-endian host. A short read
    // fails the whole call rather than returning part of the sound.
    const bool ok = std::fseek(f, long(info->dataOffset), SEEK_SET) == 0 &&
                    std::fread(samples.data(), 2, samples.size(), f) == samples.size();
    std::fclose(f);
    if (!ok)
        return std::nullopt;
    if (infoOut)
        *infoOut = *info;
    return samples;
}

// After finish() or cancel() both tests fail and nothing is left to do.
WavWriter::~WavWriter() {
    if (m_atomic)
        cancel();
    else if (m_file)
        finish();
}

bool WavWriter::open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels, bool atomic) {
    // A file still open from before is given up: a temporary is deleted, a plain file is closed as
    // it stands. Call finish() first to keep an atomic one.
    cancel();
    m_path = path;
    m_atomic = atomic;
    m_rate = sampleRate;
    m_channels = channels ? channels : 1;
    m_frames = 0;
    if (atomic) {
        if (!isReplaceableFile(path))
            return false;
        // Under the temporaries' naming, so that the next write here clears what a killed run left.
        const std::filesystem::path target(path);
        // A bare name such as "take.wav" has no parent path, so the current directory is searched.
        removeStaleTemporaries(target.has_parent_path() ? target.parent_path().string() : std::string("."),
                               target.filename().string());
        const std::string temporary = temporaryPathFor(path);
        // O_EXCL makes the open fail if the name already exists, so no other file is overwritten.
        // The finished file keeps the 0600 mode, since rename() carries it along.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        m_file = fdopen(fd, "w+b");
        if (!m_file) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        m_writePath = temporary;
    } else {
        // In place, as the user's own file: never through a link or a second name.
        m_file = openStreamInPlace(path);
        m_writePath = path;
    }
    if (!m_file)
        return false;
    // An empty but valid header goes in first, so samples start at byte 44 and updateHeader() has
    // fields to patch.
    const auto header = wavHeader(0, m_rate, m_channels);
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size()) {
        cancel();
        return false;
    }
    return true;
}

// samples holds frames times the channel count given to open(). If the samples are written only in
// part, m_frames stays as it was and the header still describes the earlier frames.
bool WavWriter::write(const std::int16_t* samples, std::size_t frames) {
    if (!m_file)
        return false;
    if (frames == 0)
        return true;
    // Checked before anything is written, so a refused block leaves the file unchanged.
    if ((m_frames + frames) * 2 * m_channels > kMaxDataBytes)
        return false;
    if (std::fwrite(samples, 2 * m_channels, frames, m_file) != frames)
        return false;
    m_frames += frames;
    return updateHeader();
}

// Rewrites the sizes at bytes 4 and 40: 100 stereo frames give 400 data bytes and a RIFF size of
// 436. The seek back to the end matters, as the next write() appends from wherever the stream
// stands. The limit in write() keeps the cast from losing bits.
bool WavWriter::updateHeader() {
    const auto bytes = static_cast<std::uint32_t>(m_frames * 2 * m_channels);
    std::uint8_t field[4];
    const std::uint32_t riff = bytes + 36;
    for (int i = 0; i < 4; ++i)
        field[i] = std::uint8_t(riff >> (8 * i));
    bool ok = std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(field, 1, 4, m_file) == 4;
    for (int i = 0; i < 4; ++i)
        field[i] = std::uint8_t(bytes >> (8 * i));
    ok = ok && std::fseek(m_file, 40, SEEK_SET) == 0 && std::fwrite(field, 1, 4, m_file) == 4;
    ok = ok && std::fseek(m_file, 0, SEEK_END) == 0 && std::fflush(m_file) == 0;
    return ok;
}

bool WavWriter::finish() {
    if (!m_file)
        return false;
    bool ok = updateHeader();
    // fclose() comes first in the expression so the file is closed even when the header update
    // failed; its result counts, because it may report a late write error.
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    if (m_atomic) {
        // The rename waits until everything is written and closed, so a failure leaves whatever
        // was at m_path untouched.
        if (ok)
            ok = std::rename(m_writePath.c_str(), m_path.c_str()) == 0;
        if (!ok)
            ::unlink(m_writePath.c_str());
        m_atomic = false;
    }
    return ok;
}

// Only a temporary is deleted; a plain file stays on disk. Calling it again, or with nothing open,
// does nothing.
void WavWriter::cancel() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        if (m_atomic)
            ::unlink(m_writePath.c_str());
    }
    m_atomic = false;
}

} // namespace pf

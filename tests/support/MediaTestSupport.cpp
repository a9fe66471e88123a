/*
 * Makes small sound and video files for tests, reads media back through the ffprobe and ffmpeg
 * command lines, and makes writes fail past a chosen size. The readers share one path: the file
 * name is quoted for the shell, the command's standard output is collected whole, and a non-zero
 * exit status becomes an empty or not-ok result. A clip's frame number is coded in its colours, so
 * the formula that writes them and the one that reads them must change together.
 */
#include "support/MediaTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "Platform/Graphics/Image.h"
#include "Platform/Media/VideoWriter.h"

namespace corvo::test {

// Builds the file in memory: the marker, one stream information block, then the sound in whole
// blocks. Asking for 200000 frames gives 3 blocks, 196605 frames. The stated length goes into the
// header as given, so it may differ from the sound that follows.
std::string constantFlac(int sampleRate, int channels, std::uint64_t frames, std::uint64_t statedFrames,
                         std::int16_t value) {
    constexpr std::uint32_t kBlock = 65535;
    // A bitwise CRC, highest bit first and starting from zero, over the bytes from `from` to the
    // end. Each byte enters at the top of the register, shifted by 0 for width 8 and by 8 for
    // width 16; the mask drops what is shifted out past the width.
    const auto crc = [](const std::string& bytes, std::size_t from, int width, unsigned poly) {
        unsigned c = 0;
        const unsigned top = 1u << (width - 1), mask = (1u << width) - 1;
        for (std::size_t i = from; i < bytes.size(); ++i) {
            c ^= unsigned(std::uint8_t(bytes[i])) << (width - 8);
            for (int b = 0; b < 8; ++b)
                c = (c & top ? (c << 1) ^ poly : c << 1) & mask;
        }
        return c;
    };
    // Appends the low bytes of v, highest first, as FLAC stores its numbers: 0x1234 in 2 bytes
    // gives 0x12, 0x34.
    const auto put = [](std::string& out, std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += char(v >> (8 * i));
    };
    std::string out = "fLaC";
    put(out, 0x80000022, 4); // the last metadata block: stream information, 34 bytes
    put(out, kBlock, 2);
    put(out, kBlock, 2);
    put(out, 0, 6); // frame sizes unknown
    // From the top: 20 bits of rate, 3 of channels less one, 5 of bits per sample less one (15 for
    // 16 bits) and 36 of total frames. A statedFrames of 2^36 or more would spill into the sample
    // size.
    put(out, std::uint64_t(sampleRate) << 44 | std::uint64_t(channels - 1) << 41 | 15ull << 36 | statedFrames, 8);
    put(out, 0, 16); // no MD5
    // The sound is the same in each block, so these bytes are built once: 3 per channel. They end
    // on a whole byte, so the frame needs no padding before its last checksum.
    std::string subframes;
    for (int c = 0; c < channels; ++c) {
        subframes += '\0'; // a constant subframe
        put(subframes, std::uint16_t(value), 2);
    }
    for (std::uint64_t n = 0; n < frames / kBlock; ++n) {
        // Both checksums run from the first byte of this frame, not of the file.
        const std::size_t start = out.size();
        // Fixed blocks, the size in 16 bits after the number, the rate from the stream information.
        put(out, 0xFFF87000u | unsigned(channels - 1) << 4 | 0x8, 4);
        // The frame number, UTF-8 coded (below 2^16 here).
        if (n < 0x80)
            out += char(n);
        else if (n < 0x800)
            out += {char(0xC0 | n >> 6), char(0x80 | (n & 63))};
        else
            out += {char(0xE0 | n >> 12), char(0x80 | (n >> 6 & 63)), char(0x80 | (n & 63))};
        // The header holds the block size less one.
        put(out, kBlock - 1, 2);
        // This checksum covers the frame header alone; the 16-bit one covers the header, this byte
        // and the subframes, so the order of the appends matters.
        out += char(crc(out, start, 8, 0x07));
        out += subframes;
        put(out, crc(out, start, 16, 0x8005), 2);
    }
    return out;
}

// The pictures go in first, then the whole tone; finish() is reached only if the sound was taken.
// Frame 70 gets red 8 * 6 = 48 and blue 51 + 32 * 2 = 115.
bool writeTestClip(const std::string& path, int frames, int sampleRate, int framesPerSecond) {
    pf::VideoWriter writer;
    pf::VideoWriterSettings settings;
    settings.width = 640;
    settings.height = 480;
    settings.framesPerSecond = framesPerSecond;
    settings.audioSampleRate = sampleRate;
    if (!writer.open(path, settings))
        return false;
    // Steps of 8 in red and 32 in blue stay apart through the encoder's rounding.
    for (int i = 0; i < frames; ++i)
        if (!writer.appendFrame(
                *pf::Image::filled(640, 480, pf::Color{8 * (i % 32) / 255.0, 0.5, (51 + 32 * (i / 32)) / 255.0, 1}), i))
            return false;
    // As much sound as the pictures last, rounded down: 25 frames at 10 a second and 22050 Hz need
    // 55125 samples.
    std::vector<std::int16_t> tone(static_cast<std::size_t>(sampleRate) * frames / framesPerSecond);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / sampleRate));
    return writer.appendAudio(tone.data(), tone.size()) && writer.finish();
}

// Undoes the colour formula at the centre pixel by rounding to the nearest step, so red may be off
// by less than 4 and blue by less than 16: red 50 and blue 112 still give 6 + 32 * 2 = 70.
int testClipFrameOf(const pf::Image& picture) {
    const pf::Color c = picture.pixelColor(picture.pixelWidth() / 2, picture.pixelHeight() / 2);
    return int(std::lround(c.r * 255 / 8)) + 32 * int(std::lround((c.b * 255 - 51) / 32));
}

// Nothing is special to the shell inside single quotes but the quote itself, which closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty text still
// gives one empty argument.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string runCommand(const std::string& command, int* exitCode) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (exitCode)
            *exitCode = -1;
        return output;
    }
    std::array<char, 65536> buffer{};
    std::size_t n = 0;
    // Read to the end before pclose, which waits for the command. Appending by length keeps zero
    // bytes, which raw pictures contain.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // A shell that did not exit normally gives -1, as does a failed popen; a command the shell
    // cannot find gives 127.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The first match, or null; the pointer is good only while `streams` is left unchanged.
const ProbedStream* ProbedMedia::stream(const std::string& codecType) const {
    for (const auto& s : streams)
        if (s.codecType == codecType)
            return &s;
    return nullptr;
}

namespace {

// ffprobe writes some numbers as JSON strings and rates as fractions: "30000/1001" gives about
// 29.97, and "0/0" gives 0. A missing key also gives 0, so the two look alike to the caller. The
// key is checked first because operator[] on a const object must not be given a missing one.
double number(const nlohmann::json& object, const char* key) {
    if (!object.contains(key))
        return 0;
    const auto& v = object[key];
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        const std::string text = v.get<std::string>();
        const auto slash = text.find('/');
        if (slash != std::string::npos) {
            const double den = std::atof(text.c_str() + slash + 1);
            return den == 0 ? 0 : std::atof(text.substr(0, slash).c_str()) / den;
        }
        return std::atof(text.c_str());
    }
    return 0;
}

std::string text(const nlohmann::json& object, const char* key) {
    return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

} // namespace

ProbedMedia probeMedia(const std::string& path) {
    ProbedMedia media;
    int code = 0;
    const std::string json =
        runCommand("ffprobe -v error -count_packets -show_format -show_streams -of json " + shellQuote(path), &code);
    if (code != 0)
        return media;
    // Parsing without exceptions: bad JSON comes back as a discarded value, and the result stays
    // not ok.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.contains("format"))
        return media;
    media.ok = true;
    media.formatName = text(doc["format"], "format_name");
    media.duration = number(doc["format"], "duration");
    for (const auto& s : doc.value("streams", nlohmann::json::array())) {
        ProbedStream p;
        p.codecType = text(s, "codec_type");
        p.codecName = text(s, "codec_name");
        p.codecTag = text(s, "codec_tag_string");
        p.profile = text(s, "profile");
        p.level = static_cast<int>(number(s, "level"));
        p.width = static_cast<int>(number(s, "width"));
        p.height = static_cast<int>(number(s, "height"));
        p.frameRate = number(s, "r_frame_rate");
        p.channels = static_cast<int>(number(s, "channels"));
        p.sampleRate = static_cast<int>(number(s, "sample_rate"));
        p.duration = number(s, "duration");
        // Filled in only because the command line asks for -count_packets.
        p.packets = static_cast<std::int64_t>(number(s, "nb_read_packets"));
        p.frames = static_cast<std::int64_t>(number(s, "nb_frames"));
        p.bitRate = static_cast<std::int64_t>(number(s, "bit_rate"));
        media.streams.push_back(p);
    }
    return media;
}

std::vector<double> packetTimes(const std::string& path, const std::string& streamType) {
    int code = 0;
    const std::string csv = runCommand("ffprobe -v error -select_streams " + streamType +
                                           ":0 -show_entries packet=pts_time -of csv=p=0 " + shellQuote(path),
                                       &code);
    std::vector<double> times;
    if (code != 0)
        return times;
    std::size_t start = 0;
    while (start < csv.size()) {
        std::size_t end = csv.find('\n', start);
        if (end == std::string::npos)
            end = csv.size();
        const std::string line = csv.substr(start, end - start);
        // A packet without a timestamp is left out, so there can be fewer times than packets.
        if (!line.empty() && line != "N/A")
            times.push_back(std::atof(line.c_str()));
        start = end + 1;
    }
    // Packets come in file order, which differs from presentation order when pictures are
    // reordered for coding.
    std::sort(times.begin(), times.end());
    return times;
}

std::vector<std::uint8_t> decodeFirstFrameRgb(const std::string& path) {
    int code = 0;
    const std::string raw =
        runCommand("ffmpeg -v error -i " + shellQuote(path) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -", &code);
    if (code != 0)
        return {};
    return {raw.begin(), raw.end()};
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // Ignored before the limit is lowered, so that no write can meet the limit while the signal
    // still ends the process.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    // Only the soft limit moves: with the hard one kept, the destructor can raise it again without
    // privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Undoes the constructor in reverse, the limit first. Both settings belong to the whole process,
// so nested objects must end in the opposite order to their start.
ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
}

} // namespace corvo::test

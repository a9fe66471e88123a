/*
 * Converts a sound file to AAC and answers whether FFmpeg has an encoder for a given format id. A
 * conversion pulls interleaved 16-bit blocks from FFmpegAudioReader, turns them into planar float
 * frames, feeds the encoder and drains its packets either into FFmpeg's muxer or, for CAF, into
 * memory until the whole file can be laid out. All output goes to a temporary beside the
 * destination, which is renamed over it only once complete. AacWriter owns the FFmpeg objects and
 * the temporary, so each early return cleans up after itself.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "Platform/Modules/Media/FFmpegMedia.h"

namespace pf {

namespace {

using Step = AudioConversionResult::Step;

// A failure must not carry the success status, so kAudioNoError is replaced by the unspecified
// error.
AudioConversionResult failure(Step step, AudioStatus status) {
    AudioConversionResult r;
    r.failedStep = step;
    r.status = status == kAudioNoError ? kAudioFileUnspecifiedError : status;
    return r;
}

// Appends the low bytes of v, most significant first, and drops higher bits: 1024 in 4 bytes
// becomes 00 00 04 00.
void putBE(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// The base-128 numbers of MPEG-4 descriptor lengths and CAF packet tables: high groups first, every
// byte but the last with its top bit set.
void putVarLen(std::vector<std::uint8_t>& out, std::uint64_t v) {
    // Zero still takes one group. The limit of ten covers 64 bits and keeps each shift at 63 or
    // less, as a shift of 70 would be undefined. For 300, 300 >> 7 is 2 and 300 >> 14 is 0, so two
    // groups are written: 0x82, 0x2C.
    int groups = 1;
    while (groups < 10 && (v >> (7 * groups)) != 0)
        ++groups;
    for (int i = groups - 1; i > 0; --i)
        out.push_back(std::uint8_t(0x80 | ((v >> (7 * i)) & 0x7f)));
    out.push_back(std::uint8_t(v & 0x7f));
}

// The length counts the body alone, so nested descriptors have to be built from the inside out.
void putDescriptor(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::vector<std::uint8_t>& body) {
    out.push_back(tag);
    putVarLen(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

// The type must have at least four characters; the 8-byte size leaves out the type and the size
// field itself.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), type, type + 4);
    putBE(out, body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
}

// FFmpeg's CAF muxer takes no AAC, so the file is laid out here from the encoder's packets: the
// stream description, the decoder configuration as an MPEG-4 elementary stream descriptor (the
// magic cookie), the table of packet sizes, then the packets.
struct CafAacPackets {
    // Packets lie back to back with no separators, so sizes must stay in the same order: it alone
    // tells where each one ends.
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> sizes;
    std::uint32_t largest = 0;

    // Copies the bytes, so the caller may release the packet straight afterwards.
    void add(const AVPacket& packet) {
        data.insert(data.end(), packet.data, packet.data + packet.size);
        sizes.push_back(std::uint32_t(packet.size));
        largest = std::max(largest, std::uint32_t(packet.size));
    }

    // Call this only after the encoder is flushed, as the packet table comes before the data and
    // must cover every packet. validFrames counts the source's frames, without the encoder's
    // priming or the padding at the end.
    std::vector<std::uint8_t> file(const AVCodecContext& encoder, std::int64_t validFrames) const {
        constexpr std::uint32_t kFramesPerPacket = 1024;
        std::vector<std::uint8_t> out{'c', 'a', 'f', 'f', 0, 1, 0, 0};

        std::vector<std::uint8_t> desc;
        const double rate = encoder.sample_rate;
        std::uint64_t rateBits = 0;
        // CAF stores the rate as a big-endian double; copying its bits into an integer lets putBE
        // order the bytes.
        std::memcpy(&rateBits, &rate, sizeof rateBits);
        putBE(desc, rateBits, 8);
        desc.insert(desc.end(), {'a', 'a', 'c', ' '});
        putBE(desc, 0, 4);                // format flags
        putBE(desc, 0, 4);                // bytes per packet: they vary
        putBE(desc, kFramesPerPacket, 4); // frames per packet
        putBE(desc, std::uint32_t(encoder.ch_layout.nb_channels), 4);
        putBE(desc, 0, 4); // bits per channel: none for a compressed format
        putChunk(out, "desc", desc);

        std::vector<std::uint8_t> config;
        config.push_back(0x40); // MPEG-4 audio
        config.push_back(0x15); // audio stream
        putBE(config, largest, 3);
        putBE(config, std::uint64_t(encoder.bit_rate), 4);
        putBE(config, std::uint64_t(encoder.bit_rate), 4);
        // The extradata is there because the encoder was opened with the global header flag.
        putDescriptor(config, 0x05,
                      std::vector<std::uint8_t>(encoder.extradata, encoder.extradata + encoder.extradata_size));
        std::vector<std::uint8_t> es{0, 0, 0}; // stream id, flags
        putDescriptor(es, 0x04, config);
        putDescriptor(es, 0x06, {0x02});
        std::vector<std::uint8_t> cookie{0, 0, 0, 0}; // version and flags of the descriptor box
        putDescriptor(cookie, 0x03, es);
        putChunk(out, "kuki", cookie);

        std::vector<std::uint8_t> table;
        const std::int64_t priming = std::max(0, encoder.initial_padding);
        // Priming, valid frames and remainder add up to the packets' total: 4 packets hold 4096
        // frames, so 1024 of priming and 3000 valid leave 72. The remainder is held at zero or
        // above, since a negative one would be written as a huge unsigned number.
        const std::int64_t total = std::int64_t(sizes.size()) * kFramesPerPacket;
        putBE(table, sizes.size(), 8);
        putBE(table, std::uint64_t(validFrames), 8);
        putBE(table, std::uint64_t(priming), 4);
        putBE(table, std::uint64_t(std::max<std::int64_t>(0, total - priming - validFrames)), 4);
        for (std::uint32_t size : sizes)
            putVarLen(table, size);
        putChunk(out, "pakt", table);

        // These four bytes belong to the chunk's body and count in its size.
        std::vector<std::uint8_t> audio{0, 0, 0, 0}; // edit count
        audio.insert(audio.end(), data.begin(), data.end());
        putChunk(out, "data", audio);
        return out;
    }
};

// Owns what one conversion allocates. For a CAF file out and stream stay null and caf is set;
// otherwise it is the other way round.
struct AacWriter {
    AVFormatContext* out = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<CafAacPackets> caf; // set when writing a CAF file instead of through a muxer
    std::string tempPath;
    int tempFile = -1; // the temporary as made, held so that what is written goes to it whatever its name holds
    bool headerWritten = false;
    // Source frames sent so far. With a time base of 1/rate this is also the next frame's
    // timestamp, and at the end the CAF file's valid frame count.
    std::int64_t pts = 0;

    // The output is closed first because avformat_free_context does not close it. A tempPath that
    // is still set means the file never reached its destination, so it is removed.
    ~AacWriter() {
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (tempFile >= 0)
            ::close(tempFile);
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
    }

    // Takes every packet the encoder has ready, returning 0 or a negative error. EAGAIN means it
    // wants more input; the end of the stream is expected only when flushing.
    int drain(bool flushing) {
        for (;;) {
            int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF))
                return 0;
            if (rc < 0)
                return rc;
            if (caf) {
                caf->add(*packet);
                av_packet_unref(packet);
                continue;
            }
            // Writing the header may change the stream's time base, so the two cannot be taken as
            // equal.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's reference, so unlike the CAF branch there is no
            // unref here.
            rc = av_interleaved_write_frame(out, packet);
            if (rc < 0)
                return rc;
        }
    }
};

} // namespace

AudioConversionResult ffmpegConvertToAac(const std::string& source, const std::string& destination,
                                         AudioFileType container, int bitRate) {
    ffmpegQuietLogs();
    FFmpegAudioReader reader;
    // Zeros keep the source's own rate and channel count.
    if (!reader.open(source, 0, 0))
        return failure(Step::OpenSource, kAudioFileUnspecifiedError); // the caller names the reason
    const int channels = reader.channels();
    const int rate = reader.sampleRate();

    AacWriter w;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return failure(Step::CreateDestination, kAudioFormatUnsupportedDataFormatError);
    // The temporary sits in the destination's folder because a rename cannot cross file systems.
    std::string tmpl = destination + ".part-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return failure(Step::CreateDestination,
                       errno == EACCES ? kAudioFilePermissionsError : kAudioFileUnspecifiedError);
    w.tempFile = fd;
    w.tempPath = tmpl;
    if (container == AudioFileType::CAF) {
        w.caf = std::make_unique<CafAacPackets>();
    } else {
        // The muxer is named outright, since the temporary's random suffix tells FFmpeg nothing
        // about the format.
        if (avformat_alloc_output_context2(&w.out, nullptr, "ipod", tmpl.c_str()) < 0 || !w.out)
            return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
        w.stream = avformat_new_stream(w.out, nullptr);
        if (!w.stream)
            return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
    }
    w.encoder = avcodec_alloc_context3(codec);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.encoder || !w.frame || !w.packet)
        return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
    w.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w.encoder->sample_rate = rate;
    av_channel_layout_default(&w.encoder->ch_layout, channels);
    // The rate is for the whole track: stereo defaults to 128000.
    w.encoder->bit_rate = bitRate > 0 ? bitRate : 64000 * channels;
    w.encoder->time_base = AVRational{1, rate};
    // The CAF file carries the decoder configuration in its header, as MPEG-4 does.
    if (w.caf || (w.out->oformat->flags & AVFMT_GLOBALHEADER))
        w.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Flags and format must be set before this; frame_size, initial_padding and extradata are
    // known only after it.
    if (avcodec_open2(w.encoder, codec, nullptr) < 0)
        return failure(Step::CreateDestination, kAudioFormatUnsupportedDataFormatError);
    if (!w.caf) {
        if (avcodec_parameters_from_context(w.stream->codecpar, w.encoder) < 0)
            return failure(Step::CreateDestination, kAudioFormatUnsupportedDataFormatError);
        w.stream->time_base = w.encoder->time_base;
        if (avio_open(&w.out->pb, ffmpegFileUrl(w.tempFile).c_str(), AVIO_FLAG_WRITE) < 0 ||
            avformat_write_header(w.out, nullptr) < 0)
            return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
        w.headerWritten = true;
    }

    const int frameSize = w.encoder->frame_size > 0 ? w.encoder->frame_size : 1024;
    w.frame->format = AV_SAMPLE_FMT_FLTP;
    w.frame->sample_rate = rate;
    w.frame->nb_samples = frameSize;
    av_channel_layout_copy(&w.frame->ch_layout, &w.encoder->ch_layout);
    if (av_frame_get_buffer(w.frame, 0) < 0)
        return failure(Step::Write, kAudioFileUnspecifiedError);

    std::vector<std::int16_t> block(std::size_t(frameSize) * channels);
    for (bool done = false; !done;) {
        std::int64_t have = 0;
        // Only the last frame may be short, so each block is filled before it is sent: 2500 source
        // frames at a frame size of 1024 go out as 1024, 1024 and 452.
        while (have < frameSize) {
            const std::int64_t got = reader.read(block.data() + have * channels, frameSize - have);
            if (got < 0)
                return failure(Step::Read, kAudioFileInvalidFileError);
            if (got == 0) {
                done = true;
                break;
            }
            have += got;
        }
        // The source was empty or ended exactly on a block boundary.
        if (have == 0)
            break;
        // The encoder may still hold the previous frame's buffer; writing into it would alter
        // sound already queued.
        if (av_frame_make_writable(w.frame) < 0)
            return failure(Step::Write, kAudioFileUnspecifiedError);
        w.frame->nb_samples = int(have);
        for (int c = 0; c < channels; ++c) {
            // One plane per channel, scaled so that -32768 becomes -1.0. The reader opens at most
            // eight channels, which is as many as data has pointers for.
            auto* plane = reinterpret_cast<float*>(w.frame->data[c]);
            for (std::int64_t i = 0; i < have; ++i)
                plane[i] = float(block[std::size_t(i * channels + c)]) / 32768.0f;
        }
        w.frame->pts = w.pts;
        w.pts += have;
        // Draining after each frame keeps the encoder from refusing the next one with EAGAIN,
        // which would count as a failure here.
        if (avcodec_send_frame(w.encoder, w.frame) < 0 || w.drain(false) < 0)
            return failure(Step::Write, kAudioFileUnspecifiedError);
    }
    // A null frame makes the encoder give up the packets it still holds back.
    if (avcodec_send_frame(w.encoder, nullptr) < 0 || w.drain(true) < 0)
        return failure(Step::Finish, kAudioFileUnspecifiedError);
    if (w.caf) {
        const std::vector<std::uint8_t> bytes = w.caf->file(*w.encoder, w.pts);
        for (std::size_t at = 0; at < bytes.size();) {
            // A write may take only part of the bytes, so the loop goes on from where it stopped.
            // Zero counts as failure, or the loop might never end.
            const ssize_t n = ::write(w.tempFile, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failure(Step::Finish, kAudioFileUnspecifiedError);
            at += static_cast<std::size_t>(n);
        }
    } else if (av_write_trailer(w.out) < 0 || avio_closep(&w.out->pb) < 0) {
        return failure(Step::Finish, kAudioFileUnspecifiedError);
    }
    if (std::rename(tmpl.c_str(), destination.c_str()) != 0)
        return failure(Step::Finish, kAudioFilePermissionsError);
    // The temporary's name is gone, so the destructor must not try to unlink it.
    w.tempPath.clear();
    // In a folder others may write in, the temporary could have been swapped before the rename: the
    // conversion is whole only if the file written is the one now at the destination.
    struct stat made {
    }, placed{};
    // Device and inode together identify a file. lstat looks at a link itself rather than at what
    // it points to.
    if (::fstat(w.tempFile, &made) != 0 || ::lstat(destination.c_str(), &placed) != 0 || made.st_dev != placed.st_dev ||
        made.st_ino != placed.st_ino)
        return failure(Step::Finish, kAudioFilePermissionsError);
    return {};
}

// The status, which may be null, tells only whether the format id is known. A known format with no
// encoder in this FFmpeg gives false with kAudioNoError.
bool ffmpegAudioEncoderAvailable(std::uint32_t formatId, AudioStatus* status) {
    AVCodecID id = AV_CODEC_ID_NONE;
    if (formatId == kAudioFormatLinearPCM)
        id = AV_CODEC_ID_PCM_S16LE;
    else if (formatId == kAudioFormatMPEG4AAC)
        id = AV_CODEC_ID_AAC;
    else if (formatId == kAudioFormatAppleIMA4)
        id = AV_CODEC_ID_ADPCM_IMA_QT;
    else if (formatId == fourCharCode("alac"))
        id = AV_CODEC_ID_ALAC;
    else if (formatId == fourCharCode("flac"))
        id = AV_CODEC_ID_FLAC;
    else if (formatId == fourCharCode("opus"))
        id = AV_CODEC_ID_OPUS;
    if (id == AV_CODEC_ID_NONE) {
        if (status)
            *status = kAudioFormatUnsupportedDataFormatError;
        return false;
    }
    if (status)
        *status = kAudioNoError;
    return avcodec_find_encoder(id) != nullptr;
}

} // namespace pf

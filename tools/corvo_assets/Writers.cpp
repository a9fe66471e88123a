// Files of the bundle: 7z archives (several LZMA2 blocks), AAC in MPEG-4 (FFmpeg), WAV, plain files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "Classes/Utils/LZMASDK/Util/7z/7zWriter.h"
#include "Output.h"

namespace assets {

namespace {

// The temporary name is the final path plus a suffix, so both lie in the same folder and the
// rename needs no copy across file systems.
void replaceWith(const std::string& tmp, const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec)
        throw std::runtime_error("cannot move " + tmp + " to " + path + ": " + ec.message());
}

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// FFmpeg reports errors as negative codes; zero and positive results pass.
void check(int code, const char* what) {
    if (code < 0)
        throw std::runtime_error(std::string(what) + ": " + avError(code));
}

} // namespace

void quietMediaLogs() {
    av_log_set_level(AV_LOG_ERROR);
}

void writeFileAtomically(const std::string& path, const Bytes& data) {
    const std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, so buffered bytes reach the file
        // under its temporary name first.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!out)
            throw std::runtime_error("cannot write " + tmp);
    }
    replaceWith(tmp, path);
}

void write7z(const std::string& path, const std::vector<ArchiveEntry>& entries, int level, unsigned threads) {
    std::vector<SevenZipWriterEntry> out;
    out.reserve(entries.size());
    for (const ArchiveEntry& e : entries) {
        std::string name = e.path;
        // Null data marks a folder, passed on without its trailing slash and with no content. An
        // empty file differs: its data pointer is set and its size is 0.
        if (!e.data) {
            if (!name.empty() && name.back() == '/')
                name.pop_back();
            out.push_back({name, std::nullopt});
        } else {
            // Only a view is stored; the bytes stay with entries, which must live until the
            // archive is written.
            out.push_back({name, std::string_view(reinterpret_cast<const char*>(e.data->data()), e.data->size())});
        }
    }
    SevenZipWriterOptions options;
    options.level = level;
    options.threads = threads;
    std::string error;
    if (!writeSevenZipArchive(path, out, options, &error))
        throw std::runtime_error(path + ": " + error);
}

void writeM4a(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    // The muxer wants the extension at the end of the name it writes.
    const std::string tmp = path + ".part.m4a";
    AVFormatContext* fmt = nullptr;
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Works from any stage, since the pointers start null and FFmpeg's free functions accept null.
    // The output is closed first, while fmt still holds its handle.
    auto cleanup = [&]() {
        if (fmt && fmt->pb)
            avio_closep(&fmt->pb);
        avformat_free_context(fmt);
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    };
    try {
        check(avformat_alloc_output_context2(&fmt, nullptr, "ipod", tmp.c_str()), "m4a muxer");
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec)
            throw std::runtime_error("FFmpeg has no aac encoder");
        AVStream* stream = avformat_new_stream(fmt, nullptr);
        ctx = avcodec_alloc_context3(codec);
        if (!stream || !ctx)
            throw std::runtime_error("out of memory");
        ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
        ctx->sample_rate = sampleRate;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ctx->bit_rate = 64000;
        // One tick per sample, so a frame's pts is simply the index of its first sample.
        ctx->time_base = AVRational{1, sampleRate};
        // Together with the muxer's flag below, keeps library version strings out of the file, so
        // it does not vary with them.
        ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        // The container keeps the codec setup in its header, and the encoder has to know this
        // before it is opened.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(ctx, codec, nullptr), "aac encoder");
        // Must follow avcodec_open2, which fills in the codec setup data copied here.
        check(avcodec_parameters_from_context(stream->codecpar, ctx), "stream parameters");
        stream->time_base = ctx->time_base;
        fmt->flags |= AVFMT_FLAG_BITEXACT;
        check(avio_open(&fmt->pb, tmp.c_str(), AVIO_FLAG_WRITE), "open");
        // The muxer may change stream->time_base here, which is why drain rescales each packet's
        // times.
        check(avformat_write_header(fmt, nullptr), "header");

        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet)
            throw std::runtime_error("out of memory");
        // Takes out every packet that is ready. EAGAIN means the encoder wants more input, EOF
        // that flushing is complete; other errors throw. Writing hands over the packet's data and
        // leaves it blank for reuse.
        auto drain = [&]() {
            for (;;) {
                const int rc = avcodec_receive_packet(ctx, packet);
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                    return;
                check(rc, "encode");
                av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
                packet->stream_index = stream->index;
                check(av_interleaved_write_frame(fmt, packet), "write");
            }
        };
        // Every frame but the last is full: with a chunk of 1024, 2500 samples go in as 1024, 1024
        // and 452.
        const std::size_t chunk = std::size_t(ctx->frame_size > 0 ? ctx->frame_size : 1024);
        for (std::size_t pos = 0; pos < samples.size(); pos += chunk) {
            const std::size_t n = std::min(chunk, samples.size() - pos);
            // The encoder may still hold the previous buffer, so each round drops this reference
            // and gets a new one. That also resets the fields, which is why they are set again.
            av_frame_unref(frame);
            frame->nb_samples = int(n);
            frame->format = ctx->sample_fmt;
            frame->sample_rate = sampleRate;
            check(av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout), "layout");
            check(av_frame_get_buffer(frame, 0), "frame buffer");
            // The format is planar with one channel, so plane 0 takes all the samples.
            std::memcpy(frame->data[0], samples.data() + pos, n * sizeof(float));
            frame->pts = int64_t(pos);
            check(avcodec_send_frame(ctx, frame), "encode");
            drain();
        }
        // A null frame starts the flush; the encoder holds back some audio, which has to be
        // written before the trailer.
        check(avcodec_send_frame(ctx, nullptr), "flush");
        drain();
        check(av_write_trailer(fmt), "trailer");
        cleanup();
    } catch (...) {
        // The file is closed before the partial output is deleted, then the original exception
        // goes on to the caller.
        cleanup();
        std::remove(tmp.c_str());
        throw;
    }
    replaceWith(tmp, path);
}

void writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate) {
    Bytes out;
    // Shifting out the low byte first gives WAV's little-endian order on any host.
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(t[i]));
    };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    out.reserve(44 + dataBytes);
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 1000 samples make 2000 data bytes, a size of
    // 2036 and a file of 2044.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // A 16-byte format block: PCM, one channel, sample rate, bytes per second (44100 at 22050 Hz),
    // 2 bytes per sample frame, 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(std::uint32_t(sampleRate));
    u32(std::uint32_t(sampleRate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (std::int16_t s : samples)
        u16(std::uint16_t(s));
    writeFileAtomically(path, out);
}

} // namespace assets

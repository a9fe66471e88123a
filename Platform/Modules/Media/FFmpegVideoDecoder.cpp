#include "Platform/Modules/Media/FFmpegMedia.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace pf {

namespace {

AVCodecContext* openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, stream->codecpar);
    ctx->thread_count = 2;
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

// Seconds, or `unknown` where the frame carries no time.
double frameTime(const AVFrame* f, const AVStream* stream, double unknown) {
    const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    return pts == AV_NOPTS_VALUE ? unknown : pts * av_q2d(stream->time_base);
}

} // namespace

struct FFmpegVideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int videoIndex = -1, audioIndex = -1;
    int channels = 0, sampleRate = 0;
    std::vector<std::int16_t> samples;
    // Steady-clock nanoseconds; read by FFmpeg's interrupt check, which runs while it waits for bytes.
    std::atomic<std::int64_t> deadline{std::numeric_limits<std::int64_t>::max()};
    std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();
    // While opening, the bytes read are counted against maxBytes; a failed open frees the context that
    // counted, so a stop is remembered. Later reads are measured by position instead: a replay or a
    // seek reads bytes again, which says nothing of the media's length.
    bool opening = false;
    bool stoppedAtBound = false;

    // FFmpeg asks this while it waits for bytes, on the decoder's own thread. The byte bound acts here
    // too, so a demuxer looking for its index through a body without a length (the opening's probe
    // and stream search) stops at the bound instead of reading the whole body first.
    static int interrupted(void* opaque) {
        auto* self = static_cast<Impl*>(opaque);
        if (self->pastDeadline())
            return 1;
        if (self->pastByteBound())
            self->stoppedAtBound = true;
        return self->stoppedAtBound ? 1 : 0;
    }
    bool pastDeadline() const { return std::chrono::steady_clock::now().time_since_epoch().count() > deadline.load(); }
    bool pastByteBound() const { return opening && format && format->pb && format->pb->bytes_read > maxBytes; }
    std::string tooLong() const {
        return maxBytes >= (1 << 20) ? "the media is longer than " + std::to_string(maxBytes >> 20) + " MB"
                                     : "the media is longer than " + std::to_string(maxBytes) + " bytes";
    }

    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_close_input(&format);
    }

    void takePicture(AVFrame* f, Sink& sink) {
        scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return;
        std::vector<std::uint8_t> pixels(std::size_t(f->width) * f->height * 4);
        std::uint8_t* dst[1] = {pixels.data()};
        int dstStride[1] = {f->width * 4};
        sws_scale(scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
        sink.picture(frameTime(f, format->streams[videoIndex], 0), f->width, f->height, std::move(pixels));
    }
    void takeSound(AVFrame* f, Sink& sink) {
        const int room = swr_get_out_samples(resampler, f->nb_samples);
        samples.resize(std::size_t(std::max(room, 0)) * channels);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
        const int got =
            swr_convert(resampler, out, room, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
        if (got > 0)
            sink.sound(frameTime(f, format->streams[audioIndex], -1), samples.data(), std::size_t(got));
    }
    void drain(AVCodecContext* ctx, Sink& sink) {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (ctx == video)
                takePicture(frame, sink);
            else
                takeSound(frame, sink);
            av_frame_unref(frame);
        }
    }
};

FFmpegVideoDecoder::FFmpegVideoDecoder() : m_impl(std::make_unique<Impl>()) {}
FFmpegVideoDecoder::~FFmpegVideoDecoder() = default;

bool FFmpegVideoDecoder::open(const std::string& url, const std::string& protocols, const std::string& trustFile) {
    ffmpegQuietLogs();
    auto& d = *m_impl;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", "15000000", 0);
    // Media names further media (playlists, concatenations, references): each is held to the same list.
    av_dict_set(&options, "protocol_whitelist", protocols.c_str(), 0);
    // FFmpeg's TLS takes any certificate unless told to check (against the system's when no file).
    av_dict_set(&options, "tls_verify", "1", 0);
    if (!trustFile.empty())
        av_dict_set(&options, "ca_file", trustFile.c_str(), 0);
    // A peer that sends a byte now and then keeps every read alive: the deadline bounds the whole.
    d.format = avformat_alloc_context();
    d.format->interrupt_callback = AVIOInterruptCB{&Impl::interrupted, &d};
    d.opening = true;
    const struct OpeningEnds {
        bool& opening;
        ~OpeningEnds() { opening = false; }
    } openingEnds{d.opening};
    int rc = avformat_open_input(&d.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        d.format = nullptr;
        m_error = d.pastDeadline() ? "timed out" : d.stoppedAtBound ? d.tooLong() : ffmpegErrorText(rc);
        return false;
    }
    if (d.format->pb && avio_size(d.format->pb) > d.maxBytes) {
        m_error = d.tooLong();
        return false;
    }
    if ((rc = avformat_find_stream_info(d.format, nullptr)) < 0 || d.stoppedAtBound) {
        m_error = d.pastDeadline() ? "timed out" : d.stoppedAtBound ? d.tooLong() : ffmpegErrorText(rc);
        return false;
    }
    d.videoIndex = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    d.audioIndex = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d.videoIndex >= 0 && !(d.video = openDecoder(d.format->streams[d.videoIndex])))
        d.videoIndex = -1;
    if (d.audioIndex >= 0 && !(d.sound = openDecoder(d.format->streams[d.audioIndex])))
        d.audioIndex = -1;
    if (d.sound) {
        // Sound plays as 16-bit stereo at most: a surround track is mixed down.
        const int channels = std::min(2, d.sound->ch_layout.nb_channels);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels);
        if (swr_alloc_set_opts2(&d.resampler, &outLayout, AV_SAMPLE_FMT_S16, d.sound->sample_rate, &d.sound->ch_layout,
                                d.sound->sample_fmt, d.sound->sample_rate, 0, nullptr) < 0 ||
            swr_init(d.resampler) < 0) {
            swr_free(&d.resampler);
            avcodec_free_context(&d.sound);
            d.audioIndex = -1;
        } else {
            d.channels = channels;
            d.sampleRate = d.sound->sample_rate;
        }
    }
    if (d.videoIndex < 0 && d.audioIndex < 0) {
        m_error = "no playable video or sound";
        return false;
    }
    return true;
}

void FFmpegVideoDecoder::setDeadline(std::chrono::steady_clock::time_point deadline) {
    m_impl->deadline =
        deadline == std::chrono::steady_clock::time_point::max()
            ? std::numeric_limits<std::int64_t>::max()
            : std::int64_t(
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline.time_since_epoch()).count());
}

void FFmpegVideoDecoder::setMaxBytes(std::int64_t maxBytes) {
    m_impl->maxBytes = maxBytes;
}

double FFmpegVideoDecoder::duration() const {
    return m_impl->format->duration > 0 ? m_impl->format->duration / double(AV_TIME_BASE) : 0;
}
int FFmpegVideoDecoder::width() const {
    return m_impl->video ? m_impl->video->width : 0;
}
int FFmpegVideoDecoder::height() const {
    return m_impl->video ? m_impl->video->height : 0;
}
bool FFmpegVideoDecoder::hasVideo() const {
    return m_impl->video != nullptr;
}
int FFmpegVideoDecoder::channels() const {
    return m_impl->channels;
}
int FFmpegVideoDecoder::sampleRate() const {
    return m_impl->sampleRate;
}

VideoDecoderEngine::Step FFmpegVideoDecoder::step(Sink& sink) {
    auto& d = *m_impl;
    // Streamed without a length, the media is measured as it comes.
    const bool tooLong = d.format->pb && avio_tell(d.format->pb) > d.maxBytes;
    const int rc = tooLong ? AVERROR_EXIT : av_read_frame(d.format, d.packet);
    if (rc < 0) {
        // What the decoders still hold comes out before the end.
        for (AVCodecContext* ctx : {d.video, d.sound}) {
            if (!ctx)
                continue;
            avcodec_send_packet(ctx, nullptr);
            d.drain(ctx, sink);
            avcodec_flush_buffers(ctx);
        }
        // A connection that closed early reads as the end to the demuxer; the reader knows better.
        const int readError = d.format->pb && d.format->pb->error < 0 ? d.format->pb->error : 0;
        if (rc == AVERROR_EOF && readError == 0)
            return Step::End;
        m_error = tooLong            ? d.tooLong()
                  : d.pastDeadline() ? "timed out"
                                     : ffmpegErrorText(rc == AVERROR_EOF ? readError : rc);
        return Step::Failed;
    }
    if (d.packet->stream_index == d.videoIndex && avcodec_send_packet(d.video, d.packet) >= 0)
        d.drain(d.video, sink);
    else if (d.packet->stream_index == d.audioIndex && avcodec_send_packet(d.sound, d.packet) >= 0)
        d.drain(d.sound, sink);
    av_packet_unref(d.packet);
    return Step::More;
}

void FFmpegVideoDecoder::seek(double seconds) {
    auto& d = *m_impl;
    av_seek_frame(d.format, -1, std::int64_t(seconds * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    if (d.video)
        avcodec_flush_buffers(d.video);
    if (d.sound) {
        avcodec_flush_buffers(d.sound);
        swr_init(d.resampler);
    }
}

} // namespace pf

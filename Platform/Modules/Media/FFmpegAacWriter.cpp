#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

AudioConversionResult failure(Step step, AudioStatus status) {
    AudioConversionResult r;
    r.failedStep = step;
    r.status = status == kAudioNoError ? kAudioFileUnspecifiedError : status;
    return r;
}

struct AacWriter {
    AVFormatContext* out = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::string tempPath;
    bool headerWritten = false;
    std::int64_t pts = 0;

    ~AacWriter() {
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
    }

    int drain(bool flushing) {
        for (;;) {
            int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF))
                return 0;
            if (rc < 0)
                return rc;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(out, packet);
            if (rc < 0)
                return rc;
        }
    }
};

} // namespace

AudioConversionResult ffmpegConvertToAac(const std::string& source, const std::string& destination, int bitRate) {
    ffmpegQuietLogs();
    FFmpegAudioReader reader;
    if (!reader.open(source, 0, 0))
        return failure(Step::OpenSource, kAudioFileUnspecifiedError); // the caller names the reason
    const int channels = reader.channels();
    const int rate = reader.sampleRate();

    AacWriter w;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return failure(Step::CreateDestination, kAudioFormatUnsupportedDataFormatError);
    std::string tmpl = destination + ".part-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return failure(Step::CreateDestination,
                       errno == EACCES ? kAudioFilePermissionsError : kAudioFileUnspecifiedError);
    ::close(fd);
    w.tempPath = tmpl;
    if (avformat_alloc_output_context2(&w.out, nullptr, "ipod", tmpl.c_str()) < 0 || !w.out)
        return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
    w.encoder = avcodec_alloc_context3(codec);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    w.stream = avformat_new_stream(w.out, nullptr);
    if (!w.encoder || !w.frame || !w.packet || !w.stream)
        return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
    w.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w.encoder->sample_rate = rate;
    av_channel_layout_default(&w.encoder->ch_layout, channels);
    w.encoder->bit_rate = bitRate > 0 ? bitRate : 64000 * channels;
    w.encoder->time_base = AVRational{1, rate};
    if (w.out->oformat->flags & AVFMT_GLOBALHEADER)
        w.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(w.stream->codecpar, w.encoder) < 0)
        return failure(Step::CreateDestination, kAudioFormatUnsupportedDataFormatError);
    w.stream->time_base = w.encoder->time_base;
    if (avio_open(&w.out->pb, tmpl.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(w.out, nullptr) < 0)
        return failure(Step::CreateDestination, kAudioFileUnspecifiedError);
    w.headerWritten = true;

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
        if (have == 0)
            break;
        if (av_frame_make_writable(w.frame) < 0)
            return failure(Step::Write, kAudioFileUnspecifiedError);
        w.frame->nb_samples = int(have);
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(w.frame->data[c]);
            for (std::int64_t i = 0; i < have; ++i)
                plane[i] = float(block[std::size_t(i * channels + c)]) / 32768.0f;
        }
        w.frame->pts = w.pts;
        w.pts += have;
        if (avcodec_send_frame(w.encoder, w.frame) < 0 || w.drain(false) < 0)
            return failure(Step::Write, kAudioFileUnspecifiedError);
    }
    if (avcodec_send_frame(w.encoder, nullptr) < 0 || w.drain(true) < 0 || av_write_trailer(w.out) < 0)
        return failure(Step::Finish, kAudioFileUnspecifiedError);
    if (avio_closep(&w.out->pb) < 0)
        return failure(Step::Finish, kAudioFileUnspecifiedError);
    if (std::rename(tmpl.c_str(), destination.c_str()) != 0)
        return failure(Step::Finish, kAudioFilePermissionsError);
    w.tempPath.clear();
    return {};
}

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

#include "Platform/Modules/Media/FFmpegMedia.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "Platform/Core/StringUtils.h"
#include "Platform/Media/MediaAudioReader.h"

namespace pf {

namespace {

// The first sound track a decoder exists for, as the format list describes the file.
int ffmpegAudioReaderFirstDecodableTrack(const AVFormatContext* format, const AVCodec** codec) {
    int result = AVERROR_STREAM_NOT_FOUND;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (const AVCodec* c = avcodec_find_decoder(p->codec_id)) {
            *codec = c;
            return static_cast<int>(i);
        }
        result = AVERROR_DECODER_NOT_FOUND;
    }
    return result;
}

std::uint32_t ffmpegAudioReaderFormatId(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_PCM_ALAW:
        return fourCharCode("alaw");
    case AV_CODEC_ID_PCM_MULAW:
        return fourCharCode("ulaw");
    case AV_CODEC_ID_AAC:
        return kAudioFormatMPEG4AAC;
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return kAudioFormatAppleIMA4;
    case AV_CODEC_ID_MP3:
        return fourCharCode(".mp3");
    case AV_CODEC_ID_ALAC:
        return fourCharCode("alac");
    case AV_CODEC_ID_FLAC:
        return fourCharCode("flac");
    case AV_CODEC_ID_OPUS:
        return fourCharCode("opus");
    default:
        // FFmpeg numbers its plain sample codecs in one block, before the ADPCM ones.
        return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT ? kAudioFormatLinearPCM : 0;
    }
}

} // namespace

bool ffmpegAudioFormatList(const std::string& path, std::vector<AudioFormatListItem>& out) {
    out.clear();
    ffmpegQuietLogs();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // The containers' headers name each track's codec, rate and channels; probing the tracks' packets
    // as well would double what a conversion costs for a list that is only described.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AudioFormatListItem item;
        AudioStreamDescription& f = item.format;
        f.mSampleRate = p->sample_rate;
        f.mFormatID = ffmpegAudioReaderFormatId(p->codec_id);
        f.mChannelsPerFrame = static_cast<std::uint32_t>(std::max(p->ch_layout.nb_channels, 0));
        const int bits = av_get_bits_per_sample(p->codec_id);
        if (f.mFormatID == kAudioFormatLinearPCM && bits > 0) {
            const std::string name = avcodec_get_name(p->codec_id);
            const bool isFloat = startsWith(name, "pcm_f");
            f.mFormatFlags =
                kAudioFormatFlagIsPacked | (isFloat ? kAudioFormatFlagIsFloat : kAudioFormatFlagIsSignedInteger);
            if (endsWith(name, "be"))
                f.mFormatFlags |= kAudioFormatFlagIsBigEndian;
            f.mBitsPerChannel = static_cast<std::uint32_t>(bits);
            f.mFramesPerPacket = 1;
            f.mBytesPerFrame = f.mBytesPerPacket = f.mBitsPerChannel / 8 * f.mChannelsPerFrame;
        } else if (p->frame_size > 0) {
            f.mFramesPerPacket = static_cast<std::uint32_t>(p->frame_size);
        }
        item.decodable = avcodec_find_decoder(p->codec_id) != nullptr;
        out.push_back(item);
    }
    avformat_close_input(&format);
    return true;
}

struct FFmpegAudioReader::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    int outRate = 0;
    int outChannels = 0;
    double headerSeconds = -1;
    std::int64_t sourceSamples = 0; // decoded so far, all channels
    bool demuxerDone = false;
    bool decoderDone = false;
    bool holding = false; // the last step filled its room: the resampler may have more
    bool finished = false;

    ~Impl() {
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // One step of conversion straight into the caller's samples: a decoded frame's samples, or none to
    // take what the resampler still holds (`data` null flushes it, once the decoder has ended); what does
    // not fit the room the resampler keeps for the next step. A step writes at most kStepFrames: the
    // resampler sizes (and zeroes) its buffers by what one call may write, and a frame of a low-rate sound
    // converted up to the app's rate would otherwise be made whole at once, tens of megabytes for a file of
    // a few hundred bytes. Answers the frames written, or a negative error.
    static constexpr int kStepFrames = 8192;
    int convert(const std::uint8_t* const* data, int inSamples, std::int16_t* out, int outFrames) {
        holding = false;
        const int bound = swr_get_out_samples(resampler, inSamples);
        if (bound < 0)
            return bound;
        const int room = std::min({bound, kStepFrames, outFrames});
        if (room == 0 && inSamples == 0)
            return 0;
        std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(out)};
        const int made = swr_convert(resampler, planes, room, const_cast<const std::uint8_t**>(data), inSamples);
        if (made < 0)
            return made;
        holding = made == room && room > 0;
        return made;
    }

    // Decodes into out until something is written or the file has ended: the frames written, 0 at the
    // end, or a negative error.
    int produce(std::int16_t* out, int outFrames, const char*& step) {
        while (!finished) {
            int made = 0;
            if (holding) {
                // Channel pointers for a step with no new samples (a null list would flush), one for
                // each channel the resampler takes (64 at most).
                static const std::uint8_t* const kNoSamples[64] = {};
                step = "swr_convert";
                made = convert(decoderDone ? nullptr : kNoSamples, 0, out, outFrames);
                if (made < 0)
                    return made;
                finished = decoderDone && !holding;
                if (made > 0)
                    return made;
                continue;
            }
            step = "avcodec_receive_frame";
            int rc = avcodec_receive_frame(decoder, frame);
            if (rc == 0) {
                // Counted before the conversion, which costs as much again.
                sourceSamples += std::int64_t(frame->nb_samples) * std::max(frame->ch_layout.nb_channels, 1);
                if (sourceSamples > MediaAudioReader::kMaxSourceSamples) {
                    av_frame_unref(frame);
                    step = "decoding";
                    return AVERROR(EFBIG);
                }
                step = "swr_convert";
                made = convert(frame->extended_data, frame->nb_samples, out, outFrames);
                av_frame_unref(frame);
                if (made != 0)
                    return made;
                continue;
            }
            if (rc == AVERROR_EOF) {
                step = "swr_convert";
                decoderDone = true;
                made = convert(nullptr, 0, out, outFrames);
                finished = !holding;
                if (made != 0)
                    return made;
                continue;
            }
            if (rc != AVERROR(EAGAIN))
                return rc;
            if (demuxerDone) {
                // The decoder was drained already yet asks for more: nothing else will come.
                finished = true;
                continue;
            }
            step = "av_read_frame";
            rc = av_read_frame(format, packet);
            if (rc == AVERROR_EOF) {
                demuxerDone = true;
                step = "avcodec_send_packet";
                rc = avcodec_send_packet(decoder, nullptr);
                if (rc < 0 && rc != AVERROR_EOF)
                    return rc;
                continue;
            }
            if (rc < 0)
                return rc;
            if (packet->stream_index == streamIndex) {
                step = "avcodec_send_packet";
                rc = avcodec_send_packet(decoder, packet);
                // A damaged packet is skipped, as players do; anything else ends the reading.
                if (rc < 0 && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    return rc;
                }
            }
            av_packet_unref(packet);
        }
        return 0;
    }
};

FFmpegAudioReader::FFmpegAudioReader() = default;
FFmpegAudioReader::~FFmpegAudioReader() = default;

int FFmpegAudioReader::sampleRate() const {
    return m_impl ? m_impl->outRate : 0;
}
int FFmpegAudioReader::channels() const {
    return m_impl ? m_impl->outChannels : 0;
}

double FFmpegAudioReader::headerSeconds() const {
    return m_impl ? m_impl->headerSeconds : -1;
}

bool FFmpegAudioReader::open(const std::string& path, int sampleRate, int channels) {
    m_impl.reset();
    m_error.reset();
    ffmpegQuietLogs();
    auto impl = std::make_unique<Impl>();
    std::string step;
    const auto fail = [&](int averror) {
        m_error = Error{MediaAudioReader::kErrorDomain, averror,
                        step + " failed for " + path + ": " + ffmpegErrorText(averror)};
        return false;
    };
    if (sampleRate < 0 || channels < 0 || channels > 8) {
        step = "open";
        return fail(AVERROR(EINVAL));
    }
    step = "avformat_open_input";
    int rc = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
    if (rc < 0)
        return fail(rc);
    step = "avformat_find_stream_info";
    rc = avformat_find_stream_info(impl->format, nullptr);
    if (rc < 0)
        return fail(rc);
    step = "finding a sound track";
    const AVCodec* codec = nullptr;
    rc = ffmpegAudioReaderFirstDecodableTrack(impl->format, &codec);
    if (rc < 0)
        return fail(rc);
    impl->streamIndex = rc;
    // The track's own length where the header gives it, else the file's. A length the demuxer made up
    // from the file's size and its first frames' bit rate (an MP3 with no frame count, an ADTS stream)
    // is no length the file states: a quiet start at a low rate makes a short sound read as hours.
    const AVStream* stream = impl->format->streams[impl->streamIndex];
    if (impl->format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        impl->headerSeconds = -1;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.den > 0)
        impl->headerSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (impl->format->duration != AV_NOPTS_VALUE && impl->format->duration > 0)
        impl->headerSeconds = static_cast<double>(impl->format->duration) / AV_TIME_BASE;
    if (impl->headerSeconds * stream->codecpar->sample_rate * std::max(stream->codecpar->ch_layout.nb_channels, 1) >
        double(MediaAudioReader::kMaxSourceSamples)) {
        m_error = Error{MediaAudioReader::kErrorDomain, AVERROR(EFBIG),
                        path + ": its header states more than " + std::to_string(MediaAudioReader::kMaxSourceSamples) +
                            " samples, the most a reading decodes"};
        return false;
    }
    step = "avcodec_alloc_context3";
    impl->decoder = avcodec_alloc_context3(codec);
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (!impl->decoder || !impl->packet || !impl->frame)
        return fail(AVERROR(ENOMEM));
    step = "avcodec_parameters_to_context";
    rc = avcodec_parameters_to_context(impl->decoder, impl->format->streams[impl->streamIndex]->codecpar);
    if (rc < 0)
        return fail(rc);
    step = "avcodec_open2";
    rc = avcodec_open2(impl->decoder, codec, nullptr);
    if (rc < 0)
        return fail(rc);
    if (impl->decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&impl->decoder->ch_layout, impl->decoder->ch_layout.nb_channels);

    impl->outRate = sampleRate > 0 ? sampleRate : impl->decoder->sample_rate;
    impl->outChannels = channels > 0 ? channels : impl->decoder->ch_layout.nb_channels;
    if (impl->decoder->sample_rate <= 0 || impl->decoder->sample_rate > MediaAudioReader::kMaxSampleRate ||
        impl->outRate > MediaAudioReader::kMaxSampleRate || impl->outChannels <= 0 || impl->outChannels > 8) {
        step = "reading the sound format";
        return fail(AVERROR_INVALIDDATA);
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, impl->outChannels);
    step = "swr_alloc_set_opts2";
    rc = swr_alloc_set_opts2(&impl->resampler, &outLayout, AV_SAMPLE_FMT_S16, impl->outRate, &impl->decoder->ch_layout,
                             impl->decoder->sample_fmt, impl->decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0)
        return fail(rc);
    step = "swr_init";
    rc = swr_init(impl->resampler);
    if (rc < 0)
        return fail(rc);
    m_impl = std::move(impl);
    return true;
}

std::int64_t FFmpegAudioReader::read(std::int16_t* out, std::int64_t maxFrames) {
    if (!m_impl) {
        if (!m_error)
            m_error = Error{MediaAudioReader::kErrorDomain, AVERROR(EINVAL), "the reader is not open"};
        return -1;
    }
    if (!out || maxFrames <= 0)
        return 0;
    Impl& impl = *m_impl;
    std::int64_t done = 0;
    const char* step = "";
    while (done < maxFrames) {
        const int room = static_cast<int>(std::min<std::int64_t>(maxFrames - done, Impl::kStepFrames));
        const int made = impl.produce(out + done * impl.outChannels, room, step);
        if (made < 0) {
            m_error = Error{MediaAudioReader::kErrorDomain, made,
                            made == AVERROR(EFBIG)
                                ? "the sound holds more than " + std::to_string(MediaAudioReader::kMaxSourceSamples) +
                                      " samples, the most a reading decodes"
                                : std::string(step) + " failed: " + ffmpegErrorText(made)};
            m_impl.reset();
            return -1;
        }
        if (made == 0)
            break;
        done += made;
    }
    return done;
}

} // namespace pf

/*
 * Turns raw pictures and 16-bit sound into an MP4 file with H.264 video and, when asked for, AAC
 * audio. Opening checks the settings, sets up the encoders and muxer, creates the file and writes
 * the header; only then does the writer count as open. Pictures are converted to YUV and encoded
 * at once, while sound waits in per-channel queues until a whole encoder frame is there. Both pass
 * through one encode-and-mux helper. Finishing flushes sound, then video, then writes the trailer.
 * A failure after opening cancels the writer and removes the partial file, leaving the error to be
 * read.
 */
#include "Platform/Modules/Media/FFmpegMedia.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "Platform/Media/VideoWriter.h"

namespace pf {

namespace {

// Looked up by exact name: a library build without libx264 cannot write video here, even if it has
// another H.264 encoder.
const char* const kVideoEncoder = "libx264";
const char* const kAudioEncoder = "aac";
const char* const kContainer = "mp4";

// Removes what this writer made at the path: a regular file, or the link a caller put there.
// Never a device or a folder.
void removeOutput(const std::string& path) {
    // lstat looks at the name itself, so a link is judged and removed as a link and its target
    // stays untouched.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
}

} // namespace

// Exists in m_impl only while a writer is open with its header written; open() builds it aside and
// hands it over last.
struct FFmpegVideoWriter::Impl {
    std::string path;
    VideoWriterSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVPixelFormat scalerSource = AV_PIX_FMT_NONE;
    // True from the moment the file at path has been made until finish() closes it. It decides
    // whether release() closes the output and whether a failed open() removes the file.
    bool fileOpened = false;
    // Starts at -1 so that index 0 is the first one accepted.
    std::int64_t lastFrameIndex = -1;
    std::int64_t framesWritten = 0;
    std::vector<std::vector<float>> pendingAudio; // one plane per channel, not yet a whole encoder frame
    // Start time of the next sound frame, counted in samples per channel; it includes silence
    // added as padding.
    std::int64_t audioPts = 0;
    // Samples per channel accepted by appendAudio(), including those still waiting in
    // pendingAudio.
    std::int64_t audioFramesWritten = 0;

    ~Impl() { release(); }

    int drainAudio(bool flush, std::string& step);

    // Frees everything without writing a trailer. It can run twice, as after a failed open(),
    // where the destructor calls it again, so every pointer must end up null.
    void release() {
        if (format) {
            // Freeing the format context does not close its output, so the file has to be closed
            // first.
            if (fileOpened && format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        // The streams belonged to the format context and went with it; these pointers must not
        // outlive it.
        videoStream = audioStream = nullptr;
    }
};

FFmpegVideoWriter::FFmpegVideoWriter() = default;

// A writer dropped without finish() leaves no file: the partial output is removed.
FFmpegVideoWriter::~FFmpegVideoWriter() {
    if (m_impl)
        cancel();
}

// Asks for the AAC encoder too, so this says no on a library that could still write a silent
// video.
bool ffmpegVideoEncodingAvailable() {
    return avcodec_find_encoder_by_name(kVideoEncoder) && avcodec_find_encoder_by_name(kAudioEncoder) &&
           av_guess_format(kContainer, nullptr, nullptr);
}

bool FFmpegVideoWriter::isOpen() const {
    return m_impl != nullptr;
}

// The count lives in Impl, so it falls back to 0 after finish() or cancel(); read it before.
std::int64_t FFmpegVideoWriter::framesWritten() const {
    return m_impl ? m_impl->framesWritten : 0;
}

std::int64_t FFmpegVideoWriter::audioFramesWritten() const {
    return m_impl ? m_impl->audioFramesWritten : 0;
}

namespace {

// Gives texts such as "avio_open failed: No space left on device", with the library's negative
// code kept as the error's code.
Error makeError(const std::string& step, int averror) {
    return {VideoWriter::kErrorDomain, averror, step + " failed: " + ffmpegErrorText(averror)};
}

// Sends one frame (or the end, with null) to an encoder and muxes every packet it gives back.
int encodeAndWrite(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVPacket* packet,
                   const AVFrame* frame, std::string& step) {
    // Set before each call, so that on failure the caller's message names the call that failed.
    step = "avcodec_send_frame";
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0)
        return rc;
    // One frame in may give no packet, one or several, so the encoder is emptied each time.
    for (;;) {
        step = "avcodec_receive_packet";
        rc = avcodec_receive_packet(codec, packet);
        // Neither is a failure: EAGAIN means the encoder wants more input, EOF that it is fully
        // flushed.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        // The H.264 encoder leaves the duration unset; without it the last frame would last no time.
        if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        // The muxer may choose its own time base when the header is written. If 1/30 became
        // 1/15360, frame 3 would go from 3 to 1536.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        step = "av_interleaved_write_frame";
        // Takes over the packet's data and leaves the packet blank, ready for the next round.
        rc = av_interleaved_write_frame(format, packet);
        if (rc < 0)
            return rc;
        // Output is buffered, so a failed disk write may show only in the I/O context and not in
        // the call's result.
        if (format->pb && format->pb->error < 0)
            return format->pb->error;
    }
}

} // namespace

// Encodes the pending sound in whole encoder frames; with flush, the rest as one short last frame.
int FFmpegVideoWriter::Impl::drainAudio(bool flush, std::string& step) {
    // The frame's own nb_samples holds the encoder's frame size between calls, which is why it is
    // restored after each encode. With 1024 and 2500 samples waiting, two frames go out and 452
    // samples stay; a flush sends those as well.
    const int frameSize = audioFrame->nb_samples;
    const bool shortLastFrame = audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    std::size_t offset = 0;
    const std::size_t available = pendingAudio[0].size();
    int rc = 0;
    while (rc == 0 && (available - offset >= static_cast<std::size_t>(frameSize) || (flush && offset < available))) {
        const int count = static_cast<int>(std::min<std::size_t>(frameSize, available - offset));
        step = "av_frame_make_writable(audio)";
        // The encoder may still hold the buffer of the previous frame; this gives the frame a
        // fresh one in that case.
        rc = av_frame_make_writable(audioFrame);
        if (rc < 0)
            break;
        // A short last frame is padded with silence when the encoder takes whole frames only.
        const int samplesInFrame = count < frameSize && shortLastFrame ? count : frameSize;
        for (std::size_t c = 0; c < pendingAudio.size(); ++c) {
            auto* plane = reinterpret_cast<float*>(audioFrame->data[c]);
            std::memcpy(plane, pendingAudio[c].data() + offset, sizeof(float) * count);
            std::fill(plane + count, plane + samplesInFrame, 0.0f);
        }
        audioFrame->nb_samples = samplesInFrame;
        audioFrame->pts = audioPts;
        rc = encodeAndWrite(format, audio, audioStream, packet, audioFrame, step);
        // Back to full size before the next pass: a short count left here would be taken as the
        // frame size by the next call.
        audioFrame->nb_samples = frameSize;
        audioPts += samplesInFrame;
        offset += count;
    }
    // Removes the used samples once, after the loop, and equally from each channel so that the
    // planes stay the same length.
    for (auto& plane : pendingAudio)
        plane.erase(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(offset));
    return rc;
}

bool FFmpegVideoWriter::open(const std::string& path, const VideoWriterSettings& settings) {
    // Refuses without touching the video in progress, which can still be continued.
    if (m_impl) {
        m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "the writer is already open"};
        return false;
    }
    m_error.reset();
    const auto invalid = [&](const std::string& message) {
        m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), message};
        return false;
    };
    // YUV 4:2:0 keeps colour at half size both ways, 320x240 for a 640x480 picture, so odd sizes
    // do not divide.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2)
        return invalid("width and height must be positive and even");
    if (settings.framesPerSecond <= 0 || settings.videoBitRate <= 0)
        return invalid("frame rate and bit rate must be positive");
    // A sample rate of 0 means no sound track, and the other sound settings are then not looked
    // at.
    if (settings.audioSampleRate < 0 ||
        (settings.audioSampleRate > 0 &&
         (settings.audioChannels < 1 || settings.audioChannels > 8 || settings.audioBitRate <= 0)))
        return invalid("invalid sound settings");
    ffmpegQuietLogs();

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->settings = settings;
    std::string step;
    int rc = 0;
    const auto fail = [&](int averror) {
        m_error = makeError(step, averror);
        // Only a file made by this call is removed. When an earlier step fails, or the file is
        // refused, whatever was at path stays.
        const bool created = impl->fileOpened;
        impl->release();
        if (created)
            removeOutput(path);
        return false;
    };

    step = "avformat_alloc_output_context2";
    // The container is named outright, so the extension of path does not choose it.
    rc = avformat_alloc_output_context2(&impl->format, nullptr, kContainer, path.c_str());
    if (rc < 0 || !impl->format)
        return fail(rc < 0 ? rc : AVERROR(ENOMEM));

    // Video: H.264 Constrained Baseline, level 3.0, average bit rate, no B-frames.
    step = "avcodec_find_encoder_by_name(libx264)";
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(kVideoEncoder);
    if (!videoCodec)
        return fail(AVERROR_ENCODER_NOT_FOUND);
    step = "avformat_new_stream";
    impl->videoStream = avformat_new_stream(impl->format, nullptr);
    impl->video = avcodec_alloc_context3(videoCodec);
    if (!impl->videoStream || !impl->video)
        return fail(AVERROR(ENOMEM));
    AVCodecContext* v = impl->video;
    v->width = settings.width;
    v->height = settings.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame lets a frame index serve directly as its time: at 30 frames per second,
    // index 45 is 1.5 seconds.
    v->time_base = AVRational{1, settings.framesPerSecond};
    v->framerate = AVRational{settings.framesPerSecond, 1};
    v->bit_rate = settings.videoBitRate;
    v->max_b_frames = 0;
    v->level = 30;
    v->thread_count = 0; // as many as the encoder sees fit
    // The conversion from RGB uses BT.601 coefficients over the limited range; say so in the stream.
    v->colorspace = AVCOL_SPC_SMPTE170M;
    v->color_primaries = AVCOL_PRI_SMPTE170M;
    v->color_trc = AVCOL_TRC_SMPTE170M;
    v->color_range = AVCOL_RANGE_MPEG;
    // Such containers keep the codec's setup data in the file header, not in the packets. The flag
    // must be set before the encoder is opened.
    if (impl->format->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    step = "av_opt_set(profile)";
    // The profile is a private option of the encoder and counts only if set before avcodec_open2.
    rc = av_opt_set(v->priv_data, "profile", "baseline", 0);
    if (rc < 0)
        return fail(rc);
    step = "avcodec_open2(video)";
    rc = avcodec_open2(v, videoCodec, nullptr);
    if (rc < 0)
        return fail(rc);
    step = "avcodec_parameters_from_context(video)";
    // Must follow the opening of the encoder, which produces the setup data copied here.
    rc = avcodec_parameters_from_context(impl->videoStream->codecpar, v);
    if (rc < 0)
        return fail(rc);
    impl->videoStream->time_base = v->time_base;
    impl->videoStream->avg_frame_rate = v->framerate;

    if (settings.audioSampleRate > 0) {
        step = "avcodec_find_encoder_by_name(aac)";
        const AVCodec* audioCodec = avcodec_find_encoder_by_name(kAudioEncoder);
        if (!audioCodec)
            return fail(AVERROR_ENCODER_NOT_FOUND);
        step = "avformat_new_stream";
        impl->audioStream = avformat_new_stream(impl->format, nullptr);
        impl->audio = avcodec_alloc_context3(audioCodec);
        if (!impl->audioStream || !impl->audio)
            return fail(AVERROR(ENOMEM));
        AVCodecContext* a = impl->audio;
        // Planar float, one plane per channel, the same layout as pendingAudio, so drainAudio()
        // can copy plane by plane.
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = settings.audioSampleRate;
        av_channel_layout_default(&a->ch_layout, settings.audioChannels);
        a->bit_rate = settings.audioBitRate;
        a->time_base = AVRational{1, settings.audioSampleRate};
        if (impl->format->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        step = "avcodec_open2(audio)";
        rc = avcodec_open2(a, audioCodec, nullptr);
        if (rc < 0)
            return fail(rc);
        step = "avcodec_parameters_from_context(audio)";
        rc = avcodec_parameters_from_context(impl->audioStream->codecpar, a);
        if (rc < 0)
            return fail(rc);
        impl->audioStream->time_base = a->time_base;
        impl->pendingAudio.assign(settings.audioChannels, {});

        step = "av_frame_get_buffer(audio)";
        impl->audioFrame = av_frame_alloc();
        if (!impl->audioFrame)
            return fail(AVERROR(ENOMEM));
        impl->audioFrame->format = a->sample_fmt;
        impl->audioFrame->sample_rate = a->sample_rate;
        // An encoder that takes frames of any size reports 0; 1024 is then the chunk size.
        impl->audioFrame->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
        rc = av_channel_layout_copy(&impl->audioFrame->ch_layout, &a->ch_layout);
        if (rc >= 0)
            rc = av_frame_get_buffer(impl->audioFrame, 0);
        if (rc < 0)
            return fail(rc);
    }

    step = "av_frame_get_buffer(video)";
    impl->videoFrame = av_frame_alloc();
    impl->packet = av_packet_alloc();
    if (!impl->videoFrame || !impl->packet)
        return fail(AVERROR(ENOMEM));
    impl->videoFrame->format = v->pix_fmt;
    impl->videoFrame->width = v->width;
    impl->videoFrame->height = v->height;
    rc = av_frame_get_buffer(impl->videoFrame, 0);
    if (rc < 0)
        return fail(rc);

    step = "avio_open";
    // The library opens by name: it gets one for the file made here as the user's own, so that a link or a
    // second name at path is never written through.
    const int fd = ffmpegOpenOwnFile(path);
    if (fd < 0)
        return fail(AVERROR(errno));
    // Set before avio_open, so that a failure there also removes the file just made.
    impl->fileOpened = true;
    // The name goes through fd, so fd may be closed only after this call, which opens a descriptor
    // of its own.
    rc = avio_open(&impl->format->pb, ffmpegFileUrl(fd).c_str(), AVIO_FLAG_WRITE);
    ::close(fd);
    if (rc < 0)
        return fail(rc);

    AVDictionary* options = nullptr;
    if (settings.optimizeForNetworkUse) {
        step = "av_dict_set(movflags)";
        // Makes the muxer move the index to the front when the trailer is written, so playback can
        // start before the whole file has arrived.
        rc = av_dict_set(&options, "movflags", "+faststart", 0);
        if (rc < 0)
            return fail(rc);
    }
    step = "avformat_write_header";
    rc = avformat_write_header(impl->format, &options);
    av_dict_free(&options);
    if (rc < 0)
        return fail(rc);
    if (impl->format->pb->error < 0)
        return fail(impl->format->pb->error);

    m_impl = std::move(impl);
    return true;
}

bool FFmpegVideoWriter::appendFrame(const std::uint8_t* pixels, int stride, PixelFormat format,
                                    std::int64_t frameIndex) {
    if (!m_impl) {
        // After a failure has cancelled the writer, later calls keep reporting that first error
        // instead of replacing it.
        if (!m_error)
            m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "the writer is not open"};
        return false;
    }
    Impl& impl = *m_impl;
    // A row needs four bytes per pixel, so 640 pixels need a stride of at least 2560. Indices may
    // skip, as from 0 to 3, but never repeat or go back; a bad call ends the whole video.
    if (!pixels || stride < impl.settings.width * 4 || frameIndex <= impl.lastFrameIndex) {
        m_error =
            Error{VideoWriter::kErrorDomain, AVERROR(EINVAL),
                  !pixels || stride < impl.settings.width * 4 ? "invalid frame pixels" : "frame times must increase"};
        cancel();
        return false;
    }
    std::string step = "sws_getCachedContext";
    // On little-endian machines Cairo's ARGB32 words are B, G, R, A in memory.
    const AVPixelFormat source = format == PixelFormat::RGBA ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
    // Reuses the scaler while the pixel format stays the same and rebuilds it when a caller
    // switches. The size never changes, only the colour layout.
    impl.scaler =
        sws_getCachedContext(impl.scaler, impl.settings.width, impl.settings.height, source, impl.settings.width,
                             impl.settings.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    int rc = impl.scaler ? 0 : AVERROR(ENOMEM);
    if (rc == 0) {
        step = "av_frame_make_writable";
        // The encoder may still refer to the last picture's buffer, which must not be overwritten.
        rc = av_frame_make_writable(impl.videoFrame);
    }
    if (rc == 0) {
        step = "sws_scale";
        const std::uint8_t* planes[1] = {pixels};
        const int strides[1] = {stride};
        const int rows = sws_scale(impl.scaler, planes, strides, 0, impl.settings.height, impl.videoFrame->data,
                                   impl.videoFrame->linesize);
        rc = rows == impl.settings.height ? 0 : AVERROR_EXTERNAL;
    }
    if (rc == 0) {
        impl.videoFrame->pts = frameIndex;
        rc = encodeAndWrite(impl.format, impl.video, impl.videoStream, impl.packet, impl.videoFrame, step);
    }
    if (rc < 0) {
        m_error = makeError(step, rc);
        cancel();
        return false;
    }
    impl.lastFrameIndex = frameIndex;
    ++impl.framesWritten;
    return true;
}

bool FFmpegVideoWriter::appendAudio(const std::int16_t* samples, std::size_t frameCount) {
    if (!m_impl) {
        if (!m_error)
            m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "the writer is not open"};
        return false;
    }
    Impl& impl = *m_impl;
    // Sound sent to a video opened without a sound track is an error that discards the video, not
    // a call that is ignored.
    if (!impl.audio) {
        m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "the video has no sound track"};
        cancel();
        return false;
    }
    // Checked before the pointer, so an empty call succeeds even with null samples.
    if (frameCount == 0)
        return true;
    if (!samples) {
        m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "invalid sound samples"};
        cancel();
        return false;
    }
    const std::size_t channels = impl.pendingAudio.size();
    for (std::size_t c = 0; c < channels; ++c) {
        auto& plane = impl.pendingAudio[c];
        plane.reserve(plane.size() + frameCount);
        // Splits interleaved samples into planes and scales them to floats: in stereo, channel 1
        // takes samples 1, 3, 5, and 16384 becomes 0.5, -32768 becomes -1.
        for (std::size_t i = 0; i < frameCount; ++i)
            plane.push_back(samples[i * channels + c] / 32768.0f);
    }
    impl.audioFramesWritten += static_cast<std::int64_t>(frameCount);
    std::string step;
    const int rc = impl.drainAudio(false, step);
    if (rc < 0) {
        m_error = makeError(step, rc);
        cancel();
        return false;
    }
    return true;
}

bool FFmpegVideoWriter::finish() {
    if (!m_impl) {
        if (!m_error)
            m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "the writer is not open"};
        return false;
    }
    Impl& impl = *m_impl;
    // Sound alone does not make a video: without a picture the file is removed and the call fails.
    if (impl.framesWritten == 0) {
        m_error = Error{VideoWriter::kErrorDomain, AVERROR(EINVAL), "no frame was written"};
        cancel();
        return false;
    }
    std::string step;
    int rc = 0;
    if (impl.audio) {
        // First the samples still waiting, then the null frame that ends the encoder; after that
        // null it accepts no more sound.
        rc = impl.drainAudio(true, step);
        if (rc == 0)
            rc = encodeAndWrite(impl.format, impl.audio, impl.audioStream, impl.packet, nullptr, step);
    }
    if (rc == 0)
        rc = encodeAndWrite(impl.format, impl.video, impl.videoStream, impl.packet, nullptr, step);
    if (rc == 0) {
        step = "av_write_trailer";
        // Only after both encoders are empty, since the trailer completes the index of all packets
        // written.
        rc = av_write_trailer(impl.format);
    }
    if (rc == 0 && impl.format->pb->error < 0)
        rc = impl.format->pb->error;
    if (rc == 0) {
        // Closing flushes the last buffered bytes: a full disk can show only here.
        step = "avio_closep";
        rc = avio_closep(&impl.format->pb);
        // Cleared even if closing failed, as the output is gone either way; cancel() below still
        // removes the file by its path.
        impl.fileOpened = false;
    }
    if (rc < 0) {
        m_error = makeError(step, rc);
        cancel();
        return false;
    }
    // Frees the writer without removing the output, unlike cancel(): this is the one way the file
    // is kept.
    m_impl.reset();
    return true;
}

void FFmpegVideoWriter::cancel() {
    if (!m_impl)
        return;
    // Copied because the path is freed with Impl, which goes first so that the file is closed
    // before it is removed. m_error is left as it was, for the caller to read.
    const std::string path = m_impl->path;
    m_impl.reset();
    removeOutput(path);
}

} // namespace pf

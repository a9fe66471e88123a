#include "Platform/Media/VideoPlayer.h"

#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioQueue.h"
#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/WeakSubscription.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Net/ServiceUrl.h"

namespace pf {

// Named, not anonymous: the private class below keeps these as members.
namespace video_player_parts {

constexpr std::size_t kMaxFrames = 24;  // decoded pictures kept ahead
constexpr double kMaxAudioAhead = 4.0;  // seconds of decoded sound kept ahead
constexpr double kWaitForDecoder = 5.0; // real seconds the main thread waits under a manual clock
// A picture counts as due this close before its time: the clock and media times round apart by less.
constexpr double kPictureTimeTolerance = 1e-6;
constexpr std::uint32_t kAudioBufferFrames = 1024;

std::atomic<double> s_openingDeadline{VideoPlayer::kDefaultOpeningDeadline};
std::atomic<std::int64_t> s_maxMediaBytes{VideoPlayer::kDefaultMaxMediaBytes};

std::string notOpenedIn(const std::string& url, double seconds) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    return url + " showed no picture within " + limit + " s";
}

struct Frame {
    double time;
    std::shared_ptr<Image> picture;
};

// The host of an http(s) URL ("[::1]" without its brackets); empty when there is none.
std::string hostOfUrl(const std::string& url) {
    const size_t begin = url.find("://");
    if (begin == std::string::npos)
        return {};
    std::string authority = url.substr(begin + 3, url.find_first_of("/?#", begin + 3) - (begin + 3));
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[')
        return authority.substr(1, authority.find(']') - 1);
    return authority.substr(0, authority.find(':'));
}

// One name lookup made ahead of FFmpeg's, on a thread left to end alone.
struct HostLookup {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false; // the player went
};

} // namespace video_player_parts
using namespace video_player_parts;

// State shared by the main thread, the worker and the audio queue's thread; `mutex` guards the
// decoded data and the worker's requests, the rest is the main thread's.
struct VideoPlayer::Impl : std::enable_shared_from_this<VideoPlayer::Impl> {
    std::string url;
    bool remoteOnly = false;
    VideoPlayer* owner = nullptr; // main thread; null once the player is gone

    // Main thread.
    VideoPlayerStatus status = VideoPlayerStatus::Unknown;
    std::optional<Error> error;
    std::optional<Error> errorLogEntry;
    bool breakLogged = false; // the error-log entry of the current read went out
    double duration = 0;
    Size naturalSize;
    bool hasVideo = false, hasAudio = false;
    float rate = 0;
    double anchorMedia = 0, anchorClock = 0; // media time = anchorMedia + (clock - anchorClock) * rate
    float volume = 1;
    bool likelyToKeepUp = false, bufferEmpty = true;
    bool ended = false;
    std::shared_ptr<Image> picture;
    double pictureTime = -1;
    RunLoop::TimerId tick = 0;
    RunLoop::TimerId pictureTick = 0; // the next picture's own time, where it falls between two ticks
    std::uint64_t nextObserverId = 1;
    std::map<std::uint64_t, std::function<void(VideoPlayer&, VideoPlayerEvent)>> observers;
    struct TimeObserver {
        double interval;
        double next;
        std::function<void(double)> fn;
    };
    std::map<std::uint64_t, TimeObserver> timeObservers;
    std::function<void(bool)> seekCompletion;
    bool seekPending = false;
    double seekTarget = 0;
    bool seekForward = true;
    bool hasPlayed = false;
    VideoPlaybackState playbackState = VideoPlaybackState::Stopped;
    std::map<std::uint64_t, std::function<void(VideoPlaybackState)>> stateObservers;
    std::unique_ptr<AudioOutputQueue> queue;
    AudioStreamDescription audioFormat;

    // Shared under mutex.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Frame> frames;
    std::deque<std::int16_t> audio; // interleaved
    bool eof = false;
    bool stop = false;
    bool hasSeekRequest = false;
    double requestedSeek = 0;
    std::uint64_t seekGeneration = 0;      // grows with each seek the worker carried out
    std::uint64_t requestedGeneration = 0; // the seek the main thread waits for
    bool readError = false;
    std::string readErrorText;
    double wantedTime = 0;     // the media time the main thread shows next
    bool soundConsumed = true; // an output queue takes the sound (else it is not kept)
    int audioChannels = 0, audioRate = 0;
    std::shared_ptr<HostLookup> lookup; // the one in progress
    std::thread worker;

    double clockNow() const { return RunLoop::main().now(); }
    double mediaTime() const {
        if (rate == 0)
            return anchorMedia;
        return anchorMedia + (clockNow() - anchorClock) * rate;
    }
    void reanchor(double media) {
        anchorMedia = media;
        anchorClock = clockNow();
    }
    double frameInterval() const { return 1.0 / 30; }

    void emit(VideoPlayerEvent event) {
        if (!owner)
            return;
        auto copy = observers;
        for (auto& [id, fn] : copy)
            if (owner && observers.count(id))
                fn(*owner, event);
    }
    VideoPlaybackState currentPlaybackState() const {
        if (seekPending)
            return seekForward ? VideoPlaybackState::SeekingForward : VideoPlaybackState::SeekingBackward;
        if (rate != 0)
            return VideoPlaybackState::Playing;
        return ended || !hasPlayed ? VideoPlaybackState::Stopped : VideoPlaybackState::Paused;
    }
    void updatePlaybackState() {
        const VideoPlaybackState now = currentPlaybackState();
        if (now == playbackState || !owner)
            return;
        playbackState = now;
        auto copy = stateObservers;
        for (auto& [id, fn] : copy)
            if (owner && stateObservers.count(id))
                fn(now);
    }
    void fireTimeObservers(bool always) {
        const double t = mediaTime();
        auto copy = timeObservers;
        for (auto& [id, o] : copy) {
            if (!timeObservers.count(id))
                continue;
            if (always || t + 1e-9 >= o.next) {
                timeObservers[id].next = (std::floor(t / o.interval + 1e-9) + 1) * o.interval;
                o.fn(t);
            }
        }
    }

    // Worker thread.
    void run();
    bool awaitHostLookup(const std::string& source, std::chrono::steady_clock::time_point deadline);
    // Audio queue thread.
    void fillAudio(AudioOutputQueue* q, AudioQueueBuffer* buffer);

    // Main thread.
    void startTicking();
    void stopTicking();
    void onTick(bool pictureOnly = false);
    void showNextPictureAt(std::optional<double> upcoming);
    void setBuffer(bool keepUp, bool empty) {
        if (keepUp == likelyToKeepUp && empty == bufferEmpty)
            return;
        // Running dry while playing is a stall; the first pictures and a seek's wait are not.
        const bool stalled = empty && !bufferEmpty && rate != 0 && !seekPending;
        likelyToKeepUp = keepUp;
        bufferEmpty = empty;
        emit(VideoPlayerEvent::BufferChanged);
        if (stalled && owner)
            emit(VideoPlayerEvent::PlaybackStalled);
    }
    void applyRate(float r);
    void opened(bool ok, const std::string& message, double dur, Size size, bool video, int channels, int sampleRate);
};

// ---- Worker ---------------------------------------------------------------------------------------

namespace {

// Takes the decoder's pictures and sound into the player's queues, on the worker thread.
class Intake final : public VideoDecoderEngine::Sink {
public:
    explicit Intake(VideoPlayer::Impl& player) : m_player(player) {}

    void picture(double t, int width, int height, std::vector<std::uint8_t> bgra) override {
        auto image = Image::fromPixels(width, height, std::move(bgra));
        // Before a seek's target only the last picture counts: it is the one shown at the target.
        if (t < m_discardBefore - 1e-6) {
            m_held = Frame{m_discardBefore, std::move(image)};
            return;
        }
        std::unique_lock lock(m_player.mutex);
        if (m_held && t > m_discardBefore + 1e-6)
            m_player.frames.push_back(std::move(*m_held));
        m_held.reset();
        m_discardBefore = -1;
        m_player.frames.push_back({t, std::move(image)});
        m_player.cv.notify_all();
    }

    void sound(double t, const std::int16_t* samples, std::size_t count) override {
        const int channels = m_player.audioChannels;
        std::size_t skip = 0;
        if (t >= 0 && t < m_discardBefore)
            skip = std::min<std::size_t>(count, std::size_t((m_discardBefore - t) * m_player.audioRate));
        std::unique_lock lock(m_player.mutex);
        if (!m_player.soundConsumed)
            return;
        m_player.audio.insert(m_player.audio.end(), samples + skip * channels, samples + count * channels);
        m_player.cv.notify_all();
    }

    // After a seek, what lies before `seconds` is dropped.
    void restartAt(double seconds) {
        m_discardBefore = seconds;
        m_held.reset();
    }
    // At the end the held picture is the last one (the caller holds the player's mutex).
    void endReached() {
        if (m_held)
            m_player.frames.push_back(std::move(*m_held));
        m_held.reset();
    }

private:
    VideoPlayer::Impl& m_player;
    double m_discardBefore = 0;
    std::optional<Frame> m_held;
};

} // namespace

namespace {
// What FFmpeg opens, and the protocols it may use for it: remote media over http(s) only (the
// streams it names as well), a local file as a file, so no name reaches FFmpeg's other protocols
// (concat:, pipe:, subfile: ...).
bool openable(const std::string& url, bool remoteOnly, std::string& source, std::string& protocols) {
    std::string scheme;
    if (const size_t colon = url.find(':'); colon != std::string::npos) {
        scheme = url.substr(0, colon);
        const bool valid = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                           std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                               return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                           });
        if (!valid)
            scheme.clear();
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    if (scheme == "http" || scheme == "https") {
        source = url;
        protocols = "http,https,tcp,tls";
        return true;
    }
    if (remoteOnly)
        return false;
    std::string path;
    if (scheme == "file" && url.compare(0, 7, "file://") == 0)
        path = url.substr(7);
    else if (scheme.empty())
        path = url;
    else
        return false;
    if (path.empty() || path.front() != '/')
        return false;
    source = "file:" + path;
    protocols = "file";
    return true;
}
} // namespace

// FFmpeg looks a host up with a call its interrupt callback cannot end, so a lookup the network never
// answers would hold this worker, and the player's end that joins it, for the resolver's time-outs
// (minutes). The name is looked up first on a thread of its own, left to end alone; the worker waits
// for it only while the player lives and the opening has time. False when it did not answer in time.
bool VideoPlayer::Impl::awaitHostLookup(const std::string& source, std::chrono::steady_clock::time_point deadline) {
    const std::string host = hostOfUrl(source);
    if (host.empty())
        return true;
    auto pending = std::make_shared<HostLookup>();
    {
        std::lock_guard lock(mutex);
        if (stop)
            return false;
        lookup = pending;
    }
    std::thread([pending, host] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0)
            ::freeaddrinfo(found);
        std::lock_guard lock(pending->mutex);
        pending->done = true;
        pending->cv.notify_all();
    }).detach();
    std::unique_lock lock(pending->mutex);
    pending->cv.wait_until(lock, deadline, [&] { return pending->done || pending->abandoned; });
    return pending->done;
}

void VideoPlayer::Impl::run() {
    std::weak_ptr<Impl> weak = weak_from_this();
    std::unique_ptr<VideoDecoderEngine> decoder;
    Intake intake(*this);
    {
        // Counted since create(): a run on virtual time waits for the answer, even when it looks
        // before this thread has started.
        const BackgroundWork::Scope opening{BackgroundWork::Scope::Begun{}};
        std::string source, protocols, failure;
        std::string problem;
        if (!openable(url, remoteOnly, source, protocols))
            failure = "not a playable address: " + url;
        // FFmpeg opens a local file by its name: a pipe or a device would hold or flood its reads.
        else if (protocols == "file" &&
                 !fileIsReadable(source.substr(5), std::size_t(VideoPlayer::maxMediaBytes()), &problem))
            failure = "cannot read " + source.substr(5) + ": " + problem;
        std::optional<Error> why;
        MediaModule* media = failure.empty() ? MediaModule::shared(&why) : nullptr;
        const double allowed = VideoPlayer::openingDeadline();
        if (media) {
            decoder = media->newVideoDecoder();
            decoder->setMaxBytes(VideoPlayer::maxMediaBytes());
            const auto deadline =
                std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(allowed));
            decoder->setDeadline(deadline);
            if (protocols != "file" && !awaitHostLookup(source, deadline)) {
                failure = notOpenedIn(url, allowed);
                decoder.reset();
            } else if (!decoder->open(source, protocols, tlsTrustFile())) {
                failure = decoder->errorText() == "timed out" ? notOpenedIn(url, allowed) : decoder->errorText();
                decoder.reset();
            }
        } else if (failure.empty()) {
            failure = why->message;
        }
        if (!decoder) {
            RunLoop::main().post([weak, failure] {
                if (auto self = weak.lock())
                    self->opened(false, failure, 0, {}, false, 0, 0);
            });
            return;
        }
        const double dur = decoder->duration();
        const Size size{double(decoder->width()), double(decoder->height())};
        const bool hasPictures = decoder->hasVideo();
        const int channels = decoder->channels(), rate = decoder->sampleRate();
        {
            std::lock_guard lock(mutex);
            audioChannels = channels;
            audioRate = rate;
        }
        // The first picture belongs to the opening, and to its deadline.
        std::optional<VideoDecoderEngine::Step> early;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stop || (hasPictures ? !frames.empty() : !audio.empty() || channels == 0))
                    break;
            }
            const auto step = decoder->step(intake);
            if (step != VideoDecoderEngine::Step::More) {
                early = step;
                break;
            }
        }
        if (early == VideoDecoderEngine::Step::Failed) {
            const std::string why =
                decoder->errorText() == "timed out" ? notOpenedIn(url, allowed) : decoder->errorText();
            RunLoop::main().post([weak, why] {
                if (auto self = weak.lock())
                    self->opened(false, why, 0, {}, false, 0, 0);
            });
            return;
        }
        if (early) {
            std::lock_guard lock(mutex);
            intake.endReached();
            eof = true;
        }
        decoder->setDeadline(std::chrono::steady_clock::time_point::max());
        RunLoop::main().post([weak, dur, size, hasPictures, channels, rate] {
            if (auto self = weak.lock())
                self->opened(true, "", dur, size, hasPictures, channels, rate);
        });
    }

    const bool video = decoder->hasVideo(), sound = decoder->channels() > 0;
    auto audioSeconds = [&] { return audioRate ? double(audio.size()) / audioChannels / audioRate : 0.0; };
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // Wait while enough is decoded ahead; a starving side lets the other run over its bound,
            // since the file interleaves them.
            cv.wait(lock, [&] {
                if (stop || hasSeekRequest)
                    return true;
                if (eof)
                    return false;
                const bool videoHungry = video && (frames.empty() || frames.back().time <= wantedTime);
                const bool audioHungry = sound && audioSeconds() < 0.5;
                return videoHungry || audioHungry ||
                       ((!video || frames.size() < kMaxFrames) && (!sound || audioSeconds() < kMaxAudioAhead));
            });
            if (stop)
                break;
            if (hasSeekRequest) {
                hasSeekRequest = false;
                const double target = requestedSeek;
                intake.restartAt(target);
                frames.clear();
                audio.clear();
                eof = false;
                readError = false;
                lock.unlock();
                decoder->seek(target);
                lock.lock();
                ++seekGeneration;
                cv.notify_all();
                continue;
            }
        }
        const VideoDecoderEngine::Step step = decoder->step(intake);
        if (step == VideoDecoderEngine::Step::More)
            continue;
        std::lock_guard lock(mutex);
        intake.endReached();
        eof = true;
        if (step == VideoDecoderEngine::Step::Failed) {
            readError = true;
            readErrorText = decoder->errorText();
        }
        cv.notify_all();
    }
}

// ---- Sound ----------------------------------------------------------------------------------------

void VideoPlayer::Impl::fillAudio(AudioOutputQueue* q, AudioQueueBuffer* buffer) {
    auto* out = static_cast<std::int16_t*>(buffer->mAudioData);
    const std::size_t wanted = buffer->mAudioDataBytesCapacity / sizeof(std::int16_t);
    std::size_t got = 0;
    {
        std::unique_lock lock(mutex);
        // On virtual time the sound waits for the decoder as the pictures do; on the system clock a
        // late decoder gives silence.
        if (RunLoop::main().manualClock())
            cv.wait_for(lock, std::chrono::duration<double>(kWaitForDecoder),
                        [&] { return stop || eof || audio.size() >= wanted || hasSeekRequest; });
        got = std::min(wanted, audio.size());
        std::copy(audio.begin(), audio.begin() + got, out);
        audio.erase(audio.begin(), audio.begin() + got);
        cv.notify_all();
    }
    std::fill(out + got, out + wanted, std::int16_t(0));
    buffer->mAudioDataByteSize = std::uint32_t(wanted * sizeof(std::int16_t));
    q->enqueueBuffer(buffer);
}

// ---- Main thread ----------------------------------------------------------------------------------

void VideoPlayer::Impl::opened(bool ok, const std::string& message, double dur, Size size, bool video, int channels,
                               int sampleRate) {
    if (!ok) {
        status = VideoPlayerStatus::Failed;
        error = Error{kErrorDomain, kErrorOpening, message};
        emit(VideoPlayerEvent::StatusChanged);
        return;
    }
    duration = dur;
    naturalSize = size;
    hasVideo = video;
    hasAudio = channels > 0;
    if (hasAudio) {
        audioFormat = AudioStreamDescription::linearPCM16(sampleRate, channels);
        auto callback = [](void* user, AudioOutputQueue* q, AudioQueueBuffer* b) {
            static_cast<Impl*>(user)->fillAudio(q, b);
        };
        if (AudioOutputQueue::create(audioFormat, callback, this, queue) != 0) {
            Log::error("VideoPlayer: no sound output; playing without sound");
            queue.reset();
            std::lock_guard lock(mutex);
            soundConsumed = false;
            audio.clear();
        } else {
            for (int i = 0; i < 3; ++i) {
                AudioQueueBuffer* b = nullptr;
                if (queue->allocateBuffer(kAudioBufferFrames * channels * sizeof(std::int16_t), &b) == 0)
                    fillAudio(queue.get(), b);
            }
            queue->setVolume(volume);
        }
    }
    status = VideoPlayerStatus::ReadyToPlay;
    emit(VideoPlayerEvent::StatusChanged);
    // The first picture shows before playback starts.
    onTick();
    if (rate != 0)
        applyRate(rate);
    else if (seekPending || bufferEmpty)
        startTicking(); // until the seek is done or the first pictures are in
}

void VideoPlayer::Impl::startTicking() {
    if (tick)
        return;
    std::weak_ptr<Impl> weak = weak_from_this();
    tick = RunLoop::main().schedule(
        frameInterval(),
        [weak] {
            if (auto self = weak.lock())
                self->onTick();
        },
        frameInterval());
}

void VideoPlayer::Impl::stopTicking() {
    if (tick)
        RunLoop::main().cancel(tick);
    tick = 0;
    showNextPictureAt(std::nullopt);
}

// The ticks keep their own pace (observers, the end, the buffer); a picture of another frame rate would
// otherwise show at the first tick after its time, up to a tick late. Due a hair before its time, within
// the tolerance a picture's time is taken with, so the clock's rounding never puts it after that time.
void VideoPlayer::Impl::showNextPictureAt(std::optional<double> upcoming) {
    if (pictureTick)
        RunLoop::main().cancel(pictureTick);
    pictureTick = 0;
    if (!upcoming || rate <= 0 || seekPending)
        return;
    const double delay = std::max(0.0, (*upcoming - kPictureTimeTolerance / 2 - mediaTime()) / rate);
    std::weak_ptr<Impl> weak = weak_from_this();
    pictureTick = RunLoop::main().schedule(delay, [weak] {
        if (auto self = weak.lock()) {
            self->pictureTick = 0;
            self->onTick(true);
        }
    });
}

void VideoPlayer::Impl::applyRate(float r) {
    const double now = mediaTime();
    rate = r;
    reanchor(now);
    if (status != VideoPlayerStatus::ReadyToPlay)
        return;
    if (r != 0) {
        ended = false;
        startTicking();
        if (queue)
            queue->setVolume(r == 1 ? volume : 0);
        if (queue)
            queue->start();
    } else {
        if (!bufferEmpty)
            stopTicking();
        if (queue)
            queue->pause();
    }
    fireTimeObservers(true);
}

void VideoPlayer::Impl::onTick(bool pictureOnly) {
    if (status != VideoPlayerStatus::ReadyToPlay)
        return;
    double t = mediaTime();
    if (duration > 0 && t > duration)
        t = duration;
    std::shared_ptr<Image> next;
    double nextTime = pictureTime;
    bool atEnd = false, failed = false, starving = false;
    std::string failure;
    std::optional<double> upcoming;
    {
        std::unique_lock lock(mutex);
        auto decided = [&] {
            if (seekGeneration < requestedGeneration)
                return false;
            if (eof || !hasVideo)
                return true;
            return !frames.empty() && frames.back().time > t + kPictureTimeTolerance;
        };
        wantedTime = t;
        cv.notify_all();
        // Under a manual clock the picture for this time must be known before time moves on.
        if (RunLoop::main().manualClock())
            cv.wait_for(lock, std::chrono::duration<double>(kWaitForDecoder), decided);
        if (seekGeneration >= requestedGeneration) {
            // Judged before this time's picture is taken: a decoder just one picture ahead is not late.
            starving = !decided();
            while (!frames.empty() && frames.front().time <= t + kPictureTimeTolerance) {
                next = frames.front().picture;
                nextTime = frames.front().time;
                frames.pop_front();
            }
            if (!frames.empty())
                upcoming = frames.front().time;
            cv.notify_all();
            atEnd = eof && frames.empty() && (!hasAudio || audio.empty() || !queue || rate != 1);
            failed = eof && readError;
            failure = readErrorText;
        } else {
            starving = true;
        }
    }
    if (next) {
        picture = next;
        pictureTime = nextTime;
        emit(VideoPlayerEvent::PictureChanged);
        if (!owner)
            return;
    }
    showNextPictureAt(upcoming);
    if (pictureOnly)
        return;
    // Logged when the reader breaks off, though the pictures before the break still play.
    if (failed && !breakLogged) {
        breakLogged = true;
        errorLogEntry = Error{kErrorDomain, kErrorStreamBrokeOff, failure};
        emit(VideoPlayerEvent::NewErrorLogEntry);
        if (!owner)
            return;
    }
    if (seekPending && !starving) {
        seekPending = false;
        reanchor(seekTarget);
        fireTimeObservers(true);
        if (auto done = std::move(seekCompletion)) {
            seekCompletion = nullptr;
            done(true);
        }
        updatePlaybackState();
    }
    // On the system clock a starving decoder holds media time where it is (a stall).
    if (starving && rate != 0 && !RunLoop::main().manualClock())
        reanchor(std::max(pictureTime, anchorMedia));
    setBuffer(!starving || atEnd, starving && !atEnd);
    if (rate == 0) {
        // A paused player keeps looking until its buffer has filled again, so its owner hears of it.
        if (!seekPending && !bufferEmpty)
            stopTicking();
        return;
    }
    fireTimeObservers(false);
    // Media that broke off ends where its pictures end, not at the length it announced.
    const double end = duration > 0 && !failed ? duration : pictureTime;
    if (atEnd && t + 1e-6 >= end) {
        ended = true;
        rate = 0;
        reanchor(end);
        stopTicking();
        if (queue)
            queue->pause();
        fireTimeObservers(true);
        emit(VideoPlayerEvent::RateChanged);
        if (failed) {
            error = Error{kErrorDomain, kErrorFailedToPlayToEnd, failure};
            emit(VideoPlayerEvent::FailedToPlayToEnd);
        } else {
            emit(VideoPlayerEvent::PlayedToEnd);
        }
        updatePlaybackState();
    }
}

// ---- Interface ------------------------------------------------------------------------------------

VideoPlayer::VideoPlayer() : m_impl(std::make_shared<Impl>()) {}

double VideoPlayer::openingDeadline() {
    return s_openingDeadline.load();
}
void VideoPlayer::setOpeningDeadline(double seconds) {
    s_openingDeadline = seconds;
}
std::int64_t VideoPlayer::maxMediaBytes() {
    return s_maxMediaBytes.load();
}
void VideoPlayer::setMaxMediaBytes(std::int64_t bytes) {
    s_maxMediaBytes = bytes;
}

std::shared_ptr<VideoPlayer> VideoPlayer::createRemote(const std::string& url) {
    return make(url, true);
}

std::shared_ptr<VideoPlayer> VideoPlayer::create(const std::string& urlOrPath) {
    return make(urlOrPath, false);
}

std::shared_ptr<VideoPlayer> VideoPlayer::make(const std::string& urlOrPath, bool remoteOnly) {
    std::shared_ptr<VideoPlayer> player(new VideoPlayer());
    player->m_impl->url = urlOrPath;
    player->m_impl->remoteOnly = remoteOnly;
    player->m_impl->owner = player.get();
    auto impl = player->m_impl;
    BackgroundWork::begin(); // the opening, ended by the worker once its answer is posted
    try {
        impl->worker = std::thread([impl] { impl->run(); });
    } catch (...) {
        BackgroundWork::end();
        throw;
    }
    return player;
}

VideoPlayer::~VideoPlayer() {
    m_impl->owner = nullptr;
    m_impl->stopTicking();
    std::shared_ptr<HostLookup> lookup;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stop = true;
        m_impl->cv.notify_all();
        lookup = m_impl->lookup;
    }
    if (lookup) {
        std::lock_guard lock(lookup->mutex);
        lookup->abandoned = true;
        lookup->cv.notify_all();
    }
    m_impl->queue.reset(); // waits for a callback in progress
    if (m_impl->worker.joinable())
        m_impl->worker.join();
}

const std::string& VideoPlayer::url() const {
    return m_impl->url;
}
VideoPlayerStatus VideoPlayer::status() const {
    return m_impl->status;
}
const std::optional<Error>& VideoPlayer::error() const {
    return m_impl->error;
}
double VideoPlayer::duration() const {
    return m_impl->duration;
}
Size VideoPlayer::naturalSize() const {
    return m_impl->naturalSize;
}
bool VideoPlayer::hasVideo() const {
    return m_impl->hasVideo;
}
bool VideoPlayer::hasAudio() const {
    return m_impl->hasAudio;
}
float VideoPlayer::rate() const {
    return m_impl->rate;
}
float VideoPlayer::volume() const {
    return m_impl->volume;
}
bool VideoPlayer::isPlaybackLikelyToKeepUp() const {
    return m_impl->likelyToKeepUp;
}
bool VideoPlayer::isPlaybackBufferEmpty() const {
    return m_impl->bufferEmpty;
}
const std::optional<Error>& VideoPlayer::lastErrorLogEntry() const {
    return m_impl->errorLogEntry;
}
std::shared_ptr<Image> VideoPlayer::currentPicture() const {
    return m_impl->picture;
}

void VideoPlayer::setRate(float rate) {
    rate = std::max(0.0f, rate);
    if (rate == m_impl->rate)
        return;
    // Playing again after the end starts from the beginning.
    if (rate != 0 && m_impl->ended)
        seekToTime(0);
    m_impl->applyRate(rate);
    if (rate != 0)
        m_impl->hasPlayed = true;
    m_impl->emit(VideoPlayerEvent::RateChanged);
    m_impl->updatePlaybackState();
}

double VideoPlayer::currentTime() const {
    const double t = m_impl->seekPending ? m_impl->seekTarget : m_impl->mediaTime();
    return m_impl->duration > 0 ? std::min(t, m_impl->duration) : t;
}

void VideoPlayer::seekToTime(double seconds, std::function<void(bool)> completion) {
    auto& impl = *m_impl;
    seconds = std::max(0.0, impl.duration > 0 ? std::min(seconds, impl.duration) : seconds);
    impl.seekForward = seconds >= currentTime();
    if (auto previous = std::move(impl.seekCompletion)) {
        impl.seekCompletion = nullptr;
        previous(false);
    }
    impl.seekCompletion = std::move(completion);
    impl.seekPending = true;
    impl.seekTarget = seconds;
    impl.ended = false;
    impl.breakLogged = false; // the worker reads again from the new place
    impl.reanchor(seconds);
    {
        std::lock_guard lock(impl.mutex);
        impl.hasSeekRequest = true;
        impl.requestedSeek = seconds;
        impl.requestedGeneration = impl.seekGeneration + 1;
        impl.frames.clear();
        impl.audio.clear();
        impl.cv.notify_all();
    }
    // Paused players finish the seek on the next tick too.
    if (impl.status == VideoPlayerStatus::ReadyToPlay)
        impl.startTicking();
    impl.updatePlaybackState();
}

VideoPlaybackState VideoPlayer::playbackState() const {
    return m_impl->playbackState;
}

Subscription VideoPlayer::observePlaybackState(std::function<void(VideoPlaybackState)> observer) {
    const auto id = m_impl->nextObserverId++;
    m_impl->stateObservers[id] = std::move(observer);
    return weakSubscription(
        std::weak_ptr<Impl>(m_impl), id, [](Impl& i, ObserverId id) { i.stateObservers.erase(id); },
        [](Impl& i, ObserverId id) { return i.stateObservers.count(id) != 0; });
}

void VideoPlayer::setVolume(float volume) {
    m_impl->volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_impl->queue && m_impl->rate == 1)
        m_impl->queue->setVolume(m_impl->volume);
}

VideoPlayer::ObserverId VideoPlayer::addObserver(std::function<void(VideoPlayer&, VideoPlayerEvent)> observer) {
    const auto id = m_impl->nextObserverId++;
    m_impl->observers[id] = std::move(observer);
    return id;
}

VideoPlayer::ObserverId VideoPlayer::addPeriodicTimeObserver(double interval, std::function<void(double)> observer) {
    const auto id = m_impl->nextObserverId++;
    interval = std::max(interval, 0.01);
    m_impl->timeObservers[id] = {interval, 0, std::move(observer)};
    return id;
}

void VideoPlayer::removeObserver(ObserverId id) {
    m_impl->observers.erase(id);
    m_impl->timeObservers.erase(id);
}

Subscription VideoPlayer::observe(std::function<void(VideoPlayer&, VideoPlayerEvent)> observer) {
    return weakSubscription(
        std::weak_ptr<Impl>(m_impl), addObserver(std::move(observer)),
        [](Impl& i, ObserverId id) { i.observers.erase(id); },
        [](Impl& i, ObserverId id) { return i.observers.count(id) != 0; });
}

Subscription VideoPlayer::observePeriodicTime(double interval, std::function<void(double)> observer) {
    return weakSubscription(
        std::weak_ptr<Impl>(m_impl), addPeriodicTimeObserver(interval, std::move(observer)),
        [](Impl& i, ObserverId id) { i.timeObservers.erase(id); },
        [](Impl& i, ObserverId id) { return i.timeObservers.count(id) != 0; });
}

// ---- View -----------------------------------------------------------------------------------------

VideoPlayerView::VideoPlayerView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
}

VideoPlayerView::~VideoPlayerView() = default;

void VideoPlayerView::setPlayer(std::shared_ptr<VideoPlayer> player) {
    m_observer.cancel();
    m_player = std::move(player);
    if (m_player)
        m_observer = m_player->observe([this](VideoPlayer&, VideoPlayerEvent e) {
            if (e == VideoPlayerEvent::PictureChanged)
                setNeedsDisplay();
        });
    setNeedsDisplay();
}

void VideoPlayerView::setVideoGravity(VideoGravity g) {
    m_gravity = g;
    setNeedsDisplay();
}

Rect VideoPlayerView::videoRect() const {
    const Rect b = bounds();
    if (!m_player || m_gravity == VideoGravity::Resize)
        return b;
    const Size n = m_player->naturalSize();
    if (n.width <= 0 || n.height <= 0)
        return b;
    const double sx = b.size.width / n.width, sy = b.size.height / n.height;
    const double s = m_gravity == VideoGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    const Size size{n.width * s, n.height * s};
    return {{b.origin.x + (b.size.width - size.width) / 2, b.origin.y + (b.size.height - size.height) / 2}, size};
}

void VideoPlayerView::draw(Canvas& canvas, const Rect& rect) {
    View::draw(canvas, rect);
    if (!m_player)
        return;
    if (auto picture = m_player->currentPicture()) {
        canvas.save();
        canvas.clipToRect(bounds());
        canvas.drawImage(*picture, videoRect(), drawingAlpha());
        canvas.restore();
    }
}

} // namespace pf

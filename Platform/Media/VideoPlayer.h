#pragma once
// Plays a video file or an http(s) URL: a worker thread demuxes and decodes it with FFmpeg, the
// pictures are shown by VideoPlayerViews of our tree and the sound is played through an output
// audio queue of the app's audio backend (the speaker, or the speaker file of headless runs).
// Media time follows the main run loop's clock, so under a manual clock (tests, headless runs with
// an end) the same frames show at the same times however fast the machine is: the main thread then
// waits for the decoder rather than skip a picture. Rates other than 1 play without sound.
//
// Shared (std::shared_ptr) by its owners; the operations and every observer call run on the main
// thread, on the main run loop. Destroying the player stops the worker and the sound.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/View.h"

namespace pf {

class Image;

enum class VideoPlayerStatus { Unknown, ReadyToPlay, Failed };

enum class VideoPlayerEvent {
    StatusChanged,     // ready to play, or failed (error())
    RateChanged,       // play, pause, the end
    BufferChanged,     // isPlaybackLikelyToKeepUp() / isPlaybackBufferEmpty() changed
    PlayedToEnd,       // media time reached the end; the player paused there
    FailedToPlayToEnd, // media time reached where reading or decoding broke off (error())
    PictureChanged,    // a new picture is current (views redraw)
    PlaybackStalled,   // playing, the buffer ran empty before the end; BufferChanged tells the recovery
    NewErrorLogEntry   // reading or decoding broke off mid-stream (lastErrorLogEntry()), as it happens
};

// What playback is doing, as far as the player itself knows: stopped before the first play and
// after the end, playing, paused, or seeking (its direction from the time the seek left).
enum class VideoPlaybackState { Stopped, Playing, Paused, SeekingForward, SeekingBackward };

class VideoPlayer : public std::enable_shared_from_this<VideoPlayer> {
public:
    static constexpr const char* kErrorDomain = "pf.VideoPlayer";
    // Error codes: the media could not be opened; playback ended where the media broke off; the
    // error-log entry of a read or decode that broke off.
    static constexpr int kErrorOpening = 1;
    static constexpr int kErrorFailedToPlayToEnd = 2;
    static constexpr int kErrorStreamBrokeOff = 3;

    // A file path, a file:// URL or an http(s) URL; opening starts at once on the worker. Remote
    // media is read over http(s) only, a local file as a file only; any other scheme fails.
    static std::shared_ptr<VideoPlayer> create(const std::string& urlOrPath);
    // Media named by downloaded content: an http(s) URL only, never a local file.
    static std::shared_ptr<VideoPlayer> createRemote(const std::string& url);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    const std::string& url() const;
    VideoPlayerStatus status() const;
    const std::optional<Error>& error() const;
    // Seconds; 0 until ready (and for streams of unknown length).
    double duration() const;
    Size naturalSize() const;
    bool hasVideo() const;
    bool hasAudio() const;

    void play() { setRate(1); }
    void pause() { setRate(0); }
    float rate() const;
    void setRate(float rate);
    double currentTime() const;
    // Exact seek: the picture and sound go on from that time; the completion runs (finished = true)
    // once the picture at that time is shown, or with false when a later seek replaced this one.
    void seekToTime(double seconds, std::function<void(bool finished)> completion = {});
    float volume() const;
    void setVolume(float volume);

    bool isPlaybackLikelyToKeepUp() const;
    bool isPlaybackBufferEmpty() const;
    // The last error-log entry (domain, code, the reader's own words), if any.
    const std::optional<Error>& lastErrorLogEntry() const;

    // Observers; the id removes one. Time observers run every `interval` seconds of media time
    // while playing, and once when playback starts, stops or jumps.
    using ObserverId = std::uint64_t;
    ObserverId addObserver(std::function<void(VideoPlayer&, VideoPlayerEvent)> observer);
    ObserverId addPeriodicTimeObserver(double interval, std::function<void(double seconds)> observer);
    void removeObserver(ObserverId id);
    // The same registrations, ended by their handles (which may outlive the player).
    [[nodiscard]] Subscription observe(std::function<void(VideoPlayer&, VideoPlayerEvent)> observer);
    [[nodiscard]] Subscription observePeriodicTime(double interval, std::function<void(double seconds)> observer);

    VideoPlaybackState playbackState() const;
    // Told each change of playbackState(), once per change, after the events that caused it.
    [[nodiscard]] Subscription observePlaybackState(std::function<void(VideoPlaybackState)> observer);

    // The picture at the current time (null before the first).
    std::shared_ptr<Image> currentPicture() const;

    // Process-wide bounds on what a player reads, applied to players made later. Opening, up to the
    // first picture (the first sound for media without pictures), must be done within
    // openingDeadline() real seconds however slowly the bytes come (a peer sending a byte now and then
    // keeps every single read alive); media longer than maxMediaBytes() stops as a failed read. A
    // player past either fails as one that could not open (status Failed) or, once playing, as a
    // failed read (FailedToPlayToEnd).
    static constexpr double kDefaultOpeningDeadline = 45;
    static constexpr std::int64_t kDefaultMaxMediaBytes = 2LL * 1024 * 1024 * 1024;
    static double openingDeadline();
    static void setOpeningDeadline(double seconds);
    static std::int64_t maxMediaBytes();
    static void setMaxMediaBytes(std::int64_t bytes);

    struct Impl;

private:
    VideoPlayer();
    static std::shared_ptr<VideoPlayer> make(const std::string& urlOrPath, bool remoteOnly);
    std::shared_ptr<Impl> m_impl;
};

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// Shows a player's pictures in its bounds (black bars where the aspect leaves room: none drawn,
// the view's own background shows). Main thread only.
class VideoPlayerView : public View {
protected:
    friend class View;
    explicit VideoPlayerView(const Rect& frame = {});

public:
    ~VideoPlayerView() override;
    std::shared_ptr<VideoPlayer> player() const { return m_player; }
    void setPlayer(std::shared_ptr<VideoPlayer> player);
    VideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(VideoGravity g);
    // Where the picture lies in the bounds.
    Rect videoRect() const;
    void draw(Canvas& canvas, const Rect& rect) override;

private:
    std::shared_ptr<VideoPlayer> m_player;
    Subscription m_observer;
    VideoGravity m_gravity = VideoGravity::ResizeAspect;
};

} // namespace pf

#pragma once
// The platform video player as the VAST movie player uses it: one item from a URL, its status,
// rate, position, duration, buffering state, end, seeks and periodic time observers, and the view
// that shows its picture. Every change reaches the observer on the main run loop. The movie player
// makes its players through a factory, so the platform player plugs in where it exists and tests
// script one. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"

namespace pf {
class View;
}

class Y4VastPlatformPlayer {
public:
    enum class Status { Unknown, ReadyToPlay, Failed };
    // What playback is doing (stopped before the first play and after the end; seeks by direction).
    enum class PlaybackState { Stopped, Playing, Paused, SeekingForward, SeekingBackward };
    // Where the media comes from, known once it is ready: a file of known length, or a stream without one.
    enum class SourceType { Unknown, File, Streaming };

    struct Observer {
        std::function<void(Status)> statusChanged;
        std::function<void(double rate)> rateChanged;
        std::function<void(bool empty)> playbackBufferEmptyChanged;
        std::function<void(bool likely)> playbackLikelyToKeepUpChanged;
        // The item played to its end; with an error it failed on the way.
        std::function<void(const std::optional<pf::Error>& error)> didPlayToEnd;
        std::function<void(PlaybackState)> playbackStateChanged;
    };
    virtual ~Y4VastPlatformPlayer() = default;

    // An empty observer detaches; the status is reported once at once on attaching.
    virtual void setObserver(Observer observer) = 0;
    virtual Status status() const = 0;
    virtual double rate() const = 0;
    virtual void setRate(double rate) = 0;
    virtual void play() { setRate(1); }
    virtual void pause() { setRate(0); }
    virtual bool hasItem() const = 0;
    virtual double currentTime() const = 0;
    // Not a number while unknown; infinite for an open-ended stream.
    virtual double duration() const = 0;
    // The item's duration, none without an item. An item's duration is always a valid one, though
    // not a finite number while it is not yet known (before the item is ready) or for a stream.
    std::optional<double> itemDuration() const {
        if (!hasItem())
            return std::nullopt;
        return duration();
    }
    SourceType sourceType() const;
    virtual bool isPlaybackBufferEmpty() const { return false; }
    virtual bool isPlaybackLikelyToKeepUp() const { return true; }
    virtual void seekToTime(double seconds, std::function<void(bool finished)> completion) = 0;
    // Calls the observer every interval of play while the subscription lasts; a player without
    // periodic observers answers an empty one.
    virtual pf::Subscription observePeriodicTime(double /*interval*/, std::function<void(double time)>) { return {}; }
    // Silences the sound (the picture plays on); a player without sound ignores it.
    virtual void setMuted(bool muted) { m_muted = muted; }
    bool isMuted() const { return m_muted; }
    // The picture, laid into the owner's view (the player's "layer"); a plain view where nothing is drawn.
    virtual std::shared_ptr<pf::View> pictureView();

private:
    std::shared_ptr<pf::View> m_pictureView;
    bool m_muted = false;

public:
    using Factory = std::function<std::shared_ptr<Y4VastPlatformPlayer>(const std::optional<std::string>& url)>;
};

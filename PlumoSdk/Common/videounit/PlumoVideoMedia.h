#pragma once
// One video as the SDK's player items see it: status, rate, mute, time, buffering, the last access
// and error log entries, periodic time callbacks and a view that shows its pictures. The platform's
// form plays through pf::VideoPlayer; tests install a factory that makes scripted ones. Every event
// goes to the one observer; the platform's form reports on the main run loop. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pf {
class View;
}

class PlumoVideoMedia {
public:
    enum class Event {
        StatusChanged,
        RateChanged,
        LikelyToKeepUpChanged,
        BufferEmptyChanged,
        PlayedToEnd,
        TimeJumped,
        FailedToPlayToEnd,
        PlaybackStalled,
        NewAccessLogEntry,
        NewErrorLogEntry,
    };
    // Item status values as the owners number them.
    static constexpr int kStatusUnknown = 0;
    static constexpr int kStatusReadyToPlay = 1;
    static constexpr int kStatusFailed = 2;

    struct ErrorLogEvent {
        std::string domain;
        long statusCode = 0;
        std::string comment;
    };
    struct AccessLogEvent {
        std::optional<std::string> uri;
    };
    using Factory = std::function<std::shared_ptr<PlumoVideoMedia>(const std::string& url)>;

    virtual ~PlumoVideoMedia() = default;

    // The platform's media for a URL or path, or what the test factory makes.
    static std::shared_ptr<PlumoVideoMedia> make(const std::string& url);
    static void setFactoryForTests(Factory factory);

    virtual void setObserver(std::function<void(Event)> observer) = 0;
    virtual int status() const = 0;
    virtual float rate() const = 0;
    virtual void setRate(float rate) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    // Seconds; NaN while unknown.
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;
    virtual void seekToTime(double seconds) = 0;
    virtual bool isPlaybackLikelyToKeepUp() const = 0;
    virtual bool isPlaybackBufferEmpty() const = 0;
    virtual std::optional<AccessLogEvent> lastAccessLogEvent() const = 0;
    virtual std::optional<ErrorLogEvent> lastErrorLogEvent() const = 0;
    virtual std::uint64_t addPeriodicTimeObserver(double interval, std::function<void()> fn) = 0;
    virtual void removeTimeObserver(std::uint64_t token) = 0;
    // Shows the pictures; resize: stretch to the bounds, else aspect fit.
    virtual std::shared_ptr<pf::View> pictureView() = 0;
    virtual void setStretches(bool resize) = 0;
};

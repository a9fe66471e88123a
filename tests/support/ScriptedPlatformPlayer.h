#pragma once
// A platform player for tests: the test sets its status, rate, position and duration and fires its
// notices; it records seeks and time observers. Rate notices come on a later turn of the main loop,
// as the platform's do.
#include <cmath>
#include <map>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/WeakSubscription.h"
#include "Platform/Net/Reachability.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"

namespace corvo::test {

class ScriptedPlatformPlayer : public Y4VastPlatformPlayer {
public:
    explicit ScriptedPlatformPlayer(std::optional<std::string> url) : url(std::move(url)) {}

    void setObserver(Observer o) override {
        observer = std::move(o);
        if (observer.statusChanged)
            observer.statusChanged(m_status);
    }
    Status status() const override { return m_status; }
    double rate() const override { return m_rate; }
    void setRate(double r) override {
        const bool changed = r != m_rate;
        m_rate = r;
        // Like the platform's, the notice comes on a later turn of the main loop.
        if (changed) {
            pf::RunLoop::main().post([o = observer.rateChanged, r] {
                if (o)
                    o(r);
            });
            postState(r != 0 ? PlaybackState::Playing : PlaybackState::Paused);
        }
    }
    bool hasItem() const override { return url.has_value(); }
    double currentTime() const override { return time; }
    double duration() const override { return m_duration; }
    void seekToTime(double seconds, std::function<void(bool)> completion) override {
        seeks.push_back(seconds);
        time = seconds;
        if (completion)
            completion(true);
    }
    pf::Subscription observePeriodicTime(double interval, std::function<void(double)> fn) override {
        const auto id = ++m_next;
        (*timeObservers)[id] = {interval, std::move(fn)};
        return pf::weakSubscription(timeObservers, id);
    }

    void becomeReady() {
        m_status = Status::ReadyToPlay;
        if (observer.statusChanged)
            observer.statusChanged(m_status);
    }
    // The item could not be opened.
    void fail() {
        m_status = Status::Failed;
        if (observer.statusChanged)
            observer.statusChanged(m_status);
    }
    void setDuration(double d) { m_duration = d; }
    void finish(std::optional<pf::Error> error = std::nullopt) {
        if (observer.didPlayToEnd)
            observer.didPlayToEnd(error);
        if (!error)
            postState(PlaybackState::Stopped); // stopped at the end
    }
    // Playback state notices come on a later turn of the main loop, as the platform's do.
    void postState(PlaybackState state) {
        pf::RunLoop::main().post([o = observer.playbackStateChanged, state] {
            if (o)
                o(state);
        });
    }

    std::optional<std::string> url;
    Observer observer;
    double time = 0;
    std::vector<double> seeks;
    using TimeObservers = std::map<std::uint64_t, std::pair<double, std::function<void(double)>>>;
    std::shared_ptr<TimeObservers> timeObservers = std::make_shared<TimeObservers>();

private:
    Status m_status = Status::Unknown;
    double m_rate = 0;
    double m_duration = std::nan("");
    std::uint64_t m_next = 0;
};

// For the life of a test: the network reachable over Wi-Fi and every platform player a scripted
// one, the last made in `latest`.
class ScriptedPlayers {
public:
    ScriptedPlayers() {
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        Y4VastMoviePlayer::setPlatformPlayerFactory([this](const std::optional<std::string>& url) {
            latest = std::make_shared<ScriptedPlatformPlayer>(url);
            return latest;
        });
    }
    ~ScriptedPlayers() {
        Y4VastMoviePlayer::setPlatformPlayerFactory({});
        pf::Reachability::setStandIn(std::nullopt);
    }
    ScriptedPlayers(const ScriptedPlayers&) = delete;
    ScriptedPlayers& operator=(const ScriptedPlayers&) = delete;

    std::shared_ptr<ScriptedPlatformPlayer> latest;
};

} // namespace corvo::test

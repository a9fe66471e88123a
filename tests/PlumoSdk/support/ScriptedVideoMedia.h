#pragma once
// A video media for the SDK's player tests: the test sets its status, time, buffering and logs and
// fires its reports; while its rate is above 0 each run of the main loop's clock moves its time on
// and fires its periodic observers, so a video "plays" on virtual time. ScriptedVideoMedias installs
// the factory for a test's life and keeps every media made, in order.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/View.h"
#include "PlumoSdk/Common/videounit/PlumoVideoMedia.h"

namespace plumo::test {

class ScriptedVideoMedia : public PlumoVideoMedia {
public:
    explicit ScriptedVideoMedia(std::string url) : url(std::move(url)) {}
    ~ScriptedVideoMedia() override { stopTicking(); }

    void setObserver(std::function<void(Event)> o) override { observer = std::move(o); }
    int status() const override { return m_status; }
    float rate() const override { return m_rate; }
    void setRate(float r) override {
        if (r == m_rate)
            return;
        m_rate = r;
        if (r > 0)
            startTicking();
        else
            stopTicking();
        fire(Event::RateChanged);
    }
    bool isMuted() const override { return muted; }
    void setMuted(bool m) override { muted = m; }
    double currentTime() const override { return time; }
    double duration() const override { return m_duration; }
    void seekToTime(double seconds) override {
        seeks.push_back(seconds);
        time = seconds;
    }
    bool isPlaybackLikelyToKeepUp() const override { return likely; }
    bool isPlaybackBufferEmpty() const override { return empty; }
    std::optional<AccessLogEvent> lastAccessLogEvent() const override { return accessLog; }
    std::optional<ErrorLogEvent> lastErrorLogEvent() const override { return errorLog; }
    std::uint64_t addPeriodicTimeObserver(double interval, std::function<void()> fn) override {
        timeObservers[++m_next] = {interval, std::move(fn)};
        return m_next;
    }
    void removeTimeObserver(std::uint64_t token) override { timeObservers.erase(token); }
    std::shared_ptr<pf::View> pictureView() override { return view; }
    void setStretches(bool r) override { stretches = r; }

    // Scripting.
    void fire(Event e) {
        if (observer)
            observer(e);
    }
    void setStatus(int s) {
        m_status = s;
        fire(Event::StatusChanged);
    }
    // Ready, with a duration, likely to keep up and a full buffer (what an opened file reports).
    void becomeReady(double seconds = 10) {
        m_duration = seconds;
        setStatus(kStatusReadyToPlay);
        empty = false;
        fire(Event::BufferEmptyChanged);
        likely = true;
        fire(Event::LikelyToKeepUpChanged);
    }
    void setLikely(bool l) {
        likely = l;
        fire(Event::LikelyToKeepUpChanged);
    }
    void setDuration(double d) { m_duration = d; }
    void logError(long code, const std::string& comment, const std::string& domain = "CoreMediaErrorDomain") {
        errorLog = ErrorLogEvent{domain, code, comment};
        fire(Event::NewErrorLogEntry);
    }
    void tickObservers() {
        for (auto& [token, o] : std::map(timeObservers))
            if (timeObservers.count(token))
                o.second();
    }
    // While playing, time stands still from here on (a frozen stream): ticks go on, time does not.
    bool frozen = false;

    std::string url;
    std::function<void(Event)> observer;
    double time = 0;
    bool muted = false;
    bool likely = false;
    bool empty = true;
    bool stretches = false;
    std::optional<AccessLogEvent> accessLog;
    std::optional<ErrorLogEvent> errorLog;
    std::vector<double> seeks;
    std::map<std::uint64_t, std::pair<double, std::function<void()>>> timeObservers;
    std::shared_ptr<pf::View> view = pf::View::make<pf::View>();

private:
    void startTicking() {
        stopTicking();
        m_tick = pf::RunLoop::main().schedule(
            0.05,
            [this] {
                if (!frozen)
                    time = std::min(time + 0.05, std::isnan(m_duration) ? time + 0.05 : m_duration);
                tickObservers();
                if (!std::isnan(m_duration) && time >= m_duration && m_rate > 0) {
                    m_rate = 0;
                    stopTicking();
                    fire(Event::RateChanged);
                    fire(Event::PlayedToEnd);
                }
            },
            0.05);
    }
    void stopTicking() {
        if (m_tick)
            pf::RunLoop::main().cancel(m_tick);
        m_tick = 0;
    }

    int m_status = kStatusUnknown;
    float m_rate = 0;
    double m_duration = std::nan("");
    std::uint64_t m_next = 0;
    pf::RunLoop::TimerId m_tick = 0;
};

class ScriptedVideoMedias {
public:
    ScriptedVideoMedias() {
        PlumoVideoMedia::setFactoryForTests([this](const std::string& url) {
            auto m = std::make_shared<ScriptedVideoMedia>(url);
            made.push_back(m);
            return m;
        });
    }
    ~ScriptedVideoMedias() { PlumoVideoMedia::setFactoryForTests({}); }
    ScriptedVideoMedias(const ScriptedVideoMedias&) = delete;
    ScriptedVideoMedias& operator=(const ScriptedVideoMedias&) = delete;

    ScriptedVideoMedia& latest() { return *made.back().lock(); }
    bool latestAlive() const { return !made.empty() && !made.back().expired(); }

    std::vector<std::weak_ptr<ScriptedVideoMedia>> made;
};

} // namespace plumo::test

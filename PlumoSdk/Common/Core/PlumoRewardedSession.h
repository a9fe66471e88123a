#pragma once
// The advertiser side's rewarded session: the play time of its running and paused periods and the
// points of ended sessions not yet claimed. The advertiser keeps one and drives it on the main thread;
// the worker stores copies and the state store rebuilds one from points, session time and first run.
// A clock set back while a period runs adds nothing to the play time.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

class PlumoRewardedSession {
public:
    enum State : unsigned { Ended = 0, Running = 1, Paused = 2 };

    PlumoRewardedSession() = default;
    PlumoRewardedSession(std::uint32_t totalPoints, double sessionTime, bool firstRun)
        : m_firstRun(firstRun), m_totalPoints(totalPoints), m_sessionTime(sessionTime) {}
    // The copy the worker stores: ended, never a first run.
    static PlumoRewardedSession initWithSession(const PlumoRewardedSession& other) {
        return PlumoRewardedSession(other.m_totalPoints, other.m_sessionTime, false);
    }

    bool startOrResume();
    bool startForFirstRun();
    // NO when not running, or when the clock went back since the period began (the session still
    // pauses, but the period adds nothing).
    bool pause();
    // Adds the points and ends a running or paused session; an ended one answers RewardedSessionError
    // 1 (no session time) or 2.
    std::optional<pf::Error> endWithPoints(std::uint32_t points);

    bool inProgress() const { return m_state != Ended; }
    bool inFirstRun() const { return m_firstRun; }
    void goToStartOrResume() { m_state = Running; }
    void goToStartForFirstRun() { m_state = Running; }
    void goToPause() { m_state = Paused; }
    void goToEnd() { m_state = Ended; }

    std::uint32_t totalPoints() const { return m_totalPoints; }
    void setTotalPoints(std::uint32_t v) { m_totalPoints = v; }
    double sessionTime() const { return m_sessionTime; }
    void setSessionTime(double v) { m_sessionTime = v; }
    bool firstRun() const { return m_firstRun; }
    void setFirstRun(bool v) { m_firstRun = v; }
    unsigned state() const { return m_state; }
    double startTime() const { return m_startTime; }
    void setStartTime(double v) { m_startTime = v; }

    std::string description() const;

    void setState(unsigned v) { m_state = v; }

private:
    bool m_firstRun = false;
    std::uint32_t m_totalPoints = 0;
    unsigned m_state = Ended;
    double m_startTime = 0; // seconds since 1 January 2001
    double m_sessionTime = 0;
};

#pragma once
// The advertiser's rewarded session as its state store keeps it: total points, session time in
// seconds and whether it is the first run. The session's own rules come with the advertiser side.
#include <cstdint>

class PlumoRewardedSession {
public:
    PlumoRewardedSession(std::uint32_t totalPoints, double sessionTime, bool firstRun)
        : m_totalPoints(totalPoints), m_sessionTime(sessionTime), m_firstRun(firstRun) {}
    std::uint32_t totalPoints() const { return m_totalPoints; }
    double sessionTime() const { return m_sessionTime; }
    bool firstRun() const { return m_firstRun; }

private:
    std::uint32_t m_totalPoints;
    double m_sessionTime;
    bool m_firstRun;
};

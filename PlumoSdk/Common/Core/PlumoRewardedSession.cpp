/*
 * Measures play time by stamping the clock when a period starts and adding the difference when it
 * pauses. Ending banks the points and resets the time for the next session. Each transition tests
 * m_state first and refuses without changing anything when it does not apply.
 */
#include "PlumoSdk/Common/Core/PlumoRewardedSession.h"

#include <cstdio>

#include "Platform/Core/Date.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

namespace {
double now() {
    return pf::Date::now().secondsSinceReference;
}
} // namespace

bool PlumoRewardedSession::startOrResume() {
    if (m_state == Running)
        return false;
    m_state = Running;
    m_startTime = now();
    return true;
}

bool PlumoRewardedSession::startForFirstRun() {
    if (m_state == Running)
        return false;
    // Stays set through pauses and resumes, since startOrResume leaves it alone; endWithPoints
    // clears it.
    m_firstRun = true;
    m_state = Running;
    m_startTime = now();
    return true;
}

bool PlumoRewardedSession::pause() {
    if (m_state != Running)
        return false;
    m_state = Paused;
    const double elapsed = now() - m_startTime;
    if (elapsed < 0) {
        PlumoLogger::normal("Local time has been changed to back");
        return false;
    }
    // Started at 100, paused at 130, resumed at 200 and paused at 210: 30 + 10 = 40 seconds.
    m_sessionTime += elapsed;
    return true;
}

std::optional<pf::Error> PlumoRewardedSession::endWithPoints(std::uint32_t points) {
    // A normal end zeroes the time, so ending twice answers 1; 2 arises when a session rebuilt
    // with stored time, which begins as Ended, is ended before it is started.
    if (m_state == Ended)
        return plumo::makeError("RewardedSessionError", m_sessionTime == 0 ? 1 : 2);
    m_totalPoints += points;
    m_sessionTime = 0;
    m_firstRun = false;
    m_state = Ended;
    return std::nullopt;
}

std::string PlumoRewardedSession::description() const {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "<PlumoRewardedSession: totalPoints=%u, startTime=%f, sessionTime=%f, state=%d, firstRun=%d>",
                  m_totalPoints, m_startTime, m_sessionTime, static_cast<int>(m_state), m_firstRun ? 1 : 0);
    return buffer;
}

/*
 * Polls the shared sensor feed with one repeating run loop timer per sensor, where a timer id of 0
 * means stopped.
 */
#include "Platform/Services/MotionManager.h"

namespace pf {

MotionSensorFeed& MotionManager::sensors() {
    static MotionSensorFeed feed;
    return feed;
}

// Cancels both timers, so no handler is called for a destroyed manager.
MotionManager::~MotionManager() {
    stopGyroUpdates();
    stopAccelerometerUpdates();
}

void MotionManager::startGyroUpdates(GyroHandler handler) {
    if (!isGyroAvailable() || !handler)
        return;
    // Stopping first keeps a restart from leaving a second timer running. The interval is read
    // here, so changing it later needs a new start.
    stopGyroUpdates();
    m_gyroTimer = RunLoop::main().schedule(
        m_gyroInterval, [handler] { handler(sensors().rotationRate); }, m_gyroInterval);
}

void MotionManager::startAccelerometerUpdates(AccelerometerHandler handler) {
    if (!isAccelerometerAvailable() || !handler)
        return;
    stopAccelerometerUpdates();
    m_accelerometerTimer = RunLoop::main().schedule(
        m_accelerometerInterval, [handler] { handler(sensors().acceleration); }, m_accelerometerInterval);
}

void MotionManager::stopGyroUpdates() {
    if (m_gyroTimer)
        RunLoop::main().cancel(m_gyroTimer);
    m_gyroTimer = 0;
}

void MotionManager::stopAccelerometerUpdates() {
    if (m_accelerometerTimer)
        RunLoop::main().cancel(m_accelerometerTimer);
    m_accelerometerTimer = 0;
}

} // namespace pf

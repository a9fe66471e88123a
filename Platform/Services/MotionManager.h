#pragma once
// The device's motion sensors. There is no hardware here: the sensor values are fed by tests and
// scripts through the process-wide feed (sensors()), and by default the device has no sensors. A
// manager started on a sensor reads the feed at its interval and hands each value to its handler on
// the main run loop, until it is stopped or destroyed. Owned by its user; main thread.
#include <functional>

#include "Platform/Core/RunLoop.h"

namespace pf {

struct RotationRate {
    double x = 0, y = 0, z = 0; // radians per second about each device axis
};

struct Acceleration {
    double x = 0, y = 0, z = 0; // in g along each device axis
};

// What the sensors report now; changed by tests and scripted runs ("tilt").
struct MotionSensorFeed {
    bool hasGyro = false;
    bool hasAccelerometer = false;
    RotationRate rotationRate;
    Acceleration acceleration;
};

class MotionManager {
public:
    using GyroHandler = std::function<void(const RotationRate&)>;
    using AccelerometerHandler = std::function<void(const Acceleration&)>;

    static MotionSensorFeed& sensors();

    MotionManager() = default;
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isGyroAvailable() const { return sensors().hasGyro; }
    bool isAccelerometerAvailable() const { return sensors().hasAccelerometer; }
    void setGyroUpdateInterval(double s) { m_gyroInterval = s; }
    void setAccelerometerUpdateInterval(double s) { m_accelerometerInterval = s; }
    // Nothing happens without the sensor.
    void startGyroUpdates(GyroHandler handler);
    void startAccelerometerUpdates(AccelerometerHandler handler);
    void stopGyroUpdates();
    void stopAccelerometerUpdates();
    bool isGyroActive() const { return m_gyroTimer != 0; }
    bool isAccelerometerActive() const { return m_accelerometerTimer != 0; }

private:
    double m_gyroInterval = 0.05;
    double m_accelerometerInterval = 0.05;
    RunLoop::TimerId m_gyroTimer = 0;
    RunLoop::TimerId m_accelerometerTimer = 0;
};

} // namespace pf

/*
 * Feeds the motion manager from sensor values set by the test while the environment runs time
 * forward, and checks when the handlers are called. The sensor state belongs to the class rather
 * than to one manager, so teardown puts it back to its defaults for the next test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Services/MotionManager.h"
#include "support/TestEnv.h"

namespace {

class MotionManagerTest : public corvo::test::TestEnv {
protected:
    void TearDown() override {
        pf::MotionManager::sensors() = {};
        TestEnv::TearDown();
    }
};

TEST_F(MotionManagerTest, WithoutSensorsNothingIsDelivered) {
    pf::MotionManager manager;
    int updates = 0;
    manager.startGyroUpdates([&](const pf::RotationRate&) { ++updates; });
    manager.startAccelerometerUpdates([&](const pf::Acceleration&) { ++updates; });
    runFor(1);
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(manager.isGyroActive());
}

TEST_F(MotionManagerTest, TheFeedIsReadAtEveryIntervalUntilStoppedOrDestroyed) {
    auto& sensors = pf::MotionManager::sensors();
    sensors.hasGyro = sensors.hasAccelerometer = true;
    std::vector<double> rates;
    int accelerations = 0;
    {
        pf::MotionManager manager;
        manager.setGyroUpdateInterval(0.05);
        manager.startGyroUpdates([&](const pf::RotationRate& r) { rates.push_back(r.y); });
        manager.setAccelerometerUpdateInterval(0.1);
        manager.startAccelerometerUpdates([&](const pf::Acceleration&) { ++accelerations; });
        sensors.rotationRate.y = 0.5;
        runFor(0.1);
        sensors.rotationRate.y = -1;
        runFor(0.05);
        EXPECT_EQ(rates, (std::vector<double>{0.5, 0.5, -1}));
        manager.stopGyroUpdates();
        runFor(0.2);
        EXPECT_EQ(rates.size(), 3u);
        // In all 0.1 + 0.05 + 0.2 = 0.35 seconds have run, so a feed read every 0.1 seconds has
        // delivered three times; stopping the gyro did not stop it.
        EXPECT_EQ(accelerations, 3);
    }
    runFor(0.5);
    EXPECT_EQ(accelerations, 3);
}

} // namespace

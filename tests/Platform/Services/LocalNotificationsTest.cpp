#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Core/Sandbox.h"
#include "Platform/Services/LocalNotifications.h"
#include "support/TestEnv.h"

namespace {

class LocalNotificationsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::LocalNotifications::resetForTests();
    }
    void TearDown() override {
        pf::LocalNotifications::resetForTests();
        TestEnv::TearDown();
    }
};

TEST_F(LocalNotificationsTest, TheScheduleIsKeptInTheSandbox) {
    pf::LocalNotification n{1000.5, "Come back!", "localpush_01.wav", 0, "system", {{"id", "0"}, {"reward", "50.01"}}};
    pf::LocalNotifications::scheduleLocalNotification(n);
    pf::LocalNotifications::scheduleLocalNotification({2000, "Later", "", 0, "", {}});
    pf::LocalNotifications::cancelLocalNotificationsWhere([](const auto& x) { return x.alertBody == "Later"; });

    // Another sandbox has a schedule of its own; coming back reads the kept one.
    const std::string other = corvo::test::makeTempDir();
    pf::Sandbox::setHome(other);
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
    pf::Sandbox::setHome(home());
    const auto& kept = pf::LocalNotifications::scheduledLocalNotifications();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_DOUBLE_EQ(kept[0].fireDate, 1000.5);
    EXPECT_EQ(kept[0].alertBody, "Come back!");
    EXPECT_EQ(kept[0].soundName, "localpush_01.wav");
    EXPECT_EQ(kept[0].timeZone, "system");
    EXPECT_EQ(kept[0].userInfo, n.userInfo);
    std::filesystem::remove_all(other);
}

} // namespace

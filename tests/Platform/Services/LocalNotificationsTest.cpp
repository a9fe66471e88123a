#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(LocalNotificationsTest, CancellingAllRewritesTheScheduleOnlyWhenItHadNotifications) {
    const std::string file = pf::Sandbox::libraryPath() + "/LocalNotifications.plist";
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // Nothing stored yet: the empty schedule is written, as a first launch leaves it.
    pf::LocalNotifications::cancelAllLocalNotifications();
    const ino_t empty = inode();
    ASSERT_NE(empty, 0u);
    pf::LocalNotifications::cancelAllLocalNotifications();
    EXPECT_EQ(inode(), empty);

    pf::LocalNotifications::scheduleLocalNotification({1000, "Come back!", "", 0, "", {}});
    pf::LocalNotifications::cancelAllLocalNotifications();
    // Read again from the file, as the next launch does.
    const std::string other = corvo::test::makeTempDir();
    pf::Sandbox::setHome(other);
    pf::Sandbox::setHome(home());
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
    std::filesystem::remove_all(other);
}

} // namespace

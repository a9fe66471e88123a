/*
 * Follows local notifications from the schedule, kept as a property list in the sandbox, to the
 * place where they are heard. One that comes due goes to the application's delegate while the app
 * is in front and to the desktop's service while it is not; one that came due while the app was
 * closed is taken at the next start and passed in the launch options. Nothing is delivered until
 * delivery is started with a service. The schedule, push state and application are global, so the
 * fixtures reset them around the tests, and time passes by running the main loop.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/LocalNotifications.h"
#include "Platform/Services/NotificationService.h"
#include "Platform/Services/PushNotifications.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/LaunchOptions.h"
#include "support/PaddedDocument.h"
#include "support/TestEnv.h"

namespace {

class LocalNotificationsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // The environment has set a fresh home by now; the reset drops a schedule that an earlier
        // test may have left in memory.
        pf::LocalNotifications::resetForTests();
    }
    void TearDown() override {
        // Runs while the sandbox still stands, before the environment is taken down.
        pf::LocalNotifications::resetForTests();
        pf::PushNotifications::resetForTests();
        pf::Application::resetForTests();
        TestEnv::TearDown();
    }
};

// The schedule's file is read under a bound of its own: a few reminders take a kilobyte, and a file of
// megabytes would hold the launch for seconds.
TEST_F(LocalNotificationsTest, AScheduleFilePastItsBoundIsNotRead) {
    pf::LocalNotification n;
    n.fireDate = 1e9;
    n.alertBody = "Corvo misses you";
    const std::string file = pf::Sandbox::libraryPath() + "/LocalNotifications.plist";
    const std::string schedule = pf::PropertyList::toXml(pf::Plist(pf::PlistArray{pf::LocalNotifications::toPlist(n)}));
    ASSERT_TRUE(pf::writeFileAtomically(file, schedule));
    // Shows that the file as written is readable, so the empty answer further down comes from the
    // size alone.
    EXPECT_EQ(pf::LocalNotifications::scheduledLocalNotifications().size(), 1u);
    // Forgets the schedule held in memory; without this the next query would not go back to the
    // file.
    pf::LocalNotifications::resetForTests();
    ASSERT_TRUE(pf::writeFileAtomically(
        file, corvo::test::paddedXmlPast(schedule, pf::LocalNotifications::kMaxScheduleFileBytes)));
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
}

// What the desktop's service was asked to show.
class LocalNotificationsTestService : public pf::NotificationService {
public:
    void show(const std::string& title, const std::string& body, const std::string& soundFile) override {
        // Joins the three parts with bars, so one comparison checks title, body and sound, and an
        // empty sound shows as a trailing bar.
        shown.push_back(title + "|" + body + "|" + soundFile);
    }
    std::vector<std::string> shown;
};

// The app: what its delegate heard at launch and while in front.
class LocalNotificationsTestApp : public pf::ApplicationDelegate, public pf::LocalNotificationDelegate {
public:
    // Keeps the options as they came, so a test can look up the notification under its launch key.
    bool didFinishLaunching(pf::Application&, const nlohmann::json& options) override {
        launchOptions = options;
        return true;
    }
    void didReceiveLocalNotification(const nlohmann::json& notification) override { received.push_back(notification); }
    nlohmann::json launchOptions;
    std::vector<nlohmann::json> received;
};

class LocalNotificationsDeliveryTest : public LocalNotificationsTest {
protected:
    void SetUp() override {
        LocalNotificationsTest::SetUp();
        // A fresh application comes first, since the delegate is set on the shared instance and a
        // later reset would lose it.
        pf::Application::resetForTests();
        pf::Application::shared().setDelegate(app);
    }
    double now() const { return pf::RunLoop::main().now(); }
    void schedule(double in, const std::string& body, const std::string& sound = {}) {
        // The fire date is counted from the loop's clock, the one runFor moves on, so schedule(60)
        // is due after 60 seconds of running. The values are fire date, body, sound, a number left
        // at 0, time zone and user info.
        pf::LocalNotifications::scheduleLocalNotification({now() + in, body, sound, 0, "", {{"id", "0"}}});
    }
    // Reads the schedule again from its file, as the next start of the app does.
    void restart() {
        // Moving to another home and back makes the schedule be read from the file again, while
        // the application and its delegate stay as they are.
        const std::string other = corvo::test::makeTempDir();
        pf::Sandbox::setHome(other);
        pf::Sandbox::setHome(home());
        std::filesystem::remove_all(other);
    }
    const std::shared_ptr<LocalNotificationsTestApp> app = std::make_shared<LocalNotificationsTestApp>();
    const std::shared_ptr<LocalNotificationsTestService> service = std::make_shared<LocalNotificationsTestService>();
};

TEST_F(LocalNotificationsDeliveryTest, ADesktopServiceGrantsAlertAndSoundAndWithoutDeliveryOnlyTheSettingDoes) {
    using Push = pf::PushNotifications;
    EXPECT_EQ(Push::currentUserNotificationTypes(), Push::kNone);
    schedule(5, "Come back!");
    pf::Application::shared().finishLaunching();
    // Well past the fire date at 5 seconds, so only the lack of a delivery service keeps the
    // notification back.
    runFor(10);
    // Headless runs and tests: nothing is delivered, the notification stays scheduled.
    EXPECT_TRUE(app->received.empty());
    EXPECT_EQ(pf::LocalNotifications::scheduledLocalNotifications().size(), 1u);

    // A null service is accepted and grants nothing: the types change just when a real one is
    // given.
    pf::LocalNotifications::startDelivery(nullptr);
    EXPECT_EQ(Push::currentUserNotificationTypes(), Push::kNone);
    pf::LocalNotifications::startDelivery(service);
    EXPECT_EQ(Push::currentUserNotificationTypes(), Push::kAlert | Push::kSound);
}

TEST_F(LocalNotificationsDeliveryTest, OneDueWhileTheAppIsInFrontGoesToItsDelegateAndLeavesTheSchedule) {
    pf::Application::shared().finishLaunching();
    pf::LocalNotifications::startDelivery(service);
    schedule(60, "Come back!", "localpush_01.wav");
    schedule(3600, "Later");
    // Stops one second short of the fire date, then goes two on to 61, so the notification must
    // come at its time, neither early nor late.
    runFor(59);
    EXPECT_TRUE(app->received.empty());
    runFor(2);
    ASSERT_EQ(app->received.size(), 1u);
    EXPECT_EQ(app->received[0]["alertBody"], "Come back!");
    EXPECT_EQ(app->received[0]["soundName"], "localpush_01.wav");
    EXPECT_EQ(app->received[0]["userInfo"]["id"], "0");
    EXPECT_TRUE(service->shown.empty());
    // The delivered one has left the schedule while the later one stays, so delivery removes what
    // came due and not the whole list.
    ASSERT_EQ(pf::LocalNotifications::scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(pf::LocalNotifications::scheduledLocalNotifications()[0].alertBody, "Later");
    // A cancelled notification never comes.
    pf::LocalNotifications::cancelAllLocalNotifications();
    // Brings the clock to 3661 seconds, past the 3600 at which "Later" would have come.
    runFor(3600);
    EXPECT_EQ(app->received.size(), 1u);
}

TEST_F(LocalNotificationsDeliveryTest, OneDueWhileTheWindowIsNotInFrontIsShownThroughTheService) {
    pf::Application::shared().finishLaunching();
    pf::LocalNotifications::startDelivery(service);
    // Scheduled in the reverse of their fire dates, so the order shown below must come from the
    // dates. The sound names a file that does not exist, and the service gets an empty path in its
    // place.
    schedule(20, "Second", "no-such-sound.wav");
    schedule(10, "First", "");
    // Scheduling happens in front and the app steps back afterwards: the place of delivery is
    // chosen when a notification comes due, not when it is scheduled.
    pf::Application::shared().resignActive();
    runFor(30);
    EXPECT_TRUE(app->received.empty());
    EXPECT_EQ(service->shown, (std::vector<std::string>{"Corvo|First|", "Corvo|Second|"}));
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());

    // Back in front, the next one goes to the app again.
    pf::Application::shared().becomeActive();
    schedule(5, "Third");
    runFor(5);
    ASSERT_EQ(app->received.size(), 1u);
    // Still the two from before: the third went to the delegate alone.
    EXPECT_EQ(service->shown.size(), 2u);
}

TEST_F(LocalNotificationsDeliveryTest, WithoutASessionBusTheDesktopHasNoService) {
    // Never the real desktop: a bus address where nothing listens.
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before the variable is replaced, because setenv may invalidate the text that getenv
    // pointed to.
    const std::string before = saved ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home() + "/no-bus").c_str(), 1);
    std::optional<pf::Error> error;
    // Absence of the service is a null result without an error; the error is kept for a module
    // that cannot be used.
    EXPECT_FALSE(pf::NotificationService::desktop(&error));
    EXPECT_FALSE(error) << error->message; // the module is there; only the service is not
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(LocalNotificationsDeliveryTest, OneDueWhileTheAppWasClosedLaunchesItAtTheNextStart) {
    // The app schedules and is closed; two come due before it starts again, one is still ahead.
    schedule(10, "First");
    schedule(20, "Second");
    schedule(5000, "Tomorrow");
    // After 100 seconds the notifications at 10 and 20 are past and the one at 5000 is still
    // ahead.
    runFor(100);
    restart();

    const auto due = pf::LocalNotifications::takeDueNotifications();
    ASSERT_TRUE(due);
    // Of several that came due, the one with the latest fire date is handed out, and the earlier
    // ones are dropped with it: "First" is in neither the result nor the schedule.
    EXPECT_EQ(due->alertBody, "Second");
    ASSERT_EQ(pf::LocalNotifications::scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(pf::LocalNotifications::scheduledLocalNotifications()[0].alertBody, "Tomorrow");
    // A second restart shows that the removal reached the file; otherwise the same notification
    // would launch the app again at its next start.
    restart();
    EXPECT_EQ(pf::LocalNotifications::scheduledLocalNotifications().size(), 1u);
    EXPECT_FALSE(pf::LocalNotifications::takeDueNotifications());

    // The launch carries it as the app's delegate receives one.
    pf::Application::shared().finishLaunching(
        {{pf::LaunchOptions::kLocalNotification, pf::LocalNotifications::toJson(*due)}});
    EXPECT_EQ(app->launchOptions[pf::LaunchOptions::kLocalNotification]["alertBody"], "Second");
    EXPECT_EQ(app->launchOptions[pf::LaunchOptions::kLocalNotification]["userInfo"]["id"], "0");
    // One that is handed over at launch is not shown by the desktop as well.
    EXPECT_TRUE(service->shown.empty());
}

TEST_F(LocalNotificationsTest, TheScheduleIsKeptInTheSandbox) {
    // The fields hold values that are easy to lose in a file: a fraction of a second, a time zone
    // and user info with more than one key.
    pf::LocalNotification n{1000.5, "Come back!", "localpush_01.wav", 0, "system", {{"id", "0"}, {"reward", "50.01"}}};
    pf::LocalNotifications::scheduleLocalNotification(n);
    pf::LocalNotifications::scheduleLocalNotification({2000, "Later", "", 0, "", {}});
    // Cancels by a condition on the notification, which must leave the first one untouched.
    pf::LocalNotifications::cancelLocalNotificationsWhere([](const auto& x) { return x.alertBody == "Later"; });

    // Another sandbox has a schedule of its own; coming back reads the kept one.
    const std::string other = corvo::test::makeTempDir();
    pf::Sandbox::setHome(other);
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
    pf::Sandbox::setHome(home());
    const auto& kept = pf::LocalNotifications::scheduledLocalNotifications();
    // One and not two: the cancelling was written to the file as well as done in memory.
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
    // Tells whether the file was replaced: a write that renames a new file into place changes the
    // inode, so an equal number means no rewrite. A missing file gives 0.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // Nothing stored yet: the empty schedule is written, as a first launch leaves it.
    pf::LocalNotifications::cancelAllLocalNotifications();
    const ino_t empty = inode();
    ASSERT_NE(empty, 0u);
    pf::LocalNotifications::cancelAllLocalNotifications();
    // The schedule was already empty, so cancelling again must leave the file alone.
    EXPECT_EQ(inode(), empty);

    pf::LocalNotifications::scheduleLocalNotification({1000, "Come back!", "", 0, "", {}});
    pf::LocalNotifications::cancelAllLocalNotifications();
    // Read again from the file, as the next launch does.
    const std::string other = corvo::test::makeTempDir();
    pf::Sandbox::setHome(other);
    pf::Sandbox::setHome(home());
    // Had the cancelling changed just the memory, "Come back!" would return from the file here.
    EXPECT_TRUE(pf::LocalNotifications::scheduledLocalNotifications().empty());
    std::filesystem::remove_all(other);
}

} // namespace

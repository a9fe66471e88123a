/*
 * Covers the app log from entry to e-mail: lines are stamped and appended to `app.log`, then a
 * mailer attaches the stored log files to a mail composer presented on a parent controller.
 * Expected stamps are literal text, so the fixture pins the time zone to UTC and the tests set the
 * clock. The log, the composer and the alerts keep state outside the fixture objects, which is why
 * they are reset before and after each test. Composer results are scripted first and take effect
 * once `runFor` lets time pass.
 */
#include "Y4Marketing/Classes/Utils/Y4LogSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/Settings/Y4AppLogMailViewController.h"
#include "support/LogCapture.h"

namespace {

class Y4LogSystemTest : public corvo::test::UiTestEnv {
protected:
    // The old zone is copied into a string before `setenv`, which may invalidate the pointer from
    // `getenv`. The optional keeps "not set" apart from "set to empty" so that `TearDown` can
    // restore either. `tzset` makes the C library take up the new value.
    void SetUp() override {
        UiTestEnv::SetUp();
        const char* tz = std::getenv("TZ");
        m_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        Y4LogSystem::resetForTests();
        pf::MailComposeViewController::resetForTests();
        pf::AlertView::resetForTests();
    }
    // Undoes `SetUp` in this order: log, composer and alert state first, then the zone, and the
    // base environment last.
    void TearDown() override {
        Y4LogSystem::resetForTests();
        pf::MailComposeViewController::resetForTests();
        pf::AlertView::resetForTests();
        if (m_tz)
            setenv("TZ", m_tz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        UiTestEnv::TearDown();
    }
    static std::string logFile() { return pf::joinPath(Y4LogSystem::logStorePath(), "app.log"); }

private:
    std::optional<std::string> m_tz;
};

TEST_F(Y4LogSystemTest, FirstEntryStartsTheFileAndEntriesCarryDayBeforeMonth) {
    // 7 March 2026, 14:05:09.123 UTC.
    clock().set(pf::Date::fromUnix(1772892309.123).secondsSinceReference);
    corvo::test::LogCapture log;
    Y4LogSystem::LogToFile("hello");
    Y4LogSystem::LogToFile("again");
    // The stamp reads year, day, month, so 7 March 2026 is `26/07/03`. The opening line has no
    // stamp and is written once, not per entry.
    EXPECT_EQ(pf::readFileText(logFile()), "Y4Logging started\n26/07/03 14:05:09.123:\thello\n"
                                           "26/07/03 14:05:09.123:\tagain\n");
    // The file has three lines but the system log has two, because the opening line is not echoed.
    EXPECT_EQ(log.lines().size(), 2u) << "each entry is echoed to the system log";

    Y4LogSystem::cleanup();
    Y4LogSystem::LogToFile("gone");
    EXPECT_EQ(log.lines().size(), 2u) << "a closed log neither stores nor echoes";
    EXPECT_EQ(pf::readFileText(logFile())->find("gone"), std::string::npos);
}

// Rounding .9996 to milliseconds would carry into the next second and show 14:05:10.000. Cutting
// gives 09.999, and .5004 likewise gives .500.
TEST_F(Y4LogSystemTest, FormattedEntriesAndMillisecondsCutNotRounded) {
    // 7 March 2026, 14:05:09.9996 UTC: still second 09.
    clock().set(pf::Date::fromUnix(1772892309.9996).secondsSinceReference);
    Y4LogSystem::LogToFileWithFormat("%s took %d ms", "load", 42);
    EXPECT_EQ(pf::readFileText(logFile()), "Y4Logging started\n26/07/03 14:05:09.999:\tload took 42 ms\n");
    EXPECT_EQ(Y4LogSystem::timeStamp(1772892309.0), "26/07/03 14:05:09.000");
    EXPECT_EQ(Y4LogSystem::timeStamp(1772892309.5004), "26/07/03 14:05:09.500");
}

// Builds on the log fixture, so the mailer finds a reset log store, and adds a visible window
// whose root controller can present the composer.
class Y4AppLogMailViewControllerTest : public Y4LogSystemTest {
protected:
    void SetUp() override {
        Y4LogSystemTest::SetUp();
        window = pf::View::make<pf::Window>();
        parent = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(parent);
        window->makeKeyAndVisible();
        mailer = std::make_shared<Y4AppLogMailViewController>(parent);
    }
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> parent;
    std::shared_ptr<Y4AppLogMailViewController> mailer;
};

TEST_F(Y4AppLogMailViewControllerTest, MailsEveryLogFileAndClosesSilentlyWhenSent) {
    Y4LogSystem::LogToFile("entry");
    // A second file beside `app.log` shows that the mailer attaches what lies in the log folder,
    // not just the current log. The checks below expect the order `app.log`, `older.log`.
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(Y4LogSystem::logStorePath(), "older.log"), std::string("x")));
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Sent);
    mailer->emailLogs();
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(parent->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->modalPresentationStyle(), pf::ModalPresentationStyle::FormSheet) << "on a tablet";
    EXPECT_EQ(composer->subject(), "App logs");
    ASSERT_EQ(composer->attachments().size(), 2u);
    EXPECT_EQ(composer->attachments()[0].fileName, "app.log");
    EXPECT_EQ(composer->attachments()[0].mimeType, "text/plain");
    EXPECT_EQ(composer->attachments()[1].fileName, "older.log");
    // Lets the scripted result arrive and the composer close. The local `composer` pointer keeps
    // the object alive so that it can still be inspected afterwards.
    runFor(1.0);
    EXPECT_FALSE(parent->presentedViewController());
    EXPECT_FALSE(composer->writtenPath().empty());
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
    // Once finished, the mailer has let go of its parent controller.
    EXPECT_FALSE(mailer->parent());
}

TEST_F(Y4AppLogMailViewControllerTest, OnAPhoneTheComposerFadesIn) {
    // The profile is changed before `emailLogs`, since the presentation style is expected to
    // differ from the form sheet of the tablet case.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    mailer->emailLogs();
    auto composer = parent->presentedViewController();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(composer->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
}

TEST_F(Y4AppLogMailViewControllerTest, NoMailAccountOrAFailureShowsAnError) {
    pf::MailComposeViewController::setCanSendMailForTests(false);
    mailer->emailLogs();
    EXPECT_FALSE(parent->presentedViewController());
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "Cannot send email, your email client is not configured.");
    // Clears the first alert, so that the count of 1 below can only mean the alert for the failed
    // send.
    pf::AlertView::resetForTests();

    pf::MailComposeViewController::setCanSendMailForTests(true);
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Failed);
    mailer->emailLogs();
    runFor(1.0);
    EXPECT_FALSE(parent->presentedViewController());
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    // `rfind` with position 0 matches at the very start or not at all, so this tests the prefix
    // and leaves the error text after it open.
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message().rfind("Mail was not sent. Error: ", 0), 0u);
}

} // namespace

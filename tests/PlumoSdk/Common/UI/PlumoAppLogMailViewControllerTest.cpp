/*
 * Drives the log mailer through its outcomes: mail sent, mail failed and no mail account. A test
 * scripts the composer or the device first, calls emailLogs, looks at what the parent controller
 * presents and, where a result is scripted, turns the run loop so that it arrives. Composer
 * settings and visible alerts are static state, so the fixture resets both classes before and
 * after a test.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/UI/PlumoAppLogMailViewController.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/support/PlumoTestEnv.h"

namespace {

class PlumoAppLogMailViewControllerTest : public plumo::test::PlumoTestEnv {
protected:
    void SetUp() override {
        PlumoTestEnv::SetUp();
        pf::MailComposeViewController::resetForTests();
        pf::AlertView::resetForTests();
        window = pf::View::make<pf::Window>();
        parent = pf::ViewController::make<pf::ViewController>();
        // The parent sits in a visible window, so the mailer has a live controller to present
        // from.
        window->setRootViewController(parent);
        window->makeKeyAndVisible();
        mailer = PlumoAppLogMailViewController::initWithParentView(parent);
    }
    void TearDown() override {
        pf::MailComposeViewController::resetForTests();
        pf::AlertView::resetForTests();
        PlumoTestEnv::TearDown();
    }
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> parent;
    std::shared_ptr<PlumoAppLogMailViewController> mailer;
};

// The composer and the alert hear back through a weak link to the mailer, which a mailer made outside
// a shared pointer would not have: only its factory makes one.
static_assert(!std::is_constructible_v<PlumoAppLogMailViewController, std::weak_ptr<pf::ViewController>>);
static_assert(!std::is_copy_constructible_v<PlumoAppLogMailViewController>);

TEST_F(PlumoAppLogMailViewControllerTest, MailsEveryFileOfTheLogFolderAndClosesWhenSent) {
    PlumoLogger::normal("entry");
    // This file is written after plumo.log but expected first among the attachments, in name
    // order.
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(PlumoLogger::logStorePath(), "older.log"), std::string("x")));
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Sent);
    mailer->emailLogs();
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(parent->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->modalPresentationStyle(), pf::ModalPresentationStyle::FormSheet) << "on a tablet";
    EXPECT_EQ(composer->subject(), "App logs");
    ASSERT_EQ(composer->attachments().size(), 2u);
    EXPECT_EQ(composer->attachments()[0].fileName, "older.log");
    EXPECT_EQ(composer->attachments()[1].fileName, "plumo.log");
    EXPECT_EQ(composer->attachments()[1].mimeType, "text/plain");
    // The composer is still up after emailLogs; its scripted result comes only as the loop runs.
    runFor(1.0);
    EXPECT_FALSE(parent->presentedViewController());
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
    // The fixture still owns the parent, so an empty answer means the mailer itself let go of it
    // once it was done.
    EXPECT_FALSE(mailer->parent());
}

TEST_F(PlumoAppLogMailViewControllerTest, OnAPhoneTheComposerFlips) {
    // The style is chosen when the composer is put up, so the profile has to change first.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    mailer->emailLogs();
    auto composer = parent->presentedViewController();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(composer->modalTransitionStyle(), pf::ModalTransitionStyle::FlipHorizontal);
}

TEST_F(PlumoAppLogMailViewControllerTest, NoMailAccountOrAFailureShowsItsAlert) {
    pf::MailComposeViewController::setCanSendMailForTests(false);
    mailer->emailLogs();
    EXPECT_FALSE(parent->presentedViewController());
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->title(), "Email send error");
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "Email client not configured");
    // The cast gives the address of the mailer's delegate base, which in a class with several
    // bases can differ from that of the mailer itself.
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->delegate().get(), static_cast<pf::AlertViewDelegate*>(mailer.get()));
    // Clears the first alert so that the later count of one can only mean the second. The same
    // mailer is used again, so a refused attempt must leave it able to present.
    pf::AlertView::resetForTests();

    pf::MailComposeViewController::setCanSendMailForTests(true);
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Failed,
                                                pf::Error{pf::MailComposeViewController::kErrorDomain, 5, "disk full"});
    mailer->emailLogs();
    runFor(1.0);
    EXPECT_FALSE(parent->presentedViewController());
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->message(), "Mail was not sent. Error: disk full");
}

} // namespace

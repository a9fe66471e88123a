/*
 * Takes the shared newsletter controller through its stored letter file, the app grid's settings
 * and the user defaults, and checks when the question is due and what an answer leads to. The
 * fixture resets the controller, the mail composer and the alerts, installs a grid with an address
 * and a token, and then fetches the controller. A flow test opens the dialog, answers it by button
 * index and reads the outcome from the letter, the screen's call log and the presented composer,
 * passing delays with runFor. The polling test uses a loopback server whose handler shares a
 * counter and the last uid with the test.
 */
#include "Classes/Game/NewsletterController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "support/LocalHttpServer.h"
#include "support/ShellTestEnv.h"

namespace {

// Serves as both the presenting view controller and the presenter. Callbacks are logged in order,
// so one comparison shows which came, how often and in what sequence, such as blocked before
// closed.
struct NewsletterControllerScreen : pf::ViewController, NewsletterPresenter {
    std::vector<std::string> calls;
    void didCloseNewsletterSubscription() override { calls.push_back("closed"); }
    void newsletterSubscriptionBlockedByAgeScreen() override { calls.push_back("blocked"); }
};

// Counts instead of setting a flag, so a second notification for the same mail would fail the test
// that expects 1.
struct MailSent : NewsletterControllerDelegate {
    int sent = 0;
    void newsletterSubscriptionMailSent() override { ++sent; }
};

class NewsletterControllerTest : public corvo::test::ShellTestEnv {
protected:
    // The base environment goes first because the window used below comes from it. The controller
    // is fetched after the reset and after the grid is installed, so no test begins with state
    // from the one before.
    void SetUp() override {
        ShellTestEnv::SetUp();
        NewsletterController::resetForTests();
        pf::MailComposeViewController::resetForTests();
        pf::AlertView::resetForTests();
        grid = std::make_shared<Y4AppsGrid>();
        grid->setNewsletterSubscribeEmail(std::string("news@corvo.example"));
        grid->setNewsletterSubscribeToken(std::string("T0K"));
        Y4AppsGrid::setSharedAppsGrid(grid);
        screen = pf::ViewController::make<NewsletterControllerScreen>();
        window->setRootViewController(screen);
        controller = NewsletterController::sharedNewsletter();
    }
    void TearDown() override {
        NewsletterController::resetForTests();
        pf::MailComposeViewController::resetForTests();
        pf::AlertView::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        ShellTestEnv::TearDown();
    }
    // A failed ASSERT returns from this helper only; the calling test records the failure but
    // carries on.
    static void writeLetter(pf::PlistDict dict) {
        ASSERT_TRUE(pf::PropertyList::writeFile(NewsletterController::letterFilePath(), pf::Plist(std::move(dict))));
    }
    // When the read yields nothing, a default Plist is returned, so callers can't tell a missing
    // file from one without the key they ask for.
    static pf::Plist letter() {
        return pf::PropertyList::readFile(NewsletterController::letterFilePath()).value_or(pf::Plist());
    }
    // The dialog on the key window's overlay, answered with the index.
    void answerDialog(int index) {
        // Searches two levels down: the window's subviews are the overlays, and the dialog is a
        // child of one. The loops don't stop at a match, so the last dialog found is answered.
        // Index 0 is NO and 1 is YES, in the button order checked below.
        std::shared_ptr<Y4AlertPopupDialog> dialog;
        for (const auto& overlay : window->subviews())
            for (const auto& v : overlay->subviews())
                if (auto d = std::dynamic_pointer_cast<Y4AlertPopupDialog>(v))
                    dialog = d;
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->tag(), NewsletterController::kDialogTag);
        EXPECT_EQ(dialog->title(), std::string("Newsletter"));
        EXPECT_EQ(dialog->subtitle(), "Subscribe to Vontal Qoz's Newsletter?");
        EXPECT_EQ(dialog->buttons(), (std::vector<std::string>{"NO", "YES"}));
        dialog->buttonWithIndexSelected(index);
    }

    std::shared_ptr<Y4AppsGrid> grid;
    std::shared_ptr<NewsletterControllerScreen> screen;
    std::shared_ptr<NewsletterController> controller;
};

// ---- Whether the question is due --------------------------------------------------------------

struct DueCase {
    const char* name;
    std::function<void(Y4AppsGrid&)> setUp;
    // Expected result of hasUserSubscribedToNewsletter. It is also true without a subscription
    // when the question must not be put, as for age 13 or a device that can't send mail.
    bool notDue;
    int lastAskCount;
};

class NewsletterControllerDueTest : public NewsletterControllerTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(NewsletterControllerDueTest, Rules) {
    const DueCase& c = GetParam();
    // Runs after the fixture's SetUp, so a case alters a grid that already has an address and a
    // token.
    c.setUp(*grid);
    EXPECT_EQ(controller->hasUserSubscribedToNewsletter(), c.notDue);
    EXPECT_EQ(controller->lastAskCount(), c.lastAskCount);
}

void age(int years) {
    pf::UserDefaults::standard().setInteger("user_selected_age", years);
}
// The date is counted back from now, so more seconds mean an older ask. No code is written, which
// leaves the decision to the count and the date.
void askedAgo(int count, double seconds) {
    pf::PlistDict d;
    d["askCount"] = pf::Plist(count);
    d["askDate"] = pf::Plist(pf::Date::now().addingTimeInterval(-seconds));
    ASSERT_TRUE(pf::PropertyList::writeFile(NewsletterController::letterFilePath(), pf::Plist(d)));
}

// Cases sit on both sides of the limits. Age 13 is too young, 14 is not. After one ask, 86400 s
// (one day) is too soon and 172801 s (two days and a second) is enough. After two asks even 1e7 s,
// about 115 days, doesn't make the question due again.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsletterControllerDueTest,
    ::testing::Values(
        DueCase{"FreshInstall", [](Y4AppsGrid&) {}, false, 0}, DueCase{"Age13", [](Y4AppsGrid&) { age(13); }, true, 0},
        DueCase{"Age14", [](Y4AppsGrid&) { age(14); }, false, 0},
        DueCase{"NoMail", [](Y4AppsGrid&) { pf::MailComposeViewController::setCanSendMailForTests(false); }, true, 0},
        DueCase{"GridSaysSubscribed", [](Y4AppsGrid& g) { g.setNewsletterSubscriptionCode(std::string("true")); }, true,
                0},
        DueCase{"NoAddress", [](Y4AppsGrid& g) { g.setNewsletterSubscribeEmail(std::nullopt); }, true, 0},
        DueCase{"UnreadableFile",
                [](Y4AppsGrid&) {
                    // The hex escape ends before g, which is no hex digit, so the file is byte 1
                    // followed by "garbage". It counts as no record: due, with 0 asks.
                    pf::writeFileAtomically(NewsletterController::letterFilePath(), std::string("\x01garbage"));
                },
                false, 0},
        DueCase{"CodeStored",
                [](Y4AppsGrid&) {
                    // A code alone ends the asking; it needs no count or date beside it.
                    pf::PropertyList::writeFile(NewsletterController::letterFilePath(),
                                                pf::Plist(pf::PlistDict{{"code", pf::Plist("tknX")}}));
                },
                true, 0},
        DueCase{"NoAskCount",
                [](Y4AppsGrid&) {
                    pf::PropertyList::writeFile(NewsletterController::letterFilePath(), pf::Plist(pf::PlistDict{}));
                },
                false, 0},
        DueCase{"AskedOnceOneDayAgo", [](Y4AppsGrid&) { askedAgo(1, 86400); }, true, 1},
        DueCase{"AskedOnceTwoDaysAgo", [](Y4AppsGrid&) { askedAgo(1, 172801); }, false, 1},
        DueCase{"AskedTwice", [](Y4AppsGrid&) { askedAgo(2, 1e7); }, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewsletterControllerTest, CodeNoneIsHandedToTheGridOnEveryCheck) {
    // The check has a side effect here: besides reporting that nothing is to be asked, it passes
    // the stored code to the grid for sending.
    writeLetter({{"code", pf::Plist("none")}, {"askCount", pf::Plist(2)}});
    EXPECT_TRUE(controller->hasUserSubscribedToNewsletter());
    EXPECT_EQ(grid->newsletterSubscriptionCodeToSend(), std::string("none"));
}

// ---- The flows ----------------------------------------------------------------------------------

TEST_F(NewsletterControllerTest, NoIsRecordedAndTheQuestionWaitsTwoDays) {
    // False means the question was due and the dialog is now up; true means nothing was asked. The
    // event suffix counts the ask on screen, hence 1 before any answer.
    EXPECT_FALSE(controller->checkIfUserHasSubscribedToNewsletter(screen));
    EXPECT_TRUE(controller->didShowNewsletterAlert());
    EXPECT_EQ(controller->eventAppendAskCount(), std::string(" 1"));
    answerDialog(0);
    EXPECT_EQ(screen->calls, std::vector<std::string>{"closed"});
    EXPECT_FALSE(controller->viewCont());
    EXPECT_EQ(letter()["askCount"].asInteger(), 1);
    EXPECT_FALSE(letter().contains("code"));
    EXPECT_TRUE(controller->checkIfUserHasSubscribedToNewsletter(screen));
    // Two days are 172800 s; the extra second puts the clock past the limit.
    runFor(172801);
    EXPECT_FALSE(controller->checkIfUserHasSubscribedToNewsletter(screen)) << "asked a second time";
    EXPECT_EQ(controller->eventAppendAskCount(), std::string(" 2"));
    answerDialog(0);
    EXPECT_EQ(letter()["askCount"].asInteger(), 2);
    // With the count at 2, three times the wait changes nothing: the count closes the question,
    // not the date.
    runFor(172801 * 3);
    EXPECT_TRUE(controller->checkIfUserHasSubscribedToNewsletter(screen)) << "never a third time";
}

// An existing file that cannot be read must not keep the question due for ever.
TEST_F(NewsletterControllerTest, UnreadableLetterIsReplacedByTheNextAsk) {
    ASSERT_TRUE(pf::writeFileAtomically(NewsletterController::letterFilePath(), std::string("not a plist")));
    EXPECT_FALSE(controller->checkIfUserHasSubscribedToNewsletter(screen));
    answerDialog(0);
    EXPECT_EQ(letter()["askCount"].asInteger(), 1);
    // Proves the replacement: a file still unreadable would read as due with 0 asks, while a fresh
    // count of 1 starts the two-day wait.
    EXPECT_TRUE(controller->hasUserSubscribedToNewsletter());
}

TEST_F(NewsletterControllerTest, YesWithoutAKnownAgeAsksTheAgeAndAChildIsStopped) {
    // A count of -1 opens the dialog outside the numbered asks, so the event suffix is a word
    // instead of a number.
    controller->showNewsletterSubscribeDialogWithAskCount(screen, -1);
    EXPECT_EQ(controller->eventAppendAskCount(), std::string(" about"));
    answerDialog(1);
    std::shared_ptr<Y4AgeScreeningView> ageScreen;
    for (const auto& v : screen->view()->subviews())
        if (auto a = std::dynamic_pointer_cast<Y4AgeScreeningView>(v))
            ageScreen = a;
    ASSERT_TRUE(ageScreen);
    // The age screen is taken down with no age stored, so the user must be treated as blocked. The
    // count then goes straight to 2, the value after which the question is no longer due.
    controller->removeAgeScreenView(*ageScreen);
    EXPECT_FALSE(ageScreen->superview());
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"blocked", "closed"}));
    EXPECT_EQ(letter()["askCount"].asInteger(), 2) << "final";
    EXPECT_FALSE(screen->presentedViewController()) << "no mail";
}

TEST_F(NewsletterControllerTest, SentMailCarriesTheTokenCodeAndEndsTheAsking) {
    // With an age of 30 stored, YES leads directly to the composer and no age screen comes
    // between. The mail result is scripted beforehand because the composer answers by itself once
    // time runs.
    age(30);
    auto delegate = std::make_shared<MailSent>();
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Sent);
    controller->showNewsletterSubscribeDialogWithAskCount(screen, 0);
    controller->setDelegate(delegate);
    answerDialog(1);
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(screen->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->modalPresentationStyle(), pf::ModalPresentationStyle::FormSheet) << "on a tablet";
    // The code is "tkn" followed by the grid's token T0K. The same string goes into the mail body
    // and, once the mail is sent, into the letter.
    EXPECT_EQ(controller->pendingCode(), "tknT0K");
    EXPECT_EQ(composer->subject(), "I subscribe to Vontal Qoz's Newsletter.");
    EXPECT_EQ(composer->messageBody(),
              "Notify me about new apps and other fun stuff from Tarvolt.\n\nSubscription token: tknT0K");
    runFor(0.5);
    const std::string eml = pf::readFileText(composer->writtenPath()).value_or("");
    EXPECT_NE(eml.find("To: news@corvo.example"), std::string::npos) << eml;
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    auto alert = pf::AlertView::visibleAlerts()[0];
    EXPECT_EQ(alert->tag(), NewsletterController::kResultAlertTag);
    EXPECT_EQ(alert->message(), "Mail was sent.");
    // The dialog was opened with count 0, yet a sent mail stores 2, the final value, together with
    // the code.
    EXPECT_EQ(letter()["askCount"].asInteger(), 2);
    EXPECT_EQ(letter()["code"].asString(), "tknT0K");

    alert->dismissWithClickedButtonIndex(0, true);
    // 0.4 s falls short of the 0.5 s delay and 0.4 + 0.2 = 0.6 s is past it, so the two checks
    // enclose the moment the composer goes and the delegate is told.
    runFor(0.4);
    EXPECT_EQ(delegate->sent, 0) << "the composer goes 0.5 s after the alert";
    runFor(0.2);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(delegate->sent, 1);
    EXPECT_EQ(screen->calls, std::vector<std::string>{"closed"});
    EXPECT_TRUE(controller->hasUserSubscribedToNewsletter());
}

TEST_F(NewsletterControllerTest, GridTextsAndACancelledMail) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    age(30);
    grid->setNewsletterSubscribeSubject(std::string("Join"));
    grid->setNewsletterSubscribeBody(std::string("Code: "));
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Cancelled);
    controller->showNewsletterSubscribeDialogWithAskCount(screen, 1);
    answerDialog(1);
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(screen->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen) << "on a phone";
    EXPECT_EQ(composer->modalTransitionStyle(), pf::ModalTransitionStyle::FlipHorizontal);
    EXPECT_EQ(composer->subject(), "Join");
    // The code is appended directly to the grid's body; the default text's token wording is not
    // added.
    EXPECT_EQ(composer->messageBody(), "Code: tknT0K");
    runFor(0.5);
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty()) << "no alert after a cancel";
    // With the 0.5 s above this makes 1.5 s, past the 0.75 + 0.5 = 1.25 s the composer takes to
    // go.
    runFor(1.0); // the composer turned in over 0.75 s, answered, and goes 0.5 s later
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(letter()["askCount"].asInteger(), 1) << "not final";
    EXPECT_FALSE(letter().contains("code"));
    EXPECT_EQ(screen->calls, std::vector<std::string>{"closed"});
}

// ---- Status polling against a loopback backend --------------------------------------------------

TEST_F(NewsletterControllerTest, PollingDoublesItsIntervalUntilSubscribed) {
    // Written by the handler on a server thread and read by the test, so the counter is atomic and
    // the uid is guarded by the mutex.
    std::atomic<int> requests{0};
    std::string lastUid;
    std::mutex m;
    corvo::test::LocalHttpServer server; // after what its handler writes, so it stops first
    server.server().Get(
        "/rest/brindleKin/v2/newsletter/is-subscribed/iPad/", [&](const httplib::Request& req, httplib::Response& res) {
            const int n = ++requests;
            {
                std::lock_guard lock(m);
                lastUid = req.get_param_value("uid");
            }
            // Replies one and two say false and the third says true, so polling must end after
            // exactly three requests.
            res.set_content(n < 3 ? R"({"subscribed":"false"})" : R"({"subscribed":"true"})", "application/json");
        });
    server.start();
    ::setenv("CORVO_PRIMARY_HOST", server.hostAndPort().c_str(), 1);
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    Y4AsyncHttpRequest::resetForTests();
    Y4HttpProxyHelper::resetForTests();

    // Waits by running the main loop, since a request reaches the handler over a socket and may
    // arrive later than the timer that sent it.
    auto waitFor = [&](int n) { return pf::RunLoop::main().runUntil([&] { return requests.load() >= n; }); };
    controller->startCheckingForNewsletterSubscription();
    // The first poll is due 2 s after the start: none at 1.9 s, one after 2.1 s.
    runFor(1.9);
    EXPECT_EQ(requests.load(), 0);
    runFor(0.2);
    ASSERT_TRUE(waitFor(1));
    // The counter rises in the handler, before the reply has been processed here. The interval
    // doubles only with the reply, so time must not move on until it reads 4.
    pf::RunLoop::main().runUntil([&] { return controller->newsletterCheckInterval() == 4; });
    EXPECT_EQ(controller->newsletterCheckInterval(), 4);
    runFor(3.9);
    EXPECT_EQ(requests.load(), 1);
    runFor(0.2);
    ASSERT_TRUE(waitFor(2));
    pf::RunLoop::main().runUntil([&] { return controller->newsletterCheckInterval() == 8; });
    runFor(8.1);
    ASSERT_TRUE(waitFor(3));
    pf::RunLoop::main().runUntil([&] { return controller->newsletterCheckInterval() == 0; });
    EXPECT_EQ(controller->newsletterCheckInterval(), 0) << "subscribed: polling stops";
    // Far longer than the 16 s another doubling would give, so a poll still scheduled would show
    // up as a fourth request.
    runFor(100);
    EXPECT_EQ(requests.load(), 3);
    {
        std::lock_guard lock(m);
        EXPECT_FALSE(lastUid.empty());
    }
    ::unsetenv("CORVO_PRIMARY_HOST");
    Y4AsyncHttpRequest::resetForTests();
    pf::Reachability::setStandIn(std::nullopt);
}

} // namespace

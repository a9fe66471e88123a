// The mail composer: the MIME message it writes, where each answer puts it, and header safety.
#include "Platform/Services/MailComposer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/Window.h"
#include "support/LogCapture.h"
#include "support/PlantedLinks.h"

namespace {

// Collects the answers in order and keeps the error that came with the last one, so a test can
// check both how often and with what the delegate was called.
struct MailComposerListener : pf::MailComposeDelegate {
    void mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController&, pf::MailComposeResult r,
                                                       const std::optional<pf::Error>& e) override {
        results.push_back(r);
        error = e;
    }
    std::vector<pf::MailComposeResult> results;
    std::optional<pf::Error> error;
};

class MailComposerTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        // Scripted results are static, so one left by an earlier test would answer for this
        // composer; the reset comes before the composer is made.
        pf::MailComposeViewController::resetForTests();
        listener = std::make_shared<MailComposerListener>();
        composer = pf::ViewController::make<pf::MailComposeViewController>();
        composer->setMailComposeDelegate(listener);
    }
    void TearDown() override {
        pf::MailComposeViewController::resetForTests();
        UiTestEnv::TearDown();
    }
    // Held by the fixture for the whole test, so the delegate is still alive when the answer
    // arrives on the run loop.
    std::shared_ptr<MailComposerListener> listener;
    std::shared_ptr<pf::MailComposeViewController> composer;
};

TEST_F(MailComposerTest, SendWritesAMultipartMessageIntoTheOutbox) {
    // Holds letters outside ASCII, which force an encoded header, and a line break followed by
    // header text, which must stay part of the subject.
    composer->setSubject("Größe\r\nBcc: victim@example.test");
    composer->setMessageBodyIsHTML("<b>hi</b>", true);
    // The byte 250 is not valid text, so the attachment must be encoded as binary; the quote and
    // line break in the name would otherwise end the quoted file name early.
    composer->addAttachmentDataMimeTypeFileName({1, 2, 3, 250}, "video/mp4", "a\"b\r\n.mp4");
    composer->send();
    EXPECT_TRUE(listener->results.empty()) << "the answer comes on the run loop";
    runFor(0.1);
    // Fatal, because the path read next belongs to a mail that was written.
    ASSERT_EQ(listener->results, std::vector<pf::MailComposeResult>{pf::MailComposeResult::Sent});
    const std::string path = composer->writtenPath();
    EXPECT_EQ(pf::deletingLastPathComponent(path), pf::joinPath(home(), "Outbox"));
    const std::string eml = pf::readFileText(path).value_or("");
    EXPECT_EQ(eml.find("\r\nBcc:"), std::string::npos) << "a line break cannot start a header";
    EXPECT_NE(eml.find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_NE(eml.find("Content-Type: multipart/mixed; boundary="), std::string::npos);
    EXPECT_NE(eml.find("Content-Type: text/html; charset=UTF-8"), std::string::npos);
    // The quote is dropped and CR and LF become a space apiece, so a"b, CR, LF, .mp4 turns into
    // ab, two spaces, .mp4.
    EXPECT_NE(eml.find("filename=\"ab  .mp4\""), std::string::npos);
    // The four bytes appear as AQID+g== in the message.
    EXPECT_NE(eml.find(pf::base64Encode(std::vector<std::uint8_t>{1, 2, 3, 250})), std::string::npos);
}

TEST_F(MailComposerTest, ScriptedAnswersComeOnceTheComposerHasAppeared) {
    // Set before the composer is on screen; its appearance then sets off the answer, with no
    // button pressed.
    pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Saved);
    auto window = pf::View::make<pf::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(std::static_pointer_cast<pf::ViewController>(composer));
    runFor(0.5);
    ASSERT_EQ(listener->results, std::vector<pf::MailComposeResult>{pf::MailComposeResult::Saved});
    // The answer decides the folder: Saved writes to Drafts, while Sent writes to Outbox.
    EXPECT_EQ(pf::deletingLastPathComponent(composer->writtenPath()), pf::joinPath(home(), "Drafts"));
    composer->send();
    runFor(0.1);
    EXPECT_EQ(listener->results.size(), 1u) << "a composer answers once";
}

// As a form sheet on a tablet the composer's buttons stay inside the sheet, and a finger finds Send
// where the sheet shows it, though nothing has drawn the sheet yet.
TEST_F(MailComposerTest, ItsPageFollowsAFormSheet) {
    auto window = pf::View::make<pf::Window>();
    window->makeKeyAndVisible();
    auto root = pf::ViewController::make<pf::ViewController>();
    window->setRootViewController(root);
    composer->setModalPresentationStyle(pf::ModalPresentationStyle::FormSheet);
    // Presented without animation, so a short run of the loop is enough before the touch.
    root->presentViewController(composer, false);
    runFor(0.1);
    const pf::Size sheet = pf::ViewController::kFormSheetSize, screen = window->bounds().size;
    // The sheet is centred, so its right edge lies at half the sum of the widths and its top at
    // half the difference of the heights. The point is 90 left of that edge and 405 below that
    // top, in window coordinates, where the Send button is expected.
    const pf::Point send{(screen.width + sheet.width) / 2 - 90, (screen.height - sheet.height) / 2 + 405};
    window->sendTouch(1, pf::TouchPhase::Began, send, 0);
    // Lifting the finger at the same point completes the tap.
    window->sendTouch(1, pf::TouchPhase::Ended, send, 0.05);
    runFor(0.1);
    EXPECT_EQ(listener->results, std::vector<pf::MailComposeResult>{pf::MailComposeResult::Sent});
    // The page must have taken the sheet's width and not the window's, or its buttons would be
    // laid out past the edge.
    const double width = composer->view()->bounds().width();
    EXPECT_EQ(width, pf::ViewController::kFormSheetSize.width);
    for (const auto& sub : composer->view()->subviews())
        EXPECT_LE(sub->frame().maxX(), width);
}

// On a phone's narrow page the three buttons still sit side by side without overlapping.
TEST_F(MailComposerTest, ItsButtonsShareANarrowPage) {
    composer->view()->setFrame({0, 0, 320, 480});
    // There is no window to lay the page out here, so the layout step is called by hand after the
    // frame is set.
    composer->viewWillLayoutSubviews();
    std::vector<pf::Rect> buttons;
    for (const auto& sub : composer->view()->subviews())
        if (std::dynamic_pointer_cast<pf::Button>(sub))
            buttons.push_back(sub->frame());
    // Fatal, since the checks below take the last button and compare neighbours, in the order the
    // subviews were added, left to right.
    ASSERT_EQ(buttons.size(), 3u);
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
        EXPECT_LE(buttons[i].maxX(), buttons[i + 1].minX());
    EXPECT_LE(buttons.back().maxX(), 320.0);
}

// What stands where the outbox should be is said in the error and in the log.
TEST_F(MailComposerTest, AnOutboxThatCannotBeMadeFailsSayingWhatIsInTheWay) {
    const std::string outbox = pf::joinPath(home(), "Outbox");
    // Pairs the words expected in the error with a step that puts such a thing at the outbox path.
    // The steps return void because the ASSERT macros need that of the function they stand in.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a file", [&] { ASSERT_TRUE(pf::writeFileAtomically(outbox, std::string("a file in the way"))); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(outbox.c_str(), 0600), 0); }},
        {"a socket",
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un name{};
             name.sun_family = AF_UNIX;
             // Strictly less, because the copy below takes the ending zero too.
             ASSERT_LT(outbox.size(), sizeof name.sun_path);
             std::memcpy(name.sun_path, outbox.c_str(), outbox.size() + 1);
             // Binding creates the socket file at the path, and closing the descriptor leaves it
             // there, which is what blocks the folder.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
             ::close(fd);
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make();
        // A new capture for this case, so the message found in it cannot come from an earlier one.
        corvo::test::LogCapture log;
        // A composer answers once, so the fixture's own could not serve all three cases.
        auto mail = pf::ViewController::make<pf::MailComposeViewController>();
        auto heard = std::make_shared<MailComposerListener>();
        mail->setMailComposeDelegate(heard);
        mail->send();
        runFor(0.1);
        ASSERT_EQ(heard->results, std::vector<pf::MailComposeResult>{pf::MailComposeResult::Failed});
        ASSERT_TRUE(heard->error);
        // For the pipe this reads as the outbox path followed by ": it is a pipe, not a folder".
        const std::string said = outbox + ": it is " + what + ", not a folder";
        EXPECT_NE(heard->error->message.find(said), std::string::npos) << heard->error->message;
        EXPECT_TRUE(log.contains(said));
        // Clears the path, or the next case could not put its own obstacle there.
        std::filesystem::remove(outbox);
    }
}

// Links another user planted in an outbox open to them, at the names the mail's write comes to, are not
// followed: the user's file they lead to is unchanged and the mail is a file of its own.
TEST_F(MailComposerTest, AMailIsNeverWrittenThroughALinkInTheOutbox) {
    const std::string outbox = pf::joinPath(home(), "Outbox"), mine = pf::joinPath(home(), "mine.txt");
    ASSERT_TRUE(pf::createDirectories(outbox));
    ASSERT_TRUE(pf::writeFileAtomically(mine, std::string("the user's")));
    // The mail's name carries the time in whole seconds, so the links are planted around the name
    // for the present second.
    const auto now = static_cast<std::time_t>(pf::Date::now().timeIntervalSince1970());
    const auto links =
        corvo::test::plantLinksAtNextTemporaries(pf::joinPath(outbox, "mail-" + std::to_string(now) + ".eml"), mine);
    composer->setSubject("s");
    composer->setMessageBodyIsHTML("b", false);
    composer->send();
    runFor(0.1);
    ASSERT_EQ(listener->results, std::vector<pf::MailComposeResult>{pf::MailComposeResult::Sent});
    // A write through one of the links would have replaced this text.
    EXPECT_EQ(pf::readFileText(mine), "the user's");
    // Reading with links refused succeeds just when the mail is a file itself; a plain read would
    // follow a link and hide the difference.
    const auto eml = pf::readFileText(composer->writtenPath(), pf::kDefaultReadLimit, nullptr, pf::Links::Refuse);
    ASSERT_TRUE(eml);
    EXPECT_NE(eml->find("Subject: s"), std::string::npos);
}

// A folder that was there keeps its bits when a mail is written or saved into it: it may be the user's own,
// open to others by their choice.
TEST_F(MailComposerTest, TheOutboxAndDraftsKeepTheirBits) {
    const auto bits = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        // Keeps the set-id and sticky bits along with the permissions, so a change to those would
        // show as well.
        return st.st_mode & 07777;
    };
    for (const char* folder : {"Outbox", "Drafts"}) {
        const std::string path = pf::joinPath(home(), folder);
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        // mkdir's mode is cut by the umask, for instance 0755 to 0750 under 027; chmod sets the
        // exact bits the test compares with.
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    composer->send();
    auto saved = pf::ViewController::make<pf::MailComposeViewController>();
    // Both composers report to one listener, so the results list also shows that the answers come
    // in the order of the calls.
    saved->setMailComposeDelegate(listener);
    saved->saveDraft();
    runFor(0.1);
    ASSERT_EQ(listener->results,
              (std::vector<pf::MailComposeResult>{pf::MailComposeResult::Sent, pf::MailComposeResult::Saved}));
    EXPECT_EQ(bits(pf::joinPath(home(), "Outbox")), 0755u);
    EXPECT_EQ(bits(pf::joinPath(home(), "Drafts")), 0755u);
    // The mail stays closed to others even though its folder is open to them.
    EXPECT_EQ(bits(composer->writtenPath()), 0600u);
}

// The pid of a process that has ended.
pid_t deadPid() {
    const pid_t child = fork();
    // The child leaves by _exit, so it runs none of the exit handlers or buffered output it
    // inherited from the test program.
    if (child == 0)
        _exit(0);
    int status = 0;
    // The wait also reaps the child; until then its pid would still count as an existing process.
    waitpid(child, &status, 0);
    return child;
}

TEST_F(MailComposerTest, TheMailNamesItsSenderAndTheNextSendClearsTemporariesOfAKilledRun) {
    const std::string outbox = pf::joinPath(home(), "Outbox");
    // Built as a temporary's name is: the target, ".tmp", the writer's pid and two numbers. With
    // pid 4321 it is mail-1.eml.tmp4321-7-0, and that pid tells the clean-up whether the writer
    // still runs.
    const std::string stale = pf::joinPath(outbox, "mail-1.eml.tmp" + std::to_string(deadPid()) + "-7-0");
    // Made by the real naming function, so it carries the pid of this test, which is alive.
    const std::string ours = pf::temporaryPathFor(pf::joinPath(outbox, "mail-2.eml"));
    // Resembles a temporary up to the dash, but a letter follows where a number belongs.
    const std::string foreign = pf::joinPath(outbox, "notes.tmp12-x");
    for (const auto& path : {stale, ours, foreign})
        ASSERT_TRUE(pf::writeFileAtomically(path, std::string("part")));
    composer->setSubject("s");
    composer->setMessageBodyIsHTML("b", false);
    composer->send();
    runFor(0.1);
    EXPECT_FALSE(pf::fileExists(stale)) << "left by a run that was killed";
    EXPECT_TRUE(pf::fileExists(ours)) << "a running process may still be writing it";
    EXPECT_TRUE(pf::fileExists(foreign)) << "not of our naming";
    const std::string eml = pf::readFileText(composer->writtenPath()).value_or("");
    // The line break in the search text makes sure the word starts a header line and is not found
    // inside another value.
    const auto from = eml.find("\r\nFrom: ");
    ASSERT_NE(from, std::string::npos);
    // Searched from the From header on, so an at sign in an earlier header does not count.
    EXPECT_NE(eml.find('@', from), std::string::npos);
    EXPECT_LT(from, eml.find("\r\nSubject: ")) << "a header, before the body";
}

} // namespace

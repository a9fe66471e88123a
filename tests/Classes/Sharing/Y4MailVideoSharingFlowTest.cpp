// The mail flows: the composer over the sharing screen, the attached video or image, the HTML body,
// how each of the user's answers ends the publish, and the saved subject.
#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"

#include <filesystem>

#include "Classes/Sharing/Flows/Y4MailImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailTextSharingFlow.h"
#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "support/ShellTestEnv.h"

using namespace sharingtest;
using pf::MailComposeResult;

// Sets up a video flow with a small file to attach and a presenter that is already in the window.
// Tests publish through that presenter, let time run with runFor() and then look at the composer
// or at the feedback log.
class Y4MailVideoSharingFlowTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        pf::MailComposeViewController::resetForTests();
        presenter = pf::ViewController::make<Y4ViewController>();
        // The presenter must be in a window for the composer to appear. Publishing from a
        // controller outside one ends in an error, as a later test shows.
        window->setRootViewController(presenter);
        setAppSampleRate(22050);
        AnimRecording::releaseSharedRecording();
        flow = std::make_shared<Y4MailVideoSharingFlow>();
        flow->setNiceShareFileName("Parlino.mp4");
        flow->setMailSubject("My parrot");
        flow->setMessage("<p>Look at <a href=\"https://example.test\">this</a></p>");
        // The file has to exist and be readable before publishing, because a flow that cannot read
        // its export reports an error and shows no composer. The folder is created first so that
        // the write can succeed.
        pf::createDirectories(pf::deletingLastPathComponent(flow->shareFile()));
        ASSERT_TRUE(pf::writeFileAtomically(flow->shareFile(), std::string("MP4 bytes")));
    }
    void TearDown() override {
        pf::MailComposeViewController::resetForTests();
        // The flow and the presenter are members and would otherwise live until the fixture is
        // destroyed, which is after TearDown(). They are released here while the shell environment
        // still exists.
        flow.reset();
        presenter.reset();
        AnimRecording::releaseSharedRecording();
        ShellTestEnv::TearDown();
    }
    // Gives null when nothing is presented or when the presented controller is not a mail
    // composer. Tests use it both to reach the composer and to show that none appeared.
    std::shared_ptr<pf::MailComposeViewController> composer() const {
        return std::dynamic_pointer_cast<pf::MailComposeViewController>(presenter->presentedViewController());
    }
    // The longer run covers the composer's arrival, a scripted answer and the dismissal. Tests
    // that examine an open composer publish directly and run for a shorter time.
    void publish(FeedbackLog& log) {
        flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
        runFor(2);
    }

    std::shared_ptr<Y4ViewController> presenter;
    std::shared_ptr<Y4MailVideoSharingFlow> flow;
};

TEST_F(Y4MailVideoSharingFlowTest, TheComposerCarriesTheVideoAndStartsOnlyOnceShown) {
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
    // Publishing returns before anything is reported. "start" comes only after time has run and
    // the composer is up, so callers must not expect feedback from inside the call.
    EXPECT_TRUE(log.calls.empty());
    runFor(1);
    EXPECT_EQ(log.calls, std::vector<std::string>{"start"});
    auto mail = composer();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->modalPresentationStyle(), pf::ModalPresentationStyle::FormSheet) << "on a tablet";
    EXPECT_EQ(mail->subject(), "My parrot");
    EXPECT_TRUE(mail->isHtml());
    EXPECT_EQ(mail->messageBody(), flow->message());
    ASSERT_EQ(mail->attachments().size(), 1u);
    EXPECT_EQ(mail->attachments()[0].mimeType, "video/mp4");
    EXPECT_EQ(mail->attachments()[0].fileName, "Parlino.mp4");
    // The bytes are compared as well as the name and type, which proves that the content of the
    // file was attached and not just its description.
    EXPECT_EQ(std::string(mail->attachments()[0].data.begin(), mail->attachments()[0].data.end()), "MP4 bytes");
    EXPECT_FALSE(flow->shouldShowPublishingView());
    EXPECT_TRUE(flow->isAvailable());
}

// One answer from the user and everything that should follow from it: the feedback calls in order,
// the number passed on finishing and the folder that receives the mail. A finish of 0 means the
// publish did not finish, so the result is not looked at.
struct ResultCase {
    const char* name;
    MailComposeResult result;
    std::vector<std::string> calls;
    int finish;         // the finish result, when finished
    const char* folder; // where the mail lands, or nothing
};

class Y4MailVideoSharingFlowResultTest : public Y4MailVideoSharingFlowTest,
                                         public ::testing::WithParamInterface<ResultCase> {};

TEST_P(Y4MailVideoSharingFlowResultTest, EndsThePublishAfterTheComposerHasGone) {
    const ResultCase& c = GetParam();
    // The answer is scripted before publishing, because the composer gives it by itself while time
    // runs.
    pf::MailComposeViewController::scriptResult(c.result);
    FeedbackLog log;
    publish(log);
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_FALSE(presenter->presentedViewController()) << "the composer is dismissed first";
    // The composing helper must let go of the feedback and the presenter once the publish has
    // ended, whatever the answer was. Keeping them would tie a finished publish to objects the
    // caller has moved on from.
    EXPECT_FALSE(flow->composing()->taskFeedback());
    EXPECT_FALSE(flow->composing()->originalViewController());
    // The cast throws unless the result holds an int, so it is tried only for the answers that
    // finish.
    if (c.finish) {
        EXPECT_EQ(std::any_cast<int>(log.result), c.finish);
    }
    if (c.result == MailComposeResult::Failed) {
        EXPECT_EQ(log.error->domain, pf::MailComposeViewController::kErrorDomain);
    }
    // Both folders are checked in each case, so a mail in the wrong place fails as well as a
    // missing one. A sent mail must fill Outbox and leave Drafts empty or absent.
    for (const char* folder : {"Outbox", "Drafts"}) {
        const std::string dir = pf::joinPath(home(), folder);
        const bool expected = c.folder && std::string(c.folder) == folder;
        // The existence check comes first because is_empty() throws for a folder that is not
        // there.
        EXPECT_EQ(std::filesystem::exists(dir) && !std::filesystem::is_empty(dir), expected) << folder;
    }
}

// Sent and Saved both finish and differ only in the number, 2 against 1, and in the folder.
// Cancelled and Failed each end with a call of their own and leave no mail behind.
INSTANTIATE_TEST_SUITE_P(
    Results, Y4MailVideoSharingFlowResultTest,
    ::testing::Values(ResultCase{"Sent", MailComposeResult::Sent, {"start", "finish"}, 2, "Outbox"},
                      ResultCase{"Saved", MailComposeResult::Saved, {"start", "finish"}, 1, "Drafts"},
                      ResultCase{"Cancelled", MailComposeResult::Cancelled, {"start", "cancel"}, 0, nullptr},
                      ResultCase{"Failed", MailComposeResult::Failed, {"start", "error"}, 0, nullptr}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(Y4MailVideoSharingFlowTest, TheSentMailIsAMimeMessageWithTheVideoAttached) {
    pf::MailComposeViewController::scriptResult(MailComposeResult::Sent);
    FeedbackLog log;
    publish(log);
    const std::string outbox = pf::joinPath(home(), "Outbox");
    // Stops the test here if the folder is missing, because the directory iterator below would
    // throw.
    ASSERT_TRUE(std::filesystem::exists(outbox));
    std::string eml;
    // A single mail was published, so the loop has one file to read. With more than one it would
    // keep whichever came last, in no fixed order.
    for (const auto& e : std::filesystem::directory_iterator(outbox))
        eml = pf::readFileText(e.path().string()).value_or("");
    EXPECT_NE(eml.find("Subject: My parrot\r\n"), std::string::npos);
    EXPECT_NE(eml.find("Content-Type: text/html; charset=UTF-8"), std::string::npos);
    // The two headers are searched for as one string, so they must follow each other directly and
    // belong to the same part of the message.
    EXPECT_NE(eml.find("Content-Type: video/mp4\r\nContent-Disposition: attachment; filename=\"Parlino.mp4\""),
              std::string::npos);
}

TEST_F(Y4MailVideoSharingFlowTest, AnAviIsAttachedAsMsVideoUnderTheNiceName) {
    EXPECT_EQ(Y4MailVideoSharingFlow::mimeTypeForFile("/x/AR_Video.avi"), "video/x-msvideo");
    EXPECT_EQ(Y4MailVideoSharingFlow::mimeTypeForFile("/x/AR_Video.mp4"), "video/mp4");
    // The ending is compared with regard to case, so ".MP4" is not matched as ".mp4" and gets the
    // other type.
    EXPECT_EQ(Y4MailVideoSharingFlow::mimeTypeForFile("/x/AR_Video.MP4"), "video/x-msvideo");
}

TEST_F(Y4MailVideoSharingFlowTest, NoMailAccountMeansNoMailFlowAndNoWindowMeansAnError) {
    pf::MailComposeViewController::setCanSendMailForTests(false);
    EXPECT_FALSE(flow->isAvailable());
    // Mail is allowed again before the second half, so the error there can come only from the
    // presenter having no window and not from a missing account.
    pf::MailComposeViewController::setCanSendMailForTests(true);
    auto offscreen = pf::ViewController::make<Y4ViewController>();
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), offscreen);
    // The error arrives without a "start" before it, and without any time having to run.
    EXPECT_EQ(log.calls, std::vector<std::string>{"error"});
}

TEST_F(Y4MailVideoSharingFlowTest, TheSubjectIsSavedUnderEachClassName) {
    // Two flows save into one dictionary. Each key begins with the class name, so the subject of
    // one does not overwrite that of the other, and a renamed class would no longer find its old
    // entries.
    pf::PlistDict dictionary;
    flow->saveDataToDictionary(dictionary);
    auto text = std::make_shared<Y4MailTextSharingFlow>();
    text->setMailSubject("Link");
    text->setShareLink("https://example.test/v");
    text->saveDataToDictionary(dictionary);
    EXPECT_EQ(dictionary["Y4MailVideoSharingFlow.mailSubject"].asString(), "My parrot");
    EXPECT_EQ(dictionary["Y4MailVideoSharingFlow.shareFile"].asString(), flow->shareFile());
    EXPECT_EQ(dictionary["Y4MailTextSharingFlow.mailSubject"].asString(), "Link");
    EXPECT_EQ(dictionary["Y4MailTextSharingFlow.shareLink"].asString(), "https://example.test/v");
    auto restored = std::make_shared<Y4MailVideoSharingFlow>();
    restored->restoreDataFromDictionary(dictionary);
    EXPECT_EQ(restored->mailSubject(), "My parrot");
    // The message travels through the dictionary along with the subject, although only the subject
    // and the file have their keys spelled out above.
    EXPECT_EQ(restored->message(), flow->message());
    // A flow of another class reads none of it.
    auto image = std::make_shared<Y4MailImageSharingFlow>();
    image->restoreDataFromDictionary(dictionary);
    EXPECT_EQ(image->mailSubject(), "");
}

TEST_F(Y4MailVideoSharingFlowTest, KeysTheFileLacksKeepWhatTheFlowWasMadeWith) {
    flow->setId("MAIL");
    flow->setMessage("Look at him");
    flow->setVideoTitle("Corvo");
    const std::string file = flow->shareFile();
    // The dictionary holds a single key, as if the rest had never been saved. Restoring must
    // replace just the subject and must not blank the other fields.
    pf::PlistDict onlySubject;
    onlySubject["Y4MailVideoSharingFlow.mailSubject"] = pf::Plist(std::string("Kept"));
    flow->restoreDataFromDictionary(onlySubject);
    EXPECT_EQ(flow->id(), "MAIL");
    EXPECT_EQ(flow->message(), "Look at him");
    EXPECT_EQ(flow->videoTitle(), "Corvo");
    EXPECT_EQ(flow->shareFile(), file);
    EXPECT_EQ(flow->mailSubject(), "Kept");
    auto image = std::make_shared<Y4MailImageSharingFlow>();
    image->setShareFile("/x/pic.png");
    // None of the entries carries this class's name, so for the image flow the dictionary is as
    // good as empty and its file stays as it was.
    image->restoreDataFromDictionary(onlySubject);
    EXPECT_EQ(image->shareFile(), "/x/pic.png");
}

TEST_F(Y4MailVideoSharingFlowTest, AnImageIsAttachedAtHalfItsSizeAsJpeg) {
    const std::string path = pf::joinPath(home(), "pic.png");
    // Odd sizes show how halving rounds: 1025 by 769 would be 512.5 by 384.5, and the attached
    // image is 512 by 384.
    ASSERT_TRUE(pf::Image::filled(1025, 769, pf::Color::rgb(10, 200, 30))->writePng(path));
    auto image = std::make_shared<Y4MailImageSharingFlow>();
    image->setShareFile(path);
    FeedbackLog log;
    image->publishWithFeedbackAndViewController(recordInto(log), presenter);
    runFor(1);
    auto mail = composer();
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments().size(), 1u);
    EXPECT_EQ(mail->attachments()[0].mimeType, "image/jpeg");
    // The attachment keeps the name of the source file even though its data has been converted to
    // JPEG. The type given to the composer, not the ending of the name, tells what it is.
    EXPECT_EQ(mail->attachments()[0].fileName, "pic.png");
    auto attached = pf::Image::fromData(mail->attachments()[0].data);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->size(), (pf::Size{512, 384}));
}

// Elsewhere the mail flows fade their composer in, the image flow turns it round.
TEST_F(Y4MailVideoSharingFlowTest, OnAPhoneTheComposersArriveByTheirOwnTransition) {
    // The profile is changed before publishing, because the presentation style depends on the
    // device: full screen here, a form sheet on the tablet profile the other tests run with.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    FeedbackLog log;
    flow->publishWithFeedbackAndViewController(recordInto(log), presenter);
    runFor(1);
    auto mail = composer();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->modalPresentationStyle(), pf::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(mail->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    // The first composer has to be gone before the next publish. Otherwise the presenter would
    // still be showing it, and composer() could return the old one.
    presenter->dismissViewControllerAnimated(false);
    runFor(1);

    const std::string path = pf::joinPath(home(), "pic.png");
    ASSERT_TRUE(pf::Image::filled(20, 20, pf::Color::rgb(10, 200, 30))->writePng(path));
    auto image = std::make_shared<Y4MailImageSharingFlow>();
    image->setShareFile(path);
    image->publishWithFeedbackAndViewController(recordInto(log), presenter);
    runFor(1);
    mail = composer();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->modalTransitionStyle(), pf::ModalTransitionStyle::FlipHorizontal);
}

// Adds nothing to its base. It lends the text flow the presenter and helpers under a test suite
// name of its own, and the video flow made in SetUp() is not used.
class Y4MailTextSharingFlowTest : public Y4MailVideoSharingFlowTest {};

TEST_F(Y4MailTextSharingFlowTest, TheLinkGoesInTheHtmlBodyWithoutAnAttachment) {
    auto text = std::make_shared<Y4MailTextSharingFlow>();
    text->setMailSubject("Watch my parrot");
    text->setShareLink("https://v.test/watch?v=1");
    // The flow sends its message as the body unchanged, so the link reaches the reader through the
    // message, which already contains it.
    text->setMessage("<a href=\"https://v.test/watch?v=1\">My parrot</a>");
    FeedbackLog log;
    text->publishWithFeedbackAndViewController(recordInto(log), presenter);
    runFor(1);
    auto mail = composer();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject(), "Watch my parrot");
    EXPECT_EQ(mail->messageBody(), text->message());
    EXPECT_TRUE(mail->isHtml());
    EXPECT_TRUE(mail->attachments().empty());
    // The draft is saved on the open composer itself and not through scriptResult(), because the
    // test first has to examine the composer while it is still showing.
    mail->saveDraft();
    runFor(2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(std::any_cast<int>(log.result), 1) << "a saved draft finishes like a sent mail";
}

TEST_F(Y4MailVideoSharingFlowTest, AnExportThatCannotBeReadIsRefusedWithAnError) {
    // Takes away the file that SetUp() wrote, so the flow still has a path but nothing to read
    // there.
    std::filesystem::remove(flow->shareFile());
    FeedbackLog log;
    publish(log);
    EXPECT_EQ(log.calls, std::vector<std::string>{"error"});
    ASSERT_TRUE(log.error);
    // The domain is that of the composing helper. The failed send further up carries the
    // composer's own domain, so the two kinds of failure can be told apart.
    EXPECT_EQ(log.error->domain, Y4MailComposing::kErrorDomain);
    EXPECT_FALSE(composer()) << "no mail with an empty attachment is offered";
}

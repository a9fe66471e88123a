#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/FileUtils.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

using namespace pf;

namespace {

class Recorder : public MailComposeDelegate {
public:
    void mailComposeControllerDidFinishWithResult(MailComposer&, MailComposeResult r,
                                                  const std::optional<Error>& e) override {
        ++calls;
        result = r;
        error = e;
    }
    int calls = 0;
    MailComposeResult result = MailComposeResult::Cancelled;
    std::optional<Error> error;
};

class MailComposerTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        MailComposer::resetForTests();
        window = View::make<Window>();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        delegate = std::make_shared<Recorder>();
    }
    void TearDown() override {
        MailComposer::resetForTests();
        UiTestEnv::TearDown();
    }
    std::shared_ptr<MailComposer> present(std::shared_ptr<MailComposer> composer) {
        composer->setMailComposeDelegate(delegate);
        root->presentViewController(composer, false);
        runFor(0.01);
        return composer;
    }
    std::shared_ptr<MailComposer> sample() {
        auto c = std::make_shared<MailComposer>();
        c->setToRecipients({"log@example.com"});
        c->setSubject("Log of Corvo");
        c->setMessageBodyIsHTML("Hello\nworld", false);
        return c;
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Recorder> delegate;
};

} // namespace

TEST_F(MailComposerTest, SentMessageIsWrittenWholeIntoTheOutbox) {
    auto c = sample();
    c->addAttachmentDataMimeTypeFileName({'a', 'b', 'c', 0, 0xff}, "text/plain", "app.log");
    present(c);
    ASSERT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->result, MailComposeResult::Sent);
    EXPECT_FALSE(delegate->error);
    ASSERT_FALSE(c->writtenPath().empty());
    EXPECT_EQ(deletingLastPathComponent(c->writtenPath()), MailComposer::outboxPath());
    const auto text = readFileText(c->writtenPath());
    ASSERT_TRUE(text);
    for (const char* part : {"To: log@example.com\r\n", "Subject: Log of Corvo\r\n", "MIME-Version: 1.0\r\n",
                             "Content-Type: multipart/mixed; boundary=",
                             "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                             "SGVsbG8Kd29ybGQ=\r\n",
                             "Content-Disposition: attachment; filename=\"app.log\"\r\n", "YWJjAP8=\r\n"})
        EXPECT_NE(text->find(part), std::string::npos) << part;
    EXPECT_EQ(text->substr(text->size() - 4), "--\r\n") << "the closing boundary ends the message";
}

TEST_F(MailComposerTest, ScriptedResultsReachTheDelegateAndOnlySentOrSavedWrite) {
    struct Case {
        MailComposeResult result;
        bool writes;
        bool error;
    };
    for (const Case& k : {Case{MailComposeResult::Cancelled, false, false}, Case{MailComposeResult::Saved, true, false},
                          Case{MailComposeResult::Failed, false, true}}) {
        SCOPED_TRACE(static_cast<int>(k.result));
        MailComposer::setScriptedResult(k.result);
        delegate->calls = 0;
        auto c = present(sample());
        EXPECT_EQ(delegate->calls, 1);
        EXPECT_EQ(delegate->result, k.result);
        EXPECT_EQ(delegate->error.has_value(), k.error);
        EXPECT_EQ(!c->writtenPath().empty(), k.writes);
        if (k.writes)
            EXPECT_EQ(deletingLastPathComponent(c->writtenPath()), MailComposer::draftsPath());
        root->dismissViewControllerAnimated(false);
        runFor(0.01);
    }
    EXPECT_FALSE(fileExists(MailComposer::outboxPath()));
}

TEST_F(MailComposerTest, CallerTextCannotAddHeadersAndNonAsciiSubjectsAreEncoded) {
    auto c = sample();
    c->setToRecipients({"a@example.com\r\nBcc: spy@example.com"});
    c->setSubject("Grüße\nX-Injected: yes");
    const std::string m = c->mimeMessage();
    EXPECT_EQ(m.find("\r\nBcc:"), std::string::npos);
    EXPECT_EQ(m.find("\nX-Injected"), std::string::npos);
    EXPECT_NE(m.find("Subject: =?UTF-8?B?"), std::string::npos);
}

TEST_F(MailComposerTest, AnOutboxThatCannotBeWrittenReportsFailure) {
    ASSERT_TRUE(writeFileAtomically(MailComposer::outboxPath(), std::string("not a folder")));
    auto c = present(sample());
    EXPECT_EQ(delegate->result, MailComposeResult::Failed);
    ASSERT_TRUE(delegate->error);
    EXPECT_TRUE(c->writtenPath().empty());
}

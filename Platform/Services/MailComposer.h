#pragma once
// The system's mail composer. The tablet presented a sheet where the user edited and sent the message;
// here the message is written whole as a standard MIME message (.eml) into the sandbox's "Outbox"
// folder (a saved draft into "Drafts") once the composer has been presented, and the result reaches
// the delegate on the main run loop. What the user does with the sheet is scripted: sent unless a test
// or script says otherwise. Shared object; main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/UI/ViewController.h"

namespace pf {

class MailComposer;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    // The sheet has finished; the delegate dismisses it. The error is set for Failed only.
    virtual void mailComposeControllerDidFinishWithResult(MailComposer& /*composer*/, MailComposeResult /*result*/,
                                                          const std::optional<Error>& /*error*/) {}
};

struct MailAttachment {
    std::vector<std::uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

class MailComposer : public ViewController {
public:
    static constexpr const char* kErrorDomain = "MailComposer";

    // No mail account set up: callers show their own "cannot send" message instead of the sheet.
    static bool canSendMail();

    void setMailComposeDelegate(std::weak_ptr<MailComposeDelegate> delegate) { m_delegate = std::move(delegate); }
    void setToRecipients(std::vector<std::string> recipients) { m_to = std::move(recipients); }
    void setCcRecipients(std::vector<std::string> recipients) { m_cc = std::move(recipients); }
    void setBccRecipients(std::vector<std::string> recipients) { m_bcc = std::move(recipients); }
    void setSubject(std::string subject) { m_subject = std::move(subject); }
    void setMessageBodyIsHTML(std::string body, bool isHTML) {
        m_body = std::move(body);
        m_bodyIsHTML = isHTML;
    }
    void addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t> data, std::string mimeType, std::string fileName);

    const std::vector<std::string>& toRecipients() const { return m_to; }
    const std::string& subject() const { return m_subject; }
    const std::string& messageBody() const { return m_body; }
    const std::vector<MailAttachment>& attachments() const { return m_attachments; }

    // The message as RFC 5322 text (CRLF line ends; text in UTF-8; attachments base64).
    std::string mimeMessage() const;
    // Where the finished message was written; empty before, and for a cancelled or failed sheet.
    const std::string& writtenPath() const { return m_writtenPath; }

    static std::string outboxPath();
    static std::string draftsPath();

    // Tests and scripts: whether mail is set up, and what the user does with the next sheets.
    static void setCanSendMail(bool can);
    static void setScriptedResult(MailComposeResult result);
    static void resetForTests();

    void viewDidAppear(bool animated) override;

private:
    void finish();

    std::weak_ptr<MailComposeDelegate> m_delegate;
    std::vector<std::string> m_to, m_cc, m_bcc;
    std::string m_subject;
    std::string m_body;
    bool m_bodyIsHTML = false;
    std::vector<MailAttachment> m_attachments;
    std::string m_writtenPath;
    bool m_finishScheduled = false;
};

} // namespace pf

#pragma once
// The mail composer: a screen that shows a prepared mail (subject, body, attachments) with
// Cancel, Save Draft and Send. Sending writes the mail as a standard MIME message (.eml) into the
// sandbox's "Outbox" folder, saving into "Drafts"; both are written whole or not at all. Tests
// script the user's answer; a scripted answer is given as soon as the composer has appeared.
// The delegate hears the result on the main run loop and dismisses the composer itself.
// Shared object; main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"

namespace pf {

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class Button;
class Label;
class MailComposeViewController;

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResultError(MailComposeViewController& /*controller*/,
                                                               MailComposeResult /*result*/,
                                                               const std::optional<Error>& /*error*/) {}
};

class MailComposeViewController : public ViewController {
protected:
    friend class ViewController;
    MailComposeViewController() = default;

public:
    static constexpr const char* kErrorDomain = "MailCompose";

    struct Attachment {
        std::vector<std::uint8_t> data;
        std::string mimeType;
        std::string fileName;
    };

    // Whether this device can send mail (true unless tests say otherwise).
    static bool canSendMail();
    static std::string outboxPath();
    static std::string draftsPath();

    void setMailComposeDelegate(std::weak_ptr<MailComposeDelegate> delegate) { m_delegate = std::move(delegate); }
    void setSubject(const std::string& subject) { m_subject = subject; }
    const std::string& subject() const { return m_subject; }
    void setToRecipients(std::vector<std::string> to) { m_to = std::move(to); }
    void setMessageBodyIsHTML(const std::string& body, bool isHtml) {
        m_body = body;
        m_isHtml = isHtml;
    }
    const std::string& messageBody() const { return m_body; }
    bool isHtml() const { return m_isHtml; }
    void addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t> data, const std::string& mimeType,
                                           const std::string& fileName);
    const std::vector<Attachment>& attachments() const { return m_attachments; }
    // Attaches every readable file of a folder under its own name, in name order (a listing's own
    // order is the file system's); gives the paths attached. A missing folder attaches nothing.
    std::vector<std::string> addFolderFilesAsAttachments(const std::string& folder, const std::string& mimeType);

    // The user's buttons.
    void send();
    void saveDraft();
    void cancel();
    // The mail as MIME text: headers, then the body alone or a multipart/mixed body with the
    // attachments in Base64.
    std::string mimeMessage() const;
    // The file the last send or save wrote.
    const std::string& writtenPath() const { return m_writtenPath; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    // Tests: the answers of the next composers to appear, in order; and whether mail can be sent.
    static void scriptResult(MailComposeResult result, std::optional<Error> error = std::nullopt);
    static void setCanSendMailForTests(bool can);
    static void resetForTests();

private:
    void finish(MailComposeResult result, std::optional<Error> error);
    bool writeInto(const std::string& folder, std::optional<Error>& error);

    std::weak_ptr<MailComposeDelegate> m_delegate;
    std::string m_subject;
    std::vector<std::string> m_to;
    std::string m_body;
    bool m_isHtml = false;
    std::vector<Attachment> m_attachments;
    std::string m_writtenPath;
    bool m_finished = false;
    std::shared_ptr<Label> m_titleLabel, m_infoLabel, m_bodyLabel;
    std::vector<std::shared_ptr<Button>> m_buttons; // Cancel, Save Draft, Send
    Subscriptions m_buttonActions;
};

} // namespace pf

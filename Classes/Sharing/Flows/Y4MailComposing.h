#pragma once
// The composer step the mail flows share: it presents the mail composer over the sharing screen,
// reports onStart once the composer shows, and after the composer has gone ends the publish by
// the user's choice (cancelled, saved as draft = 1, sent = 2, failed). Owned by its flow; it keeps
// the feedback and the presenting screen only while the composer is open. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/PropertyList.h"
#include "Platform/Services/MailComposer.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"
class Y4ViewController;

class Y4MailComposing : public pf::MailComposeDelegate, public std::enable_shared_from_this<Y4MailComposing> {
public:
    using Attachment = pf::MailComposeViewController::Attachment;
    static constexpr const char* kErrorDomain = "Y4MailSharingFlowErrorDomain";
    // The flow's content could not be read: no mail is offered, since an empty attachment would go
    // out and be reported as sent.
    static constexpr int kErrorUnreadableContent = 1;

    // The composer is a form sheet on a tablet and arrives with `transition` elsewhere.
    void publish(const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& controller,
                 const std::string& subject, const std::string& htmlBody, std::optional<Attachment> attachment,
                 pf::ModalTransitionStyle transition = pf::ModalTransitionStyle::CrossDissolve);
    void mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& controller,
                                                       pf::MailComposeResult result,
                                                       const std::optional<pf::Error>& error) override;

    const std::shared_ptr<Y4TaskFeedback>& taskFeedback() const { return m_taskFeedback; }
    const std::shared_ptr<Y4ViewController>& originalViewController() const { return m_originalViewController; }

private:
    std::shared_ptr<Y4TaskFeedback> m_taskFeedback;
    std::shared_ptr<Y4ViewController> m_originalViewController;
};

// The base of the three mail flows over a content base: available when mail can be sent, no
// publishing page, the subject saved as "<class name>.mailSubject".
template <class Base> class Y4MailSharingFlowBase : public Base {
public:
    bool isAvailable() const override { return pf::MailComposeViewController::canSendMail(); }
    bool shouldShowPublishingView() const override { return false; }
    const std::string& mailSubject() const { return m_mailSubject; }
    void setMailSubject(const std::string& subject) { m_mailSubject = subject; }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override {
        Base::saveDataToDictionary(dictionary);
        this->savePropertyForKeyToDictionary(pf::Plist(m_mailSubject), "mailSubject", dictionary);
    }
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override {
        Base::restoreDataFromDictionary(dictionary);
        m_mailSubject = this->loadStringForKey("mailSubject", dictionary).value_or(std::string());
    }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override {
        auto attachment = mailAttachment();
        if (hasAttachment() && !attachment) {
            feedback->onError(pf::Error{Y4MailComposing::kErrorDomain, Y4MailComposing::kErrorUnreadableContent,
                                        "The file to attach cannot be read."});
            return;
        }
        m_composing->publish(feedback, controller, m_mailSubject, this->message(), std::move(attachment),
                             mailTransitionStyle());
    }
    const std::shared_ptr<Y4MailComposing>& composing() const { return m_composing; }

protected:
    // Flows that attach their file answer true; for them no attachment means the file was unreadable.
    virtual bool hasAttachment() const { return false; }
    virtual std::optional<Y4MailComposing::Attachment> mailAttachment() const { return std::nullopt; }
    // How the composer arrives on a phone.
    virtual pf::ModalTransitionStyle mailTransitionStyle() const { return pf::ModalTransitionStyle::CrossDissolve; }

private:
    std::string m_mailSubject;
    std::shared_ptr<Y4MailComposing> m_composing = std::make_shared<Y4MailComposing>();
};

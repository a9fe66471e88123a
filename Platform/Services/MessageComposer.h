#pragma once
// The text-message composer: a screen with a prepared message body and Cancel / Send. This desktop
// sends no text messages, so canSendText answers false unless a test or a scripted run says
// otherwise; a sent message is written as a plain-text MIME message (.eml) into the sandbox's
// "Outbox" folder (whole or not at all). Tests script the user's answer, given as soon as the composer has appeared.
// The delegate hears the result on the main run loop. Main thread only.
#include <memory>
#include <string>

#include "Platform/UI/ViewController.h"

namespace pf {

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewController;

class MessageComposeDelegate {
public:
    virtual ~MessageComposeDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController& /*controller*/,
                                                                 MessageComposeResult /*result*/) {}
};

class MessageComposeViewController : public ViewController {
protected:
    friend class ViewController;
    MessageComposeViewController() = default;

public:
    static bool canSendText();

    void setMessageComposeDelegate(std::weak_ptr<MessageComposeDelegate> delegate) { m_delegate = std::move(delegate); }
    void setBody(const std::string& body) { m_body = body; }
    const std::string& body() const { return m_body; }

    void send();
    void cancel();
    // The file the send wrote.
    const std::string& writtenPath() const { return m_writtenPath; }

    void loadView() override;
    void viewDidAppear(bool animated) override;

    // Tests and scripted runs.
    static void setCanSendTextForTests(bool can);
    static void scriptResult(MessageComposeResult result);
    static void resetForTests();

private:
    void finish(MessageComposeResult result);

    std::weak_ptr<MessageComposeDelegate> m_delegate;
    std::string m_body;
    std::string m_writtenPath;
    bool m_finished = false;
};

} // namespace pf

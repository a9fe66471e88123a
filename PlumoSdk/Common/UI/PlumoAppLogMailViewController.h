#pragma once
// Mails the SDK's log folder, every file as a plain-text attachment, through the system mail
// composer presented over the parent screen. The caller keeps the mailer until the composer has
// finished. Main thread.
#include <memory>

#include "Platform/Services/MailComposer.h"
#include "Platform/UI/AlertView.h"

namespace pf {
class ViewController;
}

class PlumoAppLogMailViewController : public pf::MailComposeDelegate,
                                      public pf::AlertViewDelegate,
                                      public std::enable_shared_from_this<PlumoAppLogMailViewController> {
public:
    // The only way to make a mailer: the composer and the alert hear back through a weak link to it.
    static std::shared_ptr<PlumoAppLogMailViewController> initWithParentView(std::weak_ptr<pf::ViewController> parent);
    PlumoAppLogMailViewController(const PlumoAppLogMailViewController&) = delete;
    PlumoAppLogMailViewController& operator=(const PlumoAppLogMailViewController&) = delete;

    void emailLogs() { sendMailWithLogs(); }
    void sendMailWithLogs();
    void mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& composer,
                                                       pf::MailComposeResult result,
                                                       const std::optional<pf::Error>& error) override;

    std::shared_ptr<pf::ViewController> parent() const { return m_parent.lock(); }

private:
    explicit PlumoAppLogMailViewController(std::weak_ptr<pf::ViewController> parent) : m_parent(std::move(parent)) {}

    std::weak_ptr<pf::ViewController> m_parent;
};

#pragma once
// Mails every file of the developer's log folder as plain-text attachments through the system mail
// composer, presented over the parent screen. Kept by its owner (the settings screen); main thread.
#include <memory>

#include "Platform/Services/MailComposer.h"
#include "Platform/UI/AlertView.h"

namespace pf {
class ViewController;
}

class Y4AppLogMailViewController : public pf::MailComposeDelegate,
                                   public pf::AlertViewDelegate,
                                   public std::enable_shared_from_this<Y4AppLogMailViewController> {
public:
    explicit Y4AppLogMailViewController(std::weak_ptr<pf::ViewController> parent) : m_parent(std::move(parent)) {}

    void emailLogs() { sendMailWithLogs(); }
    void sendMailWithLogs();
    void mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& composer, pf::MailComposeResult result,
                                                  const std::optional<pf::Error>& error) override;

    std::shared_ptr<pf::ViewController> parent() const { return m_parent.lock(); }
    void setParent(std::weak_ptr<pf::ViewController> parent) { m_parent = std::move(parent); }

private:
    std::weak_ptr<pf::ViewController> m_parent;
};
